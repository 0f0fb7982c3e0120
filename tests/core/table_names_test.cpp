/*
 * Checks the table name list from schema/table_names.h. Expanding KELVO_TABLE_NAMES here and in a
 * second unit gives separate constants with equal values, in the order of kTableNames, and all of
 * those values are distinct. Each constant's identifier also spells its own table name.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "schema/table_names.h"

std::vector<const cpp::lang::String*> otherUnitTableNames();

namespace {

using cpp::lang::String;

struct NameLine {
    const String* constant;
    const char* identifier;
    const char* name;
};
// Each expansion takes the constant's address and turns both macro arguments into strings, so the
// identifier and the name can be checked as text.
#define FRAMETEST_LINE(identifier, name) {&identifier, #identifier, #name},
const NameLine kLines[] = {KELVO_TABLE_NAMES(FRAMETEST_LINE)};
#undef FRAMETEST_LINE

TEST(TableNames, EveryUnitHoldsTheSameNamesInListOrder) {
    const std::vector<const String*> other = otherUnitTableNames();
    // Pinning the count at 63 makes any added or dropped entry fail here, before the loop compares
    // entries.
    ASSERT_EQ(kTableCount, 63u);
    ASSERT_EQ(std::size(kLines), kTableCount);
    ASSERT_EQ(other.size(), kTableCount);
    std::set<String> distinct;
    for (std::size_t k = 0; k < kTableCount; ++k) {
        SCOPED_TRACE(kLines[k].name);
        EXPECT_EQ(*kLines[k].constant, String(kTableNames[k]));
        EXPECT_EQ(*other[k], String(kTableNames[k]));
        // Each unit has copies of its own.
        EXPECT_NE(other[k], kLines[k].constant);
        distinct.insert(String(kTableNames[k]));
    }
    EXPECT_EQ(distinct.size(), kTableCount);
    EXPECT_EQ(String(kTableNames[0]), String(u"t_account"));
    EXPECT_EQ(String(kTableNames[kTableCount - 1]), String(u"t_group_share_list"));
}

// kT + the name after "t_" in CamelCase: kTClientClusterBind is
// t_client_cluster_bind. Catches a constant that names another table.
TEST(TableNames, IdentifierSpellsItsName) {
    for (const NameLine& line : kLines) {
        const std::string identifier = line.identifier;
        // An identifier that does not begin with kT stops the test, because the loop below starts
        // reading at index 2.
        ASSERT_EQ(identifier.compare(0, 2, "kT"), 0) << identifier;
        std::string expected = "t";
        for (std::size_t i = 2; i < identifier.size(); ++i) {
            const char c = identifier[i];
            if (c >= 'A' && c <= 'Z') {
                expected += '_';
                expected += static_cast<char>(c - 'A' + 'a');
            } else {
                expected += c;
            }
        }
        EXPECT_EQ(expected, line.name);
    }
}

}  // namespace
