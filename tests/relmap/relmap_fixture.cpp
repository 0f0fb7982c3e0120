/*
 * Supplies the shared database handle, read helpers and per-test setup for the relmap tests. db()
 * reuses the current tqDatabase instance or creates one from the executable's connection text, and
 * rowsOf and addItem both reach the server through it. RelmapDb::SetUp creates the four test
 * tables if they are absent, then empties them before each test. A global gtest environment
 * deletes the instance once all tests have run.
 */
#include "relmap_fixture.h"

namespace relmap_test {

namespace kt = kelvo::test;

namespace {

// Deletes the process's database once every test has run.
class DatabaseInstanceCleanup : public ::testing::Environment {
public:
    // Runs once, after every test in the process has finished, so tests before it can keep reusing
    // the instance from db().
    void TearDown() override { tqorm::tqDatabase::deleteInstance(); }
};

// Registered before main runs: gtest owns it.
[[maybe_unused]] ::testing::Environment* const cleanup =
    ::testing::AddGlobalTestEnvironment(new DatabaseInstanceCleanup);

// Column names, order and defaults match the field types declared in the table classes of
// relmap_fixture.h. In rm_second the generated key is the middle column, as in SecondTable.
const char* const kTables[] = {
    "CREATE TABLE IF NOT EXISTS rm_item ("
    " id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
    " qty INT NOT NULL DEFAULT 7,"
    " ref BIGINT NULL,"
    " name VARCHAR(255) NOT NULL DEFAULT '',"
    " note MEDIUMTEXT NOT NULL DEFAULT ''"
    ") ENGINE=InnoDB CHARACTER SET utf8mb4",
    "CREATE TABLE IF NOT EXISTS rm_pair ("
    " a BIGINT NOT NULL, b BIGINT NOT NULL,"
    " val VARCHAR(64) NOT NULL DEFAULT '',"
    " PRIMARY KEY (a, b)"
    ") ENGINE=InnoDB CHARACTER SET utf8mb4",
    "CREATE TABLE IF NOT EXISTS rm_named ("
    " code VARCHAR(64) NOT NULL PRIMARY KEY,"
    " title VARCHAR(255) NOT NULL DEFAULT '',"
    " num INT NULL"
    ") ENGINE=InnoDB CHARACTER SET utf8mb4",
    "CREATE TABLE IF NOT EXISTS rm_second ("
    " label VARCHAR(64) NOT NULL DEFAULT '',"
    " id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
    " amount BIGINT NOT NULL DEFAULT 0"
    ") ENGINE=InnoDB CHARACTER SET utf8mb4",
};

}  // namespace

// A test that deleted the instance gets a new one on its next call, so callers must not keep the
// pointer across such a deletion.
tqorm::tqDatabase* db() {
    if (tqorm::tqDatabase* existing = tqorm::tqDatabase::getInstance()) return existing;
    return tqorm::tqDatabase::createInstance(u"mysql", u16(kt::connectionText()));
}

std::vector<tqorm::tqRecord> rowsOf(const tqorm::tqSQL& sql) {
    std::vector<tqorm::tqRecord> rows;
    db()->execute(sql, &rows);
    return rows;
}

std::vector<std::string> firstColumn(const std::vector<tqorm::tqRecord>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(u8(r.toString(0)));
    return out;
}

int64_t addItem(const String& name, int32_t qty, std::optional<int64_t> ref) {
    ItemTable t(db());
    t.name.setValue(name);
    t.qty.setValue(qty);
    if (ref) t.ref.setValue(*ref);
    t.insert();
    return t.id.getValue().int64Value;
}

void RelmapDb::SetUp() {
    // A test that left a transaction open must not block the next one forever.
    kt::exec("SET SESSION lock_wait_timeout = 30");
    // IF NOT EXISTS leaves existing tables alone. TRUNCATE then empties them and restarts their
    // AUTO_INCREMENT counters, so keys begin again in every test.
    for (const char* create : kTables) kt::exec(create);
    for (const char* table : {"rm_item", "rm_pair", "rm_named", "rm_second"}) {
        kt::exec(std::string("TRUNCATE TABLE ") + table);
    }
    // This also recreates the instance if the previous test deleted it. A null result is a fatal
    // failure here, so the test body is skipped.
    ASSERT_NE(nullptr, db());
}

}  // namespace relmap_test
