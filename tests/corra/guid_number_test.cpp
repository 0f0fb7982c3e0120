/*
 * Exercises corra's Guid generation and comparison, the strict decimal parsing and printing of Int
 * and Int64, and the SystemLog singleton. The parser tests pair accepted texts with their values
 * and run one list of rejected texts through both widths. Each rejection must raise a
 * FormatException whose message quotes the text. The SystemLog tests read lastEntry right after
 * each log call, so they depend on it holding the most recent formatted entry; the second test
 * does this from four threads at once.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "corra/diagnostics.h"
#include "corra/exception.h"
#include "corra/guid.h"
#include "corra/number.h"

using cpp::diagnostics::SystemLog;
using cpp::lang::FormatException;
using cpp::lang::Guid;
using cpp::lang::Int;
using cpp::lang::Int64;
using cpp::lang::String;

namespace {

TEST(Guid, TextFormIsBracedUpperCaseVersion4) {
    // Braced, upper-case hexadecimal in 8-4-4-4-12 groups, with the version digit fixed at 4 and
    // the variant digit limited to 8, 9, A or B, as RFC 4122 random GUIDs have it.
    const std::regex form(
        "\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");
    // The set fails the size check at the end if any two of the 100 default-constructed Guids
    // repeat.
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string text = Guid().toString().toUtf8();
        EXPECT_TRUE(std::regex_match(text, form)) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(Guid, Equality) {
    const Guid a;
    // A copy must compare equal under both operators, and two separate default constructions must
    // differ.
    const Guid copy = a;
    const Guid b;
    EXPECT_TRUE(a == copy);
    EXPECT_FALSE(a != copy);
    EXPECT_EQ(a.toString(), copy.toString());
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
}

// Accepted forms include a leading + or -, "-0" as zero, any number of leading zeros, and both
// int32 limits written out exactly.
TEST(Int, ParsesStrictDecimal) {
    struct {
        const char16_t* text;
        int32_t value;
    } const cases[] = {
        {u"0", 0},           {u"-0", 0},
        {u"+5", 5},          {u"007", 7},
        {u"-42", -42},       {u"2147483647", std::numeric_limits<int32_t>::max()},
        {u"-2147483648", std::numeric_limits<int32_t>::min()},
        {u"00000000000000000000012", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(String(c.text).toUtf8());
        EXPECT_EQ(Int::getValue(c.text), c.value);
    }
}

TEST(Int64, ParsesStrictDecimal) {
    struct {
        const char16_t* text;
        int64_t value;
    } const cases[] = {
        {u"0", 0},
        {u"+5", 5},
        {u"-2147483649", -2147483649LL},
        {u"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {u"-9223372036854775808", std::numeric_limits<int64_t>::min()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(String(c.text).toUtf8());
        EXPECT_EQ(Int64::getValue(c.text), c.value);
    }
}

// Texts every parser must reject, with the 32- and 64-bit out-of-range edges.
TEST(IntAndInt64, RejectWithTheTextQuoted) {
    // Whitespace on either side, a hexadecimal prefix, trailing letters, doubled signs, a decimal
    // point, a bare sign and the empty text are all rejected, and so is a non-ASCII digit, so only
    // '0' to '9' may count as digits.
    const char16_t* const notNumbers[] = {
        u"", u"-", u"+", u" 1", u"1 ", u"0x10", u"1a", u"--1", u"+-1", u"1.0",
        u"١",  // a digit, but not an ASCII one
    };
    for (const char16_t* text : notNumbers) {
        SCOPED_TRACE(String(text).toUtf8());
        for (int width : {32, 64}) {
            try {
                if (width == 32) {
                    Int::getValue(text);
                } else {
                    Int64::getValue(text);
                }
                ADD_FAILURE() << "no exception for width " << width;
            } catch (const FormatException& e) {
                // The text must appear between double quotes; for the empty text that means two
                // quotes side by side, which still proves the input was named.
                EXPECT_NE(e.getMessage().find(String(u"\"") + String(text) + String(u"\"")),
                          String::NO_POSITION)
                    << e.what();
            }
        }
    }
    // One past each int32 limit and a far larger value: Int must reject them, while Int64 with its
    // wider range must accept them.
    const char16_t* const outOf32[] = {u"2147483648", u"-2147483649", u"99999999999"};
    for (const char16_t* text : outOf32) {
        SCOPED_TRACE(String(text).toUtf8());
        EXPECT_THROW(Int::getValue(text), FormatException);
        EXPECT_NO_THROW(Int64::getValue(text));
    }
    // Past each int64 limit, plus magnitudes that would also overflow an unsigned 64-bit
    // accumulator, so overflow has to be caught before it wraps; here only the bare text is looked
    // for in the message.
    const char16_t* const outOf64[] = {u"9223372036854775808", u"-9223372036854775809",
                                       u"18446744073709551616", u"-99999999999999999999"};
    for (const char16_t* text : outOf64) {
        SCOPED_TRACE(String(text).toUtf8());
        try {
            Int64::getValue(text);
            ADD_FAILURE() << "no exception";
        } catch (const FormatException& e) {
            EXPECT_NE(e.getMessage().find(String(text)), String::NO_POSITION) << e.what();
        }
    }
}

TEST(IntAndInt64, ToStringRoundTripsTheEdges) {
    for (int32_t v : {std::numeric_limits<int32_t>::min(), -1, 0, 1,
                      std::numeric_limits<int32_t>::max()}) {
        EXPECT_EQ(Int::getValue(Int::toString(v)), v);
    }
    // INT32_MIN is written as -2147483647 - 1 because the literal 2147483648 does not fit an int.
    EXPECT_EQ(Int::toString(-2147483647 - 1), String(u"-2147483648"));
    EXPECT_EQ(Int64::toString(std::numeric_limits<int64_t>::min()),
              String(u"-9223372036854775808"));
    EXPECT_EQ(Int64::getValue(Int64::toString(std::numeric_limits<int64_t>::max())),
              std::numeric_limits<int64_t>::max());
}

TEST(SystemLog, FormatsTheEntry) {
    SystemLog* log = SystemLog::getInstance();
    // getInstance must hand back the same object on every call.
    ASSERT_EQ(log, SystemLog::getInstance());
    // %s takes both a String and a plain char pointer, %d an int, and %% gives one percent sign; a
    // format with no specifiers is logged unchanged.
    log->log(SystemLog::LOG_WARNING, u"Volume %s is %d%% full (%s).", String(u"Bänd-7"), 95,
             "corra test");
    EXPECT_EQ(log->lastEntry(), String(u"Volume Bänd-7 is 95% full (corra test)."));
    log->log(SystemLog::LOG_ERROR, u"plain text");
    EXPECT_EQ(log->lastEntry(), String(u"plain text"));
}

TEST(SystemLog, ConcurrentEntriesStayWhole) {
    SystemLog* log = SystemLog::getInstance();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([log, t] {
            for (int i = 0; i < 10; ++i) {
                log->log(SystemLog::LOG_INFORMATION, u"corra test thread %d entry %d", t, i);
                // Another thread may have logged in between, so only the shared prefix is checked;
                // a torn or interleaved entry would lack it.
                const std::string last = log->lastEntry().toUtf8();
                EXPECT_EQ(last.rfind("corra test thread ", 0), 0u) << last;
            }
        });
    }
    for (auto& th : threads) th.join();
    // Each thread logs entry 9 last, so whichever thread finished last, the final entry must be an
    // entry 9 from one of the four.
    const std::string last = log->lastEntry().toUtf8();
    EXPECT_TRUE(std::regex_match(last, std::regex("corra test thread [0-3] entry 9"))) << last;
}

}  // namespace
