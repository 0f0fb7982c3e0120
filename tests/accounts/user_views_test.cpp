// What a user sees: visible clients, the trees, backup clients, space and
// domain user lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <tuple>

#include "accounts/user_manager.h"
#include "accounts/user_steps.h"
#include "core/contract_ids.h"
#include "kelvo_test/manager_db.h"
#include "relmap/relmap.h"

namespace {

namespace kt = kelvo::test;
using kt::s;
using cpp::lang::String;
using Rows = std::vector<std::vector<std::string>>;

// Fixture for the user-view tests: each test starts with account "alpha", the users admin and ann,
// and the client groups grpA and grpB. The helpers below write rows straight into the tables that
// the manager reads, so each test controls exactly what exists.
class UserViews : public kt::ManagersTest<tqUserDBManager> {
protected:
    // The base SetUp runs before any row is written; the keys it hands back are kept in the fields
    // below for the tests to use.
    void SetUp() override {
        ManagersTest::SetUp();
        account = kt::addAccount("alpha");
        admin = kt::addUser(account, "admin");
        ann = kt::addUser(account, "ann");
        grpA = clientGroup("grpA");
        grpB = clientGroup("grpB");
    }
    // Writes a t_client_group row for the fixture account and returns the new key.
    int64_t clientGroup(const std::string& name) {
        return kt::insertRow("t_client_group", {{"f_account_id", static_cast<long long>(account)}, {"f_group", name}});
    }
    // An accountId of 0 means the fixture account. The machine code is "MC-"+name and the host
    // name "h-"+name, which is why tree members read "c1 (h-c1)" and why updateUserSpace can find
    // "MC-pc". A group of 0 puts the client in no client group.
    int64_t client(const std::string& name, int64_t group, int type = 0, int status = 0, int64_t accountId = 0) {
        return kt::insertRow("t_client", {{"f_account_id", static_cast<long long>(accountId ? accountId : account)},
                                          {"f_machine_code", "MC-" + name},
                                          {"f_host_name", "h-" + name},
                                          {"f_client_name", name},
                                          {"f_client_group_id", static_cast<long long>(group)},
                                          {"f_type", type},
                                          {"f_status", status}});
    }
    // Writes a t_user_client row. A bind of 1 is a bound row and 0 an unbound one; the lists and
    // trees below treat the two differently.
    static void link(int64_t user, int64_t clientId, int bind) {
        kt::insertRow("t_user_client", {{"f_user_id", static_cast<long long>(user)},
                                        {"f_client_id", static_cast<long long>(clientId)},
                                        {"f_bind", bind}});
    }
    // Renders groups as "group:member,member;group:..." so one string compare checks both group
    // order and member order. It works for any group type with name and members fields. An empty
    // vector gives "", and a group with no members gives "name:", for example ":" for one unnamed
    // empty node.
    template <class Group>
    static std::string shape(const std::vector<Group>& groups) {
        std::string out;
        for (const auto& g : groups) {
            out += (out.empty() ? "" : ";") + g.name.toUtf8() + ":";
            for (std::size_t i = 0; i < g.members.size(); ++i) out += (i ? "," : "") + g.members[i].name.toUtf8();
        }
        return out;
    }

