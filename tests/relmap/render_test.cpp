// The exact SQL text of statements and conditions; no server involved.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "relmap_fixture.h"

namespace relmap_test {
namespace {

using namespace tqorm;

// One rendering check: a label for the failure trace, a function that produces SQL text, and the
// exact text it must equal.
struct RenderCase {
    const char* label;
    std::function<String()> render;
    const char* expected;
};

// Checks every case even after one fails. An exception from render becomes a failure for that case
// instead of ending the loop, and SCOPED_TRACE tags each failure with its label.
void expectRendered(const std::vector<RenderCase>& cases) {
    for (const RenderCase& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            EXPECT_EQ(c.expected, u8(c.render()));
        } catch (const tqORMException& e) {
            ADD_FAILURE() << "raised: " << e.what();
        }
    }
}

// Every statement in these cases renders for the mysql type name. Other names raise
// TQ_ERR_CONNECTION, as RefusesWhatHasNoSqlForm checks.
String mysql(const tqSQL& sql) { return sql.toString(u"mysql"); }

TEST(Render, Statements) {
    // The tables are built with a null database. Rendering uses only their table names and field
    // types and never opens a connection.
    ItemTable item(nullptr);
    PairTable pair(nullptr);

    // Members holding values for INSERT and UPDATE: id and note never set,
    // ref NULL, texts with characters that need escaping.
    ItemTable row(nullptr);
    row.qty.setValue(5);
    row.ref.setNull();
    // The apostrophe must come out as \' in the expected SQL, escaped with a backslash rather than
    // doubled.
    row.name.setValue(u"O'Neil");

    const std::vector<RenderCase> cases = {
        {"select without fields selects every column",
         [&] {
             // An empty field list renders *, and the default condition renders the literal True.
             // Every select and delete here therefore carries a WHERE clause.
             tqSelect s;
             s.addSource(item);
             return mysql(s);
         },
         "SELECT * FROM `rm_item` WHERE True"},
        {"select of the whole field list",
         [&] {
             tqSelect s;
             s.addSource(item);
             s.addFields(&item.fields);
             // addFields(nullptr) adds nothing: the expected text lists the five columns only
             // once.
             s.addFields(nullptr);
             return mysql(s);
         },
         "SELECT `rm_item`.`id`, `rm_item`.`qty`, `rm_item`.`ref`, `rm_item`.`name`, `rm_item`.`note` "
         "FROM `rm_item` WHERE True"},
        {"select of chosen members in the given order",
         [&] {
             tqSelect s;
             s.addSource(item);
             s.fields = {&item.name, &item.id};
             // The value text 2 is rendered bare because qty is an integer member. tqRawExpr keeps
             // the condition's text as it is at this moment.
             s.condition = tqRawExpr(item.qty >= u"2");
             return mysql(s);
         },
         "SELECT `rm_item`.`name`, `rm_item`.`id` FROM `rm_item` WHERE `rm_item`.`qty` >= 2"},
        {"select over two sources joined by member == member",
         [&] {
             tqSelect s;
             s.addSource(item);
             // Sources are rendered comma-separated in the order they were added. Any join between
             // them comes only from the WHERE condition.
             s.addSource(pair);
             s.fields = {&item.name, &pair.val};
             s.condition = tqRawExpr(item.ref == pair.a);
             return mysql(s);
         },
         "SELECT `rm_item`.`name`, `rm_pair`.`val` FROM `rm_item`, `rm_pair` "
         "WHERE `rm_item`.`ref` = `rm_pair`.`a`"},
        {"countOnly ignores fields, order, limit and offset",
         [&] {
             tqSelect s;
             s.addSource(item);
             s.addFields(&item.fields);
             // With countOnly set, the fields, order, limit and offset all drop out of the text,
             // and only COUNT(*) and the condition remain.
             s.countOnly = true;
             s.limit = 10;
             s.offset = 5;
             s.orderBy.push_back({true, &item.qty});
             s.condition = tqRawExpr(item.name == u"x");
             return mysql(s);
         },
         "SELECT COUNT(*) FROM `rm_item` WHERE `rm_item`.`name` = 'x'"},
        {"limit and offset",
         [&] {
             tqSelect s;
             s.addSource(item);
             s.limit = 10;
             s.offset = 20;
             return mysql(s);
         },
         "SELECT * FROM `rm_item` WHERE True LIMIT 10 OFFSET 20"},
        {"offset alone reads every row from the offset on",
         [&] {
             tqSelect s;
             s.addSource(item);
             // MySQL has no OFFSET without a LIMIT, so the renderer supplies the largest unsigned
             // 64-bit value as the limit.
             s.offset = 5;
             return mysql(s);
         },
         "SELECT * FROM `rm_item` WHERE True LIMIT 18446744073709551615 OFFSET 5"},
        {"order by ascending and descending, then the limit",
         [&] {
             tqSelect s;
             s.addSource(item);
             // The bool in each orderBy entry gives ASC when true and DESC when false. Entries
             // render in the order they were pushed, before the LIMIT.
             s.orderBy.push_back({true, &item.qty});
             s.orderBy.push_back({false, &item.id});
             s.limit = 3;
             return mysql(s);
         },
         "SELECT * FROM `rm_item` WHERE True ORDER BY `rm_item`.`qty` ASC, `rm_item`.`id` DESC LIMIT 3"},
        {"a locking read ends with FOR UPDATE, after the limit",
         [&] {
             tqSelect s;
             s.addSource(item);
             s.fields.push_back(&item.id);
             s.condition = tqRawExpr(item.id == u"7");
             s.limit = 1;
             s.forUpdate = true;
             return mysql(s);
         },
         "SELECT `rm_item`.`id` FROM `rm_item` WHERE `rm_item`.`id` = 7 LIMIT 1 FOR UPDATE"},
        {"a shared locking read ends with LOCK IN SHARE MODE; FOR UPDATE wins over it",
         [&] {
             tqSelect s;
             s.addSource(item);
             s.fields.push_back(&item.id);
             s.condition = tqRawExpr(item.id == u"7");
             s.forShare = true;
             // both is a copy of s taken before forUpdate is set. The same select therefore
             // renders once with forShare alone and once with both flags, and in the second form
             // only FOR UPDATE appears.
             tqSelect both = s;
             both.forUpdate = true;
             return mysql(s) + String(u" | ") + mysql(both);
         },
         "SELECT `rm_item`.`id` FROM `rm_item` WHERE `rm_item`.`id` = 7 LOCK IN SHARE MODE | "
         "SELECT `rm_item`.`id` FROM `rm_item` WHERE `rm_item`.`id` = 7 FOR UPDATE"},
        {"a select by key names the primary key as its index",
         [&] {
             tqSelect s;
             s.addSource(item);
             s.fields.push_back(&item.name);
             // && wraps each side in parentheses joined by and. byKey puts FORCE INDEX (PRIMARY)
             // right after the table name and before WHERE.
             s.condition = tqRawExpr(tqIn(item.id, u"3,5") && item.qty == u"1");
             s.byKey = true;
             s.forUpdate = true;
             return mysql(s);
         },
         "SELECT `rm_item`.`name` FROM `rm_item` FORCE INDEX (PRIMARY) WHERE (`rm_item`.`id` in (3,5)) and "
         "(`rm_item`.`qty` = 1) FOR UPDATE"},
        {"a select through a named index of its first source",
         [&] {
             tqSelect s;
             s.addSource(item);
             s.addSource(pair);
             s.fields.push_back(&item.name);
             s.condition = tqRawExpr(item.qty == u"1");
             // The named index attaches to the first source only, quoted as an identifier. The
             // second source gets no hint.
             s.forceIndex = u"ix_qty";
             return mysql(s);
         },
         "SELECT `rm_item`.`name` FROM `rm_item` FORCE INDEX (`ix_qty`), `rm_pair` WHERE `rm_item`.`qty` = 1"},
        {"an update by key",
         [&] {
             tqUpdate s;
             s.addSource(row);
             s.fields.push_back(&row.qty);
             // The condition names item's id while the SET list uses row. Both are rm_item tables,
             // so the rendered column names are the same whichever object holds the member.
             s.condition = tqRawExpr(tqIn(item.id, u"3,5"));
             s.byKey = true;
             return mysql(s);
         },
         "UPDATE `rm_item` FORCE INDEX (PRIMARY) SET `rm_item`.`qty` = 5 WHERE `rm_item`.`id` in (3,5)"},
        {"an update by key over two sources: the hint is on the first",
         [&] {
             tqUpdate s;
             s.addSource(row);
             // With two sources the index hint still goes on the first table only, and the SET
             // list still qualifies each column with its table.
             s.addSource(pair);
             s.fields.push_back(&row.qty);
             s.condition = tqRawExpr(tqIn(item.id, u"3,5") && pair.a == u"1");
             s.byKey = true;
             return mysql(s);
         },
         "UPDATE `rm_item` FORCE INDEX (PRIMARY), `rm_pair` SET `rm_item`.`qty` = 5 WHERE (`rm_item`.`id` in (3,5)) "
         "and (`rm_pair`.`a` = 1)"},
        {"insert: unset members give DEFAULT, a NULL member NULL",
         [&] {
             tqInsert s;
             s.addSource(row);
             // Insert takes its values from the members of row itself. Each member's state,
             // whether unset, NULL or a value, decides its entry in VALUES.
             s.addFields(&row.fields);
             return mysql(s);
         },
         R"(INSERT INTO `rm_item` (`id`, `qty`, `ref`, `name`, `note`) VALUES (DEFAULT, 5, NULL, 'O\'Neil', DEFAULT))"},
        {"update",
         [&] {
             tqUpdate s;
             s.addSource(row);
             s.fields = {&row.qty, &row.ref, &row.name};
             s.condition = tqRawExpr(item.id == u"9");
             return mysql(s);
         },
         R"(UPDATE `rm_item` SET `rm_item`.`qty` = 5, `rm_item`.`ref` = NULL, `rm_item`.`name` = 'O\'Neil' WHERE `rm_item`.`id` = 9)"},
        {"delete from one source",
         [&] {
             tqDelete s;
             s.addSource(item);
             s.condition = tqRawExpr(item.id == u"9");
             return mysql(s);
         },
         "DELETE FROM `rm_item` WHERE `rm_item`.`id` = 9"},
        {"delete from the first of two sources",
         [&] {
             // A delete over two sources uses the multi-table form DELETE `t` FROM ..., which
             // names only the first source as the table rows are removed from.
             tqDelete s;
             s.addSource(item);
             s.addSource(pair);
             s.condition = tqRawExpr(item.ref == pair.a && pair.val == u"gone");
             return mysql(s);
         },
         "DELETE `rm_item` FROM `rm_item`, `rm_pair` "
         "WHERE (`rm_item`.`ref` = `rm_pair`.`a`) and (`rm_pair`.`val` = 'gone')"},
        {"delete by key: through the primary key alone, in the form that takes the hint",
         [&] {
             tqDelete s;
             s.addSource(item);
             // Even with one source, byKey switches to the multi-table form, because the hint goes
             // in the FROM list.
             s.byKey = true;
             s.condition = tqRawExpr(tqIn(item.id, u"3,9") && item.qty == u"1");
             return mysql(s);
         },
         "DELETE `rm_item` FROM `rm_item` FORCE INDEX (PRIMARY) "
         "WHERE (`rm_item`.`id` in (3,9)) and (`rm_item`.`qty` = 1)"},
        {"aggregates with a grouping, sorted by an aggregate then a column",
         [&] {
             tqSelect s;
             s.addSource(item);
             s.addSource(pair);
             s.fields.push_back(&item.id);
             // Aggregates and plain fields render in the order they were added across both calls:
             // id, then SUM(b), then name.
             s.addAggregate(TQ_SUM, pair.b);
             s.fields.push_back(&item.name);
             s.condition = tqRawExpr(item.id == pair.a && item.qty == u"1");
             s.groupBy.push_back(&item.id);
             // false gives DESC. Aggregate and column order entries keep the order they were added
             // in: here the aggregate comes first, while in the next case the column does.
             s.orderByAggregate(TQ_SUM, false, pair.b);
             s.orderBy.push_back({true, &item.id});
             return mysql(s);
         },
         "SELECT `rm_item`.`id`, SUM(`rm_pair`.`b`), `rm_item`.`name` FROM `rm_item`, `rm_pair` "
         "WHERE (`rm_item`.`id` = `rm_pair`.`a`) and (`rm_item`.`qty` = 1) GROUP BY `rm_item`.`id` "
         "ORDER BY SUM(`rm_pair`.`b`) DESC, `rm_item`.`id` ASC"},
        {"every aggregate, grouped by two columns, with a limit",
         [&] {
             tqSelect s;
             s.addSource(item);
             s.addAggregate(TQ_COUNT, item.id);
             s.addAggregate(TQ_MAX, item.ref);
             s.fields.push_back(&item.qty);
             s.addAggregate(TQ_SUM, item.qty);
             s.groupBy = {&item.qty, &item.name};
             s.orderBy.push_back({false, &item.qty});
             s.orderByAggregate(TQ_COUNT, true, item.id);
             s.limit = 2;
             return mysql(s);
         },
         "SELECT COUNT(`rm_item`.`id`), MAX(`rm_item`.`ref`), `rm_item`.`qty`, SUM(`rm_item`.`qty`) FROM `rm_item` "
         "WHERE True GROUP BY `rm_item`.`qty`, `rm_item`.`name` ORDER BY `rm_item`.`qty` DESC, "
         "COUNT(`rm_item`.`id`) ASC LIMIT 2"},
        {"delete in an order, at most n rows",
         [&] {
             tqDelete s;
             s.addSource(item);
             // A single-source delete keeps both ORDER BY and LIMIT, rendered after the condition
             // in that order.
             s.condition = tqRawExpr(item.qty == u"3" && item.ref < u"100");
             s.orderBy.push_back({true, &item.ref});
             s.orderBy.push_back({false, &item.id});
             s.limit = 1000;
             return mysql(s);
         },
         "DELETE FROM `rm_item` WHERE (`rm_item`.`qty` = 3) and (`rm_item`.`ref` < 100) "
         "ORDER BY `rm_item`.`ref` ASC, `rm_item`.`id` DESC LIMIT 1000"},
        {"delete with a limit alone",
         [&] {
             tqDelete s;
             s.addSource(item);
             // With no condition set, WHERE True still appears before the LIMIT.
             s.limit = 5;
             return mysql(s);
         },
         "DELETE FROM `rm_item` WHERE True LIMIT 5"},
        {"the greatest value of columns of several tables, plus one",
         [&] { return mysql(tqSelectGreatest({&item.ref, &pair.a, &item.qty}, 1)); },
         "SELECT MAX(`greatest`.`value`) + 1 FROM (SELECT MAX(`rm_item`.`ref`) AS `value` FROM `rm_item` "
         "UNION ALL SELECT MAX(`rm_pair`.`a`) AS `value` FROM `rm_pair` "
         "UNION ALL SELECT MAX(`rm_item`.`qty`) AS `value` FROM `rm_item`) AS `greatest`"},
        {"the greatest value of one column, unchanged",
         [&] { return mysql(tqSelectGreatest({&item.id})); },
         "SELECT MAX(`greatest`.`value`) FROM (SELECT MAX(`rm_item`.`id`) AS `value` FROM `rm_item`) AS `greatest`"},
        {"the greatest value less the smallest int64",
         [&] { return mysql(tqSelectGreatest({&item.id}, INT64_MIN)); },
         "SELECT MAX(`greatest`.`value`) - 9223372036854775808 FROM (SELECT MAX(`rm_item`.`id`) AS `value` "
         "FROM `rm_item`) AS `greatest`"},
        {"texts compared as values of a column: every text escaped",
         [&] { return mysql(tqSelectEqualTexts(item.name, u"O'Neil", {u"a\\", u"b'c"})); },
         R"(SELECT `equal`.`position` FROM (SELECT `rm_item`.`name` AS `name`, 0 AS `position` FROM `rm_item` )"
         R"(WHERE False UNION ALL SELECT 'a\\', 0 UNION ALL SELECT 'b\'c', 1) AS `equal` )"
         R"(WHERE `equal`.`name` = 'O\'Neil' ORDER BY `equal`.`position`)"},
    };
    // All cases run together, so one bad rendering does not hide the results of the others.
    expectRendered(cases);
}

TEST(Render, Conditions) {
    ItemTable item(nullptr);
    PairTable pair(nullptr);

    const std::vector<RenderCase> cases = {
        {"==", [&] { return (item.qty == u"5").toString(); }, "`rm_item`.`qty` = 5"},
        {"!=", [&] { return (item.qty != u"-5").toString(); }, "`rm_item`.`qty` <> -5"},
        {"< normalises the number", [&] { return (item.qty < u" +007 ").toString(); }, "`rm_item`.`qty` < 7"},
        {"<=", [&] { return (item.ref <= u"9223372036854775807").toString(); },
         "`rm_item`.`ref` <= 9223372036854775807"},
        {">", [&] { return (item.ref > u"-9223372036854775808").toString(); },
         "`rm_item`.`ref` > -9223372036854775808"},
        {">= on text", [&] { return (item.name >= u"m").toString(); }, "`rm_item`.`name` >= 'm'"},
        {"text is quoted and escaped", [&] { return (item.name == u"it's \"x\" \\").toString(); },
         R"(`rm_item`.`name` = 'it\'s \"x\" \\')"},
        {"member == member", [&] { return (item.ref == pair.a).toString(); }, "`rm_item`.`ref` = `rm_pair`.`a`"},
        {"connectives nest in parentheses",
         [&] {
             // Each binary connective wraps both of its operands in parentheses, so a nested
             // connective shows as double parentheses.
             return ((item.qty == u"1" && item.name == u"a") || item.ref == u"2").toString();
         },
         "((`rm_item`.`qty` = 1) and (`rm_item`.`name` = 'a')) or (`rm_item`.`ref` = 2)"},
        {"tqAnd / tqOr built by hand",
         [&] {
             // Built by hand, a condition takes a field pointer, the operator text and the value.
             // The operator comes out exactly as given.
             const tqEq a(&item.qty, u"=", u"1");
             const tqGt b(&item.ref, u">", u"2");
             // tqAnd and tqOr take their operands by pointer. a is used in both and renders in
             // each place it appears.
             const tqAnd both(&a, &b);
             const tqOr either(&both, &a);
             return either.toString();
         },
         "((`rm_item`.`qty` = 1) and (`rm_item`.`ref` > 2)) or (`rm_item`.`qty` = 1)"},
        {"not", [&] { return (!(item.qty == u"1")).toString(); }, "not (`rm_item`.`qty` = 1)"},
        {"in on an id list", [&] { return tqIn(item.id, tqFormatIdList({1, 2, 3})).toString(); },
         "`rm_item`.`id` in (1,2,3)"},
        {"in on a text list", [&] { return tqIn(item.name, tqQuoteTextList({u"a", u"b'c"})).toString(); },
         R"(`rm_item`.`name` in ('a','b\'c'))"},
        {"not in", [&] { return (!tqIn(item.id, u"4")).toString(); },
         "not (`rm_item`.`id` in (4))"},
        {"like keeps its wildcards", [&] { return tqLike(item.name, u"abc%").toString(); },
         "`rm_item`.`name` like 'abc%'"},
        {"like with an escaped prefix",
         [&] { return tqLike(item.name, tqEscapeLike(u"5%_\\") + u"%").toString(); },
         R"(`rm_item`.`name` like '5\\%\\_\\\\%')"},
        {"the plain expression", [&] { return tqExpr().toString(); }, "True"},
        {"a new raw expression", [&] { return tqRawExpr().toString(); }, "True"},
    };
    expectRendered(cases);
}

TEST(Render, ConditionValuesAsStored) {
    ItemTable item(nullptr);
    // value keeps the list exactly as it was formatted, parentheses included. An empty id list
    // formats to the empty string, yet tqIn still stores ().
    EXPECT_EQ("(1,2,3)", u8(tqIn(item.id, tqFormatIdList({1, 2, 3})).value));
    EXPECT_EQ("()", u8(tqIn(item.id, tqFormatIdList({})).value));
    EXPECT_EQ("abc%", u8(tqLike(item.name, u"abc%").value));
    EXPECT_EQ("", u8(tqFormatIdList({})));
    // Ids are joined by commas with no spaces, and negative numbers keep their sign.
    EXPECT_EQ("-9223372036854775807,0", u8(tqFormatIdList({-9223372036854775807LL, 0})));
}

TEST(Render, RawExpressionKeepsTheTextOfItsMoment) {
    ItemTable item(nullptr);
    tqEq condition = item.qty == u"1";
    // raw turns the condition into text when it is constructed. Later changes to op and value
    // reach condition but not raw.
    tqRawExpr raw(condition);
    condition.value = u"2";
    condition.op = u"<>";
    EXPECT_EQ("`rm_item`.`qty` <> 2", u8(condition.toString()));
    EXPECT_EQ("`rm_item`.`qty` = 1", u8(raw.toString()));

    // A copy carries its own text, so resetting raw leaves copy unchanged. reset brings raw back
    // to the state that renders True.
    tqRawExpr copy(raw);
    EXPECT_EQ("`rm_item`.`qty` = 1", u8(copy.toString()));
    raw.reset();
    EXPECT_EQ("True", u8(raw.toString()));
    EXPECT_EQ("`rm_item`.`qty` = 1", u8(copy.text));
}

TEST(Render, NewSelectIsEmpty) {
    const tqSelect s;
    EXPECT_FALSE(s.countOnly);
    EXPECT_FALSE(s.forUpdate);
    EXPECT_FALSE(s.byKey);
    // A limit of 0 means no LIMIT clause, which is why the plain selects above render without one.
    EXPECT_EQ(0, s.limit);
    EXPECT_EQ(0, s.offset);
    EXPECT_TRUE(s.orderBy.empty());
    EXPECT_TRUE(s.groupBy.empty());
    EXPECT_TRUE(s.fieldAggregates.empty());
    EXPECT_TRUE(s.orderAggregates.empty());
    EXPECT_TRUE(s.sources.empty());
    EXPECT_TRUE(s.fields.empty());
    EXPECT_EQ("True", u8(s.condition.toString()));
}

// What cannot be rendered raises before any text reaches a server.
TEST(Render, RefusesWhatHasNoSqlForm) {
    ItemTable item(nullptr);
    PairTable pair(nullptr);
    // unbound has no type pointer, unlike table members, which get theirs in the table
    // constructor. Setting a value does not give it a table or column name, so every case that
    // uses it expects TQ_ERR_USAGE.
    tqField unbound;
    unbound.setValue(u"x");

    struct Case {
        const char* label;
        std::function<void()> render;
        int errorId;
    };
    const std::vector<Case> cases = {
        {"unknown database type (select)",
         [&] {
             tqSelect s;
             s.addSource(item);
             // Type names must match exactly. oracle, the capitalised MySQL, the empty name and
             // sqlite all raise TQ_ERR_CONNECTION, not a usage error.
             s.toString(u"oracle");
         },
         TQ_ERR_CONNECTION},
        {"unknown database type (insert)",
         [&] {
             tqInsert s;
             s.addSource(item);
             s.toString(u"MySQL");
         },
         TQ_ERR_CONNECTION},
        {"unknown database type (update)",
         [&] {
             tqUpdate s;
             s.addSource(item);
             s.fields = {&item.qty};
             s.toString(u"");
         },
         TQ_ERR_CONNECTION},
        {"unknown database type (delete)",
         [&] {
             tqDelete s;
             s.addSource(item);
             s.toString(u"sqlite");
         },
         TQ_ERR_CONNECTION},
        {"bare statement", [&] { tqSQL().toString(u"mysql"); }, TQ_ERR_USAGE},
        {"select without source", [&] { mysql(tqSelect()); }, TQ_ERR_USAGE},
        {"delete without source", [&] { mysql(tqDelete()); }, TQ_ERR_USAGE},
        {"insert into two sources",
         [&] {
             // An insert accepts exactly one source.
             tqInsert s;
             s.addSource(item);
             s.addSource(pair);
             mysql(s);
         },
         TQ_ERR_USAGE},
        {"a select by key through another index too",
         [&] {
             tqSelect s;
             s.addSource(item);
             s.byKey = true;
             // Each setting alone renders a FORCE INDEX clause, but byKey together with forceIndex
             // raises.
             s.forceIndex = u"ix_qty";
             mysql(s);
         },
         TQ_ERR_USAGE},
        {"update without a column",
         [&] {
             // An update needs at least one entry in fields to build its SET list.
             tqUpdate s;
             s.addSource(item);
             mysql(s);
         },
         TQ_ERR_USAGE},
        {"unbound member in the select list",
         [&] {
             tqSelect s;
             s.addSource(item);
             s.fields = {&unbound};
             mysql(s);
         },
         TQ_ERR_USAGE},
        {"negative limit",
         [&] {
             tqSelect s;
             s.addSource(item);
             // A negative limit raises rather than being read as no limit. Zero is the only value
             // that means no limit.
             s.limit = -1;
             mysql(s);
         },
         TQ_ERR_USAGE},
        {"a counting select that groups",
         [&] {
             tqSelect s;
             s.addSource(item);
             s.countOnly = true;
             // countOnly cannot be combined with a grouping. Setting groupBy on a counting select
             // raises instead of dropping the grouping.
             s.groupBy.push_back(&item.qty);
             mysql(s);
         },
         TQ_ERR_USAGE},
        {"an unknown aggregate",
         [&] {
             tqSelect s;
             s.addSource(item);
             // The cast lets a value outside the named aggregates into the select, and rendering
             // must reject it.
             s.addAggregate(static_cast<tqAggregate>(9), item.qty);
             mysql(s);
         },
         TQ_ERR_USAGE},
        {"an aggregate of an unbound member",
         [&] {
             tqSelect s;
             s.addSource(item);
             s.addAggregate(TQ_SUM, unbound);
             mysql(s);
         },
         TQ_ERR_USAGE},
        {"grouping by an unbound member",
         [&] {
             tqSelect s;
             s.addSource(item);
             s.fields.push_back(&item.qty);
             s.groupBy.push_back(&unbound);
             mysql(s);
         },
         TQ_ERR_USAGE},
        {"a delete with a negative limit",
         [&] {
             tqDelete s;
             s.addSource(item);
             s.limit = -1;
             mysql(s);
         },
         TQ_ERR_USAGE},
        {"a delete over two sources with a limit",
         [&] {
             // Only single-source deletes accept a limit or an order. Two sources, or byKey with
             // its multi-table form, raise when either is set.
             tqDelete s;
             s.addSource(item);
             s.addSource(pair);
             s.limit = 1;
             mysql(s);
         },
         TQ_ERR_USAGE},
        {"a delete by key with a limit",
         [&] {
             tqDelete s;
             s.addSource(item);
             s.byKey = true;
             s.limit = 1;
             mysql(s);
         },
         TQ_ERR_USAGE},
        {"a delete over two sources in an order",
         [&] {
             tqDelete s;
             s.addSource(item);
             s.addSource(pair);
             s.orderBy.push_back({true, &item.id});
             mysql(s);
         },
         TQ_ERR_USAGE},
        {"the greatest value of no column", [&] { mysql(tqSelectGreatest({})); }, TQ_ERR_USAGE},
        {"the greatest value of a text column", [&] { mysql(tqSelectGreatest({&item.id, &item.name})); },
         TQ_ERR_USAGE},
        {"the greatest value of an unbound member", [&] { mysql(tqSelectGreatest({&unbound})); }, TQ_ERR_USAGE},
        {"unknown database type (greatest value)",
         [&] { tqSelectGreatest({&item.id}).toString(u"sqlite"); }, TQ_ERR_CONNECTION},
        {"a source that is no identifier",
         [&] {
             tqSelect s;
             // Sources can be pushed as raw text, but rendering still demands a plain identifier
             // and raises otherwise.
             s.sources.push_back(u"rm_item; DROP TABLE rm_item");
             mysql(s);
         },
         TQ_ERR_USAGE},
        {"condition on an unbound member", [&] { (unbound == u"x").toString(); }, TQ_ERR_USAGE},
        {"unknown comparison operator", [&] { tqEq(&item.qty, u"= 1 or 1 =", u"1").toString(); }, TQ_ERR_USAGE},
        {"unknown connective",
         [&] {
             const tqExpr t;
             // The connective takes its joining word as text. Anything other than a known
             // connective raises when rendered.
             tqConnective(u"or 1=1 or", &t, &t).toString();
         },
         TQ_ERR_USAGE},
        {"texts compared as values of an integer column",
         [&] { mysql(tqSelectEqualTexts(item.qty, u"1", {u"1"})); }, TQ_ERR_USAGE},
        {"texts compared as values of an unbound member",
         [&] { mysql(tqSelectEqualTexts(unbound, u"x", {u"x"})); }, TQ_ERR_USAGE},
        {"a text compared with no texts", [&] { mysql(tqSelectEqualTexts(item.name, u"x", {})); }, TQ_ERR_USAGE},
        {"unknown database type (texts compared)",
         [&] { tqSelectEqualTexts(item.name, u"x", {u"x"}).toString(u"sqlite"); }, TQ_ERR_CONNECTION},
        {"a column reference that is not a column",
         [&] { tqEq(&item.qty, u"=", u"`rm_item`.`qty` or 1=1", true).toString(); }, TQ_ERR_USAGE},
    };
    // ormError already records a failure when nothing was raised, so the error id is compared only
    // when an exception came back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto e = ormError(c.render);
        if (e) {
            EXPECT_EQ(c.errorId, e->getErrorId()) << e->what();
        }
    }
}

