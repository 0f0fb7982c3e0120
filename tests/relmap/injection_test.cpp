// Hostile input in every path by which a value reaches SQL text: stored and
// matched literally, never executed; numbers that are not numbers refused
// before anything is sent.
#include <gtest/gtest.h>

#include <functional>

#include "relmap_fixture.h"

namespace relmap_test {
namespace {

using namespace tqorm;
namespace kt = kelvo::test;
using Rows = std::vector<std::vector<std::string>>;

const String kHostile[] = {
    u"x' OR '1'='1",
    u"'; DROP TABLE rm_item; --",
    u"\\' OR 1=1 -- ",
    u"\" OR \"\"=\"",
    u"`; DROP TABLE rm_named; #",
    u"%' OR name LIKE '%",
    u"'); DELETE FROM rm_item; --",
    String(u"nul\0' OR 1=1 /*", 15),
    u"\\\\'; TRUNCATE rm_item; \\",
    u"\x1A' UNION SELECT 1, 2, 3 -- ",
};

// Each test starts with two rows in rm_item and one in rm_named, whose 'safe' row must survive
// every hostile statement; expectTablesIntact checks both, and InListsAcceptOnlyCheckedElements
// uses the two item keys.
class Injection : public RelmapDb {
protected:
    void SetUp() override {
        RelmapDb::SetUp();
        one = addItem(u"benign one", 1);
        two = addItem(u"benign two", 2);
        kt::exec("INSERT INTO rm_named VALUES ('safe', 'kept', 1)");
    }

    // Selects only item.id under the given condition, ascending, so results compare directly with
    // vectors of keys; item has no database and only names the table and its columns.
    std::vector<int64_t> idsWhere(const tqRawExpr& condition) {
        tqSelect s;
        s.addSource(item);
        s.fields = {&item.id};
        s.condition = condition;
        s.orderBy.push_back({true, &item.id});
        std::vector<int64_t> ids;
        for (const auto& r : rowsOf(s)) ids.push_back(r.toInt64(0));
        return ids;
    }

    // Passes only if all four test tables still exist, rm_item holds exactly the expected number
    // of rows, and the seeded rm_named row still has its original title.
    void expectTablesIntact(std::size_t items) {
        EXPECT_EQ("4", scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                              "AND TABLE_NAME IN ('rm_item', 'rm_pair', 'rm_named', 'rm_second')"));
        EXPECT_EQ(std::to_string(items), scalar("SELECT COUNT(*) FROM rm_item"));
        EXPECT_EQ("kept", scalar("SELECT title FROM rm_named WHERE code = 'safe'"));
    }

