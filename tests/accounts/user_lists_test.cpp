// User lists: paged and grouped by user group, flat, and by ids.
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "account_fixture.h"
#include "kelvo_test/statement_plans.h"
#include "accounts/user_lists.h"

namespace account_test {
namespace {

using Names = std::vector<std::string>;

// Fixture with one account, its default group, and the five users system, admin, audit, ann and
// bob in that group, whose ids are kept in that order in `ids`; `users` and `db` come from
// AccountTest.
class UserLists : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        account = kt::addAccount("alpha");
        def = tqCreateDefaultUserGroup(db, account);
        for (const char* name : {"system", "admin", "audit", "ann", "bob"}) ids.push_back(user(name, def));
    }
    // Users default to domain id -1, i.e. no domain row.
    int64_t user(const std::string& name, int64_t group, int64_t domain = -1) {
        return kt::insertRow("t_user", {{"f_account_id", static_cast<long long>(account)},
                                        {"f_user", name},
                                        {"f_user_group_id", static_cast<long long>(group)},
                                        {"f_domain_id", static_cast<long long>(domain)}});
    }
    // Adds a plain, non-default group to the account and returns its id.
    int64_t group(const std::string& name) {
        return kt::insertRow("t_user_group", {{"f_account_id", static_cast<long long>(account)}, {"f_group", name}});
    }
    // "group: user user | group: ..." of a grouped list.
    static std::string text(const std::vector<tqUserGroupInfo>& groups) {
        std::string out;
        for (const tqUserGroupInfo& g : groups) {
            if (!out.empty()) out += " | ";
            out += g.name.toUtf8() + ":";
            for (const tqUserInfo& u : g.users) {
                // A domain user is shown as name@domain, e.g. "eve@corp".
                out += " " + u.name.toUtf8() + (u.domain.isEmpty() ? "" : "@" + u.domain.toUtf8());
            }
        }
        return out;
    }
    static std::string text(const std::vector<tqUserInfo>& users) {
        std::string out;
        // Names only, space-separated, e.g. "admin ann bob".
        for (const tqUserInfo& u : users) out += (out.empty() ? "" : " ") + u.name.toUtf8();
        return out;
    }

    int64_t account = 0, def = 0;
    std::vector<int64_t> ids;  // system, admin, audit, ann, bob
};

TEST_F(UserLists, WhoEachListLeavesOutAndItsTotal) {
    // The default group's shown name is the catalogue text, not the stored group name.
    const std::string g = tqLoadString(u"IDS_DEFAULT_USER_GROUP").toUtf8() + ":";
    std::vector<tqUserGroupInfo> groups;
    // One row per grouped list: the call, the text it should produce from position 0, and the
    // total it should return.
    const struct {
        const char* name;
        std::function<int64_t(int64_t&)> list;
        std::string listed;
        int64_t total;
    } cases[] = {
        {"user list", [&](int64_t& p) { return users->getUserList(account, 0, p, groups); }, g + " audit ann bob", 3},
        {"log", [&](int64_t& p) { return users->getUserListForLog(account, 0, p, groups); },
         g + " admin audit ann bob", 3},
        {"audit", [&](int64_t& p) { return users->getAuditUserList(account, p, groups); }, g + " admin ann bob", 3},
        {"share by ann", [&](int64_t& p) { return users->getUserListForShare(account, ids[3], p, groups, false); },
         g + " bob", 1},
    };
    for (const auto& c : cases) {
        int64_t position = 0;
        // Each call replaces the contents of `groups`, so the shared vector shows only that case's
        // result.
        EXPECT_EQ(c.list(position), c.total) << c.name;
        EXPECT_EQ(text(groups), c.listed) << c.name;
        std::size_t listed = 0;
        for (const tqUserGroupInfo& gr : groups) listed += gr.users.size();
        // The position advances by exactly the number of users listed, four for the log.
        EXPECT_EQ(position, static_cast<int64_t>(listed)) << c.name;
    }
    // `flat` starts with one leftover entry; the search clears it, since only three names come
    // back.
    std::vector<tqUserInfo> flat(1);
    int64_t position = 0;
    EXPECT_EQ(users->getUserListForSearch(account, position, flat), 3);
    EXPECT_EQ(text(flat), "admin ann bob");
    EXPECT_EQ(position, 3);
    // tqGetUserCount gives 3 for the account (the same total as the lists) and 0 for an account
    // with no users.
    EXPECT_EQ(tqGetUserCount(db, account), 3);
    EXPECT_EQ(tqGetUserCount(db, account + 100), 0);
}

