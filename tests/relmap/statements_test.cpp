// Statements run on the real server: counting, paging, ordering, joins,
// IN / NOT IN, LIKE with an escaped prefix, connectives, bulk UPDATE and
// DELETE, and the execute forms of tqDatabase.
#include <gtest/gtest.h>

#include "relmap_fixture.h"

namespace relmap_test {
namespace {

using namespace tqorm;
namespace kt = kelvo::test;
using Names = std::vector<std::string>;

// Ten items n01..n10 with qty 1..10; ref = 10 * qty for odd qty, else NULL.
// Their keys ascend in that order, not necessarily one apart (a cluster
// node hands out every third key): ids[k - 1] is the key of item k.
class Statements : public RelmapDb {
protected:
    void SetUp() override {
        RelmapDb::SetUp();
        for (int k = 1; k <= 10; ++k) {
            const std::string name = (k < 10 ? "n0" : "n") + std::to_string(k);
            ids.push_back(addItem(u16(name), k, k % 2 == 1 ? std::optional<int64_t>(10 * k) : std::nullopt));
        }
    }

    // The key of item k (1..10), as text.
    std::string key(int k) const { return std::to_string(ids.at(k - 1)); }

    // Names of the items matching the condition, by id.
    Names names(const tqRawExpr& condition) {
        tqSelect s;
        s.addSource(item);
        s.fields = {&item.name};
        s.condition = condition;
        s.orderBy.push_back({true, &item.id});
        return firstColumn(rowsOf(s));
    }

    int64_t count(const tqRawExpr& condition) {
        tqSelect s;
        s.addSource(item);
        s.countOnly = true;
        s.condition = condition;
        const auto rows = rowsOf(s);
        EXPECT_EQ(1u, rows.size());
        return rows.empty() ? -1 : rows[0].toInt64(0);
    }