    // Zero until SetUp fills them in.
    int64_t account = 0, admin = 0, ann = 0, grpA = 0, grpB = 0;
};

// These calls return comma-joined client keys as one String, so each expectation states the exact
// order and any repeats.
TEST_F(UserViews, VisibleClients) {
    // Ordinary user: bound rows only.
    const int64_t c1 = client("c1", grpA);
    // For an ordinary user with no rows the result is an empty String.
    EXPECT_EQ(getAllClientsForUser(db, DEV_USER_NORMAL, account, ann), String());
    link(ann, c1, 0);
    // Even with a row of its own (here an unbound one), an ordinary user gets an empty String from
    // the all-user variant.
    EXPECT_EQ(getAllClientsForAllUser(db, DEV_USER_NORMAL, account, ann), String());
    // Removes ann's row so that the admin cases start with no rows at all.
    kt::exec("DELETE FROM t_user_client");

    // Admin with bound client 5 and account clients 5, 6 (and a type-2 and a deleted one).
    const int64_t c2 = client("c2", grpA);
    const int64_t nas = client("nas", grpA, 2);
    const int64_t gone = client("gone", grpA);
    kt::exec("UPDATE t_client SET f_deleted = 1 WHERE f_client_id = " + s(gone));
    // With no rows of its own, admin gets the account's clients c1 and c2; the type-2 client and
    // the deleted one are left out.
    EXPECT_EQ(getAllClientsForUser(db, DEV_USER_ADMIN, account, admin).toUtf8(), s(c1) + "," + s(c2));
    link(admin, c1, 1);
    link(admin, gone, 1);
    // Admin's bound rows come first and include the deleted client; the account's clients follow
    // with no de-duplication, so c1 shows twice: "c1,gone,c1,c2".
    EXPECT_EQ(getAllClientsForUser(db, DEV_USER_ADMIN, account, admin).toUtf8(),
              s(c1) + "," + s(gone) + "," + s(c1) + "," + s(c2));
    // The all-user variant ignores the bound rows: it lists the account's non-deleted clients, and
    // the type-2 client too, each once.
    EXPECT_EQ(getAllClientsForAllUser(db, DEV_USER_ADMIN, account, admin).toUtf8(),
              s(c1) + "," + s(c2) + "," + s(nas));
    // MissingTable hides the table for its scope; the failed read surfaces as the catalogue error
    // key, not as a raw ORM exception.
    kt::MissingTable missing("t_user_client");
    kt::expectCatalogueError([&] { getAllClientsForUser(db, DEV_USER_ADMIN, account, admin); },
                             u"IDS_GET_ALL_CLIENTS_FOR_USER");
}

TEST_F(UserViews, PickTrees) {
    const int64_t a1 = client("a1", grpA);
    const int64_t b1 = client("b1", grpB);
    const int64_t a2 = client("a2", grpA);
    const int64_t gone = client("gone", grpB);
    kt::exec("UPDATE t_client SET f_deleted = 1 WHERE f_client_id = " + s(gone));
    // A client of account beta that carries the same group key as grpA; no tree of alpha may show
    // it.
    client("foreign", grpA, 0, 0, kt::addAccount("beta"));

    // Starting with one element shows that the call empties the output vector before it fills it.
    std::vector<tqGroupInfo> groups(1);
    {
        // With t_client hidden, getAuthenClients still succeeds for ann, who holds no rows, so it
        // reads no client when there are no rows to look up.
        kt::MissingTable missing("t_client");
        manager->getAuthenClients(account, ann, 0, groups);  // no rows: nothing read
        EXPECT_TRUE(groups.empty());
    }
    // With false, the tree lists the account's non-deleted clients that ann holds no row for (here
    // all of them), grouped in group-key order with members in client-key order.
    manager->getUnauthenClients(account, false, ann, 0, groups);
    EXPECT_EQ(shape(groups), "grpA:a1 (h-a1),a2 (h-a2);grpB:b1 (h-b1)");
    // A node's id is the group key as text.
    EXPECT_EQ(groups[0].id.toUtf8(), s(grpA));

    // Both rows count as held: a2 is bound, and gone is unbound and deleted, yet both appear in
    // the authenticated tree below.
    link(ann, a2, 1);
    link(ann, gone, 0);
    manager->getAuthenClients(account, ann, 0, groups);
    EXPECT_EQ(shape(groups), "grpA:a2 (h-a2);grpB:gone (h-gone)");
    // The held clients a2 and gone drop out of the unauthenticated tree.
    manager->getUnauthenClients(account, false, ann, 0, groups);
    EXPECT_EQ(shape(groups), "grpA:a1 (h-a1);grpB:b1 (h-b1)");
    // With true, ann's rows are ignored and the tree is the account's whole non-deleted set again.
    manager->getUnauthenClients(account, true, ann, 0, groups);
    EXPECT_EQ(shape(groups), "grpA:a1 (h-a1),a2 (h-a2);grpB:b1 (h-b1)");

    // b1 now points at a group key that has no row, so building its node fails with the group-info
    // key.
    kt::exec("UPDATE t_client SET f_client_group_id = 999 WHERE f_client_id = " + s(b1));
    kt::expectCatalogueError([&] { manager->getUnauthenClients(account, true, ann, 0, groups); },
                             u"IDS_GET_CLIENT_GROUP_INFO_ERROR");
    (void)a1;
}

// The home tree marks each held client with isBind, authenClient, status and bindId.
TEST_F(UserViews, HomeTreeFlags) {
    const int64_t bob = kt::addUser(account, "bob");
    const int64_t plain = client("plain", grpA, 0, 1);
    const int64_t nasBound = client("nasBound", grpA, 2);
    const int64_t nasOpen = client("nasOpen", grpB, 2);
    const int64_t stale = client("stale", grpB);
    link(ann, plain, 1);
    link(ann, nasBound, 1);
    link(ann, nasOpen, 0);
    link(ann, stale, 1);
    // Sets the client's f_user_bind_id, which the home tree compares with the asking user for
    // isBind.
    const auto bindTo = [](int64_t clientId, int64_t user) {
        kt::exec("UPDATE t_client SET f_user_bind_id = " + s(user) + " WHERE f_client_id = " + s(clientId));
    };
    bindTo(plain, ann);
    bindTo(nasBound, ann);
    bindTo(nasOpen, ann);
    bindTo(stale, bob);  // bob holds no row for it: a stale binding
    std::vector<tqAuthenClientGroup> groups;
    manager->getAuthenClientsForHome(account, ann, 0, groups);
    // Home-tree members carry the bare client name with no host suffix. The ASSERT stops the test
    // before the indexing below if the shape differs.
    ASSERT_EQ(shape(groups), "grpA:plain,nasBound;grpB:nasOpen,stale");
    const auto& a = groups[0].members;
    const auto& b = groups[1].members;
    // plain is type 0 and bound to ann, so isBind is 1 and authenClient is 0; status 1 is the
    // value passed when the client was written.
    EXPECT_EQ(std::make_tuple(a[0].isBind, a[0].authenClient, a[0].status, a[0].bindId), std::make_tuple(1, 0, 1, ann));
    // A type-2 client with a bound row and ann's binding gives isBind 1 and authenClient 1.
    EXPECT_EQ(std::make_tuple(a[1].isBind, a[1].authenClient), std::make_tuple(1, 1));
    // A type-2 client with an unbound row gives isBind 0 and authenClient 2, even though
    // f_user_bind_id names ann.
    EXPECT_EQ(std::make_tuple(b[0].isBind, b[0].authenClient), std::make_tuple(0, 2));
    // stale is bound to bob, so isBind is 0; bindId reports bob as stored.
    EXPECT_EQ(std::make_tuple(b[1].isBind, b[1].authenClient, b[1].bindId), std::make_tuple(0, 0, bob));
}

// The statements `call` sent on the library's connection (its session
// counter of selects; the reading of the counter itself left out).
int64_t selectsOf(tqorm::tqDatabase* db, const std::function<void()>& call) {
    // Reads the server's session Com_select counter; the row's second column holds the value, and
    // at(0) throws if no row comes back.
    const auto soFar = [db] {
        std::vector<tqorm::tqRecord> rows;
        db->execute(String(u"SHOW SESSION STATUS LIKE 'Com_select'"), &rows);
        return rows.at(0).toInt64(1);
    };
    // Two back-to-back reads measure what one read of the counter itself adds, so that cost can be
    // taken out of the result.
    const int64_t first = soFar();
    const int64_t before = soFar();
    call();
    const int64_t after = soFar();
    // For example first=10, before=11 and after=15 gives 15-11-(11-10)=3 selects made by call.
    return after - before - (before - first);
}

// A user holding rows for many of the account's clients over many groups:
// each tree takes as many statements on a large account as on a small one,
// and lists what the rows say, in key order within groups met in that order.
TEST_F(UserViews, TreesTakeAsManyStatementsAtAnySize) {
    // The count comes from one server's session counter, so the test runs only with a single node.
    if (kt::serverNodes().size() > 1) GTEST_SKIP() << "one server only";
    const int64_t bob = kt::addUser(account, "bob");
    const int64_t other = kt::addAccount("beta");
    // Belongs to account beta, and ann holds a bound row for it.
    link(ann, client("theirs", grpA, 0, 0, other), 1);  // never listed
    // Mirrors each row that grow writes, so expected can work out the trees: held means ann has a
    // t_user_client row, bound is that row's f_bind, and bindTo is the client's f_user_bind_id.
    struct Client {
        int64_t id, group;
        std::string name;
        int type;
        bool held, bound, deleted;
        int64_t bindTo;
    };
    std::vector<Client> clients;
    std::vector<int64_t> groups;
    // Adds `n` groups and 4 clients per group, spread so that groups are met
    // in an order other than their keys'.
    const auto grow = [&](int n) {
        // Group names are "g"+index, so expected can map a group key back to its name by the key's
        // position in groups.
        for (int g = 0; g < n; ++g) groups.push_back(clientGroup("g" + std::to_string(groups.size())));
        const std::size_t start = clients.size();
        // The i-th client goes to groups[size-1-i%size]: with 3 groups, clients 0, 1 and 2 land in
        // the third, second and first groups, so the tree meets the groups in an order other than
        // their keys'.
        for (std::size_t i = start; i < start + 4 * static_cast<std::size_t>(n); ++i) {
            // Type 2 when i%3==0, held unless i%4==3, bound when i is even, deleted when i%7==5,
            // bound to ann when i%5==0 and to bob when i%5==1. For example, i=5 is type 0, held,
            // unbound, deleted and bound to nobody.
            Client c{0, groups[groups.size() - 1 - i % groups.size()], "c" + std::to_string(i), i % 3 == 0 ? 2 : 0,
                     i % 4 != 3, i % 2 == 0, i % 7 == 5, i % 5 == 0 ? ann : (i % 5 == 1 ? bob : 0)};
            c.id = client(c.name, c.group, c.type);
            if (c.deleted) kt::exec("UPDATE t_client SET f_deleted = 1 WHERE f_client_id = " + s(c.id));
            if (c.bindTo) {
                kt::exec("UPDATE t_client SET f_user_bind_id = " + s(c.bindTo) + " WHERE f_client_id = " + s(c.id));
            }
            // Clients that are not held get no row at all, so they belong only in the
            // unauthenticated trees.
            if (c.held) link(ann, c.id, c.bound ? 1 : 0);
            clients.push_back(c);
        }
    };
    // The trees as the rows give them: "group:member,...;..." with the
    // home tree's flags after each member.
    const auto expected = [&](const std::function<bool(const Client&)>& listed, bool flags) {
        // Walking the clients in insertion order (which is key order) and appending a node when a
        // group is first met gives the group order the trees must show.
        std::vector<std::pair<int64_t, std::string>> nodes;
        for (const Client& c : clients) {  // in key order
            if (!listed(c)) continue;
            auto node = std::find_if(nodes.begin(), nodes.end(), [&](const auto& n) { return n.first == c.group; });
            if (node == nodes.end()) node = nodes.insert(nodes.end(), {c.group, ""});
            // Home-tree members are bare names; the other trees add the host suffix.
            std::string member = flags ? c.name : c.name + " (h-" + c.name + ")";
            if (flags) {
                // isBind needs ann's binding on the client, and for a type-2 client also a bound
                // row.
                const bool isBind = c.bindTo == ann && (c.type != 2 || c.bound);
                // The flags are appended as "#isBind/authenClient". For example, client c0 (type
                // 2, held, bound, bound to ann) gives "c0#1/1".
                member += "#" + s(isBind ? 1 : 0) + "/" + s(c.type == 2 ? (c.bound ? 1 : 2) : 0);
            }
            node->second += (node->second.empty() ? "" : ",") + member;
        }
        std::string out;
        for (const auto& n : nodes) {
            // The key's position in groups gives back the name "g"+position that grow gave the
            // group.
            const std::size_t at = static_cast<std::size_t>(std::find(groups.begin(), groups.end(), n.first) - groups.begin());
            out += (out.empty() ? "" : ";") + ("g" + std::to_string(at)) + ":" + n.second;
        }
        return out;
    };
    // Renders a home tree in the same "#isBind/authenClient" form that expected builds.
    const auto home = [](const std::vector<tqAuthenClientGroup>& tree) {
        std::string out;
        for (const auto& g : tree) {
            out += (out.empty() ? "" : ";") + g.name.toUtf8() + ":";
            for (std::size_t i = 0; i < g.members.size(); ++i) {
                const tqAuthenClientInfo& m = g.members[i];
                out += (i ? "," : "") + m.name.toUtf8() + "#" + s(m.isBind) + "/" + s(m.authenClient);
            }
        }
        return out;
    };
    // Each tree's statements, checked against the rows.
    const auto statements = [&] {
        std::vector<int64_t> counts;
        std::vector<tqGroupInfo> tree;
        counts.push_back(selectsOf(db, [&] { manager->getAuthenClients(account, ann, 0, tree); }));
        EXPECT_EQ(shape(tree), expected([](const Client& c) { return c.held; }, false));
        counts.push_back(selectsOf(db, [&] { manager->getUnauthenClients(account, false, ann, 0, tree); }));
        // Clients that are neither held nor deleted.
        EXPECT_EQ(shape(tree), expected([](const Client& c) { return !c.held && !c.deleted; }, false));
        counts.push_back(selectsOf(db, [&] { manager->getUnauthenClients(account, true, ann, 0, tree); }));
        EXPECT_EQ(shape(tree), expected([](const Client& c) { return !c.deleted; }, false));
        std::vector<tqAuthenClientGroup> homeTree;
        counts.push_back(selectsOf(db, [&] { manager->getAuthenClientsForHome(account, ann, 0, homeTree); }));
        // Every held client, deleted ones too, with their flags.
        EXPECT_EQ(home(homeTree), expected([](const Client& c) { return c.held; }, true));
        // The tree functions that take the ids as a host list give the
        // same trees.
        std::string held;
        // The held clients' keys joined with commas in key order, the host list that the free
        // functions take.
        for (const Client& c : clients) held += c.held ? (held.empty() ? "" : ",") + s(c.id) : "";
        tree.clear();
        // With true, the tree lists the clients in the list; with false (below), the account's
        // other non-deleted clients, matching the two manager trees.
        tqLoadClientTree(db, account, String::fromUtf8(held), tree, true);
        EXPECT_EQ(shape(tree), expected([](const Client& c) { return c.held; }, false));
        tree.clear();
        tqLoadClientTree(db, account, String::fromUtf8(held), tree, false);
        EXPECT_EQ(shape(tree), expected([](const Client& c) { return !c.held && !c.deleted; }, false));
        homeTree.clear();
        tqLoadAuthenClientTree(db, account, ann, String::fromUtf8(held), homeTree);
        EXPECT_EQ(home(homeTree), expected([](const Client& c) { return c.held; }, true));
        return counts;
    };
    // Leaves only the groups that grow adds, so every tree node maps back to a "g" name.
    kt::exec("DELETE FROM t_client_group WHERE f_client_group_id IN (" + s(grpA) + "," + s(grpB) + ")");
    // 3 groups and 12 clients, then 33 groups and 132 clients: each tree's count must stay the
    // same and never exceed 3.
    grow(3);
    const std::vector<int64_t> small = statements();
    grow(30);
    EXPECT_EQ(statements(), small);
    EXPECT_LE(*std::max_element(small.begin(), small.end()), 3);
}

// Adding a member to a tree finds its group's node by id, or appends a node
// named from the group's row; a group without a row is that step's error and
// leaves the tree as it was.
TEST_F(UserViews, AddingAMemberFindsOrAppendsItsGroupNode) {
    std::vector<tqGroupInfo> groups;
    tqMemberInfo member;
    // m3 joins grpB's existing node instead of adding one, and nodes keep the order in which they
    // were first met, not key order.
    for (const auto& [name, group] : {std::pair<const char*, int64_t>{"m1", grpB}, {"m2", grpA}, {"m3", grpB}}) {
        member.name = String::fromUtf8(name);
        tqAddClientToGroupNode(db, group, member, groups);
    }
    EXPECT_EQ(shape(groups), "grpB:m1,m3;grpA:m2");
    // A node's id is the group key as text.
    EXPECT_EQ(groups[0].id.toUtf8(), s(grpB));
    // grpB+grpA+100 is larger than both keys, so no group row has it; the failed step must leave
    // the three nodes as they were.
    kt::expectCatalogueError([&] { tqAddClientToGroupNode(db, grpB + grpA + 100, member, groups); },
                             u"IDS_GET_CLIENT_GROUP_INFO_ERROR");
    EXPECT_EQ(shape(groups), "grpB:m1,m3;grpA:m2");

    // The same find-or-append rule holds for home-tree nodes.
    std::vector<tqAuthenClientGroup> home;
    tqAuthenClientInfo info;
    for (const auto& [name, group] : {std::pair<const char*, int64_t>{"h1", grpA}, {"h2", grpA}, {"h3", grpB}}) {
        info.name = String::fromUtf8(name);
        tqAddAuthenClientToGroupNode(db, group, info, home);
    }
    EXPECT_EQ(shape(home), "grpA:h1,h2;grpB:h3");
}

// A tree whose groups cannot be read fails with that step's error; a tree
// of the user's rows that cannot be read fails with theirs, one whose
// clients cannot be read with the clients' own.
TEST_F(UserViews, TreeReadsThatFail) {
    const int64_t nas = client("nas", grpA, 2);
    link(ann, nas, 1);
    std::vector<tqGroupInfo> groups;
    std::vector<tqAuthenClientGroup> homeTree;
    {
        // Group rows are read after ann's rows, and their failure carries the group-info key in
        // both trees.
        kt::MissingTable missing("t_client_group");
        kt::expectCatalogueError([&] { manager->getAuthenClients(account, ann, 0, groups); },
                                 u"IDS_GET_CLIENT_GROUP_INFO_ERROR");
        kt::expectCatalogueError([&] { manager->getAuthenClientsForHome(account, ann, 0, homeTree); },
                                 u"IDS_GET_CLIENT_GROUP_INFO_ERROR");
    }
    {
        // The trace labels which branch failed, since both run under the same hidden table.
        kt::MissingTable missing("t_user_client");
        for (const bool isGroup : {false, true}) {
            SCOPED_TRACE(isGroup);
            if (isGroup) {
                // The whole account's tree does not read the user's rows.
                manager->getUnauthenClients(account, true, ann, 0, groups);
                EXPECT_EQ(shape(groups), "grpA:nas (h-nas)");
            } else {
                // The unauthenticated tree with false must read ann's rows to leave them out, so
                // it fails with the authenticated-clients key.
                kt::expectCatalogueError([&] { manager->getUnauthenClients(account, false, ann, 0, groups); },
                                         u"IDS_GET_AUTHEN_CLIENTS_ERROR");
            }
        }
        kt::expectCatalogueError([&] { manager->getAuthenClients(account, ann, 0, groups); },
                                 u"IDS_GET_AUTHEN_CLIENTS_ERROR");
        kt::expectCatalogueError([&] { manager->getAuthenClientsForHome(account, ann, 0, homeTree); },
                                 u"IDS_GET_AUTHEN_CLIENTS_ERROR");
    }
    {
        // The user's rows read, the clients cannot be.
        kt::MissingTable missing("t_client");
        // t_client is hidden while ann's rows can still be read, so the failure carries the
        // clients-info key.
        kt::expectCatalogueError([&] { manager->getAuthenClients(account, ann, 0, groups); },
                                 u"IDS_GET_CLIENTS_INFO_ERROR");
        kt::expectCatalogueError([&] { manager->getUnauthenClients(account, false, ann, 0, groups); },
                                 u"IDS_GET_CLIENTS_INFO_ERROR");
    }
}

TEST_F(UserViews, FlatListsAppend) {
    // Status 1 makes "on" online; "off" is written with status 0.
    client("on", grpA, 0, 1);
    client("off", grpA, 0, 0);
    std::vector<tqMemberInfo> members;
    // The second call appends instead of clearing: 2 account clients twice gives 4, with "on"
    // first in key order.
    manager->getAllClientsForUser(account, admin, members);
    manager->getAllClientsForUser(account, admin, members);
    ASSERT_EQ(members.size(), 4u);
    EXPECT_EQ(members[0].name.toUtf8(), "on (h-on)");
    members.clear();
    // Only the client with status 1 is listed.
    manager->getAllClientsOnlineForUser(account, admin, members);
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].name.toUtf8(), "on (h-on)");
    // An unknown user raises a raw tqORMException, not a catalogue error.
    EXPECT_THROW(manager->getAllClientsForUser(account, 99999, members), tqorm::tqORMException);
}

