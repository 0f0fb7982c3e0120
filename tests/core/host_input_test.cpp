// Id lists from the host and texts against their columns.
#include <gtest/gtest.h>

#include <vector>

#include "core/column_text.h"
#include "core/id_list.h"
#include "corra/exception.h"
#include "relmap/exception.h"
#include "relmap/field.h"

namespace {

using cpp::lang::String;

// Blanks around items, leading zeros, duplicates and the full int64 range are accepted; an empty
// list gives no ids.
TEST(IdList, ParsesStrictDecimals) {
    const struct {
        const char16_t* list;
        std::vector<int64_t> ids;
    } good[] = {
        {u"", {}},
        {u"7", {7}},
        {u"3,5,9", {3, 5, 9}},
        {u" 3 , 5 ", {3, 5}},
        {u"\t3,\n5", {3, 5}},
        {u"007", {7}},
        {u"5,5", {5, 5}},
        {u"-1,0", {-1, 0}},
        {u"9223372036854775807,-9223372036854775808", {INT64_MAX, INT64_MIN}},
    };
    for (const auto& c : good) {
        // The same list must parse the same with a message key and without one.
        EXPECT_EQ(tqParseIdList(c.list, u"IDS_KEY"), c.ids) << String(c.list).toUtf8();
        EXPECT_EQ(tqParseIdList(c.list), c.ids) << String(c.list).toUtf8();
    }
    // tqIdListText gives the list back with its blanks removed.
    EXPECT_EQ(tqIdListText(u" 3 ,5", u"IDS_KEY").toUtf8(), "3,5");

    // Empty items, a sign or blank inside a number, other separators, one past either int64 limit
    // and a full-width digit are all refused.
    for (const char16_t* bad : {u",", u"3,", u",3", u"3,,5", u"3, ,5", u"  ", u"-", u"+3", u"3 5", u"3a", u"0x1",
                                u"1.5", u"3;5", u"9223372036854775808", u"-9223372036854775809", u"1) or (1=1",
                                u"\uFF13"}) {
        try {
            tqParseIdList(bad, u"IDS_KEY");
            ADD_FAILURE() << "accepted " << String(bad).toUtf8();
        } catch (const cpp::lang::Exception& e) {
            // The catalogue is closed here: the message is the key itself.
            EXPECT_EQ(e.getMessage().toUtf8(), "IDS_KEY");
            EXPECT_EQ(e.getErrorId(), cpp::lang::Exception::NO_MAPPED_ERROR_ID);
        }
        // Without a key the same list is the foundation's number error,
        // naming the list.
        try {
            // Without a key the refusal is a FormatException whose message quotes the bad list.
            tqParseIdList(bad);
            ADD_FAILURE() << "accepted " << String(bad).toUtf8();
        } catch (const cpp::lang::FormatException& e) {
            EXPECT_NE(e.getMessage().find(String(u"\"") + String(bad) + String(u"\"")), String::NO_POSITION);
        }
    }
}

// Length 5 counts characters, not UTF-16 units: the two-unit clef counts as one, and a cut never
// splits it, so "abcde" plus a clef becomes "abcde".
TEST(ColumnText, CutsWholeCharacters) {
    const tqorm::tqFieldType name(u"t", u"f_name", u"", 5, 0x03);
    const tqorm::tqFieldType memo(u"t", u"f_memo", u"", 0, 0x03);
    const tqorm::tqFieldType count(u"t", u"f_count", u"", 4, 0x01);
    tqorm::tqField nameField(&name), memoField(&memo), countField(&count);

    const String clef(u"\U0001D11E");  // two UTF-16 units, one character
    const struct {
        String text;
        String fitted;
    } cases[] = {
        {u"abc", u"abc"},
        {u"abcde", u"abcde"},
        {u"abcdef", u"abcde"},
        {String(u"abcd") + clef + u"x", String(u"abcd") + clef},
        {String(u"abcde") + clef, u"abcde"},
        {clef + clef + clef + clef + clef + clef, clef + clef + clef + clef + clef},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tqFitColumn(c.text, nameField), c.fitted) << c.text.toUtf8();
        EXPECT_EQ(tqFitsColumn(c.text, nameField), c.text == c.fitted) << c.text.toUtf8();
    }
    // Two characters in three UTF-16 units: tqCharCount counts the clef once.
    EXPECT_EQ(tqCharCount(clef + u"a"), 2u);

    // An unbounded column takes any text a statement can carry: far more
    // than the 64 KiB of a TEXT column.
    String big;
    // 300000 clefs make 600000 UTF-16 units, yet the length-0 memo column neither refuses nor cuts
    // them.
    for (int i = 0; i < 300000; ++i) big += clef;
    EXPECT_TRUE(tqFitsColumn(big, memoField));
    EXPECT_EQ(tqFitColumn(big, memoField), big);

    // With the catalogue closed, the refusal's message is the key itself.
    EXPECT_NO_THROW(tqRequireFits(u"abcde", nameField, u"IDS_TOO_LONG"));
    try {
        tqRequireFits(u"abcdef", nameField, u"IDS_TOO_LONG");
        ADD_FAILURE() << "accepted";
    } catch (const cpp::lang::Exception& e) {
        EXPECT_EQ(e.getMessage().toUtf8(), "IDS_TOO_LONG");
    }
    // The count field, built with type code 0x01, makes tqFitColumn raise tqORMException instead
    // of cutting the text.
    EXPECT_THROW(tqFitColumn(u"1", countField), tqorm::tqORMException);
}

}  // namespace