    ItemTable item{nullptr};
    std::vector<int64_t> ids;
};

TEST_F(Statements, CountingSelect) {
    EXPECT_EQ(7, count(tqRawExpr(item.qty >= u"4")));
    EXPECT_EQ(0, count(tqRawExpr(item.qty > u"10")));
    EXPECT_EQ(10, count(tqRawExpr()));  // a condition never set matches every row

    tqSelect s;
    s.addSource(item);
    s.countOnly = true;
    s.limit = 2;
    s.offset = 5;
    const auto rows = rowsOf(s);
    ASSERT_EQ(1u, rows.size());
    ASSERT_EQ(1u, rows[0].size());
    EXPECT_EQ(10, rows[0].toInt64(0));
}

TEST_F(Statements, PagingAndOrder) {
    struct Case {
        const char* label;
        bool ascending;
        int64_t limit;
        int64_t offset;
        Names expected;
    };
    const Case cases[] = {
        {"first page", true, 3, 0, {"n01", "n02", "n03"}},
        {"second page", true, 3, 3, {"n04", "n05", "n06"}},
        {"last, partial page", true, 3, 9, {"n10"}},
        {"past the end", true, 3, 10, {}},
        {"offset alone", true, 0, 8, {"n09", "n10"}},
        {"descending", false, 2, 0, {"n10", "n09"}},
        {"descending, second page", false, 2, 2, {"n08", "n07"}},
        {"everything, descending", false, 0, 0, {"n10", "n09", "n08", "n07", "n06", "n05", "n04", "n03", "n02", "n01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        tqSelect s;
        s.addSource(item);
        s.fields = {&item.name, &item.qty};
        s.orderBy.push_back({c.ascending, &item.qty});
        s.limit = c.limit;
        s.offset = c.offset;
        EXPECT_EQ(c.expected, firstColumn(rowsOf(s)));
    }

    // Several sort keys, the first one first.
    tqSelect s;
    s.addSource(item);
    s.fields = {&item.name};
    s.orderBy.push_back({false, &item.ref});  // NULLs sort last descending
    s.orderBy.push_back({true, &item.qty});
    EXPECT_EQ((Names{"n09", "n07", "n05", "n03", "n01", "n02", "n04", "n06", "n08", "n10"}), firstColumn(rowsOf(s)));
}

TEST_F(Statements, JoinOfTwoSources) {
    kt::exec("INSERT INTO rm_named VALUES ('x', 'Ex', 3), ('y', 'Why', 5), ('z', 'Zed', NULL)");
    NamedTable named(nullptr);
    tqSelect s;
    s.addSource(item);
    s.addSource(named);
    s.fields = {&item.name, &named.title, &item.ref};
    s.condition = tqRawExpr(item.qty == named.num);
    s.orderBy.push_back({true, &item.id});
    auto rows = rowsOf(s);
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ("n03", u8(rows[0].toString(0)));
    EXPECT_EQ("Ex", u8(rows[0].toString(1)));
    EXPECT_EQ(30, rows[0].toInt64(2));
    EXPECT_EQ("n05", u8(rows[1].toString(0)));
    EXPECT_EQ("Why", u8(rows[1].toString(1)));

    s.condition = tqRawExpr(item.qty == named.num && named.code == u"y");
    rows = rowsOf(s);
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ("n05", u8(rows[0].toString(0)));

    // A join drives a two-source delete: rows go from the first source only.
    tqDelete d;
    d.addSource(item);
    d.addSource(named);
    d.condition = tqRawExpr(item.qty == named.num);
    EXPECT_EQ(2, db()->execute(d));
    EXPECT_EQ("8", scalar("SELECT COUNT(*) FROM rm_item"));
    EXPECT_EQ("3", scalar("SELECT COUNT(*) FROM rm_named"));
}

TEST_F(Statements, Conditions) {
    // Every key but those of n09 and n10, the nine items below included.
    std::vector<int64_t> allBut9And10(ids.begin(), ids.begin() + 8);
    for (const char16_t* name :
         {u"50%_off A", u"50%_off B", u"50%_", u"50%Xoff", u"50X_off", u"509_off", u"C:\\x1", u"C:x2", u"C:\\\\x3"}) {
        allBut9And10.push_back(addItem(name, 5));
    }
    const int64_t noItem = allBut9And10.back() + 1;

    struct Case {
        const char* label;
        tqRawExpr condition;
        Names expected;
    };
    const Case cases[] = {
        {"in on ids", tqRawExpr(tqIn(item.id, tqFormatIdList({ids[1], ids[3], noItem}))), {"n02", "n04"}},
        {"not in on ids", tqRawExpr(!tqIn(item.id, tqFormatIdList(allBut9And10))), {"n09", "n10"}},
        {"in on texts", tqRawExpr(tqIn(item.name, tqQuoteTextList({u"n01", u"n10", u"zz", u"50%_"}))),
         {"n01", "n10", "50%_"}},
        {"like with an escaped prefix holding % and _", tqRawExpr(tqLike(item.name, tqEscapeLike(u"50%_") + u"%")),
         {"50%_off A", "50%_off B", "50%_"}},
        {"like with an escaped prefix holding a backslash",
         tqRawExpr(tqLike(item.name, tqEscapeLike(u"C:\\") + u"%")), {"C:\\x1", "C:\\\\x3"}},
        {"like with the prefix's own wildcards (unescaped)", tqRawExpr(tqLike(item.name, u"50%_off%")),
         {"50%_off A", "50%_off B", "50%Xoff", "50X_off", "509_off"}},
        {"a caller's pattern: its backslash is a character", tqRawExpr(tqLike(item.name, tqLikePattern(u"C:\\x1"))),
         {"C:\\x1"}},
        {"a caller's pattern: a doubled backslash is two", tqRawExpr(tqLike(item.name, tqLikePattern(u"C:\\\\x3"))),
         {"C:\\\\x3"}},
        {"a caller's pattern keeps its wildcards", tqRawExpr(tqLike(item.name, tqLikePattern(u"C:\\%"))),
         {"C:\\x1", "C:\\\\x3"}},
        {"a caller's pattern: a backslash escapes no wildcard", tqRawExpr(tqLike(item.name, tqLikePattern(u"50\\%"))),
         {}},
        {"or, and", tqRawExpr((item.qty <= u"2" || item.qty >= u"9") && item.name != u"n10"),
         {"n01", "n02", "n09"}},
        {"and, or", tqRawExpr(item.qty > u"3" && (item.qty < u"5" || item.name == u"n08")), {"n04", "n08"}},
        {"not of an or", tqRawExpr(!(item.qty < u"9" || item.name < u"a")), {"n09", "n10"}},
        {"NULL compares as unknown", tqRawExpr(item.ref > u"0" && item.qty <= u"5"), {"n01", "n03", "n05"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.expected, names(c.condition));
    }
}

TEST_F(Statements, BulkUpdateAndDelete) {
    ItemTable values(nullptr);
    values.qty.setValue(99);
    values.note.setValue(u"bulk 'n' \\");
    values.ref.setNull();
    tqUpdate up;
    up.addSource(values);
    up.fields = {&values.qty, &values.note, &values.ref};
    up.condition = tqRawExpr(tqIn(item.id, tqFormatIdList({ids[0], ids[1], ids[2]})));
    EXPECT_EQ(3, db()->execute(up));
    EXPECT_EQ((std::vector<std::vector<std::string>>{{key(1), "99", "NULL", "bulk 'n' \\"},
                                                    {key(2), "99", "NULL", "bulk 'n' \\"},
                                                    {key(3), "99", "NULL", "bulk 'n' \\"},
                                                    {key(4), "4", "NULL", ""}}),
              kt::query("SELECT id, qty, ref, note FROM rm_item WHERE id <= " + key(4) + " ORDER BY id"));

    tqDelete del;
    del.addSource(item);
    del.condition = tqRawExpr(item.qty >= u"8");
    EXPECT_EQ(6, db()->execute(del));  // 8, 9, 10 and the three set to 99
    EXPECT_EQ((Names{"n04", "n05", "n06", "n07"}), names(tqRawExpr()));

    // Without a condition: every row.
    tqUpdate all;
    all.addSource(values);
    all.fields = {&values.qty};
    EXPECT_EQ(4, db()->execute(all));
    EXPECT_EQ("4", scalar("SELECT COUNT(*) FROM rm_item WHERE qty = 99"));
    tqDelete everything;
    everything.addSource(item);
    EXPECT_EQ(4, db()->execute(everything));
    EXPECT_EQ("0", scalar("SELECT COUNT(*) FROM rm_item"));
}

TEST_F(Statements, AggregatesOverGroups) {
    kt::exec("INSERT INTO rm_pair VALUES (" + key(1) + ", 5, 'x'), (" + key(1) + ", 6, 'y'), (" + key(2) +
             ", 11, 'z'), (" + key(3) + ", 20, 'w')");
    PairTable pair(nullptr);
    tqSelect s;
    s.addSource(item);
    s.addSource(pair);
    s.fields.push_back(&item.id);
    s.addAggregate(TQ_SUM, pair.b);
    s.addAggregate(TQ_COUNT, pair.val);
    s.addAggregate(TQ_MAX, pair.b);
    s.condition = tqRawExpr(item.id == pair.a);
    s.groupBy.push_back(&item.id);
    s.orderByAggregate(TQ_SUM, false, pair.b);
    s.orderBy.push_back({true, &item.id});
    std::vector<std::vector<std::string>> rows;
    for (const tqRecord& r : rowsOf(s)) rows.push_back({u8(r.toString(0)), u8(r.toString(1)), u8(r.toString(2)),
                                                        u8(r.toString(3))});
    // Ties on the sum keep the id order; items without a pair form no group.
    EXPECT_EQ((std::vector<std::vector<std::string>>{{key(3), "20", "1", "20"}, {key(1), "11", "2", "6"},
                                                    {key(2), "11", "1", "11"}}),
              rows);

    // Without a grouping every matching row is one group: NULL sum when
    // none matches, a count of 0.
    tqSelect none;
    none.addSource(item);
    none.addAggregate(TQ_SUM, item.qty);
    none.addAggregate(TQ_COUNT, item.id);
    none.condition = tqRawExpr(item.qty > u"10");
    const auto empty = rowsOf(none);
    ASSERT_EQ(1u, empty.size());
    EXPECT_TRUE(empty[0].isNull(0));
    EXPECT_EQ(0, empty[0].toInt64(1));
}

TEST_F(Statements, DeleteInAnOrderUpToALimit) {
    // Items 3..10 ordered by ref descending (NULLs last), then by id: the
    // first two are n09 (ref 90) and n07 (ref 70).
    tqDelete del;
    del.addSource(item);
    del.condition = tqRawExpr(item.qty >= u"3");
    del.orderBy.push_back({false, &item.ref});
    del.orderBy.push_back({true, &item.id});
    del.limit = 2;
    EXPECT_EQ(2, db()->execute(del));
    EXPECT_EQ((Names{"n01", "n02", "n03", "n04", "n05", "n06", "n08", "n10"}), names(tqRawExpr()));
    // Then the even ones with NULL refs, by id.
    del.limit = 3;
    del.condition = tqRawExpr(item.qty >= u"3" && item.ref < u"60");
    EXPECT_EQ(2, db()->execute(del));  // n05, n03: fewer rows than the limit
    EXPECT_EQ((Names{"n01", "n02", "n04", "n06", "n08", "n10"}), names(tqRawExpr()));
}

TEST_F(Statements, GreatestValueOfSeveralTables) {
    PairTable pair(nullptr);
    const auto greatest = [&](int64_t increment) {
        const auto rows = rowsOf(tqSelectGreatest({&item.ref, &pair.a}, increment));
        EXPECT_EQ(1u, rows.size());
        return rows.empty() || rows[0].isNull(0) ? std::string("NULL") : u8(rows[0].toString(0));
    };
    EXPECT_EQ("91", greatest(1));  // rm_item's 90; rm_pair is empty
    kt::exec("INSERT INTO rm_pair VALUES (120, 1, 'x')");
    EXPECT_EQ("120", greatest(0));
    EXPECT_EQ("110", greatest(-10));
    kt::exec("DELETE FROM rm_item");
    kt::exec("DELETE FROM rm_pair");
    EXPECT_EQ("NULL", greatest(1));  // no value anywhere
    // Past the int64 range the server refuses the sum.
    kt::exec("INSERT INTO rm_pair VALUES (9223372036854775807, 1, 'x')");
    EXPECT_TRUE(ormError([&] { rowsOf(tqSelectGreatest({&item.ref, &pair.a}, 1)); }));
}

TEST_F(Statements, RawTextForms) {
    std::vector<tqRecord> rows;
    EXPECT_EQ(2, db()->execute(u"SELECT name, ref FROM rm_item WHERE qty IN (1, 2) ORDER BY id", &rows));
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ("n01", u8(rows[0].toString(0)));
    EXPECT_TRUE(rows[1].isNull(1));

    // Rows are appended to what the vector holds.
    EXPECT_EQ(1, db()->execute(u"SELECT name, ref FROM rm_item WHERE qty = 3", &rows));
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ("n03", u8(rows[2].toString(0)));

    EXPECT_EQ(3, db()->execute(u"UPDATE rm_item SET note = 'x' WHERE qty > 7", nullptr));
    EXPECT_EQ(0, db()->execute(u"UPDATE rm_item SET note = 'x' WHERE qty > 7", nullptr));  // nothing changed

    // The key the server generated for the row: the new greatest.
    const int64_t generated = db()->insert(u"INSERT INTO rm_item (name) VALUES ('raw')");
    EXPECT_GT(generated, ids.back());
    EXPECT_EQ(std::to_string(generated), scalar("SELECT MAX(id) FROM rm_item"));
    EXPECT_EQ("raw", scalar("SELECT name FROM rm_item WHERE id = " + std::to_string(generated)));
    EXPECT_EQ(0, db()->insert(u"INSERT INTO rm_pair VALUES (1, 1, 'no generated key')"));

    const auto e = ormError([] { db()->execute(u"SELEC 1", nullptr); });
    ASSERT_TRUE(e);
    EXPECT_EQ(1064, e->getErrorId());
    EXPECT_NE(std::string::npos, std::string(e->what()).find("SQL syntax")) << e->what();
    const auto missing = ormError([] { db()->execute(u"SELECT * FROM rm_nothing", nullptr); });
    ASSERT_TRUE(missing);
    EXPECT_EQ(1146, missing->getErrorId());
    EXPECT_NE(std::string::npos, std::string(missing->what()).find("rm_nothing")) << missing->what();
}

}  // namespace
}  // namespace relmap_test
