// Strategy lists: the strategies a user may use, and an account's strategy
// groups with their strategies and their XML form.
#include <gtest/gtest.h>

#include <memory>

#include "corra/xml.h"
#include "strategy_testing.h"

namespace {

using namespace strategy_testing;

// Owns the records a list call hands out.
struct Owned {
    // Owns the records that getStrategiesForUser appends. The destructor deletes each one, so they
    // are freed even when a test stops early on a failed ASSERT.
    std::vector<tqStrategyInfo*> list;
    ~Owned() {
        for (tqStrategyInfo* p : list) delete p;
    }
    // Gives the ids in list order, so a comparison checks order and repeats, not just which ids
    // are present.
    std::vector<int64_t> ids() const {
        std::vector<int64_t> out;
        for (const tqStrategyInfo* p : list) out.push_back(p->strategyId);
        return out;
    }
};

class StrategyLists : public StrategyTest {
protected:
    void SetUp() override {
        StrategyTest::SetUp();
        // Gives the fixture five strategies. Alpha's default group holds fileA (file) and dbA
        // (db); alpha's second group holds fileB (file) and blank (empty type). beta's default
        // group holds betaFile. The tests below depend on these types and groups.
        fileA = addStrategyRow(alphaDefault, "fileA", "file");
        fileB = addStrategyRow(alphaSecond, "fileB", "file");
        dbA = addStrategyRow(alphaDefault, "dbA", "db");
        blank = addStrategyRow(alphaSecond, "blank", "");
        betaFile = addStrategyRow(betaDefault, "betaFile", "file");
    }

    // Writes the grant row directly with no check for duplicates. Granting the same pair twice
    // therefore leaves two rows.
    static void grant(int64_t userId, int64_t strategyId) {
        kt::insertRow("t_user_strategy", {{"f_user_id", n(userId)}, {"f_strategy_id", n(strategyId)}});
    }

    // Returns the ids in the order the manager appended them. The records are freed when owned
    // goes out of scope.
    std::vector<int64_t> listFor(int64_t accountId, int64_t userId, const char16_t* type) {
        Owned owned;
        manager->getStrategiesForUser(accountId, userId, type, owned.list);
        return owned.ids();
    }

