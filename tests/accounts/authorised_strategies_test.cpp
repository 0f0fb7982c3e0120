// Strategies a user is authorised for: the edit and the two pick trees.
#include <gtest/gtest.h>

#include "accounts/user_manager.h"
#include "core/library.h"
#include "kelvo_test/concurrent.h"
#include "kelvo_test/manager_db.h"
#include "relmap/relmap.h"

namespace {

namespace kt = kelvo::test;
using kt::s;
using cpp::lang::String;
using Rows = std::vector<std::vector<std::string>>;

// Alpha holds ann and two strategy groups, and beta holds one strategy in a group of its own.
// Strategies are created in the order d1, w1, d2, so d2 follows w1 in creation order even though
// it belongs to daily.
class AuthorisedStrategies : public kt::ManagersTest<tqUserDBManager> {
protected:
    void SetUp() override {
        ManagersTest::SetUp();
        account = kt::addAccount("alpha");
        other = kt::addAccount("beta");
        ann = kt::addUser(account, "ann");
        daily = strategyGroup(account, "daily");
        weekly = strategyGroup(account, "weekly");
        d1 = kt::addStrategy(daily, "d1");
        w1 = kt::addStrategy(weekly, "w1");
        d2 = kt::addStrategy(daily, "d2");
        foreign = kt::addStrategy(strategyGroup(other, "theirs"), "f1");
    }
    // Adds a t_strategy_group row for the account and returns the id that insertRow gives back.
    static int64_t strategyGroup(int64_t accountId, const std::string& name) {
        return kt::insertRow("t_strategy_group",
                             {{"f_account_id", static_cast<long long>(accountId)}, {"f_strategy_group", name}});
    }
    // Orders by the grant row's own key, so the tests see rows in the order the edit wrote them,
    // duplicates included.
    static Rows grants() {
        return kt::query("SELECT f_user_id, f_strategy_id FROM t_user_strategy ORDER BY f_user_strategy_id");
    }
    // Formats the catalogue string of key with up to three arguments. c stays an empty String for
    // the keys that take two.
    static String text(const char16_t* key, const String& a, const String& b, const String& c = String()) {
        return String::format(tqLoadString(key), a, b, c);
    }
    // Joins ids with bare commas, the form editAuthenTatics takes: {5, 7} gives "5,7" and an empty
    // list gives an empty String.
    static String list(std::initializer_list<int64_t> ids) {
        String out;
        for (const int64_t id : ids) out += (out.isEmpty() ? String() : String(u",")) + String::toString(id);
        return out;
    }
    // "group:member,member;group:..." of a tree.
    static std::string shape(const std::vector<tqGroupInfo>& groups) {
        // For daily with d1 and d2 and weekly with w1 this gives "daily:d1,d2;weekly:w1"; no
        // groups give "".
        std::string out;
        for (const tqGroupInfo& g : groups) {
            out += (out.empty() ? "" : ";") + g.name.toUtf8() + ":";
            for (std::size_t i = 0; i < g.members.size(); ++i) out += (i ? "," : "") + g.members[i].name.toUtf8();
        }
        return out;
    }