TEST_F(UserViews, ABoundRowToAnotherAccountsClientShowsNothing) {
    const int64_t mine = client("mine", grpA, 0, 1);
    const int64_t other = kt::addAccount("beta");
    const int64_t theirGroup =
        kt::insertRow("t_client_group", {{"f_account_id", static_cast<long long>(other)}, {"f_group", "theirs"}});
    // ann's bound row for account beta's client, which sits in beta's own group.
    link(ann, client("theirs", theirGroup, 0, 1, other), 1);
    link(ann, mine, 1);
    std::vector<tqMemberInfo> members;
    // Both calls append, each adding "mine" once; the other account's client appears in neither
    // list.
    manager->getAllClientsForUser(account, ann, members);
    manager->getAllClientsOnlineForUser(account, ann, members);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].name.toUtf8() + "," + members[1].name.toUtf8(), "mine (h-mine),mine (h-mine)");
    std::vector<tqSourceClientGroup> groups;
    // The backup groups hold only the fixture account's client too.
    manager->getBackupClients(account, ann, u"", 0, groups);
    EXPECT_EQ(shape(groups), "grpA:mine (h-mine)");
}

TEST_F(UserViews, BackupClients) {
    // Writes the given bits to f_agent_kinds, which the plugin filter below checks.
    const auto kinds = [](int64_t clientId, int bits) {
        kt::exec("UPDATE t_client SET f_agent_kinds = " + s(bits) + " WHERE f_client_id = " + s(clientId));
    };
    // Group 0 puts the client in a node with id 0 and an empty name, which comes first in the
    // list.
    const int64_t loose = client("loose", 0);   // in no client group
    const int64_t ora = client("ora", grpA);
    const int64_t sql = client("sql", grpB);
    kinds(ora, 2);
    kinds(sql, 1);
    // A cluster binding of type 1 named "cluster"; sql joins it below.
    const int64_t bind1 = kt::insertRow("t_client_cluster_bind", {{"f_account_id", static_cast<long long>(account)},
                                                                 {"f_bind_name", "cluster"}, {"f_bind_type", 1}});
    kt::exec("UPDATE t_client SET f_cluster_bind_id = " + s(bind1) + " WHERE f_client_id = " + s(sql));

    std::vector<tqSourceClientGroup> groups;
    // A plugin filter built from tqVendorDomain(); in this test only ora, whose kinds are 2,
    // passes it, and sql (1) and loose (0) do not.
    const String oracle = String(u"@") + tqVendorDomain() + u"/pluginCategory/oracle";
    manager->getBackupClients(account, admin, u"", 0, groups);
    ASSERT_EQ(groups.size(), 3u);  // the clients of no group are returned too
    EXPECT_EQ(groups[0].id, 0);
    EXPECT_EQ(shape(groups), ":loose (h-loose);grpA:ora (h-ora);grpB:sql (h-sql)");

    groups.clear();
    manager->getBackupClients(account, admin, oracle, 0, groups);
    EXPECT_EQ(shape(groups), "grpA:ora (h-ora)");
    groups.clear();
    // When the filter leaves nothing, the result is one empty node with id 0, not an empty vector.
    manager->getBackupClients(account, admin, oracle, 1, groups);  // all filtered out
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].id, 0);
    EXPECT_TRUE(groups[0].members.empty());
    groups.clear();
    // Type 1 groups the clients by cluster binding name; only sql is in a binding.
    manager->getBackupClients(account, admin, u"", 1, groups);
    EXPECT_EQ(shape(groups), "cluster:sql (h-sql)");
    groups.clear();
    // Type 2 matches nothing here and gives the single unnamed empty node.
    manager->getBackupClients(account, admin, u"", 2, groups);
    EXPECT_EQ(shape(groups), ":");
    groups.clear();
    // ann holds no rows, so the vector stays empty, unlike the empty-node results above.
    manager->getBackupClients(account, ann, u"", 0, groups);  // sees nothing
    EXPECT_TRUE(groups.empty());
    (void)loose;
}