    int64_t fileA = 0, fileB = 0, dbA = 0, blank = 0, betaFile = 0;
};

// Only the name "admin" gets every strategy of the type in the account: {fileA, fileB}, not
// betaFile of beta. "Admin", "ADMIN" and "ann" see only their grant, fileB. For db, dbA is listed
// either way, because it is granted and it is alpha's only db strategy.
TEST_F(StrategyLists, OnlyTheExactNameAdminSeesEveryStrategyOfTheAccount) {
    struct Case {
        std::string name;
        bool admin;
    };
    for (const Case& c : {Case{"admin", true}, Case{"Admin", false}, Case{"ADMIN", false}, Case{"ann", false}}) {
        SCOPED_TRACE(c.name);
        const int64_t user = kt::addUser(alpha, c.name);
        grant(user, fileB);
        grant(user, dbA);
        if (c.admin) {
            EXPECT_EQ(listFor(alpha, user, u"file"), (std::vector<int64_t>{fileA, fileB}));
        } else {
            EXPECT_EQ(listFor(alpha, user, u"file"), (std::vector<int64_t>{fileB}));
        }
        EXPECT_EQ(listFor(alpha, user, u"db"), (std::vector<int64_t>{dbA}));
        // A type that no strategy has lists nothing, even for admin.
        EXPECT_TRUE(listFor(alpha, user, u"none").empty());
    }
    const int64_t admin = kt::addUser(alpha, "admin");
    // An empty type is matched exactly: it gives only blank, whose type is "", and does not mean
    // every type.
    EXPECT_EQ(listFor(alpha, admin, u""), (std::vector<int64_t>{blank}));
}

TEST_F(StrategyLists, GrantsCountOnlyWithinTheAccount) {
    const int64_t ann = kt::addUser(alpha, "ann");
    EXPECT_TRUE(listFor(alpha, ann, u"file").empty());  // no grants
    // betaFile belongs to beta, so this grant has no effect on the alpha listing.
    grant(ann, betaFile);
    grant(ann, fileA);
    grant(ann, fileA);
    // Another account's strategy is not listed; two grant rows list twice.
    EXPECT_EQ(listFor(alpha, ann, u"file"), (std::vector<int64_t>{fileA, fileA}));
}

// The vector holds an entry before the call and comes back empty, so the call empties it in these
// cases. The entry is owned by held, not by the list.
TEST_F(StrategyLists, AnUnknownUserGivesAnEmptyList) {
    const int64_t ann = kt::addUser(alpha, "ann");
    grant(ann, fileA);
    std::unique_ptr<tqStrategyInfo> held(new tqStrategyInfo());
    // 999999 is no user at all; ann is a user of alpha only.
    for (int64_t user : {int64_t{999999}, ann}) {
        std::vector<tqStrategyInfo*> list{held.get()};
        // ann is a user of alpha, not of beta.
        manager->getStrategiesForUser(beta, user, u"file", list);
        EXPECT_TRUE(list.empty());
    }
}

// A listed record carries its group, its directory filters and its plans. Plan type 1 becomes a
// weekly task whose interval comes from f_repeat_week (2). Plan type 5 becomes an event plan with
// f_event_type 4.
TEST_F(StrategyLists, RecordsAreComplete) {
    kt::insertRow("t_strategy_dir_filter", {{"f_strategy_id", n(fileB)}, {"f_dir_name", "/d"}});
    kt::insertRow("t_strategy_plan", {{"f_strategy_id", n(fileB)}, {"f_plan_type", 1}, {"f_repeat_week", 2}});
    kt::insertRow("t_strategy_plan", {{"f_strategy_id", n(fileB)}, {"f_plan_type", 5}, {"f_event_type", 4}});
    const int64_t ann = kt::addUser(alpha, "ann");
    grant(ann, fileB);
    Owned owned;
    manager->getStrategiesForUser(alpha, ann, u"file", owned.list);
    ASSERT_EQ(owned.list.size(), 1u);
    const tqStrategyInfo& r = *owned.list[0];
    EXPECT_EQ(r.name, u"fileB");
    EXPECT_EQ(r.groupId, alphaSecond);
    ASSERT_EQ(r.filters.size(), 1u);
    EXPECT_EQ(r.filters[0].value, u"/d");
    ASSERT_EQ(r.tasks.size(), 1u);
    EXPECT_EQ(dynamic_cast<tqTaskWeekly*>(r.tasks[0])->interval, 2);
    ASSERT_EQ(r.eventPlans.size(), 1u);
    EXPECT_EQ(r.eventPlans[0].eventType, 4);
}

// With t_strategy_plan gone, reading the plans of admin's first file strategy throws, and the list
// is left empty.
TEST_F(StrategyLists, AFailingRecordIsNotAppended) {
    const int64_t admin = kt::addUser(alpha, "admin");
    Owned owned;
    kt::MissingTable missing("t_strategy_plan");
    expectORMError([&] { manager->getStrategiesForUser(alpha, admin, u"file", owned.list); }, 1146);
    EXPECT_TRUE(owned.list.empty());
}

// Groups come back in the order alphaDefault, alphaSecond, empty, and an empty group has no
// members. Within a group the members are fileA then dbA. In the XML a NULL description and an
// empty type are written as empty elements.
TEST_F(StrategyLists, GroupTreesOfTheAccountAndTheirXml) {
    kt::exec("UPDATE t_strategy_group SET f_description = NULL WHERE f_strategy_group_id = " + s(alphaSecond));
    const int64_t empty = addStrategyGroup(alpha, "empty");
    std::vector<tqStrategyGroupTree> groups;
    manager->getStrategyList(alpha, groups);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].id, alphaDefault);
    EXPECT_EQ(groups[1].id, alphaSecond);
    EXPECT_EQ(groups[2].id, empty);
    EXPECT_TRUE(groups[2].members.empty());
    ASSERT_EQ(groups[0].members.size(), 2u);
    EXPECT_EQ(groups[0].members[0].id, fileA);
    EXPECT_EQ(groups[0].members[1].id, dbA);

    cpp::xml::StringXmlTextWriter writer;
    groups[1].serialize(&writer);
    EXPECT_EQ(writer.getText().toUtf8(),
              "<group><id>" + s(alphaSecond) + "</id><name>second</name><description/>"
              "<member><id>" + s(fileB) + "</id><name>fileB</name><type>file</type><description>fileB text"
              "</description></member><member><id>" + s(blank) + "</id><name>blank</name><type/>"
              "<description>blank text</description></member></group>");

    // getStrategyList appends. A second call adds alpha's three groups again (6), and an account
    // with no groups adds nothing.
    manager->getStrategyList(alpha, groups);
    EXPECT_EQ(groups.size(), 6u);
    const int64_t gamma = kt::addAccount("gamma");
    manager->getStrategyList(gamma, groups);
    EXPECT_EQ(groups.size(), 6u);
}

// The vector starts with a group of id 42. When reading strategies throws, the vector keeps only
// that entry, so no group is appended.
TEST_F(StrategyLists, AFailingStrategyReadAppendsNoGroup) {
    std::vector<tqStrategyGroupTree> groups(1);
    groups[0].id = 42;
    kt::MissingTable missing("t_strategy");
    expectORMError([&] { manager->getStrategyList(alpha, groups); }, 1146);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].id, 42);
}

}  // namespace
