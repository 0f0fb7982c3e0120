// Texts compared as values of a column (tqSelectEqualTexts) on the real
// server: the answer follows each column's own collation and always agrees
// with a lookup on that column, whether or not the table holds rows.
#include <gtest/gtest.h>

#include <algorithm>

#include "relmap_fixture.h"

namespace relmap_test {
namespace {

using namespace tqorm;
namespace kt = kelvo::test;
using Positions = std::vector<int64_t>;

// rm_collated: one text column per collation.
class CollatedTable : public tqTable {
public:
    explicit CollatedTable(tqDatabase* db) : tqTable(db) {
        static const tqFieldType tId(u"rm_collated", u"id", u"", 0, 0xA2);
        static const tqFieldType tFolded(u"rm_collated", u"folded", u"", 64, 0x03);
        static const tqFieldType tExact(u"rm_collated", u"exact", u"", 64, 0x03);
        tableName = u"rm_collated";
        id.type = &tId;
        folded.type = &tFolded;
        exact.type = &tExact;
        fields = {&id, &folded, &exact};
    }
    tqField id, folded, exact;
};

class EqualTexts : public RelmapDb {
protected:
    void SetUp() override {
        RelmapDb::SetUp();
        kt::exec("CREATE TABLE IF NOT EXISTS rm_collated ("
                 " id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
                 " folded VARCHAR(64) NOT NULL DEFAULT '' COLLATE utf8mb4_general_ci,"
                 " exact VARCHAR(64) NOT NULL DEFAULT '' COLLATE utf8mb4_bin"
                 ") ENGINE=InnoDB CHARACTER SET utf8mb4");
        kt::exec("TRUNCATE TABLE rm_collated");
    }

    static Positions positions(const tqField& column, const String& text, const std::vector<String>& candidates) {
        Positions out;
        for (const tqRecord& row : rowsOf(tqSelectEqualTexts(column, text, candidates))) out.push_back(row.toInt64(0));
        return out;
    }

    CollatedTable table{nullptr};
};

const std::vector<String> kRoles = {u"system", u"admin", u"audit"};

TEST_F(EqualTexts, FollowTheColumnsCollationOnAnEmptyTable) {
    struct Case {
        const char* label;
        bool exact;  // the utf8mb4_bin column, else the utf8mb4_general_ci one
        const char16_t* text;
        Positions expected;
    };
    const Case cases[] = {
        {"the same text", false, u"admin", {1}},
        {"trailing blanks are ignored", false, u"admin  ", {1}},
        {"letter case is folded", false, u"SYSTEM", {0}},
        {"accents are folded", false, u"\u00e4dmin", {1}},
        {"capital I with dot above", false, u"ADM\u0130N", {1}},
        {"accent and blank together", false, u"aud\u00eft ", {2}},
        {"a leading blank counts", false, u" admin", {}},
        {"another name", false, u"administrator", {}},
        {"the empty text", false, u"", {}},
        {"binary column: same text", true, u"audit", {2}},
        {"binary column: trailing blank still ignored", true, u"audit ", {2}},
        {"binary column: case counts", true, u"Audit", {}},
        {"binary column: accents count", true, u"aud\u00eft", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(positions(c.exact ? table.exact : table.folded, c.text, kRoles), c.expected);
    }
    // Every equal candidate, in order; a quote in a text is only a character.
    EXPECT_EQ(positions(table.folded, u"Admin", {u"x", u"ADMIN", u"admin ", u"a'dmin"}), (Positions{1, 2}));
    EXPECT_EQ(positions(table.folded, u"a'dmin", {u"A'DMIN"}), (Positions{0}));
}

// Whatever rows the table holds, a candidate is equal exactly when a lookup
// on the column finds the row that holds it.
TEST_F(EqualTexts, AgreeWithALookupOnTheColumn) {
    const std::vector<String> stored = {u"Nightly", u"nightly ", u"N\u00efghtly", u"weekly", u"Weekly"};
    std::vector<int64_t> ids;  // of stored[i]
    for (const String& name : stored) {
        CollatedTable row(db());
        row.folded.setValue(name);
        row.exact.setValue(name);
        row.insert();
        ids.push_back(row.id.getValue().int64Value);
    }
    for (const tqField* column : {&table.folded, &table.exact}) {
        for (const String& text : {String(u"NIGHTLY"), String(u"nightly"), String(u"Weekly  "), String(u"monthly")}) {
            SCOPED_TRACE(u8(column->type->getColumnName()) + ": " + u8(text));
            tqSelect lookup;
            lookup.addSource(table);
            lookup.fields = {&table.id};
            lookup.condition = tqRawExpr(*column == text);
            lookup.orderBy.push_back({true, &table.id});
            Positions found;
            for (const tqRecord& row : rowsOf(lookup)) {
                found.push_back(std::find(ids.begin(), ids.end(), row.toInt64(0)) - ids.begin());
            }
            EXPECT_EQ(positions(*column, text, stored), found);
        }
    }
}

}  // namespace
}  // namespace relmap_test