    // Zero until SetUp fills them with the ids the inserts return.
    int64_t account = 0, other = 0, ann = 0, daily = 0, weekly = 0, d1 = 0, w1 = 0, d2 = 0, foreign = 0;
};

// The description names the user and the granted strategies joined by ", ". Its third argument is
// used only when strategies are dropped.
TEST_F(AuthorisedStrategies, EditAndDescriptions) {
    EXPECT_EQ(manager->editAuthenTatics(account, false, ann, list({d1, w1})),
              text(u"IDS_EDIT_AUTH_TACTICS2", u"ann", u"d1, w1"));
    // The same list again gives the same text as the first edit, with nothing reported as removed.
    EXPECT_EQ(manager->editAuthenTatics(account, false, ann, list({d1, w1})),
              text(u"IDS_EDIT_AUTH_TACTICS2", u"ann", u"d1, w1"));
    // Dropping d1 switches to the other key, with the removed d1 as the third argument.
    EXPECT_EQ(manager->editAuthenTatics(account, false, ann, list({w1})),
              text(u"IDS_EDIT_AUTH_TACTICS", u"ann", u"w1", u"d1"));
    // A list that names a strategy twice gives two rows.
    EXPECT_EQ(manager->editAuthenTatics(account, false, ann, list({w1, w1})),
              text(u"IDS_EDIT_AUTH_TACTICS2", u"ann", u"w1"));
    // The description named w1 once, but the duplicate list left two identical rows, which are not
    // merged.
    EXPECT_EQ(grants(), (Rows{{s(ann), s(w1)}, {s(ann), s(w1)}}));
    // An empty list clears every grant, and the description names what was granted before (w1).
    EXPECT_EQ(manager->editAuthenTatics(account, false, ann, u""), text(u"IDS_CLEAR_AUTH_TACTICS", u"ann", u"w1"));
    EXPECT_TRUE(grants().empty());
}

// With true as the second argument, the id is a user group and the grants go to its member users.
TEST_F(AuthorisedStrategies, GroupOfTwoUsersAndTwoStrategies) {
    const int64_t group = kt::insertRow("t_user_group", {{"f_account_id", static_cast<long long>(account)},
                                                         {"f_group", "night"}});
    // Inserts a user of the account bound to the night group and returns its id.
    const auto member = [&](const std::string& name) {
        return kt::insertRow("t_user", {{"f_account_id", static_cast<long long>(account)},
                                        {"f_user", name},
                                        {"f_user_group_id", static_cast<long long>(group)}});
    };
    member("system");
    // With "system" as the group's only member, the call answers an empty String and writes no
    // row.
    EXPECT_EQ(manager->editAuthenTatics(account, true, group, list({d1})), String::EMPTY);
    EXPECT_TRUE(grants().empty());

    const int64_t bob = member("bob");
    const int64_t cid = member("cid");
    manager->editAuthenTatics(account, true, group, list({d2, w1}));
    // Grants are written per member, in the order the members were added, each in list order;
    // "system" still gets none.
    EXPECT_EQ(grants(), (Rows{{s(bob), s(d2)}, {s(bob), s(w1)}, {s(cid), s(d2)}, {s(cid), s(w1)}}));
}

// The first edit grants d1 to ann, and each failing edit below must leave that row.
TEST_F(AuthorisedStrategies, FailedOrRefusedEditChangesNothing) {
    manager->editAuthenTatics(account, false, ann, list({d1}));
    const Rows before = grants();
    {
        // Only the insert of w1's row fails. d2 comes first in the list, yet no row of it stays
        // behind, and ann's d1 row is still there.
        kt::FailingStatement failing("t_user_strategy", "INSERT", "NEW.f_strategy_id = " + s(w1));
        kt::expectCatalogueError([&] { manager->editAuthenTatics(account, false, ann, list({d2, w1})); },
                                 u"IDS_INSERT_USER_STRATEGY_ERROR");
    }
    EXPECT_EQ(grants(), before);
    // Another account's strategy, and an id that no strategy has, among the
    // account's own.
    for (const int64_t refused : {foreign, foreign + 100}) {
        // d2 comes first in each list, yet the refused id makes the whole edit raise the insert
        // error and keeps ann's rows as before.
        kt::expectCatalogueError([&] { manager->editAuthenTatics(account, false, ann, list({d2, refused})); },
                                 u"IDS_INSERT_USER_STRATEGY_ERROR");
        EXPECT_EQ(grants(), before);
    }
}

TEST_F(AuthorisedStrategies, Trees) {
    // Starts with one element so that an empty result shows the call cleared the vector.
    std::vector<tqGroupInfo> groups(1);
    {
        // No rows: nothing to read.
        kt::MissingTable missing("t_strategy");
        // With t_strategy missing, the call answers 0 and empties groups instead of raising.
        EXPECT_EQ(manager->getAuthenTactics(account, ann, 0, groups), 0);
        EXPECT_TRUE(groups.empty());
    }
    // With no grants, false lists every strategy of alpha grouped by strategy group, with d2 under
    // daily and beta's f1 left out.
    EXPECT_EQ(manager->getUnauthenTactics(account, false, ann, 0, groups), 0);
    EXPECT_EQ(shape(groups), "daily:d1,d2;weekly:w1");

    // A row for another account's strategy never shows it.
    kt::insertRow("t_user_strategy", {{"f_user_id", static_cast<long long>(ann)}, {"f_strategy_id", static_cast<long long>(foreign)}});
    manager->editAuthenTatics(account, false, ann, list({d2}));
    // Added again after the edit, so a row for beta's strategy exists when the trees are read.
    kt::insertRow("t_user_strategy", {{"f_user_id", static_cast<long long>(ann)}, {"f_strategy_id", static_cast<long long>(foreign)}});
    manager->getAuthenTactics(account, ann, 0, groups);
    EXPECT_EQ(shape(groups), "daily:d2");
    // Group and member ids come back as the decimal text of the row ids.
    EXPECT_EQ(groups[0].id.toUtf8(), s(daily));
    EXPECT_EQ(groups[0].members[0].id.toUtf8(), s(d2));
    manager->getUnauthenTactics(account, false, ann, 0, groups);
    // With false, only the strategies ann is not granted are listed.
    EXPECT_EQ(shape(groups), "daily:d1;weekly:w1");
    manager->getUnauthenTactics(account, true, ann, 0, groups);
    // With true, every strategy of the account is listed, including the granted d2.
    EXPECT_EQ(shape(groups), "daily:d1,d2;weekly:w1");

    // A strategy whose group row is gone is left out by the join.
    kt::exec("DELETE FROM t_strategy_group WHERE f_strategy_group_id = " + s(weekly));
    manager->getUnauthenTactics(account, true, ann, 0, groups);
    EXPECT_EQ(shape(groups), "daily:d1,d2");
}

// Edits of different users' strategies from many threads at once neither
// fail nor disturb each other: each user ends with the grants of its last
// edit, in its order.
TEST_F(AuthorisedStrategies, ConcurrentEditsOfDifferentUsers) {
    // 16 users, one per thread, each edited 50 times.
    constexpr int kThreads = 16;
    constexpr int kCalls = 50;
    std::vector<int64_t> users;
    for (int t = 0; t < kThreads; ++t) users.push_back(kt::addUser(account, "user " + s(t)));
    // The empty list clears a user's grants.
    const std::vector<std::vector<int64_t>> lists = {{d1}, {w1, d2}, {d2, d1, w1}, {}};
    auto text = [](const std::vector<int64_t>& ids) {
        String out;
        for (const int64_t id : ids) out += (out.isEmpty() ? String() : String(u",")) + String::toString(id);
        return out;
    };
    // Call i of thread t edits users[t] with lists[(t + i) % 4]. runConcurrently returns the
    // failure texts, which must be none.
    const std::vector<std::string> failures = kt::runConcurrently(kThreads, kCalls, [&](int t, int i) {
        manager->editAuthenTatics(account, false, users[t], text(lists[(t + i) % lists.size()]));
    });
    EXPECT_EQ(std::vector<std::string>{}, failures);
    Rows expected;
    for (int t = 0; t < kThreads; ++t) {
        // The last call is i = 49. Thread 0 ends with lists[1] = {w1, d2}, thread 1 with {d2, d1,
        // w1}, thread 2 with {} and no rows, and thread 3 with {d1}.
        for (const int64_t id : lists[(t + kCalls - 1) % lists.size()]) expected.push_back({s(users[t]), s(id)});
    }
    // Ordering by user and then by row key keeps each user's rows in the order of its last list.
    EXPECT_EQ(kt::query("SELECT f_user_id, f_strategy_id FROM t_user_strategy ORDER BY f_user_id, "
                        "f_user_strategy_id"),
              expected);
}

}  // namespace
