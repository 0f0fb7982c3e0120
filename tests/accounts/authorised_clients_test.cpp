// Clients a user is authorised for: the test, bindings and the edit.
#include <gtest/gtest.h>

#include "accounts/user_manager.h"
#include "accounts/user_steps.h"
#include "core/library.h"
#include "corra/exception.h"
#include "kelvo_test/concurrent.h"
#include "kelvo_test/manager_db.h"
#include "relmap/relmap.h"

namespace {

namespace kt = kelvo::test;
using kt::s;
using cpp::lang::String;
using Rows = std::vector<std::vector<std::string>>;

class AuthorisedClients : public kt::ManagersTest<tqUserDBManager> {
protected:
    void SetUp() override {
        ManagersTest::SetUp();
        account = kt::addAccount("alpha");
        other = kt::addAccount("beta");
        admin = kt::addUser(account, "admin");
        ann = kt::addUser(account, "ann");
        pc0 = client(account, "pc0", 0);
        pc1 = client(account, "pc1", 1);
        nas = client(account, "nas", 2);
        foreign = client(other, "foreign", 0);
    }
    int64_t client(int64_t accountId, const std::string& name, int type) {
        const int64_t id = kt::addClient(accountId, "MC-" + name, name);
        kt::exec("UPDATE t_client SET f_type = " + std::to_string(type) + " WHERE f_client_id = " + std::to_string(id));
        return id;
    }
    static void link(int64_t user, int64_t client, int bind) {
        kt::insertRow("t_user_client", {{"f_user_id", static_cast<long long>(user)},
                                        {"f_client_id", static_cast<long long>(client)},
                                        {"f_bind", bind}});
    }
    static void bindTo(int64_t client, int64_t user) {
        kt::exec("UPDATE t_client SET f_user_bind_id = " + std::to_string(user) +
                 " WHERE f_client_id = " + std::to_string(client));
    }
    static Rows links() {
        return kt::query("SELECT f_user_id, f_client_id, f_bind FROM t_user_client ORDER BY f_user_client_id");
    }
    static std::string userBindOf(int64_t client) {
        return kt::scalar("SELECT f_user_bind_id FROM t_client WHERE f_client_id = " + std::to_string(client));
    }
    static String text(const char16_t* key, const String& a, const String& b, const String& c = String()) {
        return String::format(tqLoadString(key), a, b, c);
    }
    String ids(std::initializer_list<int64_t> list) const {
        String out;
        for (const int64_t id : list) out += (out.isEmpty() ? String() : String(u",")) + String::toString(id);
        return out;
    }

