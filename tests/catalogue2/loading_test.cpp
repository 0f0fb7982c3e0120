// Whole-row selects over the classes that the row loader serves, loaded into
// objects and freed again.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/table_loading.h"
#include "corra/string.h"
#include "expected_catalogue.h"
#include "kelvo_test/library_db.h"
#include "relmap/database.h"
#include "relmap/sql.h"
#include "schema/media_tables.h"
#include "schema/strategy_tables.h"
#include "schema/tape_job_tables.h"
#include "schema/tape_tables.h"

namespace {

using cpp::lang::String;

// The value of column k in the row with key `key`: a number that needs 64
// bits in an int64 column, distinct in every row and column.
std::string valueOf(const catalogue2::ExpectedColumn& column, std::size_t k, int64_t key) {
    // The masks from tqorm choose the formula. Any code whose type bits are neither INT32 nor
    // INT64 gets text.
    switch (column.code & tqorm::FT_TYPE_MASK) {
        // For example, key 30 and column 2 give "3002". Values stay distinct across columns while
        // k is under 100.
        case tqorm::FT_INT32: return std::to_string(key * 100 + static_cast<int64_t>(k));
        // For example, key 30 and column 5 give "300000000005", above 2^32, so a loader that kept
        // only 32 bits would return a different number.
        case tqorm::FT_INT64: return std::to_string(key * 10000000000LL + static_cast<int64_t>(k));
        default: return "r" + std::to_string(key) + "c" + std::to_string(k);
    }
}

// Inserts rows with every column filled, keys out of order, selects them
// all ordered by the key and loads them.
template <class T>
void loadAndFree(tqorm::tqDatabase* db, const char* tableName) {
    // Every failure below is labelled with the table, then the row index, then the column.
    SCOPED_TRACE(tableName);
    const catalogue2::ExpectedClass& c = catalogue2::expectedClass(tableName);
    // The inserted order 30, 10, 20 differs from the expected 10, 20, 30, so the order of the rows
    // can only come from the ORDER BY.
    const std::vector<int64_t> insertedKeys{30, 10, 20};
    for (int64_t key : insertedKeys) {
        T row(db);
        for (std::size_t k = 0; k < c.columns.size(); ++k) {
            // Column 0, the key, is also filled from valueOf. Each formula keeps keys 10 < 20 < 30
            // in order (for text, "r10c0" < "r20c0" < "r30c0"), so sorting by column 0 gives the
            // key order.
            row.fields[k]->setValue(String::fromUtf8(valueOf(c.columns[k], k, key)));
        }
        row.insert();
    }

    // A default-constructed source object, so only classes described with CLASS can be passed to
    // this template.
    T source;
    tqorm::tqSelect select;
    select.addSource(source);
    select.addFields(&source.fields);
    // The expected key order 10, 20, 30 requires this clause to sort column 0 ascending.
    select.orderBy.push_back({true, source.fields[0]});
    std::vector<tqorm::tqRecord> rows;
    db->execute(select, &rows);

    std::vector<T*> loaded;
    // The loader allocates one T per record and appends it to `loaded`, which deleteTables must
    // free afterwards.
    kelvo::core::loadTables(rows, loaded);
    const std::vector<int64_t> keys{10, 20, 30};
    ASSERT_EQ(loaded.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(i);
        const T& table = *loaded[i];
        // Loaded objects come back unbound to any database, but they must carry the table name.
        EXPECT_EQ(table.database, nullptr);
        EXPECT_EQ(table.tableName, String::fromUtf8(tableName));
        ASSERT_EQ(table.fields.size(), c.columns.size());
        for (std::size_t k = 0; k < c.columns.size(); ++k) {
            SCOPED_TRACE(c.columns[k].name);
            const tqorm::tqField& field = *table.fields[k];
            // Each column was filled at insert time, so every field must be set and non-NULL.
            EXPECT_TRUE(field.isSet());
            EXPECT_FALSE(field.isNull());
            EXPECT_EQ(field.getValue().text.toUtf8(), valueOf(c.columns[k], k, keys[i]));
        }
    }
    // The vector must be emptied as well as freed, so no dangling pointers stay in it.
    kelvo::core::deleteTables(loaded);
    EXPECT_TRUE(loaded.empty());
}

// Clearing all tables first keeps rows from earlier tests out of the three-row count.
TEST(CatalogueLoading, WholeRowSelectsLoadInKeyOrder) {
    tqorm::tqDatabase* db = kelvo::test::libraryDatabase();
    kelvo::test::clearTables();
    // The name in each case must match both the catalogue entry and the class it is paired with,
    // because loadAndFree uses the name to look up the expected columns.
    const struct {
        const char* table;
        void (*load)(tqorm::tqDatabase*, const char*);
    } cases[] = {
        {"t_strategy_plan", &loadAndFree<tqorm::tqTStrategyPlan>},
        {"t_media", &loadAndFree<tqorm::tqTMedia>},
        {"t_tape_library_info", &loadAndFree<tqorm::tqTTapeLibraryInfo>},
        {"t_tape_drive", &loadAndFree<tqorm::tqTTapeDrive>},
        {"t_tape_slot", &loadAndFree<tqorm::tqTTapeSlot>},
        {"t_tape_set", &loadAndFree<tqorm::tqTTapeSet>},
        {"t_tape_job", &loadAndFree<tqorm::tqTTapeJob>},
    };
    for (const auto& c : cases) c.load(db, c.table);
}

}  // namespace
