// Rows read by column name and their comparison: a failure must name the
// column that differs, and only that one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "kelvo_test/database.h"
#include "kelvo_test/table_rows.h"

namespace {

namespace kt = kelvo::test;
using ::testing::HasSubstr;
using ::testing::Not;

// Each test gets a fresh three-row table, created in SetUp and dropped in TearDown.
class NamedRows : public ::testing::Test {
protected:
    void SetUp() override {
        kt::exec("CREATE TABLE selftest_rows (id INT PRIMARY KEY, name VARCHAR(20), note VARCHAR(20) NULL)");
        // Rows 2 and 3 share the name 'two', so a condition on name matches two rows, and row 1
        // has a NULL note.
        kt::exec("INSERT INTO selftest_rows VALUES (1, 'one', NULL), (2, 'two', 'b'), (3, 'two', 'c')");
    }
    // Keeps the database empty for the other tests, in whatever order they run.
    void TearDown() override { kt::exec("DROP TABLE IF EXISTS selftest_rows"); }
};

TEST_F(NamedRows, ReadByColumnNameWithNullAsText) {
    // A requested column may be an expression: its key is the text exactly as given, and SQL NULL
    // comes back as the string "NULL".
    EXPECT_EQ(kt::namedRow("selftest_rows", {"name", "note", "id + 1"}, "id = 1"),
              (kt::NamedRow{{"name", "one"}, {"note", "NULL"}, {"id + 1", "2"}}));
    // No matching row gives an empty NamedRow rather than an error.
    EXPECT_TRUE(kt::namedRow("selftest_rows", {"name"}, "id = 9").empty());
    // More than one matching row throws.
    EXPECT_THROW(kt::namedRow("selftest_rows", {"id"}, "name = 'two'"), std::runtime_error);
}

TEST_F(NamedRows, AFailureNamesEachColumnThatDiffersAndNoOther) {
    const kt::NamedRow stored = kt::namedRow("selftest_rows", {"id", "name", "note"}, "id = 2");
    // The first two arguments are only labels for the failure message.
    EXPECT_TRUE(kt::sameColumns("a", "e", stored, {{"id", "2"}, {"name", "two"}, {"note", "b"}}));

    const ::testing::AssertionResult differs =
        kt::sameColumns("stored", "wanted", stored, {{"id", "2"}, {"name", "three"}, {"extra", "x"}});
    ASSERT_FALSE(differs);
    const std::string message = differs.message();
    EXPECT_THAT(message, HasSubstr("stored differs from wanted"));
    EXPECT_THAT(message, HasSubstr("name: \"two\", expected \"three\""));
    EXPECT_THAT(message, HasSubstr("note: \"b\", expected (no such column)"));
    EXPECT_THAT(message, HasSubstr("extra: (no such column), expected \"x\""));
    EXPECT_THAT(message, Not(HasSubstr("id:")));

    // An empty stored row, as namedRow returns when nothing matches, is reported as "no row".
    EXPECT_THAT(kt::sameColumns("none", "wanted", {}, {{"id", "9"}}).message(), HasSubstr("no row"));
}

}  // namespace