    int64_t account = 0, other = 0, admin = 0, ann = 0, pc0 = 0, pc1 = 0, nas = 0, foreign = 0;
};

TEST_F(AuthorisedClients, WhoIsAuthorised) {
    // The administrator: every type-0/1 client of its own account, without rows.
    EXPECT_TRUE(manager->isClientAuthedForUser(admin, pc0));
    EXPECT_TRUE(manager->isClientAuthedForUser(admin, pc1));
    EXPECT_FALSE(manager->isClientAuthedForUser(admin, nas));      // type 2 needs a bound row
    EXPECT_FALSE(manager->isClientAuthedForUser(admin, foreign));  // not another account's
    const int64_t otherAdmin = kt::addUser(other, "admin");
    EXPECT_TRUE(manager->isClientAuthedForUser(otherAdmin, foreign));
    EXPECT_FALSE(manager->isClientAuthedForUser(otherAdmin, pc0));

    // An ordinary user: only through a bound row, whatever the type.
    EXPECT_FALSE(manager->isClientAuthedForUser(ann, pc0));
    link(ann, pc0, 0);
    EXPECT_FALSE(manager->isClientAuthedForUser(ann, pc0));
    manager->addBind(ann, pc0);
    EXPECT_TRUE(manager->isClientAuthedForUser(ann, pc0));
    manager->addBind(admin, nas);
    EXPECT_TRUE(manager->isClientAuthedForUser(admin, nas));

    kt::expectCatalogueError([&] { manager->isClientAuthedForUser(admin, foreign + 100); }, u"IDS_FIND_CLIENT_ERROR");
    EXPECT_THROW(manager->isClientAuthedForUser(ann + 100, pc0), tqorm::tqORMException);

    // The bound test of one row.
    {
        kt::MissingTable missing("t_user_client");
        EXPECT_FALSE(tqIsUserClientBound(db, 0, pc0));  // user 0: no read
    }
    EXPECT_TRUE(tqIsUserClientBound(db, admin, nas));
    EXPECT_THROW(tqIsUserClientBound(db, admin, pc1), tqorm::tqORMException);
}

TEST_F(AuthorisedClients, EarlierGrantsAreReadOnTheCallersConnection) {
    manager->addBind(ann, pc0);
    manager->addBind(ann, nas);
    // No user manager: the pairs come from the connection the caller gives.
    tqUserDBManager::delInstance();
    manager = nullptr;
    std::vector<tqUserClientPair> pairs;
    tqGetAuthedClientPairs(db, {admin, ann}, {String::toString(pc0), String(), String::toString(nas)}, pairs);
    EXPECT_EQ(pairs, (std::vector<tqUserClientPair>{{admin, pc0}, {ann, pc0}, {ann, nas}}));
}

TEST_F(AuthorisedClients, AddBindTwiceGivesTwoRows) {
    manager->addBind(ann, pc0);
    manager->addBind(ann, pc0);
    EXPECT_EQ(kt::query("SELECT f_bind, f_rights FROM t_user_client"), (Rows{{"1", "3"}, {"1", "3"}}));
}

TEST_F(AuthorisedClients, EditKeepsBoundRowsOnlyForEarlierGrants) {
    link(ann, nas, 1);  // ann was authorised for the type-2 client
    const int64_t nas2 = client(account, "nas2", 2);
    EXPECT_EQ(manager->editAuthenClients(account, false, ann, ids({pc0, nas, nas2})),
              text(u"IDS_EDIT_AUTH_CLIENT_DESC2", u"ann", u"pc0, nas, nas2"));
    EXPECT_EQ(links(), (Rows{{s(ann), s(pc0), "1"}, {s(ann), s(nas), "1"}, {s(ann), s(nas2), "0"}}));

    // The same set again; then one dropped.
    EXPECT_EQ(manager->editAuthenClients(account, false, ann, ids({pc0, nas, nas2})),
              text(u"IDS_EDIT_AUTH_CLIENT_DESC2", u"ann", u"pc0, nas, nas2"));
    EXPECT_EQ(manager->editAuthenClients(account, false, ann, ids({pc0, nas2})),
              text(u"IDS_EDIT_AUTH_CLIENT_DESC", u"ann", u"pc0, nas2", u"nas"));
    EXPECT_EQ(links(), (Rows{{s(ann), s(pc0), "1"}, {s(ann), s(nas2), "0"}}));
}

TEST_F(AuthorisedClients, EditResetsTheBindingsOfClientsThatLeave) {
    link(ann, pc0, 1);
    link(ann, pc1, 1);
    bindTo(pc0, ann);
    bindTo(pc1, ann);
    bindTo(nas, admin);
    manager->editAuthenClients(account, false, ann, ids({pc1}));
    EXPECT_EQ(userBindOf(pc0), "0");
    EXPECT_EQ(userBindOf(pc1), s(ann));
    EXPECT_EQ(userBindOf(nas), s(admin));

    // Clearing: every row goes, every binding to the user goes.
    EXPECT_EQ(manager->editAuthenClients(account, false, ann, u""),
              text(u"IDS_CLEAR_AUTH_CLIENT_DESC", u"ann", u"pc1"));
    EXPECT_TRUE(links().empty());
    EXPECT_EQ(userBindOf(pc1), "0");
    EXPECT_EQ(userBindOf(nas), s(admin));
    EXPECT_EQ(manager->editAuthenClients(account, false, ann, u""), text(u"IDS_CLEAR_AUTH_CLIENT_DESC", u"ann", u""));
}

TEST_F(AuthorisedClients, GroupEditTouchesExactlyTheGroupsUsers) {
    const int64_t group = kt::insertRow("t_user_group", {{"f_account_id", static_cast<long long>(account)},
                                                         {"f_group", "night"}});
    const auto member = [&](const std::string& name) {
        return kt::insertRow("t_user", {{"f_account_id", static_cast<long long>(account)},
                                        {"f_user", name},
                                        {"f_user_group_id", static_cast<long long>(group)}});
    };
    // Only built-in users: nothing to do.
    member("audit");
    EXPECT_EQ(manager->editAuthenClients(account, true, group, ids({pc0})), String::EMPTY);
    EXPECT_TRUE(links().empty());

    const int64_t bob = member("bob");
    const int64_t cid = member("cid");
    // A user whose id equals the group's id keeps its binding.
    kt::exec("UPDATE t_client SET f_user_bind_id = " + s(group) + " WHERE f_client_id = " + s(pc1));
    bindTo(pc0, bob);
    link(ann, pc0, 1);
    link(bob, pc0, 1);
    EXPECT_EQ(manager->editAuthenClients(account, true, group, ids({pc1})),
              text(u"IDS_EDIT_AUTH_CLIENT_DESC", u"bob, cid", u"pc1", u"pc0"));
    EXPECT_EQ(links(), (Rows{{s(ann), s(pc0), "1"}, {s(bob), s(pc1), "1"}, {s(cid), s(pc1), "1"}}));
    EXPECT_EQ(userBindOf(pc0), "0");
    EXPECT_EQ(userBindOf(pc1), s(group));
}

TEST_F(AuthorisedClients, FailedEditLeavesTheOldGrants) {
    link(ann, pc0, 1);
    bindTo(pc0, ann);
    const Rows before = links();
    const auto unchanged = [&] {
        EXPECT_EQ(links(), before);
        EXPECT_EQ(userBindOf(pc0), s(ann));
    };
    {
        // The second insert fails after the delete has run.
        kt::FailingStatement failing("t_user_client", "INSERT", "NEW.f_client_id = " + s(pc1));
        kt::expectCatalogueError([&] { manager->editAuthenClients(account, false, ann, ids({nas, pc1})); },
                                 u"IDS_INSERT_USER_CLIENT_ERROR");
        unchanged();
    }
    // A client of another account, or of none, is refused.
    kt::expectCatalogueError([&] { manager->editAuthenClients(account, false, ann, ids({pc1, foreign})); },
                             u"IDS_GET_CLIENT_INFO_ERROR");
    unchanged();
    kt::expectCatalogueError([&] { manager->editAuthenClients(account, false, ann, ids({foreign + 100})); },
                             u"IDS_GET_CLIENT_INFO_ERROR");
    unchanged();
    // For a role other than ordinary the missing client is found earlier.
    kt::expectCatalogueError([&] { manager->editAuthenClients(account, false, admin, ids({foreign + 100})); },
                             u"IDS_FIND_CLIENT_ERROR");
    // A user of another account, and a list that is not numbers.
    kt::expectCatalogueError([&] { manager->editAuthenClients(other, false, ann, ids({pc1})); },
                             u"IDS_ACCOUNT_USER_NOT_EXITS");
    EXPECT_THROW(manager->editAuthenClients(account, false, ann, String::toString(pc1) + u",x"),
                 cpp::lang::FormatException);
    unchanged();
}

// Edits of different users' grants from many threads at once neither fail
// nor disturb each other: each user ends with the rows of its last edit, in
// its order, and only its own clients lose their binding to it.
TEST_F(AuthorisedClients, ConcurrentEditsOfDifferentUsers) {
    constexpr int kThreads = 16;
    constexpr int kCalls = 50;
    std::vector<int64_t> users, kept, dropped;
    for (int t = 0; t < kThreads; ++t) users.push_back(kt::addUser(account, "user " + s(t)));
    // Each user's own two clients, interleaved with the others' in every index.
    for (int t = 0; t < kThreads; ++t) kept.push_back(client(account, "kept " + s(t), 0));
    for (int t = 0; t < kThreads; ++t) dropped.push_back(client(account, "dropped " + s(t), 1));
    for (int t = 0; t < kThreads; ++t) {
        bindTo(kept[t], users[t]);
        bindTo(dropped[t], users[t]);
    }
    // The lists of a thread's edits: its kept client always, the dropped one
    // now and then, and the clients every user shares (nas of type 2 never
    // bound, as the users had no bound row for it).
    auto listOf = [&](int t, int i) -> std::vector<int64_t> {
        switch ((t + i) % 4) {
            case 0: return {kept[t], pc0, dropped[t]};
            case 1: return {pc1, kept[t], nas};
            case 2: return {nas, dropped[t], pc0, kept[t]};
            default: return {kept[t]};
        }
    };
    auto text = [](const std::vector<int64_t>& list) {
        String out;
        for (const int64_t id : list) out += (out.isEmpty() ? String() : String(u",")) + String::toString(id);
        return out;
    };

    const std::vector<std::string> failures = kt::runConcurrently(kThreads, kCalls, [&](int t, int i) {
        manager->editAuthenClients(account, false, users[t], text(listOf(t, i)));
    });
    EXPECT_EQ(std::vector<std::string>{}, failures);

    Rows expected;
    for (int t = 0; t < kThreads; ++t) {
        for (const int64_t c : listOf(t, kCalls - 1)) expected.push_back({s(users[t]), s(c), c == nas ? "0" : "1"});
    }
    EXPECT_EQ(kt::query("SELECT f_user_id, f_client_id, f_bind FROM t_user_client ORDER BY f_user_id, "
                        "f_user_client_id"),
              expected);
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE("thread " + s(t));
        EXPECT_EQ(userBindOf(kept[t]), s(users[t]));
        EXPECT_EQ(userBindOf(dropped[t]), "0");
    }
}

// Edits of one user's grants at once run one after the other: the user
// ends with the rows of exactly one of them, never a mix.
TEST_F(AuthorisedClients, ConcurrentEditsOfOneUserLeaveOneEditsRows) {
    constexpr int kThreads = 8;
    constexpr int kCalls = 20;
    const std::vector<String> lists = {ids({pc0}), ids({pc1, nas}), ids({nas, pc0, pc1}), ids({pc1})};
    const std::vector<std::string> failures = kt::runConcurrently(kThreads, kCalls, [&](int t, int i) {
        manager->editAuthenClients(account, false, ann, lists[(t + i) % lists.size()]);
    });
    EXPECT_EQ(std::vector<std::string>{}, failures);
    std::string found;
    for (const auto& row : kt::query("SELECT f_client_id FROM t_user_client ORDER BY f_user_client_id")) {
        found += (found.empty() ? "" : ",") + row[0];
    }
    bool one = false;
    for (const String& list : lists) one = one || found == list.toUtf8();
    EXPECT_TRUE(one) << found;
}

}  // namespace
