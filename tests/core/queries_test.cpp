// The query helpers against the real server: each builds the statement a
// manager would assemble by hand (the SQL text is compared), and the rows
// they read, page, count, change and delete are checked on the server.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/library.h"
#include "core/paging.h"
#include "core/queries.h"
#include "core/row_reads.h"
#include "core/table_loading.h"
#include "corra/exception.h"
#include "kelvo_test/database.h"
#include "relmap/relmap.h"
#include "schema/table_frame.h"

namespace qhtest {

const cpp::lang::String kItemTable(u"qh_item");
const cpp::lang::String kMissingTable(u"qh_missing");

// qh_item: a generated key, an owner, a rank that repeats, a name and a
// nullable note.
#define QHTEST_ITEM_COLUMNS(COLUMN)      \
    COLUMN(f_item_id, "", 20, 0xA2)      \
    COLUMN(f_owner_id, "", 20, 0x02)     \
    COLUMN(f_rank, "0", 4, 0x11)         \
    COLUMN(f_name, "", 50, 0x03)         \
    COLUMN(f_note, "", 50, 0x43)
TQ_DECLARE_TABLE(tqTQhItem, QHTEST_ITEM_COLUMNS)
TQ_DEFINE_TABLE(tqTQhItem, kItemTable, QHTEST_ITEM_COLUMNS)

const cpp::lang::String kTagTable(u"qh_tag");

// qh_tag: rows joined to qh_item by f_item_id, each with a weight.
#define QHTEST_TAG_COLUMNS(COLUMN)       \
    COLUMN(f_tag_id, "", 20, 0xA2)       \
    COLUMN(f_item_id, "", 20, 0x02)      \
    COLUMN(f_weight, "0", 20, 0x12)
TQ_DECLARE_TABLE(tqTQhTag, QHTEST_TAG_COLUMNS)
TQ_DEFINE_TABLE(tqTQhTag, kTagTable, QHTEST_TAG_COLUMNS)

// A table the database does not have: every statement on it fails.
#define QHTEST_MISSING_COLUMNS(COLUMN) \
    COLUMN(f_missing_id, "", 20, 0xA2) \
    COLUMN(f_name, "", 50, 0x03)
TQ_DECLARE_TABLE(tqTQhMissing, QHTEST_MISSING_COLUMNS)
TQ_DEFINE_TABLE(tqTQhMissing, kMissingTable, QHTEST_MISSING_COLUMNS)

}  // namespace qhtest

namespace {

namespace kt = kelvo::test;
using cpp::lang::String;
using qhtest::tqTQhItem;
using qhtest::tqTQhMissing;
using qhtest::tqTQhTag;

const char16_t* const kKey = u"IDS_GET_ALL_PACKAGE_ERROR";

std::string u8(const String& s) { return s.toUtf8(); }

// An item that counts the objects made and those still alive.
struct CountedItem : tqTQhItem {
    CountedItem() { ++made, ++live; }
    ~CountedItem() override { --live; }
    static inline int made = 0;
    static inline int live = 0;
};
std::string sqlOf(const tqorm::tqSQL& statement) { return u8(statement.toString(u"mysql")); }

class Queries : public ::testing::Test {
protected:
    void SetUp() override {
        kt::exec("CREATE TABLE IF NOT EXISTS qh_item (f_item_id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
                 " f_owner_id BIGINT NOT NULL, f_rank INT NOT NULL DEFAULT 0,"
                 " f_name VARCHAR(50) NOT NULL, f_note VARCHAR(50) NULL) ENGINE=InnoDB CHARACTER SET utf8mb4");
        kt::exec("TRUNCATE TABLE qh_item");
        kt::exec("CREATE TABLE IF NOT EXISTS qh_tag (f_tag_id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
                 " f_item_id BIGINT NOT NULL, f_weight BIGINT NOT NULL DEFAULT 0) ENGINE=InnoDB CHARACTER SET utf8mb4");
        kt::exec("TRUNCATE TABLE qh_tag");
        db = tqorm::tqDatabase::createInstance(u"mysql", String::fromUtf8(kt::connectionText()));
    }
    void TearDown() override { tqorm::tqDatabase::deleteInstance(); }

