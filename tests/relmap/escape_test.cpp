// The layer's escaping must be exactly the client library's for the live
// connection (utf8mb4, backslash escapes on), or text built with it would
// be read differently by the server than the caller meant.
#include <gtest/gtest.h>

#include "relmap_fixture.h"

namespace relmap_test {
namespace {

using namespace tqorm;
namespace kt = kelvo::test;

std::string clientEscape(const std::string& utf8) {
    std::string out(utf8.size() * 2 + 1, '\0');
    const unsigned long n = mysql_real_escape_string(kt::rawConnection(), &out[0], utf8.data(), utf8.size());
    out.resize(n);
    return out;
}

TEST(Escaping, EqualsTheClientLibrary) {
    std::vector<String> texts;
    std::u16string all;
    for (char16_t c = 0; c < 128; ++c) {
        texts.push_back(String(std::u16string(1, c)));
        all += c;
    }
    texts.push_back(String(all));
    texts.push_back(u"Gr\u00fc\u00dfe \u65e5\u672c \U0001F600 \u00a0\u2028\ufeff");
    texts.push_back(u"\u00bf\\'");  // a non-ASCII character before backslash and quote
    texts.push_back(u"\u00ae'\u00ae\\\u00ae\"");
    texts.push_back(String(std::u16string(u"\xD800x")));  // a lone surrogate
    texts.push_back(u"");
    for (const String& s : texts) {
        SCOPED_TRACE(hex(s.toUtf8()));
        EXPECT_EQ(clientEscape(s.toUtf8()), tqEscapeText(s).toUtf8());
        EXPECT_EQ("'" + clientEscape(s.toUtf8()) + "'", tqQuoteText(s).toUtf8());
    }
}

TEST(Escaping, ListsAndIdentifiers) {
    EXPECT_EQ(R"('a','it\'s','')", u8(tqQuoteTextList({u"a", u"it's", u""})));
    EXPECT_EQ("", u8(tqQuoteTextList({})));
    EXPECT_EQ("1,-2,9223372036854775807", u8(tqFormatIdList({1, -2, 9223372036854775807LL})));
    EXPECT_EQ(R"(a\%b\_c\\d)", u8(tqEscapeLike(u"a%b_c\\d")));
    EXPECT_EQ(R"(a%b_c\\d)", u8(tqLikePattern(u"a%b_c\\d")));
    EXPECT_EQ("`a_B9`", u8(tqQuoteIdentifier(u"a_B9")));
    for (const char16_t* bad : {u"", u"a`b", u"a b", u"a.b", u"a-b", u"\u00e4"}) {
        SCOPED_TRACE(u8(bad));
        ormError([&] { tqQuoteIdentifier(bad); });
    }
}

}  // namespace
}  // namespace relmap_test
