// Row operations of a table object against the real server: get, find,
// insert, update and del.
#include <gtest/gtest.h>

#include <functional>

#include "kelvo_test/statement_plans.h"
#include "relmap_fixture.h"

namespace relmap_test {
namespace {

using namespace tqorm;
namespace kt = kelvo::test;
using Rows = std::vector<std::vector<std::string>>;

// All rows, sorted by the first two columns so comparisons do not depend on the order the server
// returns them in; for rm_item that is by id.
Rows dump(const std::string& table) { return kt::query("SELECT * FROM " + table + " ORDER BY 1, 2"); }

// Three items: alpha (qty 1, ref 10), beta (qty 2, ref 20), gamma (qty 2, ref NULL).
class RowOps : public RelmapDb {
protected:
    // addItem returns the generated key; gamma gets no ref and is stored with NULL. before is the
    // table as the tests start, used to show that nothing changed.
    void SetUp() override {
        RelmapDb::SetUp();
        alpha = addItem(u"alpha", 1, 10);
        beta = addItem(u"beta", 2, 20);
        gamma = addItem(u"gamma", 2);
        before = dump("rm_item");
    }
    // The keys are kept because the server does not hand them out as consecutive numbers.
    int64_t alpha = 0, beta = 0, gamma = 0;
    Rows before;
};

TEST_F(RowOps, GetAndFindLoadTheMatchingRow) {
    struct Expect {
        const char* label;
        std::function<void(ItemTable&)> set;
        const char* name;
        const char* qty;
        const char* ref;  // "" for NULL
    };
    // qty 2 alone matches beta and gamma, so the multi-member cases need the second member to pick
    // one row. ref "" stands for NULL and is checked through isNull.
    const std::vector<Expect> cases = {
        {"the key", [&](ItemTable& t) { t.id.setValue(beta); }, "beta", "2", "20"},
        {"another column", [&](ItemTable& t) { t.name.setValue(u"gamma"); }, "gamma", "2", ""},
        {"several columns",
         [&](ItemTable& t) {
             t.qty.setValue(2);
             t.ref.setValue(int64_t{20});
         },
         "beta", "2", "20"},
        {"a NULL member with another column",
         [&](ItemTable& t) {
             t.qty.setValue(u"2");
             t.ref.setNull();
         },
         "gamma", "2", ""},
        {"key and text",
         [&](ItemTable& t) {
             t.id.setValue(alpha);
             t.name.setValue(u"alpha");
         },
         "alpha", "1", "10"},
    };
    for (const Expect& c : cases) {
        for (const bool useGet : {true, false}) {
            SCOPED_TRACE(std::string(c.label) + (useGet ? " (get)" : " (find)"));
            ItemTable t(db());
            c.set(t);
            // get and find must load the same row for the same members.
            useGet ? t.get() : t.find();
            EXPECT_EQ(c.name, u8(t.name.getValue().text));
            EXPECT_EQ(c.qty, u8(t.qty.getValue().text));
            EXPECT_EQ(c.ref, u8(t.ref.getValue().text));
            EXPECT_EQ(*c.ref == '\0', t.ref.isNull());
            // Members that were not used to match the row are set too.
            for (const tqField* f : t.fields) EXPECT_TRUE(f->isSet());
            EXPECT_GT(t.id.getValue().int64Value, 0);
        }
    }
}

// What get and find send: one select of every member, the set members
// matched in column order, joined pair by pair, texts quoted and escaped,
// numbers written from the number, NULL members as IS NULL; limit 1.
TEST_F(RowOps, GetAndFindSendOneSelectOfTheSetMembers) {
    // Every member, in fields order, qualified by table name and backquoted, is selected whatever
    // was set.
    const std::string all =
        "SELECT `rm_item`.`id`, `rm_item`.`qty`, `rm_item`.`ref`, `rm_item`.`name`, `rm_item`.`note` "
        "FROM `rm_item` WHERE ";
    const struct {
        const char* label;
        std::function<void(ItemTable&)> set;
        std::string where;
    } cases[] = {
        {"the key", [&](ItemTable& t) { t.id.setValue(beta); }, "`rm_item`.`id` = " + std::to_string(beta)},
        {"two members",
         [&](ItemTable& t) {
             // Given as the text "002" but written from the number, as 2.
             t.qty.setValue(u"002");
             t.ref.setValue(int64_t{20});
         },
         "(`rm_item`.`qty` = 2) and (`rm_item`.`ref` = 20)"},
        {"three members, one NULL, a text with quotes",
         [&](ItemTable& t) {
             t.qty.setValue(2);
             t.ref.setNull();
             t.name.setValue(u"it's \"g\"\\");
         },
         "((`rm_item`.`qty` = 2) and (`rm_item`.`ref` IS NULL)) and (`rm_item`.`name` = 'it\\'s \\\"g\\\"\\\\')"},
    };
    for (const auto& c : cases) {
        for (const bool useGet : {true, false}) {
            SCOPED_TRACE(std::string(c.label) + (useGet ? " (get)" : " (find)"));
            ItemTable t(db());
            c.set(t);
            // tryGet and tryFind are used so the call does not raise when nothing matches. plansOf
            // collects the statements sent against rm_item while the lambda runs, and exactly one
            // is expected.
            const auto plans = kt::plansOf("rm_item", [&] { useGet ? (void)t.tryGet() : (void)t.tryFind(); });
            ASSERT_EQ(1u, plans.size());
            EXPECT_EQ(all + c.where + " LIMIT 1", plans[0].statement);
        }
    }
}

TEST_F(RowOps, NoMatchingRowLeavesTheObjectAsItWas) {
    const std::vector<std::pair<const char*, std::function<void(ItemTable&)>>> cases = {
        {"unknown key", [](ItemTable& t) { t.id.setValue(int64_t{999}); }},
        {"unknown text", [](ItemTable& t) { t.name.setValue(u"delta"); }},
        {"two columns that match different rows",
         [](ItemTable& t) {
             // qty 1 matches only alpha and ref 20 only beta, so no row matches both.
             t.qty.setValue(1);
             t.ref.setValue(int64_t{20});
         }},
    };
    for (const auto& c : cases) {
        for (const bool useGet : {true, false}) {
            SCOPED_TRACE(std::string(c.first) + (useGet ? " (get)" : " (find)"));
            ItemTable t(db());
            c.second(t);
            // The same members set on an object without a database, as the picture of "unchanged".
            ItemTable expected(nullptr);
            c.second(expected);
            const auto e = ormError([&] { useGet ? t.get() : t.find(); });
            ASSERT_TRUE(e);
            EXPECT_EQ(TQ_ERR_NO_ROW, e->getErrorId());
            // After TQ_ERR_NO_ROW, every member's state, text and number must equal the unused
            // object's.
            for (std::size_t k = 0; k < t.fields.size(); ++k) {
                EXPECT_EQ(expected.fields[k]->value.state, t.fields[k]->value.state) << k;
                EXPECT_EQ(u8(expected.fields[k]->value.text), u8(t.fields[k]->value.text)) << k;
                EXPECT_EQ(expected.fields[k]->value.int64Value, t.fields[k]->value.int64Value) << k;
            }
        }
    }
}

TEST_F(RowOps, RefusedOperationsChangeNothing) {
    struct Case {
        const char* label;
        std::function<void()> op;
    };
    // Four objects covering no members set, no key, a NULL key, and a key on an object without a
    // database.
    ItemTable empty(db());  // nothing set
    ItemTable noKey(db());  // columns set, key not
    noKey.name.setValue(u"alpha");
    noKey.qty.setValue(9);
    ItemTable nullKey(db());
    nullKey.id.setNull();
    nullKey.qty.setValue(9);
    ItemTable detached(nullptr);  // default form: no database
    detached.id.setValue(alpha);
    detached.name.setValue(u"detached");
    detached.qty.setValue(9);

    const std::vector<Case> cases = {
        {"get with nothing set", [&] { empty.get(); }},
        {"find with nothing set", [&] { empty.find(); }},
        {"update without the key", [&] { noKey.update(); }},
        {"del without the key", [&] { noKey.del(); }},
        {"update with a NULL key", [&] { nullKey.update(); }},
        {"del with a NULL key", [&] { nullKey.del(); }},
        {"get on the default form", [&] { detached.get(); }},
        {"find on the default form", [&] { detached.find(); }},
        {"insert on the default form", [&] { detached.insert(); }},
        {"update on the default form", [&] { detached.update(); }},
        {"del on the default form", [&] { detached.del(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // When an operation raises, the error must be TQ_ERR_USAGE; either way the table must
        // equal the snapshot.
        const auto e = ormError(c.op);
        if (e) {
            EXPECT_EQ(TQ_ERR_USAGE, e->getErrorId()) << e->what();
        }
        EXPECT_EQ(before, dump("rm_item"));
    }
    // The refused calls leave the members of the object without a database as they were set.
    EXPECT_EQ("detached", u8(detached.name.getValue().text));
}

TEST_F(RowOps, InsertWritesOnlySetMembersAndReadsBackTheKey) {
    ItemTable t(db());
    t.name.setValue(u"only name");
    t.insert();
    const int64_t id = t.id.getValue().int64Value;
    EXPECT_TRUE(t.id.isSet());
    // The key the server generated: the new greatest one (not gamma + 1: a
    // cluster node hands out every third key).
    EXPECT_GT(id, gamma);
    EXPECT_EQ(scalar("SELECT MAX(id) FROM rm_item"), std::to_string(id));
    // Unset columns get the server's values: qty 7, ref NULL, note empty.
    EXPECT_EQ((Rows{{std::to_string(id), "7", "NULL", "only name", ""}}),
              kt::query("SELECT id, qty, ref, name, note FROM rm_item WHERE id = " + std::to_string(id)));
    // The unset members stay unset: the object does not pretend to know the defaults.
    EXPECT_FALSE(t.qty.isSet());
    EXPECT_FALSE(t.ref.isSet());

    // An explicit key is written as given and stays in the member.
    ItemTable explicitKey(db());
    explicitKey.id.setValue(int64_t{1000});
    explicitKey.qty.setValue(0);
    explicitKey.ref.setNull();
    explicitKey.insert();
    // The key given is kept, and written as 1000.
    EXPECT_EQ(1000, explicitKey.id.getValue().int64Value);
    EXPECT_EQ((Rows{{"1000", "0", "NULL", ""}}),
              kt::query("SELECT id, qty, ref, name FROM rm_item WHERE id = 1000"));

    // The next generated key follows it (the first after it the server
    // hands out).
    EXPECT_EQ(kt::keyGeneratedFrom(1001), addItem(u"next", 1));

    // A duplicate explicit key is the server's error, with its number.
    ItemTable duplicate(db());
    duplicate.id.setValue(int64_t{1000});
    const auto e = ormError([&] { duplicate.insert(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(1062, e->getErrorId());
    EXPECT_NE(std::string::npos, std::string(e->what()).find("Duplicate")) << e->what();
    // 3 rows from SetUp, "only name", key 1000 and "next" make 6; the duplicate added nothing.
    EXPECT_EQ("6", scalar("SELECT COUNT(*) FROM rm_item"));
}

// The server generates the key for 0 and for NULL as well: the member must
// then hold that key, or a later update or del by it would miss the row.
TEST_F(RowOps, GeneratedKeyGivenAsZeroOrNull) {
    // Each case sets the key to 0 or to NULL before the insert.
    const std::vector<std::pair<const char*, std::function<void(tqField&)>>> cases = {
        {"0", [](tqField& f) { f.setValue(0); }},
        {"NULL", [](tqField& f) { f.setNull(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        ItemTable t(db());
        c.second(t.id);
        t.name.setValue(u16(std::string("key given as ") + c.first));
        t.insert();
        const int64_t id = t.id.getValue().int64Value;
        EXPECT_GT(id, gamma);
        // The member now holds the generated key, not 0 or NULL, and its text is that number.
        EXPECT_FALSE(t.id.isNull());
        EXPECT_EQ(std::to_string(id), u8(t.id.getValue().text));
        EXPECT_EQ(u8(t.name.getValue().text), scalar("SELECT name FROM rm_item WHERE id = " + std::to_string(id)));
        // An update by the key read back must hit the new row.
        t.qty.setValue(77);
        t.update();
        EXPECT_EQ("77", scalar("SELECT qty FROM rm_item WHERE id = " + std::to_string(id)));
    }
}

TEST_F(RowOps, UpdateAndDelByGeneratedKey) {
    ItemTable u(db());
    u.id.setValue(beta);
    u.qty.setValue(5);
    u.name.setValue(u"beta'2");
    u.update();
    Rows expected = before;
    // dump sorts by id, so index 1 is beta. Only qty and name were set, so ref 20 and the empty
    // note stay.
    expected[1] = {std::to_string(beta), "5", "20", "beta'2", ""};
    EXPECT_EQ(expected, dump("rm_item"));

    // A NULL member writes NULL.
    ItemTable n(db());
    n.id.setValue(alpha);
    n.ref.setNull();
    n.update();
    // Row 0 is alpha, and position 2 is ref.
    expected[0][2] = "NULL";
    EXPECT_EQ(expected, dump("rm_item"));

    // Nothing set besides the key: nothing to write.
    ItemTable keyOnly(db());
    keyOnly.id.setValue(gamma);
    // Called outside ormError, so an update with nothing to write must not raise and must leave
    // the table unchanged.
    keyOnly.update();
    EXPECT_EQ(expected, dump("rm_item"));

    ItemTable d(db());
    d.id.setValue(beta);
    d.del();
    // del removes only beta.
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(expected, dump("rm_item"));
}

TEST_F(RowOps, UpdateAndDelByTwoColumnKey) {
    kt::exec("INSERT INTO rm_pair VALUES (1, 1, 'a'), (1, 2, 'b'), (2, 1, 'c'), (2, 2, 'd')");
    PairTable u(db());
    u.a.setValue(1);
    u.b.setValue(2);
    u.val.setValue(u"B");
    // Only the row with a = 1 and b = 2 is changed, because both key columns are matched.
    u.update();
    EXPECT_EQ((Rows{{"1", "1", "a"}, {"1", "2", "B"}, {"2", "1", "c"}, {"2", "2", "d"}}), dump("rm_pair"));

    PairTable g(db());
    g.a.setValue(2);
    g.b.setValue(1);
    g.get();
    EXPECT_EQ("c", u8(g.val.getValue().text));
    // del uses the key that get loaded, a = 2 and b = 1.
    g.del();
    EXPECT_EQ((Rows{{"1", "1", "a"}, {"1", "2", "B"}, {"2", "2", "d"}}), dump("rm_pair"));

    // Half a key is no key.
    PairTable half(db());
    half.a.setValue(1);
    half.val.setValue(u"all of a=1");
    // Whether or not each call raises, the table must be unchanged afterwards.
    ormError([&] { half.update(); });
    ormError([&] { half.del(); });
    EXPECT_EQ((Rows{{"1", "1", "a"}, {"1", "2", "B"}, {"2", "2", "d"}}), dump("rm_pair"));
}

TEST_F(RowOps, UpdateAndDelByTextKey) {
    // 'k''2' in SQL is the text k'2, matched below by a member value containing a quote.
    kt::exec("INSERT INTO rm_named VALUES ('k1', 't1', 1), ('k''2', 't2', 2), ('k3', 't3', NULL)");
    NamedTable u(db());
    u.code.setValue(u"k'2");
    u.title.setValue(u"T2");
    // setNull in an update writes NULL.
    u.num.setNull();
    u.update();
    EXPECT_EQ((Rows{{"k'2", "T2", "NULL"}, {"k1", "t1", "1"}, {"k3", "t3", "NULL"}}), dump("rm_named"));

    NamedTable d(db());
    d.code.setValue(u"k1");
    d.del();
    EXPECT_EQ((Rows{{"k'2", "T2", "NULL"}, {"k3", "t3", "NULL"}}), dump("rm_named"));
}

TEST_F(RowOps, KeyInTheSecondColumn) {
    SecondTable t(db());
    t.label.setValue(u"first");
    t.insert();
    SecondTable t2(db());
    t2.label.setValue(u"second");
    t2.amount.setValue(int64_t{-3});
    t2.insert();
    // The keys the server generated, the second after the first.
    const int64_t first = t.id.getValue().int64Value, second = t2.id.getValue().int64Value;
    EXPECT_LT(0, first);
    EXPECT_LT(first, second);
    const std::string firstKey = std::to_string(first), secondKey = std::to_string(second);
    // dump sorts by label, and the key is the second column; amount was not set for "first" and
    // holds 0.
    EXPECT_EQ((Rows{{"first", firstKey, "0"}, {"second", secondKey, "-3"}}), dump("rm_second"));

    SecondTable g(db());
    g.id.setValue(second);
    g.get();
    EXPECT_EQ("second", u8(g.label.getValue().text));
    // Positions follow fields: 1 is the key and 2 is amount.
    EXPECT_EQ(secondKey, u8(g.getFieldString1()));
    EXPECT_EQ("-3", u8(g.getFieldString2()));
    g.amount.setValue(int64_t{40});
    g.update();
    SecondTable d(db());
    d.id.setValue(first);
    d.del();
    EXPECT_EQ((Rows{{"second", secondKey, "40"}}), dump("rm_second"));
}

// The existence test: only "no row" means absent.
TEST_F(RowOps, TryFindTellsNoRowFromFailure) {
    ItemTable found(db());
    found.name.setValue(u"beta");
    // tryFind returns true and loads the row, including its key.
    EXPECT_TRUE(found.tryFind());
    EXPECT_EQ(beta, found.id.getValue().int64Value);

    ItemTable absent(db());
    absent.id.setValue(int64_t{999});
    // tryGet returns false without raising, and loads nothing.
    EXPECT_FALSE(absent.tryGet());
    EXPECT_FALSE(absent.name.isSet());

    // A lookup that fails for another reason raises, and is not "no row".
    class Missing : public tqTable {
    public:
        explicit Missing(tqDatabase* d) : tqTable(d) {
            // A one-member table over rm_missing, a table that does not exist, so the lookup fails
            // with something other than "no row".
            static const tqFieldType tId(u"rm_missing", u"id", u"", 0, 0x82);
            tableName = u"rm_missing";
            id.type = &tId;
            fields = {&id};
        }
        tqField id;
    } missing(db());
    missing.id.setValue(int64_t{1});
    // A failure other than "no row" raises from tryFind instead of returning false.
    const auto e = ormError([&] { missing.tryFind(); });
    ASSERT_TRUE(e);
    EXPECT_FALSE(tqIsNoRow(*e));
    EXPECT_EQ(1146, e->getErrorId());  // no such table

    const auto noRow = ormError([&] { absent.get(); });
    ASSERT_TRUE(noRow);
    EXPECT_TRUE(tqIsNoRow(*noRow));
    // A plain Exception carrying TQ_ERR_NO_ROW is not taken as "no row", so tqIsNoRow checks more
    // than the error id.
    EXPECT_FALSE(tqIsNoRow(cpp::lang::Exception(u"other", TQ_ERR_NO_ROW)));
}

}  // namespace
}  // namespace relmap_test