// Table and column names go into SQL text unquoted by any caller: only plain
// identifiers are accepted when a column is defined.
TEST(Render, ColumnDefinitionsTakeOnlyPlainNames) {
    // Each bad entry changes one argument of an otherwise valid definition: an empty name, a
    // backtick, a space, a semicolon, a non-ASCII letter, a missing or unknown value type, or a
    // negative length.
    struct Case {
        const char16_t* table;
        const char16_t* column;
        int32_t length;
        int32_t code;
    };
    const Case bad[] = {
        {u"", u"c", 0, FT_TEXT},
        {u"t", u"", 0, FT_TEXT},
        {u"t`x", u"c", 0, FT_TEXT},
        {u"t", u"c d", 0, FT_TEXT},
        {u"t", u"c;DROP", 0, FT_TEXT},
        {u"t", u"c\u00e9", 0, FT_TEXT},
        {u"t", u"c", 0, 0x00},   // no value type
        {u"t", u"c", 0, 0x0F},   // unknown value type
        {u"t", u"c", -1, FT_TEXT},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(u8(String(c.table) + u"." + String(c.column)));
        // The constructor itself raises, so a bad definition never reaches any statement.
        const auto e = ormError([&] { tqFieldType(c.table, c.column, u"", c.length, c.code); });
        if (e) {
            EXPECT_EQ(TQ_ERR_USAGE, e->getErrorId());
        }
    }
    // A mixed-case name with letters, digits and underscores is accepted. getFullName quotes both
    // table and column, while getQuotedName quotes only the column.
    const tqFieldType good(u"Tab_1", u"col_2", u"", 0, FT_INT64 | FT_KEY);
    EXPECT_EQ("`Tab_1`.`col_2`", u8(good.getFullName()));
    EXPECT_EQ("`col_2`", u8(good.getQuotedName()));
}

}  // namespace
}  // namespace relmap_test
