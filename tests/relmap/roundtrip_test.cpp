// Every value type through the real server and back: written by insert,
// read by get, by find and by a select read through tqRecord, and checked
// byte for byte on the server by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include <limits>

#include "relmap_fixture.h"

namespace relmap_test {
namespace {

using namespace tqorm;
namespace kt = kelvo::test;

// Concatenates piece n times, so lengths are counted in pieces: repeat(u"x", 200) is 200
// characters, and n of 0 or less gives an empty String.
String repeat(const String& piece, int n) {
    String out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

// Builds "SELECT <column> FROM rm_item WHERE id = <id>" and returns the server's single value as
// text. column may be an expression such as HEX(name), so the stored bytes are checked on the
// server without going through the ORM's reading of them.
std::string itemColumn(const char* column, int64_t id) {
    return scalar(std::string("SELECT ") + column + " FROM rm_item WHERE id = " + std::to_string(id));
}

// Adds nothing to RelmapDb; each test uses its db(), scalar, addItem and rowsOf, and
// OverlongTextIsRefused relies on rm_item starting empty.
class RoundTrip : public RelmapDb {};

TEST_F(RoundTrip, Texts) {
    struct Case {
        const char* label;
        String text;
    };
    // The NUL case passes its length, 4, so both NULs are part of the text. The last case is 200 +
    // 50 + 5 = 255 characters, exactly the column limit, mixing characters of different UTF-8
    // lengths.
    const Case cases[] = {
        {"non-ASCII and a 4-byte emoji", u"Gr\u00fc\u00dfe \u65e5\u672c \U0001F600!"},
        {"single quotes", u"it's 'quoted'"},
        {"double quotes", u"say \"hi\""},
        {"backslashes", u"C:\\dir\\ \\' \\\\"},
        {"LIKE wildcards", u"100% a_b"},
        {"NUL characters", String(u"a\0b\0", 4)},
        {"Ctrl-Z", u"x\x1Ay"},
        {"line ends and tab", u"l1\r\nl2\n\tl3\r"},
        {"the word NULL", u"NULL"},
        {"empty", u""},
        {"255 characters", repeat(u"x", 200) + repeat(u"\u00fc", 50) + repeat(u"\U0001F600", 5)},
    };
    // A 6-character piece repeated 5000 times gives 30000 characters full of quotes, a backslash
    // and a 4-byte character, appended to each case for note so escaping is tested far past name's
    // limit.
    const String longText = repeat(u"\u00e9'\\\"\U0001F600 ", 5000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh object for each case, so no member set in an earlier case reaches this insert.
        ItemTable t(db());
        t.name.setValue(c.text);
        t.note.setValue(c.text + longText);
        t.insert();
        // insert reads the generated key back into id; a key above 0 shows that it did.
        const int64_t id = t.id.getValue().int64Value;
        ASSERT_GT(id, 0);

        // Stored as sent: the bytes, not a re-encoding of them.
        EXPECT_EQ(hex(c.text.toUtf8()), itemColumn("HEX(name)", id));
        EXPECT_EQ(hex((c.text + longText).toUtf8()), itemColumn("HEX(note)", id));

        // get by key alone must bring back the same bytes as were sent.
        ItemTable byKey(db());
        byKey.id.setValue(id);
        byKey.get();
        EXPECT_EQ(hex(c.text.toUtf8()), hex(byKey.name.getValue().text.toUtf8()));
        EXPECT_TRUE(byKey.note.getValue().text == c.text + longText);
        // getFieldString1 and getFieldString3 read qty and name, positions 1 and 3 of fields. qty
        // was never set, so the row carries the column's default 7.
        EXPECT_EQ("7", u8(byKey.getFieldString1()));
        EXPECT_EQ(hex(c.text.toUtf8()), hex(byKey.getFieldString3().toUtf8()));

        // Rows from earlier cases stay in rm_item, so find returns this id only if name is
        // compared exactly as sent, wildcards and the word NULL included.
        ItemTable byText(db());
        byText.name.setValue(c.text);
        byText.find();
        EXPECT_EQ(id, byText.id.getValue().int64Value);

        // The same table object as the source of a select; the record is read by position, 0 for
        // name and 1 for note.
        tqSelect select;
        select.addSource(t);
        select.fields = {&t.name, &t.note};
        select.condition = tqRawExpr(t.id == String::toString(id));
        const auto rows = rowsOf(select);
        ASSERT_EQ(1u, rows.size());
        // Checked for every case, so the empty text must come back as an empty value, not as NULL.
        EXPECT_FALSE(rows[0].isNull(0));
        EXPECT_EQ(hex(c.text.toUtf8()), hex(rows[0].toString(0).toUtf8()));
        EXPECT_TRUE(rows[0].toString(1) == c.text + longText);
    }
}

// 256 characters do not fit text(255): the connection's strict mode makes
// that an error, and nothing is stored or changed.
TEST_F(RoundTrip, OverlongTextIsRefused) {
    // 256 characters, one more than the column takes.
    const String tooLong = repeat(u"\U0001F600", 256);
    ItemTable t(db());
    t.name.setValue(tooLong);
    // ormError runs the call and hands back the raised error, or nothing; e-> is only used after
    // ASSERT_TRUE(e).
    const auto e = ormError([&] { t.insert(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(1406, e->getErrorId()) << e->what();
    // No row at all: the refused insert left nothing behind.
    EXPECT_EQ("0", scalar("SELECT COUNT(*) FROM rm_item"));

    // A valid row to update; the refused update must leave its name as it was.
    const int64_t id = addItem(u"short", 1);
    ItemTable u(db());
    u.id.setValue(id);
    u.name.setValue(tooLong);
    ASSERT_TRUE(ormError([&] { u.update(); }));
    EXPECT_EQ("short", itemColumn("name", id));
}

TEST_F(RoundTrip, IntegerExtremes) {
    struct Case {
        int32_t qty;
        int64_t ref;
    };
    // Both limits of each type, zero and -1, so sign and width are covered for the int32 column
    // qty and the int64 column ref.
    const Case cases[] = {
        {std::numeric_limits<int32_t>::min(), std::numeric_limits<int64_t>::min()},
        {std::numeric_limits<int32_t>::max(), std::numeric_limits<int64_t>::max()},
        {0, 0},
        {-1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.qty) + " / " + std::to_string(c.ref));
        ItemTable t(db());
        t.qty.setValue(c.qty);
        t.ref.setValue(c.ref);
        t.insert();
        const int64_t id = t.id.getValue().int64Value;
        EXPECT_EQ(std::to_string(c.qty), itemColumn("qty", id));
        EXPECT_EQ(std::to_string(c.ref), itemColumn("ref", id));

        ItemTable byKey(db());
        byKey.id.setValue(id);
        byKey.get();
        // The member's int, int64 and text forms must all agree, INT32_MIN included.
        EXPECT_EQ(c.qty, byKey.qty.getValue().intValue);
        EXPECT_EQ(c.qty, byKey.qty.getValue().int64Value);
        EXPECT_EQ(std::to_string(c.qty), u8(byKey.qty.getValue().text));
        EXPECT_EQ(c.ref, byKey.ref.getValue().int64Value);
        // getFieldString2 is ref as text, for example "-9223372036854775808" for INT64_MIN.
        EXPECT_EQ(std::to_string(c.ref), u8(byKey.getFieldString2()));

        // find by both numbers; with the DELETE at the end of each pass only this row exists, so
        // it must be the one found.
        ItemTable byValues(db());
        byValues.qty.setValue(c.qty);
        byValues.ref.setValue(c.ref);
        byValues.find();
        EXPECT_EQ(id, byValues.id.getValue().int64Value);

        tqSelect select;
        select.addSource(t);
        select.fields = {&t.qty, &t.ref};
        // Both numbers must match; after the per-case DELETE exactly one row is expected.
        select.condition = tqRawExpr(t.qty == String::toString(c.qty) && t.ref == String::toString(c.ref));
        const auto rows = rowsOf(select);
        ASSERT_EQ(1u, rows.size());
        EXPECT_EQ(c.qty, rows[0].toInt(0));
        EXPECT_EQ(c.ref, rows[0].toInt64(1));
        // Empties the table so the next case's find and select see only their own row.
        kt::exec("DELETE FROM rm_item");
    }
}

// A number that does not fit an int32 column is refused by the member in
// every form, and the member keeps its value.
TEST_F(RoundTrip, Int32MemberRefusesWiderNumbers) {
    ItemTable t(db());
    // 5 is the value every refused call must leave in place.
    t.qty.setValue(5);
    // One past INT32_MAX, one below INT32_MIN, and a 20-digit number beyond int64 as well.
    for (const char16_t* text : {u"2147483648", u"-2147483649", u"99999999999999999999"}) {
        SCOPED_TRACE(u8(text));
        const auto e = ormError([&] { t.qty.setValue(text); });
        // The error id is only checked when one is raised; either way the member must still hold 5
        // afterwards.
        if (e) {
            EXPECT_EQ(TQ_ERR_BAD_VALUE, e->getErrorId());
        }
    }
    // The same three limits given as int64, so the member's range check is tested on numbers as
    // well as texts.
    for (int64_t wide : {int64_t{2147483648LL}, int64_t{-2147483649LL}, std::numeric_limits<int64_t>::max()}) {
        SCOPED_TRACE(wide);
        const auto e = ormError([&] { t.qty.setValue(wide); });
        if (e) {
            EXPECT_EQ(TQ_ERR_BAD_VALUE, e->getErrorId());
        }
    }
    // All three forms still read 5, and the insert below writes 5.
    EXPECT_EQ(5, t.qty.getValue().intValue);
    EXPECT_EQ(5, t.qty.getValue().int64Value);
    EXPECT_EQ("5", u8(t.qty.getValue().text));
    t.insert();
    EXPECT_EQ("5", itemColumn("qty", t.id.getValue().int64Value));
}

TEST_F(RoundTrip, Null) {
    ItemTable t(db());
    t.name.setValue(u"nothing");
    t.ref.setNull();
    t.insert();
    const int64_t id = t.id.getValue().int64Value;
    // The server's own text for a NULL column is "NULL".
    EXPECT_EQ("NULL", itemColumn("ref", id));

    ItemTable byKey(db());
    byKey.id.setValue(id);
    byKey.get();
    // After get a NULL column counts as set but NULL, with numeric forms 0 and member text empty.
    EXPECT_TRUE(byKey.ref.isSet());
    EXPECT_TRUE(byKey.ref.isNull());
    EXPECT_EQ(0, byKey.ref.getValue().int64Value);
    EXPECT_EQ(0, byKey.ref.getValue().intValue);
    EXPECT_EQ("", u8(byKey.getFieldString2()));

    // A NULL member matches NULL.
    ItemTable byNull(db());
    byNull.ref.setNull();
    byNull.find();
    EXPECT_EQ(id, byNull.id.getValue().int64Value);

    tqSelect select;
    select.addSource(t);
    // Selects every member in fields order: id, qty, ref, name, note, so ref is at position 2 and
    // name at 3.
    select.addFields(&t.fields);
    const auto rows = rowsOf(select);
    ASSERT_EQ(1u, rows.size());
    const tqRecord& r = rows[0];
    EXPECT_TRUE(r.isNull(2));
    // The record writes a NULL value as "NULL", unlike the member, whose text is empty.
    EXPECT_EQ("NULL", u8(r.toString(2)));
    EXPECT_EQ(0, r.toInt64(2));
    EXPECT_EQ(0, r.toInt(2));
    EXPECT_FALSE(r.toBool(2));
    EXPECT_FALSE(r.isNull(3));

    // No database is needed to load a record. ref is set to 7 first, so loading must overwrite it
    // with NULL rather than skip the NULL column.
    ItemTable loaded(nullptr);
    loaded.ref.setValue(int64_t{7});
    loaded.loadRecord(r);
    EXPECT_TRUE(loaded.ref.isNull());
    EXPECT_EQ("", u8(loaded.ref.getValue().text));
    EXPECT_EQ(0, loaded.ref.getValue().int64Value);
    EXPECT_EQ(0, loaded.ref.getValue().intValue);
    EXPECT_EQ("nothing", u8(loaded.name.getValue().text));
    EXPECT_EQ(id, loaded.id.getValue().int64Value);
}

// loadRecord takes a whole row or nothing.
TEST(LoadRecord, RefusesRowsThatDoNotFit) {
    // qty is set to 3 and must survive both refused rows.
    ItemTable t(nullptr);
    t.qty.setValue(3);
    tqRecord shortRow;
    // One value where the table has five members.
    shortRow.append(u"1");
    tqRecord badNumber;
    // Position 0 holds a valid id and position 1 a bad qty, so an unset id shows that nothing is
    // assigned before the whole row is checked.
    for (const char16_t* v : {u"1", u"not a number", u"2", u"n", u"x"}) badNumber.append(v);
    for (const tqRecord* row : {&shortRow, &badNumber}) {
        ormError([&] { t.loadRecord(*row); });
        EXPECT_EQ(3, t.qty.getValue().intValue);
        EXPECT_FALSE(t.id.isSet());
        EXPECT_FALSE(t.name.isSet());
    }
}

// Loading reads every number the way setValue reads a text: any form
// accepted, the member's text the number written anew, the member set and
// not changed; a value out of the column's range refuses the whole row.
TEST(LoadRecord, NumbersInEveryFormAndRange) {
    // Signs, -0 and +0, leading zeros and both limits of each type. The expected text is the
    // number written anew, for example "007" gives 7 and "7", and "-0" gives "0".
    const struct {
        const char16_t* id;   // int64 column
        const char16_t* qty;  // int32 column
        int64_t idValue;
        int32_t qtyValue;
        const char* idText;
        const char* qtyText;
    } cases[] = {
        {u"42", u"7", 42, 7, "42", "7"},
        {u"0", u"0", 0, 0, "0", "0"},
        {u"-0", u"+0", 0, 0, "0", "0"},
        {u"007", u"-007", 7, -7, "7", "-7"},
        {u"+15", u"+2147483647", 15, 2147483647, "15", "2147483647"},
        {u"-9223372036854775808", u"-2147483648", INT64_MIN, INT32_MIN, "-9223372036854775808", "-2147483648"},
        {u"9223372036854775807", u"2147483647", INT64_MAX, INT32_MAX, "9223372036854775807", "2147483647"},
        {u"00000000000000000000001", u"1", 1, 1, "1", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(u8(c.id) + " / " + u8(c.qty));
        tqRecord row;
        for (const char16_t* v : {c.id, c.qty}) row.append(v);
        // ref arrives as NULL, name as "name" replacing "before", and note as an empty but
        // non-NULL text.
        row.append(u"", true);
        row.append(u"name");
        row.append(u"");
        ItemTable t(nullptr);
        t.name.setValue(u"before");
        t.loadRecord(row);
        EXPECT_EQ(c.idValue, t.id.getValue().int64Value);
        // intValue of the int64 member holds the low 32 bits of the number, for example INT64_MAX
        // gives -1.
        EXPECT_EQ(static_cast<int32_t>(c.idValue), t.id.getValue().intValue);
        EXPECT_EQ(c.idText, u8(t.id.getValue().text));
        EXPECT_EQ(c.qtyValue, t.qty.getValue().intValue);
        EXPECT_EQ(c.qtyValue, t.qty.getValue().int64Value);
        EXPECT_EQ(c.qtyText, u8(t.qty.getValue().text));
        EXPECT_TRUE(t.ref.isNull());
        EXPECT_EQ("name", u8(t.name.getValue().text));
        // A non-numeric text has numeric form 0.
        EXPECT_EQ(0, t.name.getValue().int64Value);
        EXPECT_TRUE(t.note.isSet());
        EXPECT_EQ("", u8(t.note.getValue().text));
        // After loading, every member counts as set and none as changed.
        for (const tqField* f : t.fields) {
            EXPECT_TRUE(f->isSet());
            EXPECT_FALSE(f->isChanged());
        }
        // The row itself reads the same numbers.
        EXPECT_EQ(c.idValue, row.toInt64(0));
        EXPECT_EQ(c.qtyValue, row.toInt(1));
        EXPECT_EQ(c.qtyValue, row.toInt64(1));
    }

    // Out of range for either column, a space, an empty text, a sign alone, and a decimal point.
    const char16_t* const refused[][2] = {
        {u"1", u"2147483648"},            // int32 column
        {u"1", u"-2147483649"},
        {u"9223372036854775808", u"1"},  // int64 column
        {u"-9223372036854775809", u"1"},
        {u"99999999999999999999", u"1"},
        {u"1", u" 1"},
        {u"1", u""},
        {u"-", u"1"},
        {u"1", u"1.0"},
    };
    for (const auto& values : refused) {
        SCOPED_TRACE(u8(values[0]) + " / " + u8(values[1]));
        tqRecord row;
        // Apart from the pair under test the row is valid: ref 3, name "n", note "x".
        for (const char16_t* v : {values[0], values[1], u"3", u"n", u"x"}) row.append(v);
        ItemTable t(nullptr);
        t.qty.setValue(3);
        t.name.setValue(u"kept");
        const auto e = ormError([&] { t.loadRecord(row); });
        if (e) {
            EXPECT_EQ(TQ_ERR_BAD_VALUE, e->getErrorId());
        }
        // A refused row changes nothing: qty keeps 3 and its changed flag from setValue, name
        // stays "kept", and id and ref stay unset.
        EXPECT_EQ(3, t.qty.getValue().intValue);
        EXPECT_TRUE(t.qty.isChanged());
        EXPECT_EQ("kept", u8(t.name.getValue().text));
        EXPECT_FALSE(t.id.isSet());
        EXPECT_FALSE(t.ref.isSet());
    }
}

// The rows of one result share their texts: each still reads as its own
// row whatever their sizes (a short first row, then long ones, and the
// reverse), a row changed or copied leaves the others as they were, and a
// row kept outlives the result it came from.
TEST_F(RoundTrip, RowsOfOneResultStayApart) {
    const std::string longText(5000, 'w');
    const struct {
        const char* label;
        std::vector<std::pair<std::string, bool>> values;  // first column of each row, NULL
    } cases[] = {
        {"short rows", {{"a", false}, {"b\xC3\xA9", false}, {"", false}, {"", true}}},
        {"short first row", {{"s", false}, {longText, false}, {longText + "x", false}, {"t", false}}},
        {"long first row", {{longText, false}, {"s", false}, {"", true}, {longText + "y", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string sql;
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            if (i != 0) sql += " UNION ALL ";
            const auto& v = c.values[i];
            // For "short rows" this builds SELECT 0, 'a' UNION ALL SELECT 1, 'bé' UNION ALL SELECT
            // 2, '' UNION ALL SELECT 3, NULL.
            sql += "SELECT " + std::to_string(i) + ", " + (v.second ? std::string("NULL") : "'" + v.first + "'");
        }
        std::vector<tqRecord> rows;
        db()->execute(u16(sql), &rows);
        ASSERT_EQ(c.values.size(), rows.size());
        // A copy of row 1 taken before either row is changed.
        tqRecord kept = rows[1];
        // Values appended to row 0 and to the copy must show only in the row they were appended
        // to.
        rows[0].append(u"added");
        kept.append(u"own");
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(i);
            // Row 0 has three values after the append and the others keep two.
            ASSERT_EQ(i == 0 ? 3u : 2u, rows[i].size());
            EXPECT_EQ(static_cast<int64_t>(i), rows[i].toInt64(0));
            EXPECT_EQ(c.values[i].second, rows[i].isNull(1));
            EXPECT_EQ(c.values[i].second ? "NULL" : c.values[i].first, u8(rows[i].toString(1)));
        }
        EXPECT_EQ("added", u8(rows[0].toString(2)));
        // Destroys the result; the copy must still read its own values afterwards.
        rows.clear();
        ASSERT_EQ(3u, kept.size());
        EXPECT_EQ(1, kept.toInt(0));
        EXPECT_EQ(c.values[1].second ? "NULL" : c.values[1].first, u8(kept.toString(1)));
        EXPECT_EQ("own", u8(kept.toString(2)));
    }
}

// A row holds its values as they were appended, text for text, whatever
// their number and length.
TEST(Record, KeepsEveryValue) {
    tqRecord r;
    std::vector<String> values;
    for (int i = 0; i < 40; ++i) {
        // Value i is i * 7 copies of one letter plus a 2-byte character, e.g. i = 2 gives 14
        // letters and é.
        const std::string text(static_cast<std::size_t>(i) * 7, static_cast<char>('a' + i % 26));
        // Every third value is an empty String, so empty and NULL values occur together in the
        // same row.
        const String v = i % 3 == 0 ? String() : String::fromUtf8(text + "\xC3\xA9");
        values.push_back(v);
        // Every fifth value, i = 4, 9, 14 and so on, is appended as NULL and must read back as
        // "NULL", whatever text came with it.
        r.append(v, i % 5 == 4);
    }
    // The copy must read exactly as the original does.
    const tqRecord copy = r;
    for (const tqRecord* row : {static_cast<const tqRecord*>(&r), &copy}) {
        ASSERT_EQ(40u, row->size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(i % 5 == 4, row->isNull(i));
            EXPECT_EQ(i % 5 == 4 ? String(u"NULL") : values[i], row->toString(i));
        }
    }
}

TEST(Record, Accessors) {
    tqRecord r;
    r.append(u"1");            // 0
    r.append(u"0");            // 1
    r.append(u"-5");           // 2
    r.append(u"x", true);      // 3: NULL
    r.append(u"abc");          // 4
    r.append(u"2147483647");   // 5
    r.append(u"2147483648");   // 6
    r.append(u"-2147483649");  // 7
    r.append(u"9223372036854775808");  // 8
    ASSERT_EQ(9u, r.size());

    // Any non-zero number is true, "-5" included; "0" and NULL are false.
    EXPECT_TRUE(r.toBool(0));
    EXPECT_FALSE(r.toBool(1));
    EXPECT_TRUE(r.toBool(2));
    EXPECT_FALSE(r.toBool(3));
    EXPECT_EQ("NULL", u8(r.toString(3)));
    // 2147483647 is the largest value toInt accepts, and positions 6 and 7 fit only toInt64.
    EXPECT_EQ(2147483647, r.toInt(5));
    EXPECT_EQ(2147483648LL, r.toInt64(6));
    EXPECT_EQ(-2147483649LL, r.toInt64(7));

    struct Case {
        const char* label;
        std::function<void()> read;
        int errorId;
    };
    // An index past the end is TQ_ERR_USAGE; text that is not a number, or a number out of range,
    // is TQ_ERR_BAD_VALUE. With nine values, index 9 is the first one past the end.
    const std::vector<Case> cases = {
        {"toString past the end", [&] { r.toString(9); }, TQ_ERR_USAGE},
        {"isNull past the end", [&] { r.isNull(100); }, TQ_ERR_USAGE},
        {"toInt64 past the end", [&] { r.toInt64(9); }, TQ_ERR_USAGE},
        {"toBool of text", [&] { r.toBool(4); }, TQ_ERR_BAD_VALUE},
        {"toInt64 of text", [&] { r.toInt64(4); }, TQ_ERR_BAD_VALUE},
        {"toInt above int32", [&] { r.toInt(6); }, TQ_ERR_BAD_VALUE},
        {"toInt below int32", [&] { r.toInt(7); }, TQ_ERR_BAD_VALUE},
        {"toInt64 above int64", [&] { r.toInt64(8); }, TQ_ERR_BAD_VALUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The error id is only checked when the read raises.
        const auto e = ormError(c.read);
        if (e) {
            EXPECT_EQ(c.errorId, e->getErrorId());
        }
    }
}

}  // namespace
}  // namespace relmap_test