// The clients each user sees, as the backup-client groups and the flat
// list give them: bound rows (deleted clients too, each client once), the
// account's other clients for "admin", in group order and key order within
// a group however they were written.
TEST_F(UserViews, BackupClientsOfEachUser) {
    // Written in the order b2, a1, b1, so client-key order and group order differ.
    const int64_t b2 = client("b2", grpB);
    const int64_t a1 = client("a1", grpA);
    const int64_t b1 = client("b1", grpB);
    const int64_t gone = client("gone", grpA);
    kt::exec("UPDATE t_client SET f_deleted = 1 WHERE f_client_id = " + s(gone));
    client("nas", grpA, 2);
    link(admin, b1, 1);
    link(ann, gone, 1);
    link(ann, b2, 0);  // not bound: not seen
    // Admin sees the bound b1 and the account's other non-deleted clients; b1 shows once, and b2
    // comes before it by key. The flat list follows key order alone. ann sees only the deleted but
    // bound client.
    const struct {
        int64_t user;
        const char* groups;
        const char* members;
    } cases[] = {
        {admin, "grpA:a1 (h-a1);grpB:b2 (h-b2),b1 (h-b1)", "b2 (h-b2),a1 (h-a1),b1 (h-b1)"},
        {ann, "grpA:gone (h-gone)", "gone (h-gone)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        std::vector<tqSourceClientGroup> groups;
        manager->getBackupClients(account, c.user, u"", 0, groups);
        EXPECT_EQ(shape(groups), c.groups);
        std::vector<tqMemberInfo> members;
        manager->getAllClientsForUser(account, c.user, members);
        std::string names;
        for (const auto& m : members) names += (names.empty() ? "" : ",") + m.name.toUtf8();
        EXPECT_EQ(names, c.members);
    }
    (void)b2;
    (void)a1;
}

// A user whose only bound client is another account's sees a list that is
// not empty yet names none of the account's clients: one empty group.
TEST_F(UserViews, BackupClientsBoundOnlyElsewhere) {
    const int64_t other = kt::addAccount("beta");
    link(ann, client("theirs", 0, 0, 0, other), 1);
    std::vector<tqSourceClientGroup> groups;
    // The list is not empty: it holds one node with id 0 and no members.
    manager->getBackupClients(account, ann, u"", 0, groups);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].id, 0);
    EXPECT_TRUE(groups[0].members.empty());
}