TEST_F(UserLists, GroupsAndPages) {
    const int64_t night = group("night");
    user("cid", night);
    // dan's group id names no group of the account, so he is listed in the first group, the
    // default one.
    user("dan", night + 100);  // a group the account does not have: the first group
    std::vector<tqUserGroupInfo> groups;
    int64_t position = 0;
    // The total 5 counts audit, ann, bob, dan and cid; system and admin are left out.
    EXPECT_EQ(users->getUserList(account, 0, position, groups), 5);
    const std::string g = tqLoadString(u"IDS_DEFAULT_USER_GROUP").toUtf8();
    EXPECT_EQ(text(groups), g + ": audit ann bob dan | night: cid");
    EXPECT_TRUE(groups[0].isDefault);
    EXPECT_FALSE(groups[1].isDefault);
    EXPECT_EQ(groups[1].accountId, account);

    // Past the end: the groups without users, the same total, position kept.
    EXPECT_EQ(users->getUserList(account, 0, position, groups), 5);
    EXPECT_EQ(text(groups), g + ": | night:");
    EXPECT_EQ(position, 5);

    // Pages of 50 neither overlap nor skip.
    for (int i = 0; i < 60; ++i) user("u" + s(i), night);
    std::set<int64_t> seen;
    position = 0;
    for (int page = 0; page < 2; ++page) {
        users->getUserList(account, 0, position, groups);
        for (const tqUserGroupInfo& gr : groups) {
            for (const tqUserInfo& u : gr.users) EXPECT_TRUE(seen.insert(u.id).second);
        }
        EXPECT_EQ(position, page == 0 ? 50 : 65);
    }
    EXPECT_EQ(seen.size(), 65u);
}

TEST_F(UserLists, AccountWithoutGroups) {
    const int64_t other = kt::addAccount("beta");
    kt::addUser(other, "ann");
    // The vector starts with a leftover entry and the position at 7, to show what the lists do to
    // both when the account has a user but no groups.
    std::vector<tqUserGroupInfo> groups(1);
    int64_t position = 7;
    EXPECT_EQ(users->getUserList(other, 0, position, groups), 0);
    EXPECT_EQ(users->getUserListForLog(other, 0, position, groups), 0);
    EXPECT_EQ(users->getAuditUserList(other, position, groups), 0);
    EXPECT_EQ(users->getUserListForShare(other, 0, position, groups, true), 0);
    // Every list returned 0, emptied the vector, and left the position at 7.
    EXPECT_TRUE(groups.empty());
    EXPECT_EQ(position, 7);
}

TEST_F(UserLists, ShareList) {
    const int64_t corp =
        kt::insertRow("t_domain", {{"f_account_id", static_cast<long long>(account)}, {"f_domain", "corp"}});
    // eve is a domain user in corp, while fay has no domain.
    user("eve", def, corp);
    user("fay", def);
    std::vector<tqUserGroupInfo> groups;
    const std::string g = tqLoadString(u"IDS_DEFAULT_USER_GROUP").toUtf8() + ":";

    // Left out: the requesting user and, unless asked for, domain users; the
    // position counts only the listed ones.
    int64_t position = 0;
    // Because the last argument is false, eve is left out along with ann; the total counts the two
    // listed users.
    EXPECT_EQ(users->getUserListForShare(account, ids[3], position, groups, false), 2);
    EXPECT_EQ(text(groups), g + " bob fay");
    EXPECT_EQ(position, 2);
    position = 0;
    // With domain users asked for, eve is listed with her domain name and the total becomes 3.
    EXPECT_EQ(users->getUserListForShare(account, ids[3], position, groups, true), 3);
    EXPECT_EQ(text(groups), g + " bob eve@corp fay");
    EXPECT_EQ(position, 3);

    // eve's domain id now names no row.
    kt::exec("DELETE FROM t_domain");
    position = 0;
    // Reading eve's domain fails; what was filled before her stays, so only bob is listed, fay
    // after her is not, and the position counts just bob.
    expectMappingError([&] { users->getUserListForShare(account, ids[3], position, groups, true); });
    EXPECT_EQ(text(groups), g + " bob");
    EXPECT_EQ(position, 1);
}

