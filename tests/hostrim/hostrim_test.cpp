/*
 * Exercises hostrim's helpers: MD5 hex digests of text, the machine code, byte counts written with
 * units, ticks shown as local time, and resource file names with the string loader.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "corra/date.h"
#include "corra/exception.h"
#include "hostrim/hostrim.h"
#include "kelvo_test/files.h"

namespace {

using cpp::lang::String;

TEST(Md5, KnownDigests) {
    const struct {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        // Non-ASCII text is digested in its UTF-8 form.
        {"\xC3\xA9", "66ddcd97cfdeabb2f6fb8a999b4bc76f"},
    };
    for (const auto& c : cases) {
        // The digest is written in lowercase hex, as the expected values show.
        EXPECT_EQ(genMD5String2(String::fromUtf8(c.text)).toUtf8(), c.digest) << c.text;
    }
}

TEST(MachineCode, StableHex) {
    String code = tqGetMachineCode();
    EXPECT_EQ(code.getLength(), 32u);
    EXPECT_EQ(code, tqGetMachineCode());
    // Uppercase: converting the code leaves it unchanged.
    EXPECT_EQ(code, code.toUpperCase());
}

// Units step by 1024, with one decimal at most and no trailing ".0"; TB is the largest unit, so 5
// << 50 gives 5120 TB.
TEST(BytesToString, Units) {
    const struct {
        int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1 KB"},
        {1536, "1.5 KB"},
        {1048575, "1 MB"},  // 1023.999 KB rounds up into the next unit
        {5LL * 1024 * 1024 + 200 * 1024, "5.2 MB"},
        {3LL << 30, "3 GB"},
        {5LL << 40, "5 TB"},
        {5LL << 50, "5120 TB"},
        {-1536, "-1.5 KB"},
        {INT64_MIN, "-8388608 TB"},
    };
    for (const auto& c : cases) EXPECT_EQ(bytesToString(c.bytes).toUtf8(), c.text) << c.bytes;
}

TEST(DateToString, LocalTimeOfTheTicks) {
    kelvo::test::ScopedTimeZone utc("UTC", "UTC0");
    EXPECT_EQ(dateToString(0), String());
    // 2026-12-14 09:05:07 UTC
    EXPECT_EQ(dateToString(1797239107LL * 1000000).toUtf8(), "2026-12-14 09:05:07");
    kelvo::test::ScopedTimeZone shanghai("Asia/Shanghai", "CST-8");
    // CST-8 is eight hours ahead of UTC, so the same ticks read eight hours later.
    EXPECT_EQ(dateToString(1797239107LL * 1000000).toUtf8(), "2026-12-14 17:05:07");
}

TEST(ResourceFileName, JoinsDirectoryNameAndType) {
    cpp::system::AppSettings settings(String(u"/opt/res"));
    cpp::system::AppContext context;
    EXPECT_EQ(getResourceFileName(u"kelvo", &settings, &context, u"mo"), String(u"/opt/res/kelvo.mo"));
    EXPECT_THROW(getResourceFileName(u"kelvo", nullptr, &context, u"mo"), cpp::lang::ArgumentException);
    EXPECT_THROW(getResourceFileName(u"kelvo", &settings, nullptr, u"mo"), cpp::lang::ArgumentException);

    // Without a resource directory the files sit beside the library.
    cpp::system::AppSettings none;
    String file = getResourceFileName(u"hostrim", &none, &context, u"mo");
    EXPECT_TRUE(file.endsWith(u"/hostrim.mo"));
    // A result equal to the key would mean the catalogue beside the library was not read.
    EXPECT_NE(hostrimLoader->loadString(u"IDS_NULL_ARGUMENT"), String(u"IDS_NULL_ARGUMENT"));
}

}  // namespace