TEST_F(UserViews, BackupClientsFailures) {
    const int64_t mine = client("mine", grpA);
    link(ann, mine, 1);
    std::vector<tqSourceClientGroup> groups;
    std::vector<tqMemberInfo> members;
    {
        // What the user sees cannot be read: that step's error.
        kt::MissingTable missing("t_user_client");
        // Both users need their rows read first, so both fail with the same key.
        kt::expectCatalogueError([&] { manager->getBackupClients(account, ann, u"", 0, groups); },
                                 u"IDS_GET_ALL_CLIENTS_FOR_USER");
        kt::expectCatalogueError([&] { manager->getAllClientsForUser(account, admin, members); },
                                 u"IDS_GET_ALL_CLIENTS_FOR_USER");
    }
    {
        kt::MissingTable missing("t_client");
        // Admin's failure carries the catalogue key, while ann's bound-client read raises the raw
        // ORM exception.
        kt::expectCatalogueError([&] { manager->getBackupClients(account, admin, u"", 0, groups); },
                                 u"IDS_GET_ALL_CLIENTS_FOR_USER");
        // The bound rows read, the client select fails as it is.
        EXPECT_THROW(manager->getBackupClients(account, ann, u"", 0, groups), tqorm::tqORMException);
        EXPECT_THROW(manager->getAllClientsForUser(account, ann, members), tqorm::tqORMException);
        // A user who sees nothing reads no client.
        const int64_t bob = kt::addUser(account, "bob");
        manager->getBackupClients(account, bob, u"", 0, groups);
        manager->getAllClientsForUser(account, bob, members);
    }
    EXPECT_TRUE(groups.empty());
    EXPECT_TRUE(members.empty());
    {
        // A binding that cannot be read lists none of its clients.
        const int64_t bind = kt::insertRow("t_client_cluster_bind", {{"f_account_id", static_cast<long long>(account)},
                                                                    {"f_bind_name", "cluster"}, {"f_bind_type", 1}});
        // mine joins the binding, so type 1 would list it if the binding could be read.
        kt::exec("UPDATE t_client SET f_cluster_bind_id = " + s(bind) + " WHERE f_client_id = " + s(mine));
        // With the binding table hidden, type 1 returns the single unnamed empty node instead of
        // failing.
        kt::MissingTable missing("t_client_cluster_bind");
        manager->getBackupClients(account, ann, u"", 1, groups);
        EXPECT_EQ(shape(groups), ":");
    }
    groups.clear();
    // A client group that is gone fails the list; the groups before it stay.
    client("lost", grpB);
    // lost now points at a group with no row.
    kt::exec("DELETE FROM t_client_group WHERE f_client_group_id = " + s(grpB));
    EXPECT_THROW(manager->getBackupClients(account, admin, u"", 0, groups), tqorm::tqORMException);
    // The grpA node appended before the failure stays in the vector.
    EXPECT_EQ(shape(groups), "grpA:mine (h-mine)");
}