TEST_F(UserLists, ByIds) {
    const int64_t night = group("night");
    const int64_t cid = user("cid", night);
    const int64_t stranger = kt::addUser(kt::addAccount("beta"), "zed");
    // The result is appended after the entry already in the vector, which is why three entries
    // come back for two groups.
    std::vector<tqUserGroupInfo> groups(1);  // appended to
    // stranger belongs to account beta and is ignored; the users come back by group, with the
    // default group first.
    users->getUserList(account, {cid, ids[4], stranger, ids[3]}, groups);
    ASSERT_EQ(groups.size(), 3u);
    groups.erase(groups.begin());
    const std::string g = tqLoadString(u"IDS_DEFAULT_USER_GROUP").toUtf8();
    EXPECT_EQ(text(groups), g + ": ann bob | night: cid");
    EXPECT_EQ(groups[1].id, night);
    EXPECT_EQ(groups[1].accountId, account);
    // This overload does not mark the default group as default.
    EXPECT_FALSE(groups[0].isDefault);

    groups.clear();
    users->getUserList(account, {stranger}, groups);
    ASSERT_EQ(groups.size(), 1u);
    // Only a user from another account gives one empty group with id 0.
    EXPECT_EQ(groups[0].id, 0);
    EXPECT_TRUE(groups[0].users.empty());

    // The server refuses an empty list; a listed user's missing group row
    // passes on too.
    expectMappingError([&] { users->getUserList(account, std::vector<int64_t>{}, groups); });
    kt::exec("DELETE FROM t_user_group WHERE f_user_group_id = " + s(night));
    groups.clear();
    // The default group with bob is filled before cid's deleted group fails the mapping.
    expectMappingError([&] { users->getUserList(account, {cid, ids[4]}, groups); });
    EXPECT_EQ(text(groups), g + ": bob");
}

// The statements on t_user that the library's connections sent while
// `call` ran, each with the plan of its t_user rows: "statement -> type /
// key / rows / Extra".
std::vector<std::string> userPlansOf(const std::function<void()>& call) {
    std::vector<std::string> plans;
    for (const kt::StatementPlan& p : kt::plansOf("t_user", call)) {
        // The Extra column comes last, after the final " / ", which the deep-page case relies on.
        plans.push_back(p.statement + " -> " + p.type + " / " + p.key + " / " + p.rows + " / " + p.extra);
    }
    return plans;
}

