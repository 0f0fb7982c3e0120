/*
 * Checks parseEnv, which turns env-file text into a map from name to value. The tests cover three
 * things: the shell quoting is undone, blank lines and # comment lines are skipped, and malformed
 * lines throw std::runtime_error without showing the value.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

#include "kelvo_test/database.h"

using kelvo::test::detail::parseEnv;
using ::testing::Not;
using ::testing::HasSubstr;

// Values as db.sh writes them: single-quoted, a quote inside as '\''.
TEST(EnvFile, UndoesTheShellQuoting) {
    struct Case {
        const char* line;
        const char* value;
    };
    const Case cases[] = {
        {"K=12345", "12345"},
        {"K=''", ""},
        {"K='kelvo'", "kelvo"},
        {"K='o'\\''b\\x'", "o'b\\x"},
        {"K='a b $x \"y\" =z'", "a b $x \"y\" =z"},
        {"K=a\\ b\\'", "a b'"},
        {"K='/tmp/d b/mysqld.sock'\r", "/tmp/d b/mysqld.sock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto env = parseEnv(c.line);
        // ASSERT ends the case before env.at, which would throw if K were missing.
        ASSERT_EQ(1u, env.count("K"));
        EXPECT_EQ(c.value, env.at("K"));
    }
}

TEST(EnvFile, ReadsEveryLineAndSkipsBlankAndCommentLines) {
    const auto env = parseEnv("# settings\nKELVO_DB_HOST=127.0.0.1\n\nKELVO_DB_USER='kelvo'\n");
    EXPECT_EQ((std::map<std::string, std::string>{{"KELVO_DB_HOST", "127.0.0.1"}, {"KELVO_DB_USER", "kelvo"}}),
              env);
}

TEST(EnvFile, MalformedLinesThrowWithoutShowingTheValue) {
    // The inputs are an unclosed quote, a trailing backslash, a line with no '=' and an empty
    // name, and each one holds "secret" for the message check to catch.
    for (const char* text : {"KELVO_DB_PASSWORD='secret", "KELVO_DB_PASSWORD=secret\\", "secret", "=secret"}) {
        SCOPED_TRACE(text);
        try {
            parseEnv(text);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_THAT(e.what(), Not(HasSubstr("secret")));
        }
    }
}