TEST_F(UserViews, Space) {
    int64_t used = -1, space = -1;
    // Sets ann's own space and the account's space, then returns the quota that getUserSpace
    // reports.
    const auto quota = [&](int userSpace, int accountSpace) {
        kt::exec("UPDATE t_user SET f_space = " + s(userSpace) + " WHERE f_user_id = " + s(ann));
        kt::exec("UPDATE t_account SET f_space = " + s(accountSpace));
        manager->getUserSpace(account, ann, used, space);
        return space;
    };
    // A non-zero user space wins, 0 falls back to the account's space, and 0 for both reports
    // int64 max.
    EXPECT_EQ(quota(100, 500), 100);
    EXPECT_EQ(quota(0, 500), 500);
    EXPECT_EQ(quota(0, 0), std::numeric_limits<int64_t>::max());
    // ann does not belong to account+1.
    kt::expectCatalogueError([&] { manager->getUserSpace(account + 1, ann, used, space); },
                             u"IDS_ACCOUNT_USER_NOT_EXITS");

    const int64_t pc = client("pc", grpA);
    kt::exec("UPDATE t_user SET f_use_space = 200 WHERE f_user_id = " + s(ann));
    // An empty machine code changes only the user: 200-300 leaves -100, with no floor at zero.
    manager->updateUserSpace(account, ann, u"", -300);
    manager->getUserSpace(account, ann, used, space);
    EXPECT_EQ(used, -100);
    // A machine code updates that client's f_used_space to 50 and also the user's figure, from
    // -100 to -50.
    manager->updateUserSpace(account, ann, u"MC-pc", 50);
    EXPECT_EQ(kt::scalar("SELECT f_used_space FROM t_client WHERE f_client_id = " + s(pc)), "50");
    // An unknown machine code fails and changes neither the client nor the user.
    kt::expectCatalogueError([&] { manager->updateUserSpace(account, ann, u"MC-none", 10); }, u"IDS_FIND_CLIENT_ERROR");
    manager->getUserSpace(account, ann, used, space);
    EXPECT_EQ(used, -50);  // nor the user's change
    kt::expectCatalogueError([&] { manager->updateUserSpace(account + 1, ann, u"", 1); }, u"IDS_ACCOUNT_USER_NOT_EXITS");

    tqUserInfo info;
    // Preset so the check can show that getUserInfo leaves the e-mail field as it was.
    info.email = u"kept";
    manager->getUserInfo(account, ann, info);
    EXPECT_EQ(std::make_tuple(info.accountId, info.id, info.name.toUtf8(), info.useSpace, info.email.toUtf8()),
              std::make_tuple(account, ann, std::string("ann"), int64_t{-50}, std::string("kept")));
    // Under another account the user is not there.
    tqUserInfo other;
    // On failure the output struct's name is left empty.
    EXPECT_THROW(manager->getUserInfo(account + 1, ann, other), tqorm::tqORMException);
    EXPECT_TRUE(other.name.isEmpty());
}

