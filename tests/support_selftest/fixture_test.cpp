#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kelvo_test/database.h"

namespace kt = kelvo::test;
using ::testing::HasSubstr;
using kt::hex;
using kt::scalar;

TEST(TestDatabase, IsFreshEmptyUtf8mb4AndNamedForThisExecutable) {
    const kt::DbSettings& s = kt::dbSettings();
    EXPECT_EQ("kelvo_t_support_selftest_test_" + std::to_string(getpid()), s.database);
    EXPECT_EQ(s.database, scalar("SELECT DATABASE()"));
    EXPECT_EQ("utf8mb4", scalar("SELECT DEFAULT_CHARACTER_SET_NAME FROM information_schema.SCHEMATA "
                                "WHERE SCHEMA_NAME = DATABASE()"));
    EXPECT_EQ("0", scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()"));
}

// Code under test finds the account in the environment; it must be the one
// the server knows, with the password exactly as db.sh chose it.
TEST(TestDatabase, ExportedAccountLogsInOverTcp) {
    const kt::DbSettings& s = kt::dbSettings();
    const char* user = std::getenv("KELVO_DB_USER");
    const char* password = std::getenv("KELVO_DB_PASSWORD");
    ASSERT_NE(nullptr, user);
    ASSERT_NE(nullptr, password);
    EXPECT_EQ(s.user, user);
    EXPECT_EQ(s.password, password);
    EXPECT_FALSE(s.password.empty());

    MYSQL* c = mysql_init(nullptr);
    ASSERT_NE(nullptr, c);
    const bool connected =
        mysql_real_connect(c, s.host.c_str(), user, password, s.database.c_str(), s.port, nullptr, 0) != nullptr;
    EXPECT_TRUE(connected) << mysql_error(c);
    mysql_close(c);

    EXPECT_EQ(s.user + "@127.0.0.1", scalar("SELECT CURRENT_USER()"));
}

TEST(TestDatabase, ServerErrorsThrowWithTheServersMessage) {
    struct Case {
        const char* sql;
        const char* message;
    };
    const Case cases[] = {
        {"SELEC 1", "SQL syntax"},
        {"SELECT * FROM no_such_table", "doesn't exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            kt::exec(c.sql);
            ADD_FAILURE() << "exec did not throw";
        } catch (const std::runtime_error& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
        try {
            kt::query(c.sql);
            ADD_FAILURE() << "query did not throw";
        } catch (const std::runtime_error& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
    }
    // The connection stays usable after a failed statement.
    EXPECT_EQ("1", scalar("SELECT 1"));
}

// A test run outside ctest has no server: it must fail and say why, not skip.
TEST(TestDatabaseDeathTest, WithoutTheServerFailsAndPointsToCtest) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, no settings loaded yet
    struct Case {
        const char* dir;  // null: KELVO_TEST_DB_DIR unset
        const char* message;
    };
    const Case cases[] = {
        {nullptr, "KELVO_TEST_DB_DIR is not set.*ctest"},
        {"/nonexistent/kelvo-test-db", "/nonexistent/kelvo-test-db/env cannot be read.*ctest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir == nullptr ? "unset" : c.dir);
        EXPECT_EXIT(
            {
                if (c.dir == nullptr) {
                    unsetenv("KELVO_TEST_DB_DIR");
                } else {
                    setenv("KELVO_TEST_DB_DIR", c.dir, 1);
                }
                try {
                    kt::dbSettings();
                } catch (const std::runtime_error& e) {
                    std::cerr << e.what() << std::endl;
                    std::_Exit(3);
                }
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(3), c.message);
    }
}

class TextRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        kt::exec("CREATE TABLE selftest_text (id INT PRIMARY KEY, body VARCHAR(100) NULL) CHARACTER SET utf8mb4");
    }
    // Keeps the database empty for the other tests, in whatever order they run.
    void TearDown() override { kt::exec("DROP TABLE IF EXISTS selftest_text"); }
};

// Through a connection with the wrong character set the text would come back
// intact but be stored double-encoded; the length and the stored bytes show it.
TEST_F(TextRoundTrip, FourByteCharactersAreStoredAsSent) {
    const std::string text = "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80 \xE6\x97\xA5\xE6\x9C\xAC";  // Grüße, emoji, 日本
    kt::exec("INSERT INTO selftest_text VALUES (1, '" + text + "'), (2, NULL)");
    const auto rows = kt::query("SELECT id, body, CHAR_LENGTH(body), HEX(body) FROM selftest_text ORDER BY id");
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ((std::vector<std::string>{"1", text, "10", hex(text)}), rows[0]);
    EXPECT_EQ((std::vector<std::string>{"2", "NULL", "NULL", "NULL"}), rows[1]);
    EXPECT_TRUE(kt::query("UPDATE selftest_text SET body = 'x' WHERE id = 1").empty());
}
