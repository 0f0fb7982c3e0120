/*
 * Tests corra's String: printf-style formatting, splitting, UTF-8 conversion in both directions,
 * comparison, editing and number printing. Most tests are case tables run in a loop. The UTF-8
 * tests check three things: invalid input becomes U+FFFD, conversion into an existing buffer
 * replaces its content, and each kind of sequence converts the same at every offset of a long
 * text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "corra/string.h"

using cpp::lang::String;

namespace {

// Turns the pieces into std::string so a failed comparison prints readable text.
std::vector<std::string> utf8(const std::vector<String>& pieces) {
    std::vector<std::string> out;
    for (const auto& p : pieces) out.push_back(p.toUtf8());
    return out;
}

}  // namespace

TEST(StringFormat, Specifiers) {
    struct Case {
        String result;
        const char* expected;
    };
    // Built from UTF-8 so %s is checked with a non-ASCII String.
    const String name = String::fromUtf8("Zoë");
    // %s takes a String, a char16_t text or a UTF-8 char text. %d and %u take 32-bit values, %lld
    // and %I64d take 64-bit values, %ld takes a long, and %% gives one percent sign.
    const Case cases[] = {
        {String::format(u"no args"), "no args"},
        {String::format(u"%s has %d clients", name, 3), "Zoë has 3 clients"},
        {String::format(u"100%% of %s", u"disk"), "100% of disk"},
        {String::format(u"%lld|%I64d|%ld", INT64_MIN, INT64_MAX, -1L),
         "-9223372036854775808|9223372036854775807|-1"},
        {String::format(u"%u", 4294967295U), "4294967295"},
        {String::format(u"%d", std::numeric_limits<int32_t>::min()), "-2147483648"},
        // Missing arguments keep the specifier; surplus ones are ignored.
        {String::format(u"%s and %s", u"one"), "one and %s"},
        {String::format(u"plain", 1, 2), "plain"},
        // An unknown specifier and a trailing percent stay as text.
        {String::format(u"%x %", 5), "%x %"},
        {String::format(u"%s", "utf8 ünïcode"), "utf8 ünïcode"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result.toUtf8(), c.expected);
}

TEST(StringSplit, EdgeCases) {
    struct Case {
        const char* text;
        const char* separator;
        bool removeEmpty;
        std::vector<std::string> expected;
    };
    // Without removeEmpty, separators at the ends or side by side give empty pieces, and an empty
    // text gives one empty piece. With removeEmpty those are dropped, leaving none for an empty
    // text. A separator may be several units long, and an empty one leaves the text whole.
    const Case cases[] = {
        {"a|b|c", "|", true, {"a", "b", "c"}},
        {"a||b", "|", false, {"a", "", "b"}},
        {"a||b", "|", true, {"a", "b"}},
        {"|a|", "|", false, {"", "a", ""}},
        {"|a|", "|", true, {"a"}},
        {"", "|", false, {""}},
        {"", "|", true, {}},
        {"abc", "|", true, {"abc"}},
        {"a::b::", "::", false, {"a", "b", ""}},
        {"abc", "", false, {"abc"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8(String::fromUtf8(c.text).split(String::fromUtf8(c.separator), c.removeEmpty)),
                  c.expected)
            << "text '" << c.text << "' separator '" << c.separator << "'";
    }
}

TEST(StringUtf8, RoundTripsNonAscii) {
    const std::string samples[] = {
        "", "ascii", "Grüße", "日本語のテキスト", "emoji \xF0\x9F\x98\x80 pair", "\xC3\xA9\xE2\x82\xAC",
    };
    // Every sample, the empty one included, must survive fromUtf8 and toUtf8 unchanged.
    for (const auto& s : samples) EXPECT_EQ(String::fromUtf8(s).toUtf8(), s);

    const String emoji = String::fromUtf8("\xF0\x9F\x98\x80");
    // Four UTF-8 bytes outside the BMP become two UTF-16 units, high surrogate first.
    ASSERT_EQ(emoji.getLength(), 2u);  // a surrogate pair in UTF-16
    EXPECT_EQ(emoji.charAt(0), 0xD83D);
    EXPECT_EQ(emoji.charAt(1), 0xDE00);
}

// Converting into a buffer gives what toUtf8 gives, whatever the buffer
// held before; assign replaces a text whole, also by a shorter one or none.
TEST(StringUtf8, IntoABufferAndAssignedTextsReplaceWhatWasThere) {
    // The buffer starts out longer than any sample, so toUtf8(out) must replace it rather than
    // append or keep a tail; the empty last sample must leave out empty.
    std::string out = "a much longer text that was there before, all of it to go";
    for (const std::string& s : {std::string("SELECT 1"), std::string("Gr\xC3\xBC\xC3\x9F\x65 \xF0\x9F\x98\x80"),
                                 std::string()}) {
        String::fromUtf8(s).toUtf8(out);
        EXPECT_EQ(out, s);
    }
    // A lone high surrogate becomes the three-byte UTF-8 form of U+FFFD, followed by the x.
    String(u"\xD800x").toUtf8(out);
    EXPECT_EQ(out, "\xEF\xBF\xBDx");

    String text(u"the first text, long enough to need a buffer of its own");
    const char16_t shorter[] = u"second";
    // Shrinks from a long text to six units.
    text.assign(shorter, 6);
    EXPECT_EQ(text, String(u"second"));
    text.assign(u"third, again a longer one than the second", 41);
    EXPECT_EQ(text, String(u"third, again a longer one than the second"));
    // A part of the text itself, from its middle and from its start.
    text.assign(text.str().data() + 7, 12);
    EXPECT_EQ(text, String(u"again a long"));
    text.assign(text.str().data(), 5);
    EXPECT_EQ(text, String(u"again"));
    // A null pointer with length zero empties the text.
    text.assign(nullptr, 0);
    EXPECT_TRUE(text.isEmpty());
}

TEST(StringUtf8, InvalidInputBecomesReplacementCharacter) {
    const struct {
        std::string bytes;
        std::u16string expected;
    } cases[] = {
        {"a\xFFz", u"a\uFFFDz"},
        {"\xC3", u"\uFFFD"},                 // truncated sequence
        {"\xC0\xAF", u"\uFFFD"},             // overlong form of '/'
        {"\xED\xA0\x80", u"\uFFFD"},         // encoded surrogate
    };
    // Each malformed sequence, however many bytes it spans, becomes exactly one replacement
    // character.
    for (const auto& c : cases) EXPECT_EQ(String::fromUtf8(c.bytes).str(), c.expected);
    // A lone surrogate has no UTF-8 form.
    EXPECT_EQ(String(u"\xD800x").toUtf8(), "\xEF\xBF\xBDx");
}

// Long texts are converted a block at a time while they are ASCII: every
// kind of sequence must come out the same wherever it falls in a block.
TEST(StringUtf8, SequencesAtEveryPositionOfALongText) {
    const struct {
        std::string bytes;
        std::u16string expected;
    } pieces[] = {
        {"\xC3\xA9", u"\u00E9"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {"\xFF", u"\uFFFD"},
        {"\xC3", u"\uFFFD"},          // cut short by the ASCII after it
        {"\xC0\xAF", u"\uFFFD"},      // overlong
        {"\xED\xA0\x80", u"\uFFFD"},  // encoded surrogate
        {std::string(1, '\0'), std::u16string(1, u'\0')},
    };
    for (const auto& piece : pieces) {
        // 0 to 40 leading letters put the piece at each offset and across block edges; the 37
        // digits after it make sure more text follows.
        for (std::size_t before = 0; before <= 40; ++before) {
            std::string bytes;
            std::u16string expected;
            for (std::size_t i = 0; i < before; ++i) {
                bytes += static_cast<char>('a' + i % 26);
                expected += static_cast<char16_t>(u'a' + i % 26);
            }
            // The std::string form keeps an embedded zero byte as a U+0000 unit.
            bytes += piece.bytes;
            expected += piece.expected;
            for (std::size_t i = 0; i < 37; ++i) {
                bytes += static_cast<char>('0' + i % 10);
                expected += static_cast<char16_t>(u'0' + i % 10);
            }
            SCOPED_TRACE(before);
            EXPECT_EQ(String::fromUtf8(bytes).str(), expected);
            // The piece at the very end of the text.
            EXPECT_EQ(String::fromUtf8(bytes.substr(0, before + piece.bytes.size())).str(),
                      expected.substr(0, before + piece.expected.size()));
            // A replacement character encodes to U+FFFD's own bytes, not to the invalid input, so
            // only valid pieces are checked in that direction.
            if (piece.expected != u"\uFFFD") {
                EXPECT_EQ(String(expected).toUtf8(), bytes);
            }
        }
    }
    // The pointer form reads up to the first zero byte.
    EXPECT_EQ(String::fromUtf8("0123456789abcdefghij\xC3\xA9").str(), u"0123456789abcdefghij\u00E9");
    // A null pointer gives an empty text.
    EXPECT_EQ(String::fromUtf8(static_cast<const char*>(nullptr)).str(), u"");
}

TEST(StringCompare, CaseAndOrder) {
    EXPECT_EQ(String(u"Admin").compareIgnoreCase(u"admin"), 0);
    EXPECT_NE(String(u"Admin").compare(u"admin"), 0);
    // A proper prefix orders before the longer text.
    EXPECT_LT(String(u"adm").compareIgnoreCase(u"admin"), 0);
    EXPECT_GT(String(u"b").compare(u"a"), 0);
    // A default-constructed String equals String::EMPTY.
    EXPECT_EQ(String().compare(String::EMPTY), 0);
}

TEST(StringEdit, FindRemoveTrim) {
    const String guid(u"{AB-CD-EF}");
    EXPECT_EQ(guid.find(u"-"), 3u);
    // Searching from 4, just after the first dash, finds the second at 6.
    EXPECT_EQ(guid.find(u"-", 4), 6u);
    EXPECT_EQ(guid.find(u"x"), String::NO_POSITION);
    // A start beyond the end gives NO_POSITION instead of raising.
    EXPECT_EQ(guid.find(u"-", 100), String::NO_POSITION);
    EXPECT_EQ(guid.trim(u'{').trim(u'}'), String(u"AB-CD-EF"));
    EXPECT_EQ(String(u"--a--").trim(u'-'), String(u"a"));
    // Trimming a text made only of that character leaves an empty String.
    EXPECT_EQ(String(u"----").trim(u'-'), String());
    // remove takes a start and a count that defaults to one. A count past the end stops at the
    // end, and a start past the end changes nothing.
    EXPECT_EQ(String(u"abc").remove(1), String(u"ac"));
    EXPECT_EQ(String(u"abc").remove(1, 10), String(u"a"));
    EXPECT_EQ(String(u"abc").remove(5), String(u"abc"));
    // With no argument, trim removes spaces, tabs and newlines from both ends.
    EXPECT_EQ(String(u"  x \t\n").trim(), String(u"x"));
    // Every occurrence is replaced, and the replacement may be longer than what it replaces.
    EXPECT_EQ(String(u"a.b.c").replace(u".", u"::"), String(u"a::b::c"));
}

TEST(StringNumbers, ToString) {
    EXPECT_EQ(String::toString(int32_t{-42}), String(u"-42"));
    EXPECT_EQ(String::toString(INT64_MAX), String(u"9223372036854775807"));
    EXPECT_EQ(String::toString(uint32_t{4000000000U}), String(u"4000000000"));
    EXPECT_EQ(String::toString(int32_t{0}), String(u"0"));
    // The minimums have no positive counterpart in their own type, so these check that their sign
    // and digits still print correctly.
    EXPECT_EQ(String::toString(INT32_MIN), String(u"-2147483648"));
    EXPECT_EQ(String::toString(INT64_MIN), String(u"-9223372036854775808"));
    EXPECT_EQ(String::toString(UINT64_MAX), String(u"18446744073709551615"));
}