    // Inserts a row by hand and returns its key.
    static int64_t add(int64_t owner, int rank, const std::string& name) {
        kt::exec("INSERT INTO qh_item (f_owner_id, f_rank, f_name) VALUES (" + std::to_string(owner) + ", " +
                 std::to_string(rank) + ", '" + name + "')");
        return std::stoll(kt::scalar("SELECT LAST_INSERT_ID()"));
    }
    static std::string names(const std::string& where) {
        std::string out;
        for (const auto& row : kt::query("SELECT f_name FROM qh_item WHERE " + where + " ORDER BY f_item_id")) {
            out += row[0] + ";";
        }
        return out;
    }

    tqorm::tqDatabase* db = nullptr;
};

// Each helper builds the statement written out by hand, to the character.
TEST_F(Queries, BuildTheStatementsAManagerWritesByHand) {
    tqTQhItem item;
    const String owner = u"`qh_item`.`f_owner_id` = 7";
    const String ranked = u"(`qh_item`.`f_owner_id` = 7) and (`qh_item`.`f_rank` = 2)";

    tqorm::tqSelect byHand;
    byHand.addSource(item);
    byHand.fields = {&item.f_name, &item.f_rank};
    byHand.condition = tqorm::tqRawExpr(item.f_owner_id == String(u"7"));
    byHand.orderBy.emplace_back(false, &item.f_rank);
    byHand.orderBy.emplace_back(false, &item.f_item_id);
    byHand.limit = 10;
    byHand.offset = 20;

    const struct {
        const char* label;
        std::string sql;
        std::string expected;
    } cases[] = {
        {"an id condition", u8(tqEquals(item.f_owner_id, 7).text), u8(owner)},
        {"a number on a text column is quoted", u8(tqEquals(item.f_name, -3).text), "`qh_item`.`f_name` = '-3'"},
        {"conditions combined", u8(tqorm::tqRawExpr(tqEquals(item.f_owner_id, 7) && tqEquals(item.f_rank, 2)).text),
         u8(ranked)},
        {"rows in an order",
         sqlOf(tqSelectOf(item, {&item.f_name}, tqEquals(item.f_owner_id, 7),
                          {tqAscending(item.f_rank), tqDescending(item.f_name)})),
         "SELECT `qh_item`.`f_name` FROM `qh_item` WHERE `qh_item`.`f_owner_id` = 7 "
         "ORDER BY `qh_item`.`f_rank` ASC, `qh_item`.`f_name` DESC"},
        {"every row", sqlOf(tqSelectOf(item, {&item.f_item_id})),
         "SELECT `qh_item`.`f_item_id` FROM `qh_item` WHERE True"},
        {"a page with its tie-breaker",
         sqlOf(tqPageOf(item, {&item.f_name, &item.f_rank}, tqEquals(item.f_owner_id, 7),
                        tqDescending(item.f_rank), item.f_item_id, 20, 10)),
         sqlOf(byHand)},
        {"a page by the key alone",
         sqlOf(tqPageOf(item, {&item.f_name}, tqEquals(item.f_owner_id, 7), tqAscending(item.f_item_id), 0, 5)),
         "SELECT `qh_item`.`f_name` FROM `qh_item` WHERE `qh_item`.`f_owner_id` = 7 "
         "ORDER BY `qh_item`.`f_item_id` ASC LIMIT 5"},
        {"a page ordered by its tie-breaker names it once",
         sqlOf(tqPageOf(item, {&item.f_name}, tqorm::tqRawExpr(), tqDescending(item.f_item_id), item.f_item_id, 3, 0)),
         "SELECT `qh_item`.`f_name` FROM `qh_item` WHERE True ORDER BY `qh_item`.`f_item_id` DESC "
         "LIMIT 18446744073709551615 OFFSET 3"},
        {"a delete", sqlOf(tqDeleteOf(item, tqEquals(item.f_owner_id, 7))),
         "DELETE FROM `qh_item` WHERE `qh_item`.`f_owner_id` = 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.expected, c.sql);
    }

    item.f_name.setValue(u"new");
    item.f_rank.setValue(4);
    EXPECT_EQ("UPDATE `qh_item` SET `qh_item`.`f_name` = 'new', `qh_item`.`f_rank` = 4 WHERE " + u8(ranked),
              sqlOf(tqUpdateOf(item, {&item.f_name, &item.f_rank},
                               tqEquals(item.f_owner_id, 7) && tqEquals(item.f_rank, 2))));
}

// Every comparison of a column with a number writes the text of the mapping
// layer's operator given the number's digits, and chooses on the server the
// rows the operator names.
TEST_F(Queries, ComparisonsWithANumberAsTheOperatorsWriteThem) {
    for (int rank = 0; rank < 5; ++rank) add(1, rank, "r" + std::to_string(rank));

    tqTQhItem item;
    const struct {
        const char* label;
        tqorm::tqRawExpr typed;
        tqorm::tqRawExpr byHand;
        std::string expected;
        int64_t ranksTwoMatched;  // of the ranks 0..4, compared with 2
    } cases[] = {
        {"=", tqEquals(item.f_rank, 2), tqorm::tqRawExpr(item.f_rank == String(u"2")), "`qh_item`.`f_rank` = 2", 1},
        {"<>", tqNotEquals(item.f_rank, 2), tqorm::tqRawExpr(item.f_rank != String(u"2")),
         "`qh_item`.`f_rank` <> 2", 4},
        {"<", tqLess(item.f_rank, 2), tqorm::tqRawExpr(item.f_rank < String(u"2")), "`qh_item`.`f_rank` < 2", 2},
        {"<=", tqLessOrEqual(item.f_rank, 2), tqorm::tqRawExpr(item.f_rank <= String(u"2")),
         "`qh_item`.`f_rank` <= 2", 3},
        {">", tqGreater(item.f_rank, 2), tqorm::tqRawExpr(item.f_rank > String(u"2")), "`qh_item`.`f_rank` > 2", 2},
        {">=", tqGreaterOrEqual(item.f_rank, 2), tqorm::tqRawExpr(item.f_rank >= String(u"2")),
         "`qh_item`.`f_rank` >= 2", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.expected, u8(c.typed.text));
        EXPECT_EQ(u8(c.byHand.text), u8(c.typed.text));
        EXPECT_EQ(c.ranksTwoMatched, tqCount(db, item, c.typed));
    }

    // The number's own digits, sign and extremes included; on a text column
    // a quoted literal, as the operator writes a value there.
    const struct {
        const char* label;
        std::string sql;
        std::string expected;
    } values[] = {
        {"none (-1)", u8(tqNotEquals(item.f_owner_id, -1).text), "`qh_item`.`f_owner_id` <> -1"},
        {"zero", u8(tqGreater(item.f_owner_id, 0).text), "`qh_item`.`f_owner_id` > 0"},
        {"the greatest", u8(tqLessOrEqual(item.f_owner_id, INT64_MAX).text),
         "`qh_item`.`f_owner_id` <= 9223372036854775807"},
        {"the least", u8(tqGreaterOrEqual(item.f_owner_id, INT64_MIN).text),
         "`qh_item`.`f_owner_id` >= -9223372036854775808"},
        {"a text column", u8(tqLess(item.f_name, 10).text), "`qh_item`.`f_name` < '10'"},
        {"combined", u8(tqorm::tqRawExpr(tqGreater(item.f_rank, 1) && tqNotEquals(item.f_owner_id, 7)).text),
         "(`qh_item`.`f_rank` > 1) and (`qh_item`.`f_owner_id` <> 7)"},
    };
    for (const auto& v : values) {
        SCOPED_TRACE(v.label);
        EXPECT_EQ(v.expected, v.sql);
    }
}

// Joins and groups too: the same text as the statement assembled by hand.
TEST_F(Queries, JoinsAndGroupsBuildTheStatementsAManagerWritesByHand) {
    tqTQhItem item;
    tqTQhTag tag;

    tqorm::tqSelect join;
    join.addSource(item);
    join.addSource(tag);
    join.fields = {&item.f_name, &tag.f_weight};
    join.condition = tqorm::tqRawExpr(item.f_item_id == tag.f_item_id && item.f_owner_id == String(u"7"));
    join.orderBy.emplace_back(true, &tag.f_tag_id);

    tqorm::tqSelect grouped;
    grouped.addSource(item);
    grouped.addSource(tag);
    grouped.fields.push_back(&item.f_item_id);
    grouped.addAggregate(tqorm::TQ_SUM, tag.f_weight);
    grouped.addAggregate(tqorm::TQ_COUNT, tag.f_tag_id);
    grouped.fields.push_back(&item.f_name);
    grouped.condition = tqorm::tqRawExpr(item.f_item_id == tag.f_item_id);
    grouped.groupBy.push_back(&item.f_item_id);
    grouped.orderByAggregate(tqorm::TQ_SUM, false, tag.f_weight);
    grouped.orderBy.emplace_back(true, &item.f_item_id);

    tqorm::tqUpdate update;
    update.addSource(item);
    update.addSource(tag);
    update.fields = {&item.f_rank};
    update.condition = tqorm::tqRawExpr(item.f_item_id == tag.f_item_id && tag.f_weight == String(u"3"));
    item.f_rank.setValue(1);

    EXPECT_EQ(sqlOf(join), sqlOf(tqSelectOf({&item, &tag}, {&item.f_name, &tag.f_weight},
                                            item.f_item_id == tag.f_item_id && tqEquals(item.f_owner_id, 7),
                                            {tqAscending(tag.f_tag_id)})));
    const std::string groups =
        sqlOf(tqGroupsOf({&item, &tag}, {&item.f_item_id, tqSumOf(tag.f_weight), tqCountOf(tag.f_tag_id), &item.f_name},
                         item.f_item_id == tag.f_item_id, {&item.f_item_id},
                         {tqDescending(tqSumOf(tag.f_weight)), tqAscending(item.f_item_id)}));
    EXPECT_EQ(sqlOf(grouped), groups);
    EXPECT_EQ("SELECT `qh_item`.`f_item_id`, SUM(`qh_tag`.`f_weight`), COUNT(`qh_tag`.`f_tag_id`), "
              "`qh_item`.`f_name` FROM `qh_item`, `qh_tag` WHERE `qh_item`.`f_item_id` = `qh_tag`.`f_item_id` "
              "GROUP BY `qh_item`.`f_item_id` ORDER BY SUM(`qh_tag`.`f_weight`) DESC, `qh_item`.`f_item_id` ASC",
              groups);
    EXPECT_EQ(sqlOf(update), sqlOf(tqUpdateOf({&item, &tag}, {&item.f_rank},
                                              item.f_item_id == tag.f_item_id && tqEquals(tag.f_weight, 3))));
}

// A grouped row reads back by member, an aggregate from its column's
// member; the greatest value reads into the member given, and no value
// leaves it as it was.
TEST_F(Queries, GroupsAndTheGreatestValueReadByMember) {
    tqTQhItem item;
    tqTQhTag tag;
    tqTQhItem next;
    next.f_item_id.setValue(-1);
    EXPECT_FALSE(tqReadGreatest(db, {&item.f_item_id, &tag.f_item_id}, 1, next.f_item_id));
    EXPECT_EQ(-1, next.f_item_id.getValue().int64Value);

    const int64_t light = add(1, 0, "light");
    const int64_t heavy = add(1, 0, "heavy");
    add(1, 0, "untagged");
    for (const auto& weight : std::vector<std::pair<int64_t, int>>{{light, 1}, {heavy, 5}, {light, 2}, {heavy, 4}}) {
        kt::exec("INSERT INTO qh_tag (f_item_id, f_weight) VALUES (" + std::to_string(weight.first) + ", " +
                 std::to_string(weight.second) + ")");
    }
    const tqRows rows = tqSelectRows(
        db, tqGroupsOf({&item, &tag}, {&item.f_name, tqSumOf(tag.f_weight), tqCountOf(tag.f_tag_id)},
                       item.f_item_id == tag.f_item_id, {&item.f_item_id},
                       {tqDescending(tqSumOf(tag.f_weight)), tqAscending(item.f_item_id)}));
    EXPECT_EQ((std::vector<std::string>{"heavy:9:2", "light:3:2"}), rows.map([&] {
        return u8(item.f_name.getValue().text) + ":" + std::to_string(tag.f_weight.getValue().int64Value) + ":" +
               std::to_string(tag.f_tag_id.getValue().int64Value);
    }));

    // The greatest of both tables' columns, plus the increment.
    kt::exec("INSERT INTO qh_tag (f_item_id) VALUES (" + std::to_string(heavy + 40) + ")");
    ASSERT_TRUE(tqReadGreatest(db, {&item.f_item_id, &tag.f_item_id}, 1, next.f_item_id));
    EXPECT_EQ(heavy + 41, next.f_item_id.getValue().int64Value);
}

// A page must end its order in a key column: anything else could repeat
// or skip rows between pages.
TEST_F(Queries, APageOrderedWithoutAKeyIsRefused) {
    tqTQhItem item;
    for (tqorm::tqField* notKey : {&item.f_rank, &item.f_name}) {
        try {
            tqPageOf(item, {&item.f_name}, tqorm::tqRawExpr(), tqDescending(item.f_rank), *notKey, 0, 10);
            ADD_FAILURE() << "no error";
        } catch (const tqorm::tqORMException& e) {
            EXPECT_EQ(tqorm::TQ_ERR_USAGE, e.getErrorId());
        }
    }
    EXPECT_THROW(tqPageOf(item, {&item.f_name}, tqorm::tqRawExpr(), tqAscending(item.f_name), 0, 10),
                 tqorm::tqORMException);
}

// Pages taken one after the other, ordered by a rank that repeats, list
// every row once, in rank order and key order within a rank; the count
// agrees, and each row reads back through the members that selected it.
TEST_F(Queries, PagesReadEveryRowOnceByMember) {
    std::vector<int64_t> ids;
    for (int i = 0; i < 7; ++i) ids.push_back(add(1, i % 2, "n" + std::to_string(i)));
    add(2, 0, "other owner");

    tqTQhItem item;
    EXPECT_EQ(7, tqCount(db, item, tqEquals(item.f_owner_id, 1)));
    EXPECT_EQ(8, tqCount(db, tqSelectOf(item, {&item.f_name})));
    EXPECT_EQ(0, tqCount(db, item, tqEquals(item.f_owner_id, 3)));

    std::vector<std::string> listed;
    for (int64_t start = 0; start < 9; start += 3) {
        const tqRows rows = tqSelectRows(db, tqPageOf(item, {&item.f_rank, &item.f_name, &item.f_item_id},
                                                      tqEquals(item.f_owner_id, 1), tqDescending(item.f_rank),
                                                      item.f_item_id, start, 3));
        EXPECT_LE(rows.size(), 3u);
        rows.forEach([&] {
            listed.push_back(std::to_string(item.f_rank.getValue().intValue) + ":" +
                             u8(item.f_name.getValue().text) + ":" +
                             std::to_string(item.f_item_id.getValue().int64Value));
        });
    }
    const std::vector<std::string> expected{
        "1:n5:" + std::to_string(ids[5]), "1:n3:" + std::to_string(ids[3]), "1:n1:" + std::to_string(ids[1]),
        "0:n6:" + std::to_string(ids[6]), "0:n4:" + std::to_string(ids[4]), "0:n2:" + std::to_string(ids[2]),
        "0:n0:" + std::to_string(ids[0])};
    EXPECT_EQ(expected, listed);

    // map collects in row order; no row, nothing.
    const tqRows all = tqSelectRows(db, tqSelectOf(item, {&item.f_name}, tqEquals(item.f_owner_id, 2)));
    EXPECT_EQ(std::vector<std::string>{"other owner"}, all.map([&] { return u8(item.f_name.getValue().text); }));
    EXPECT_TRUE(tqSelectRows(db, tqSelectOf(item, {&item.f_name}, tqEquals(item.f_owner_id, 3))).empty());
    EXPECT_THROW(all.load(1), std::out_of_range);
}

// Whole rows straight into table objects: one object per row, in row
// order, each member from its column (NULL too), set and not changed; a
// select of columns that do not fit the class, or a failing one, raises.
TEST_F(Queries, TablesLoadStraightFromTheirRows) {
    const int64_t first = add(1, 2, "first");
    const int64_t second = add(1, 1, "second");
    add(2, 0, "other owner");
    kt::exec("UPDATE qh_item SET f_note = 'a note' WHERE f_item_id = " + std::to_string(second));

    tqTQhItem item;
    const tqLoadedTables<tqTQhItem> loaded =
        tqLoadTables<tqTQhItem>(db, tqSelectOf(item, item.fields, tqEquals(item.f_owner_id, 1),
                                               {tqDescending(item.f_rank)}));
    ASSERT_EQ(2u, loaded.size());
    const struct {
        int64_t id;
        int rank;
        const char* name;
        const char* note;  // null for NULL
    } expected[] = {{first, 2, "first", nullptr}, {second, 1, "second", "a note"}};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const tqTQhItem& t = *loaded[i];
        EXPECT_EQ(nullptr, t.database);
        EXPECT_EQ(expected[i].id, t.f_item_id.getValue().int64Value);
        EXPECT_EQ(1, t.f_owner_id.getValue().int64Value);
        EXPECT_EQ(expected[i].rank, t.f_rank.getValue().intValue);
        EXPECT_EQ(expected[i].name, u8(t.f_name.getValue().text));
        EXPECT_EQ(expected[i].note == nullptr, t.f_note.isNull());
        if (expected[i].note != nullptr) {
            EXPECT_EQ(expected[i].note, u8(t.f_note.getValue().text));
        }
        for (const tqorm::tqField* f : t.fields) {
            EXPECT_TRUE(f->isSet());
            EXPECT_FALSE(f->isChanged());
        }
    }
    EXPECT_EQ(3u, tqLoadTables<tqTQhItem>(db, tqSelectOf(item, {})).size());  // SELECT *

    EXPECT_THROW(tqLoadTables<tqTQhItem>(db, tqSelectOf(item, {&item.f_name})), tqorm::tqORMException);
    tqTQhMissing missing;
    EXPECT_THROW(tqLoadTables<tqTQhMissing>(db, tqSelectOf(missing, missing.fields)), tqorm::tqORMException);
}

// A row that does not load ends the loading there: the objects made for
// the rows before it are released with it, and no later row is loaded.
TEST_F(Queries, TablesOfAFailingRowAreReleased) {
    add(1, 0, "7");
    add(1, 0, "seven");
    add(1, 0, "8");
    // Each name loads into the rank as well: a number for the first row,
    // not one for the second.
    tqTQhItem item;
    EXPECT_THROW(tqLoadTables<CountedItem>(db, tqSelectOf(item,
                                                      {&item.f_item_id, &item.f_owner_id, &item.f_name, &item.f_name,
                                                       &item.f_note},
                                                      tqorm::tqRawExpr(), {tqAscending(item.f_item_id)})),
                 tqorm::tqORMException);
    EXPECT_EQ(2, CountedItem::made);
    EXPECT_EQ(0, CountedItem::live);
}

// A page cut on an index's keys and read back by key holds the rows, in
// the order, that the one-select page holds, at every position and in
// both forms; a key column missing from the columns is refused.
TEST_F(Queries, PagesByKeysHoldWhatTheOneSelectPageHolds) {
    kt::exec("CREATE INDEX IF NOT EXISTS ix_qh_owner_rank ON qh_item (f_owner_id, f_rank)");
    for (int i = 0; i < 9; ++i) add(i % 4 == 3 ? 2 : 1, i % 3, "n" + std::to_string(i));

    tqTQhItem item;
    const std::vector<tqorm::tqField*> columns{&item.f_name, &item.f_item_id, &item.f_rank};
    const auto listed = [&](const tqRows& rows) {
        return rows.map([&] { return u8(item.f_name.getValue().text); });
    };
    for (const bool byRank : {true, false}) {
        for (const int64_t start : {0, 1, 4, 6, 7, 20}) {
            SCOPED_TRACE((byRank ? "by rank from " : "by key from ") + std::to_string(start));
            const tqorm::tqSelect plain =
                byRank ? tqPageOf(item, columns, tqEquals(item.f_owner_id, 1), tqDescending(item.f_rank),
                                  item.f_item_id, start, 3)
                       : tqPageOf(item, columns, tqEquals(item.f_owner_id, 1), tqDescending(item.f_item_id), start, 3);
            const std::vector<std::string> expected = listed(tqSelectRows(db, plain));
            const tqRows paged =
                byRank ? tqPageByKeys(db, item, item.f_item_id, columns, tqEquals(item.f_owner_id, 1),
                                      tqDescending(item.f_rank), u"ix_qh_owner_rank", start, 3)
                       : tqPageByKeys(db, item, columns, tqEquals(item.f_owner_id, 1), tqDescending(item.f_item_id),
                                      u"ix_qh_owner_rank", start, 3);
            EXPECT_EQ(expected, listed(paged));
        }
    }
    for (const int64_t start : {0, 2}) {
        try {
            tqPageByKeys(db, item, item.f_item_id, {&item.f_name}, tqEquals(item.f_owner_id, 1),
                         tqDescending(item.f_rank), u"ix_qh_owner_rank", start, 3);
            ADD_FAILURE() << "no error from " << start;
        } catch (const tqorm::tqORMException& e) {
            EXPECT_EQ(tqorm::TQ_ERR_USAGE, e.getErrorId());
        }
    }
}

// One row: only "no row" is absent; the step's key says the rest.
TEST_F(Queries, OneRowAbsentOnlyForNoRow) {
    const int64_t id = add(1, 4, "only");
    tqTQhItem item;
    item.f_name.setValue(u"before");

    tqorm::tqSelect select = tqSelectOf(item, {&item.f_name, &item.f_rank}, tqEquals(item.f_item_id, id + 1));
    EXPECT_FALSE(tqTryReadRow(db, select));
    EXPECT_EQ("before", u8(item.f_name.getValue().text));
    EXPECT_FALSE(item.f_rank.isSet());
    try {
        tqReadRow(db, select, kKey, tqCause::kept);
        ADD_FAILURE() << "no error";
    } catch (const tqorm::tqORMException&) {
        ADD_FAILURE() << "the mapping layer's exception reached the caller";
    } catch (const cpp::lang::Exception& e) {
        EXPECT_EQ(u8(tqLoadString(kKey)), u8(e.getMessage()));
        EXPECT_EQ(nullptr, e.getCause());  // no row is no failure to report
    }

    select.condition = tqorm::tqRawExpr(tqEquals(item.f_item_id, id));
    EXPECT_TRUE(tqTryReadRow(db, select));
    EXPECT_EQ("only", u8(item.f_name.getValue().text));
    EXPECT_EQ(4, item.f_rank.getValue().intValue);
    item.f_rank.setValue(0);
    tqReadRow(db, select, kKey, tqCause::dropped);
    EXPECT_EQ(4, item.f_rank.getValue().intValue);

    // A failing statement is no absent row: it raises, or becomes the key.
    tqTQhMissing missing;
    const tqorm::tqSelect failing = tqSelectOf(missing, {&missing.f_name});
    EXPECT_THROW(tqTryReadRow(db, failing), tqorm::tqORMException);
    for (const tqCause cause : {tqCause::kept, tqCause::dropped}) {
        try {
            tqReadRow(db, failing, kKey, cause);
            ADD_FAILURE() << "no error";
        } catch (const tqorm::tqORMException&) {
            ADD_FAILURE() << "the mapping layer's exception reached the caller";
        } catch (const cpp::lang::Exception& e) {
            EXPECT_EQ(u8(tqLoadString(kKey)), u8(e.getMessage()));
            EXPECT_EQ(cause == tqCause::kept, e.getCause() != nullptr);
            if (e.getCause() != nullptr) {
                EXPECT_EQ(1146, e.getCause()->getErrorId());  // no such table
            }
        }
    }
}

// An update writes the named columns of the matching rows only; a delete
// removes the matching rows only; both count what they changed.
TEST_F(Queries, UpdateNamedColumnsAndDeleteByCondition) {
    add(1, 1, "a");
    add(1, 2, "b");
    add(2, 1, "c");
    kt::exec("UPDATE qh_item SET f_note = 'kept'");

    tqTQhItem item;
    item.f_name.setValue(u"renamed");
    item.f_note.setValue(u"not written");
    EXPECT_EQ(1, tqUpdateWhere(db, item, {&item.f_name}, tqEquals(item.f_owner_id, 1) && tqEquals(item.f_rank, 2)));
    EXPECT_EQ("a;renamed;c;", names("True"));
    EXPECT_EQ("3", kt::scalar("SELECT COUNT(*) FROM qh_item WHERE f_note = 'kept'"));

    EXPECT_EQ(2, tqDeleteWhere(db, item, tqEquals(item.f_owner_id, 1)));
    EXPECT_EQ("c;", names("True"));
    EXPECT_EQ(0, tqDeleteWhere(db, item, tqEquals(item.f_owner_id, 1)));
}

// tqGetRow / tqFindRow: no row and a failing read both become the key; the
// cause is the layer's exception only when kept.
TEST_F(Queries, GetRowNamesItsCause) {
    const int64_t id = add(1, 3, "there");
    const struct {
        const char* label;
        bool missingTable;
        int64_t id;
        int causeId;  // with tqCause::kept
    } cases[] = {
        {"no row", false, id + 1, tqorm::TQ_ERR_NO_ROW},
        {"a failing read", true, id, 1146},
    };
    for (const auto& c : cases) {
        for (const tqCause cause : {tqCause::kept, tqCause::dropped}) {
            SCOPED_TRACE(std::string(c.label) + (cause == tqCause::kept ? " kept" : " dropped"));
            try {
                if (c.missingTable) {
                    tqTQhMissing row(db);
                    row.f_missing_id.setValue(c.id);
                    tqGetRow(row, kKey, cause);
                } else {
                    tqTQhItem row(db);
                    row.f_item_id.setValue(c.id);
                    tqFindRow(row, kKey, cause);
                }
                ADD_FAILURE() << "no error";
            } catch (const tqorm::tqORMException&) {
                ADD_FAILURE() << "the mapping layer's exception reached the caller";
            } catch (const cpp::lang::Exception& e) {
                EXPECT_EQ(u8(tqLoadString(kKey)), u8(e.getMessage()));
                ASSERT_EQ(cause == tqCause::kept, e.getCause() != nullptr);
                if (e.getCause() != nullptr) {
                    EXPECT_EQ(c.causeId, e.getCause()->getErrorId());
                }
            }
        }
    }
    tqTQhItem row(db);
    row.f_item_id.setValue(id);
    tqGetRow(row, kKey, tqCause::dropped);
    EXPECT_EQ("there", u8(row.f_name.getValue().text));
}

}  // namespace