TEST_F(UserViews, DomainUserLists) {
    // createDomain returns the new domain's key.
    const int64_t corp = manager->createDomain(account, u"corp");
    const int64_t lab = manager->createDomain(account, u"lab");
    const int64_t g2 = kt::insertRow("t_user_group", {{"f_account_id", static_cast<long long>(account)}, {"f_group", "two"}});
    const int64_t g4 = kt::insertRow("t_user_group", {{"f_account_id", static_cast<long long>(account)}, {"f_group", "four"}});
    kt::insertRow("t_user", {{"f_account_id", static_cast<long long>(account)}, {"f_user", "bob"},
                             {"f_user_group_id", static_cast<long long>(g4)}, {"f_domain_id", static_cast<long long>(corp)},
                             {"f_memo", "sales"}});
    kt::insertRow("t_user", {{"f_account_id", static_cast<long long>(account)}, {"f_user", "eve"},
                             {"f_user_group_id", static_cast<long long>(g4)}, {"f_domain_id", static_cast<long long>(lab)}});
    kt::insertRow("t_user", {{"f_account_id", static_cast<long long>(account)}, {"f_user", "cid"},
                             {"f_user_group_id", static_cast<long long>(g2)}, {"f_domain_id", static_cast<long long>(lab)},
                             {"f_memo", "Null"}});
    // Starting with 3 entries and ending with 2 shows that earlier entries are not kept.
    std::vector<tqDomainInfo> domains(3);
    manager->getDomainUsersEx(account, domains);
    ASSERT_EQ(domains.size(), 2u);
    // The Ex list groups users by user group; "two" comes first because its key is smaller.
    EXPECT_EQ(domains[0].group.toUtf8(), "two");
    // Entries read "name#memo#"; the stored memo "Null" comes out empty, like a missing memo.
    EXPECT_EQ(domains[0].users, std::vector<String>{u"cid##"});
    EXPECT_EQ(domains[1].group.toUtf8(), "four");
    // The group's domain is taken from its first user even though eve is in lab.
    EXPECT_EQ(domains[1].domain.toUtf8(), "corp");  // the user met first
    EXPECT_EQ(domains[1].users, (std::vector<String>{u"bob#sales#", u"eve##"}));

    // This list groups users by domain, corp before lab, gives bare names in user-key order, and
    // leaves group empty.
    manager->getDomainUsers(account, domains);
    ASSERT_EQ(domains.size(), 2u);
    EXPECT_EQ(domains[0].users, std::vector<String>{u"bob"});
    EXPECT_EQ(domains[1].users, (std::vector<String>{u"eve", u"cid"}));
    EXPECT_TRUE(domains[0].group.isEmpty());
}

}  // namespace