// A page far into each list cuts its keys on the account's index alone,
// leaving the reserved users out there too, and reads whole rows for those
// keys only; the page holds the users the rows say, and the count reads
// index entries alone.
TEST_F(UserLists, ADeepPageReadsWholeRowsOnlyForItsOwnUsers) {
    // Plans are read from a single server, so a cluster of several nodes is skipped.
    if (kt::serverNodes().size() > 1) GTEST_SKIP() << "one server only";
    const int64_t night = group("night");
    // 130 more users, every third in night and the rest in the default group, so a deep page spans
    // both groups.
    for (int i = 0; i < 130; ++i) user("u" + s(i), i % 3 ? def : night);
    // A user of another account, which no list may show.
    kt::addUser(kt::addAccount("beta"), "zed");  // another account's
    // The account's users other than `leftOut`, in key order.
    const auto usersBut = [&](const std::set<std::string>& leftOut) {
        std::vector<std::string> names;
        for (const auto& row : kt::query("SELECT f_user FROM t_user WHERE f_account_id = " + s(account) +
                                         " ORDER BY f_user_id")) {
            if (!leftOut.count(row[0])) names.push_back(row[0]);
        }
        return names;
    };
    std::vector<tqUserGroupInfo> groups;
    std::vector<tqUserInfo> flat;
    // Collects the names from every group and returns them in user-id order, since the groups
    // split one page apart.
    const auto grouped = [&] {
        std::vector<std::string> names;
        for (const tqUserGroupInfo& g : groups) {
            for (const tqUserInfo& u : g.users) names.push_back(u.name.toUtf8());
        }
        std::vector<std::string> inKeyOrder;  // the groups split the page: put it back in key order
        for (const std::string& name : usersBut({})) {
            if (std::find(names.begin(), names.end(), name) != names.end()) inKeyOrder.push_back(name);
        }
        return inKeyOrder;
    };
    // Each list with the reserved users it leaves out; the share list for requester 0 drops
    // system, audit and admin, and the search drops system and audit.
    const struct {
        const char* name;
        std::function<void(int64_t&)> page;
        std::function<std::vector<std::string>()> listed;
        std::set<std::string> leftOut;
    } cases[] = {
        {"user list", [&](int64_t& p) { users->getUserList(account, 0, p, groups); }, grouped, {"system", "admin"}},
        {"log", [&](int64_t& p) { users->getUserListForLog(account, 0, p, groups); }, grouped, {"system"}},
        {"audit", [&](int64_t& p) { users->getAuditUserList(account, p, groups); }, grouped, {"system", "audit"}},
        {"share", [&](int64_t& p) { users->getUserListForShare(account, 0, p, groups, false); }, grouped,
         {"system", "audit", "admin"}},
        {"search",
         [&](int64_t& p) { users->getUserListForSearch(account, p, flat); },
         [&] {
             std::vector<std::string> names;
             for (const tqUserInfo& u : flat) names.push_back(u.name.toUtf8());
             return names;
         },
         {"system", "audit"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> all = usersBut(c.leftOut);
        // The account has 135 users; for the share list 132 remain, so the page starting at 100
        // holds the last 32 and the position ends at 132.
        int64_t position = 100;
        const std::vector<std::string> plans = userPlansOf([&] { c.page(position); });
        EXPECT_EQ(c.listed(), std::vector<std::string>(all.begin() + 100, all.end()));
        EXPECT_EQ(position, static_cast<int64_t>(all.size()));
        int pages = 0;
        for (const std::string& plan : plans) {
            SCOPED_TRACE(plan);
            // No plan may scan the whole table (type ALL) or sort in a temporary file.
            EXPECT_EQ(plan.find("-> ALL"), std::string::npos);
            EXPECT_EQ(plan.find("filesort"), std::string::npos);
            // The index alone ("Using index"; not "Using index condition",
            // which reads whole rows).
            const std::string extra = plan.substr(plan.rfind(" / ") + 3);
            // Appending ";" lets a trailing "Using index" match while "Using index condition" does
            // not.
            const bool indexAlone = (extra + ";").find("Using index;") != std::string::npos;
            // The OFFSET statement cuts the page's keys; exactly one runs per call, as checked
            // below.
            if (plan.find("OFFSET") != std::string::npos) {
                ++pages;
                EXPECT_NE(plan.find("/ ix_f_account_id_f_user_id_f_user /"), std::string::npos);
                EXPECT_TRUE(indexAlone);
            } else if (plan.find("COUNT(") != std::string::npos) {
                EXPECT_NE(plan.find("/ ix_f_account_id_f_user /"), std::string::npos);
                EXPECT_TRUE(indexAlone);
            } else {
                // The page's own rows, by their keys.
                EXPECT_NE(plan.find("/ PRIMARY / "), std::string::npos);
            }
        }
        // Exactly one key-cutting statement per list call.
        EXPECT_EQ(pages, 1);
    }
}

TEST_F(UserLists, Failures) {
    std::vector<tqUserGroupInfo> groups;
    std::vector<tqUserInfo> flat(1);
    int64_t position = 0;
    {
        // Without the user table, getUserList fails on the user count after the groups are already
        // read, so `groups` holds the account's one group.
        kt::MissingTable missing("t_user");
        kt::expectCatalogueError([&] { users->getUserList(account, 0, position, groups); },
                                 u"IDS_GET_USER_COUNT_ERROR");
        EXPECT_EQ(groups.size(), 1u);  // the groups are loaded by then
        // The search empties `flat` before failing.
        kt::expectCatalogueError([&] { users->getUserListForSearch(account, position, flat); },
                                 u"IDS_GET_USER_COUNT_ERROR");
        EXPECT_TRUE(flat.empty());
    }
    {
        // A failing group select lists nothing.
        kt::MissingTable missing("t_user_group");
        // Without the group table, getUserList returns 0 and empties the groups instead of raising
        // an error.
        EXPECT_EQ(users->getUserList(account, 0, position, groups), 0);
        EXPECT_TRUE(groups.empty());
    }
    // No failing call moved the position.
    EXPECT_EQ(position, 0);
}

}  // namespace
}  // namespace account_test