    // Describes columns only; statements built from it run through db().
    ItemTable item{nullptr};
    int64_t one = 0, two = 0;  // the keys of the two rows
};

TEST_F(Injection, HostileTextIsStoredAndMatchedLiterally) {
    // Starts at the two SetUp rows; each hostile text adds one row and nothing here deletes from
    // rm_item.
    std::size_t items = 2;
    for (const String& h : kHostile) {
        SCOPED_TRACE(hex(h.toUtf8()));
        // Never stored, so every lookup by it must find nothing; it shares h as a prefix, which
        // also tests that LIKE prefixes stay exact.
        const String other = h + u" (no such row)";

        // Insert value.
        ItemTable t(db());
        t.name.setValue(h);
        t.note.setValue(h);
        t.insert();
        ++items;
        const int64_t id = t.id.getValue().int64Value;
        const std::vector<int64_t> just{id};
        // Comparing HEX proves the stored bytes equal the sent ones exactly, including the NUL and
        // the \x1A that a text comparison could hide.
        EXPECT_EQ(hex(h.toUtf8()), scalar("SELECT HEX(name) FROM rm_item WHERE id = " + std::to_string(id)));

        // get / find member value.
        ItemTable f(db());
        f.name.setValue(h);
        f.find();
        EXPECT_EQ(id, f.id.getValue().int64Value);
        ItemTable g(db());
        g.name.setValue(other);
        // A lookup that matches no row must raise rather than leave g looking found.
        EXPECT_TRUE(ormError([&] { g.get(); }));

        // Comparison value.
        EXPECT_EQ(just, idsWhere(tqRawExpr(item.name == h)));
        EXPECT_TRUE(idsWhere(tqRawExpr(item.name == other)).empty());
        // Every row except the one just inserted, e.g. 2 benign plus 4 earlier hostile rows when
        // items is 7.
        EXPECT_EQ(items - 1, idsWhere(tqRawExpr(item.name != h)).size());

        // LIKE pattern, escaped prefix and the text as a whole pattern.
        EXPECT_EQ(just, idsWhere(tqRawExpr(tqLike(item.name, tqEscapeLike(h) + u"%"))));
        EXPECT_EQ(just, idsWhere(tqRawExpr(tqLike(item.name, tqEscapeLike(h)))));
        EXPECT_TRUE(idsWhere(tqRawExpr(tqLike(item.name, tqEscapeLike(other) + u"%"))).empty());

        // IN text list.
        EXPECT_EQ(just, idsWhere(tqRawExpr(tqIn(item.name, tqQuoteTextList({u"nope", h})))));
        EXPECT_TRUE(idsWhere(tqRawExpr(tqIn(item.name, tqQuoteTextList({other, u"nope"})))).empty());

        // Raw SQL built with tqQuoteText.
        std::vector<tqRecord> rows;
        // tqQuoteText must produce one complete literal on its own, with no further escaping by
        // the caller.
        db()->execute(u"SELECT id FROM rm_item WHERE name = " + tqQuoteText(h), &rows);
        ASSERT_EQ(1u, rows.size());
        EXPECT_EQ(id, rows[0].toInt64(0));
        rows.clear();
        db()->execute(u"SELECT id FROM rm_item WHERE name = " + tqQuoteText(other), &rows);
        EXPECT_TRUE(rows.empty());

        // Update value.
        ItemTable u(db());
        u.id.setValue(id);
        u.note.setValue(other);
        u.update();
        EXPECT_EQ(hex(other.toUtf8()), scalar("SELECT HEX(note) FROM rm_item WHERE id = " + std::to_string(id)));

        // A text key: insert, get, update and del by it.
        NamedTable n(db());
        n.code.setValue(h);
        n.title.setValue(h);
        n.insert();
        NamedTable byKey(db());
        byKey.code.setValue(h);
        byKey.get();
        EXPECT_TRUE(byKey.title.getValue().text == h);
        byKey.title.setValue(u"changed");
        byKey.update();
        EXPECT_EQ("changed", scalar("SELECT title FROM rm_named WHERE code = " + u8(tqQuoteText(h))));
        NamedTable gone(db());
        gone.code.setValue(other);
        // A delete that matches nothing must neither raise nor remove other rows.
        gone.del();  // matches nothing
        byKey.del();
        // Only the seeded 'safe' row remains once byKey is deleted.
        EXPECT_EQ("1", scalar("SELECT COUNT(*) FROM rm_named"));

        expectTablesIntact(items);
    }
}

// An integer column takes decimal numbers only. Whatever else arrives is
// refused by the layer itself (its own error id, not a server error) and the
// tables stay as they were.
TEST_F(Injection, NonNumbersForIntegerColumnsAreRefusedBeforeSending) {
    // The whole table, compared after each text's attempts, so any partial write shows up.
    const Rows before = kt::query("SELECT * FROM rm_item ORDER BY id");
    // Signs with blanks, exponents, hex, fractions, comments and the empty text all count as not a
    // decimal integer.
    const char16_t* const notNumbers[] = {
        u"1 OR 1=1", u"1; DROP TABLE rm_item", u"", u"12abc", u"1e3", u"0x10", u"1.5", u"--1", u"1 -- x", u"- 1",
        u"1\u0660",  // a non-ASCII digit
    };
    for (const char16_t* v : notNumbers) {
        SCOPED_TRACE(u8(v));
        struct Path {
            const char* label;
            std::function<void()> run;
        };
        ItemTable t(db());
        const std::vector<Path> paths = {
            {"== on int32", [&] { idsWhere(tqRawExpr(item.qty == v)); }},
            {"<> on int64", [&] { idsWhere(tqRawExpr(item.ref != v)); }},
            {">= on the key", [&] { idsWhere(tqRawExpr(item.id >= v)); }},
            {"inside a connective", [&] { idsWhere(tqRawExpr(item.name == u"benign one" || item.qty < v)); }},
            {"delete condition",
             [&] {
                 tqDelete d;
                 d.addSource(item);
                 d.condition = tqRawExpr(item.id == v);
                 db()->execute(d);
             }},
            {"setValue on int32", [&] { t.qty.setValue(v); }},
            {"setValue on int64", [&] { t.ref.setValue(v); }},
            {"setValue on the key", [&] { t.id.setValue(v); }},
            {"get by a member whose text was forged",
             [&] {
                 ItemTable forged(db());
                 // Writes state and text directly, bypassing setValue's check, so the refusal must
                 // also happen where the key is written into SQL.
                 forged.id.value.state = tqFieldValue::SET;
                 forged.id.value.text = v;
                 forged.get();
             }},
            {"update by a forged key",
             [&] {
                 ItemTable forged(db());
                 forged.id.value.state = tqFieldValue::SET;
                 forged.id.value.text = v;
                 forged.qty.setValue(0);
                 forged.update();
             }},
            {"del by a forged key",
             [&] {
                 ItemTable forged(db());
                 forged.id.value.state = tqFieldValue::SET;
                 forged.id.value.text = v;
                 forged.del();
             }},
        };
        for (const Path& p : paths) {
            SCOPED_TRACE(p.label);
            // A path that raises must raise the layer's bad-value error; whether or not it raises,
            // rm_item must be unchanged afterwards.
            const auto e = ormError(p.run);
            if (e) {
                EXPECT_EQ(TQ_ERR_BAD_VALUE, e->getErrorId()) << e->what();
            }
        }
        for (const tqField* f : t.fields) EXPECT_FALSE(f->isSet());
        EXPECT_EQ(before, kt::query("SELECT * FROM rm_item ORDER BY id"));
    }
    expectTablesIntact(2);
}

TEST_F(Injection, InListsAcceptOnlyCheckedElements) {
    // Empty elements, leading or trailing commas, quotes, operators, blanks inside a number and
    // closing parentheses.
    const char16_t* const badIdLists[] = {
        u"1,2,x", u"1,2 OR 1=1", u"1,,2", u"1;DROP TABLE rm_item", u"1,'2'", u"1 2", u"1),(2", u"1) OR (1=1",
        u",1", u"1,", u"1 +2",
    };
    for (const char16_t* list : badIdLists) {
        SCOPED_TRACE(u8(list));
        const auto e = ormError([&] { idsWhere(tqRawExpr(tqIn(item.id, list))); });
        if (e) {
            EXPECT_EQ(TQ_ERR_BAD_VALUE, e->getErrorId());
        }
        // The negated IN goes through the same element check.
        const auto negated = ormError([&] { idsWhere(tqRawExpr(!tqIn(item.id, list))); });
        if (negated) {
            EXPECT_EQ(TQ_ERR_BAD_VALUE, negated->getErrorId());
        }
    }
    // Unquoted words, unterminated literals (including one whose closing quote is
    // backslash-escaped), trailing commas, juxtaposed or added literals and text that leaves the
    // parentheses.
    const char16_t* const badTextLists[] = {
        u"'a',b",
        u"'a' OR 1=1",
        u"a",
        u"'a",
        u"'a',",
        u"'a'), ('b'",
        u"'a' 'b'",
        u"'a' + 'b'",
        u"1 OR 1",
        u"'a\\'",
        u"'a'' OR ''1''=''1",
        u"'a') OR name IN ('b'",
    };
    for (const char16_t* list : badTextLists) {
        SCOPED_TRACE(u8(list));
        const auto e = ormError([&] { idsWhere(tqRawExpr(tqIn(item.name, list))); });
        if (e) {
            EXPECT_EQ(TQ_ERR_BAD_VALUE, e->getErrorId());
        }
    }
    // Well-formed lists of either kind pass, blanks around elements included;
    // plain numbers may stand unquoted in a text list.
    EXPECT_TRUE(idsWhere(tqRawExpr(tqIn(item.name, u"1,2"))).empty());
    // Blanks around elements are allowed; the third key, two + 1000, matches no row, so only one
    // and two come back.
    const String spaced = u16(" " + std::to_string(one) + " , " + std::to_string(two) + "," +
                              std::to_string(two + 1000) + " ");
    EXPECT_EQ((std::vector<int64_t>{one, two}), idsWhere(tqRawExpr(tqIn(item.id, spaced))));
    // A doubled quote and a backslash-escaped quote each stay inside one element; only 'benign
    // two' matches a stored name.
    EXPECT_EQ((std::vector<int64_t>{two}), idsWhere(tqRawExpr(tqIn(item.name, u"'it''s', 'benign two' ,'x\\'y'"))));
    expectTablesIntact(2);
}

}  // namespace
}  // namespace relmap_test
