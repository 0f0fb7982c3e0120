// Every operation of the client manager and of the cluster-binding manager
// that is given an account, called under account alpha with beta's ids and
// names: it refuses with its not-found answer or answers with alpha's rows
// only, and no row of beta changes. Two-id writes (a group and its clients,
// a binding and its clients) are tried both ways: alpha's group or binding
// with beta's clients, beta's group or binding with alpha's clients.
#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bind_fixture.h"
#include "kelvo_test/other_account_sweep.h"
#include "records/client_records.h"
#include "records/job_records.h"
#include "records/user_records.h"

namespace {

using namespace clienttest;
using cpp::lang::String;
using kt::answers;
using kt::mark;
using kt::Marks;
using kt::passesMappingError;
using kt::refusedWith;

// Builds matching data in alpha and beta around the base fixture's clients a1, a2 and b1: groups,
// host names, types, user links and cluster bindings. beta also gets job, data-source and log rows
// that name b1, so an operation under alpha has rows of beta within reach.
class OtherAccounts : public BindTest {
protected:
    void SetUp() override {
        BindTest::SetUp();
        // alpha: two groups, a client of type 2 bound to ann and in a
        // binding, a client in no binding.
        alphaDefault = addGroupRow(alpha, "a-default", 1);
        alphaGroup = addGroupRow(alpha, "a-group");
        place(a1, alphaDefault, "host-a1", 2);
        place(a2, alphaGroup, "host-a2", 0);
        ann = kt::addUser(alpha, "ann");
        // link's third argument is the bound flag, so ann is bound to a1.
        link(ann, a1, 1);
        alphaBind = addBindRow(alpha, "a-bind");
        putInBind(a1, alphaBind);

        // beta: the same, and the rows that name its client: a log, a data
        // source of its job, a job made for its binding. Its user carol also
        // holds a binding row of alpha's client a1.
        betaDefault = addGroupRow(beta, "b-default", 1);
        betaGroup = addGroupRow(beta, "b-group");
        place(b1, betaGroup, "host-b1", 2);
        // b1 gets a name, priority, last backup time and used space that no alpha client has, so a
        // read that returns b1 shows it in its answer.
        kt::exec("UPDATE t_client SET f_client_name = 'b-pc', f_priority = 5, f_last_bak = 86400000000, "
                 "f_used_space = 4096 WHERE f_client_id = " + s(b1));
        b2 = kt::addClient(beta, "MC-B2", "b-laptop");
        place(b2, betaDefault, "host-b2", 0);
        carol = kt::addUser(beta, "carol");
        link(carol, b1, 1);
        // carol, a user of beta, also holds a bound row for alpha's a1. Reads made for carol are
        // checked against that row below.
        link(carol, a1, 1);
        betaBind = addBindRow(beta, "b-bind");
        putInBind(b1, betaBind);
        // The job group, job and data source chain back to carol, betaBind and b1, and the log row
        // names b1. These are rows that a delete or edit of b1 or betaBind could reach.
        const int64_t jobGroup = kt::insertRow("t_job_group", {{"f_account_id", static_cast<long long>(beta)},
                                                               {"f_user_id", static_cast<long long>(carol)},
                                                               {"f_job_group", "b-jobs"}});
        const int64_t job = kt::insertRow("t_job", {{"f_job_group_id", static_cast<long long>(jobGroup)},
                                                    {"f_strategy_id", 0},
                                                    {"f_job_name", "b-cluster-job"},
                                                    {"f_job_type", "file"},
                                                    {"f_cluster_bind_id", static_cast<long long>(betaBind)}});
        kt::insertRow("t_data_source", {{"f_job_id", static_cast<long long>(job)},
                                        {"f_client_id", static_cast<long long>(b1)},
                                        {"f_source", "/b-data"},
                                        {"f_plugin_cid", ""},
                                        {"f_full_path", "/b-data"}});
        kt::insertRow("t_log", {{"f_account_id", static_cast<long long>(beta)},
                                {"f_log_type", 1},
                                {"f_belong_id", static_cast<long long>(b1)}});
    }
    // The job manager instance is released before the base teardown runs.
    void TearDown() override {
        tqJobDBManager::delInstance();
        BindTest::TearDown();
    }

    // Moves a client into a group, sets its host name and type, and sets f_status to 1. The host
    // text is placed between quotes in the statement.
    static void place(int64_t clientId, int64_t groupId, const std::string& host, int type) {
        kt::exec("UPDATE t_client SET f_client_group_id = " + s(groupId) + ", f_host_name = '" + host +
                 "', f_type = " + std::to_string(type) + ", f_status = 1 WHERE f_client_id = " + s(clientId));
    }

    // beta's marks: its clients, groups, bindings and users by id, their
    // names, host names and machine codes, and the clients its users are
    // bound to.
    std::set<std::string> betaMarks() const {
        // Collects beta's ids and names as text marks such as "client <id>" and "name b-pc". They
        // are passed with the cases to expectOtherAccountUntouched.
        std::set<std::string> marks;
        const std::string of = " WHERE f_account_id = " + s(beta);
        for (const auto& r :
             kt::query("SELECT f_client_id, f_client_name, f_host_name, f_machine_code FROM t_client" + of)) {
            marks.insert({"client " + r[0], "name " + r[1], "host " + r[2], "mc " + r[3]});
        }
        for (const auto& r : kt::query("SELECT f_client_group_id, f_group FROM t_client_group" + of)) {
            marks.insert({"group " + r[0], "name " + r[1]});
        }
        for (const auto& r : kt::query("SELECT f_cluster_bind_id, f_bind_name FROM t_client_cluster_bind" + of)) {
            marks.insert({"bind " + r[0], "name " + r[1]});
        }
        for (const auto& r : kt::query("SELECT f_user_id, f_user FROM t_user" + of)) {
            marks.insert({"user " + r[0], "name " + r[1]});
        }
        // Clients bound, with f_bind = 1, to any user of beta. Through carol this includes alpha's
        // a1 as "bound <a1>".
        for (const auto& r : kt::query("SELECT l.f_client_id FROM t_user_client l, t_user u WHERE l.f_bind = 1 AND "
                                       "u.f_user_id = l.f_user_id AND u.f_account_id = " + s(beta))) {
            marks.insert("bound " + r[0]);
        }
        return marks;
    }

    // The marks of what a read gives back.
    static Marks clientMarks(const tqClientInfoForDB& c) {
        // Marks of one client record in the same form as betaMarks, so a read of beta's client
        // yields marks that betaMarks also holds.
        return {mark("client", c.id), mark("name", c.name), mark("host", c.hostName), mark("mc", c.mac)};
    }
    static void addLeaf(Marks& marks, int64_t id, const String& name, const String& host) {
        marks.push_back(mark("client", id));
        marks.push_back(mark("name", name));
        marks.push_back(mark("host", host));
    }
    // Flattens a group tree into marks for each group and for each of its members.
    static Marks treeMarks(const std::vector<tqClientGroupInTree>& nodes) {
        Marks marks;
        for (const auto& node : nodes) {
            marks.push_back(mark("group", node.id));
            marks.push_back(mark("name", node.name));
            for (const auto& m : node.members) addLeaf(marks, m.id, m.name, m.hostName);
        }
        return marks;
    }
    // Flattens a binding tree the same way, with a bind mark for each node.
    static Marks bindTreeMarks(const std::vector<tqClientBindInTree>& nodes) {
        Marks marks;
        for (const auto& node : nodes) {
            marks.push_back(mark("bind", node.id));
            marks.push_back(mark("name", node.name));
            for (const auto& m : node.members) addLeaf(marks, m.id, m.name, m.hostName);
        }
        return marks;
    }
    // Only the rows of alpha in `table` may change.
    std::vector<kt::OwnRows> alphaRowsOf(std::initializer_list<const char*> tables) const {
        // Pairs each table with alpha's account condition. The list is passed as the last element
        // of a case that writes those tables.
        std::vector<kt::OwnRows> own;
        for (const char* table : tables) own.push_back({table, "f_account_id = " + s(alpha)});
        return own;
    }

    // Ids set in SetUp. Of the groups, only alphaDefault and betaDefault carry the default flag.
    int64_t alphaDefault = 0, alphaGroup = 0, alphaBind = 0, ann = 0;
    int64_t betaDefault = 0, betaGroup = 0, betaBind = 0, b2 = 0, carol = 0;
};

// Each case gives a label, the expected outcome, and a call that turns its answer into marks.
// Where given, it also lists the marks the answer is expected to hold and the alpha tables it may
// write.
TEST_F(OtherAccounts, ClientManagerGivenAnotherAccountsIdsAndNames) {
    // beta's two clients as one list, used as the client list of alpha's writes.
    const String theirClients = String::fromUtf8(ids({b1, b2}));
    // A move of alpha's a2 into beta's group.
    const tqClientGroupMoves intoTheirGroup = {{String::toString(betaGroup), String::toString(a2)}};
    const std::vector<kt::OtherAccountCase> cases = {
        // Registration and state (setClientOnline comes last).
        {"updateLastBakTime", answers(),
         [&] {
             // Uses beta's machine code under alpha. answers() expects no refusal.
             manager->updateLastBakTime(alpha, u"MC-B1", 999);
             return Marks{};
         }},
        {"manageClient", refusedWith(u"IDS_MANAGE_CLIENT_FAILED"),
         [&] {
             manager->manageClient(alpha, b1, 9, 9, u"taken");
             return Marks{};
         }},
        {"isClientExist", answers(),
         [&] { return manager->isClientExist(alpha, u"b-pc") ? Marks{"name b-pc"} : Marks{}; }},
        {"delClient", answers(),
         [&] {
             // delClient of b1 under alpha is expected to raise no error.
             manager->delClient(alpha, b1);
             return Marks{};
         }},
        {"getDefaultGroup", answers(), [&] { return Marks{mark("group", manager->getDefaultGroup(alpha))}; },
         {mark("group", alphaDefault)}},
        // Lookups.
        {"getClientId", refusedWith(u"IDS_FIND_CLIENT_ERROR"),
         [&] { return Marks{mark("client", manager->getClientId(alpha, u"MC-B1"))}; }},
        {"getClientName", refusedWith(u"IDS_FIND_CLIENT_ERROR"),
         [&] { return Marks{mark("name", manager->getClientName(alpha, b1))}; }},
        {"getClientPriority", refusedWith(u"IDS_FIND_CLIENT_ERROR"),
         [&] { return Marks{mark("priority", manager->getClientPriority(alpha, b1))}; }},
        {"getClientBindId", passesMappingError(),
         [&] { return Marks{mark("bind", manager->getClientBindId(alpha, b1))}; }},
        {"getGroupName", passesMappingError(),
         [&] { return Marks{mark("name", manager->getGroupName(alpha, betaGroup))}; }},
        {"getClientInfo", refusedWith(u"IDS_GET_CLIENT_INFO_ERROR"),
         [&] {
             // Reads beta's b1 under alpha into the full client record; the case expects the read
             // to be refused.
             tqClientInfoForDB info;
             manager->getClientInfo(alpha, b1, info);
             return clientMarks(info);
         }},
        {"getClientInfo (id, name, mac, type)", refusedWith(u"IDS_GET_CLIENT_INFO_ERROR"),
         [&] {
             tqClientInfo info;
             manager->getClientInfo(alpha, b1, info);
             return Marks{mark("client", info.id), mark("name", info.name), mark("mc", info.mac)};
         }},
        // Groups: beta's group, alpha's group with beta's clients, and
        // alpha's client moved into beta's group.
        {"addGroup with beta's clients", answers(),
         [&] { return Marks{mark("group", manager->addGroup(alpha, u"a-new", u"", theirClients, {}))}; }, {},
         alphaRowsOf({"t_client_group"})},
        {"addGroup with a move into beta's group", refusedWith(u"IDS_ACCOUNT_CLIENT_GROUP_NOT_EXITS"),
         [&] { return Marks{mark("group", manager->addGroup(alpha, u"a-new2", u"", u"", intoTheirGroup))}; }},
        {"editGroup of beta's group", refusedWith(u"IDS_ACCOUNT_CLIENT_GROUP_NOT_EXITS"),
         [&] {
             // beta's group is refused even with empty lists.
             manager->editGroup(alpha, betaGroup, u"renamed", u"", u"", {});
             return Marks{};
         }},
        {"editGroup with beta's clients", answers(),
         [&] {
             // Renames alpha's own group with beta's clients in the list. Only alpha's
             // t_client_group rows are listed as writable.
             manager->editGroup(alpha, alphaGroup, u"a-renamed", u"", theirClients, {});
             return Marks{};
         },
         {}, alphaRowsOf({"t_client_group"})},
        {"editGroup with a move into beta's group", refusedWith(u"IDS_ACCOUNT_CLIENT_GROUP_NOT_EXITS"),
         [&] {
             // The rename is refused because the move names beta's group.
             manager->editGroup(alpha, alphaGroup, u"a-renamed2", u"", u"", intoTheirGroup);
             return Marks{};
         }},
        {"delGroup of beta's group", refusedWith(u"IDS_ACCOUNT_CLIENT_GROUP_NOT_EXITS"),
         [&] { return Marks{mark("group", manager->delGroup(alpha, betaGroup))}; }},
        {"delGroup of beta's default group", refusedWith(u"IDS_ACCOUNT_CLIENT_GROUP_NOT_EXITS"),
         [&] { return Marks{mark("group", manager->delGroup(alpha, betaDefault))}; }},
        {"isGroupExist", answers(),
         [&] { return manager->isGroupExist(alpha, u"b-group") ? Marks{"name b-group"} : Marks{}; }},
        {"getGroupInfo", refusedWith(u"IDS_GET_GROUP_INFO_ERROR"),
         [&] {
             tqClientGroupInfo info;
             manager->getGroupInfo(alpha, betaGroup, info);
             return Marks{mark("group", info.id), mark("name", info.name)};
         }},
        {"manageGroup", refusedWith(u"IDS_ACCOUNT_CLIENT_GROUP_NOT_EXITS"),
         [&] {
             // manageGroup is given beta's group under alpha.
             manager->manageGroup(alpha, betaGroup, 9, 9);
             return Marks{};
         }},
        {"tqMoveClientsToGroup into beta's group", refusedWith(u"IDS_ACCOUNT_CLIENT_GROUP_NOT_EXITS"),
         [&] {
             // Moves alpha's own a1, yet the target is beta's group, so the call is refused.
             tqMoveClientsToGroup(db, alpha, betaGroup, String::toString(a1));
             return Marks{};
         }},
        {"tqAssignClientGroups with beta's clients", answers(),
         [&] {
             // beta's clients appear both in the main list and in a move into alpha's default
             // group.
             tqAssignClientGroups(db, alpha, alphaGroup, theirClients,
                                  {{String::toString(alphaDefault), theirClients}});
             return Marks{};
         }},
        {"tqAssignClientGroups with a move into beta's group", refusedWith(u"IDS_ACCOUNT_CLIENT_GROUP_NOT_EXITS"),
         [&] {
             tqAssignClientGroups(db, alpha, alphaGroup, u"", intoTheirGroup);
             return Marks{};
         }},
        // Selections and trees.
        {"getAllClientLastBak for beta's user", passesMappingError(),
         [&] {
             // carol is beta's user. Under alpha this read lets a mapping error through, and each
             // name it returns becomes a mark.
             std::vector<tqClientInfoForDB> clients;
             manager->getAllClientLastBak(alpha, carol, clients);
             Marks marks;
             for (const auto& c : clients) marks.push_back(mark("name", c.name));
             return marks;
         }},
        {"getInstalledClients", answers(),
         [&] {
             // The answer is expected to hold both of alpha's host names.
             std::vector<tqInstalledClient> clients;
             manager->getInstalledClients(alpha, clients);
             Marks marks;
             for (const auto& c : clients) marks.push_back(mark("host", c.hostName));
             return marks;
         },
         {"host host-a1", "host host-a2"}},
        {"getOnlineClientIds", answers(),
         [&] {
             std::vector<tqClientInTree> clients;
             // a1 and a2 were given status 1 by place, and both are expected in the answer.
             manager->getOnlineClientIds(alpha, clients);
             Marks marks;
             for (const auto& c : clients) addLeaf(marks, c.id, c.name, c.hostName);
             return marks;
         },
         {mark("client", a1), mark("client", a2)}},
        {"getClients", answers(),
         [&] {
             int64_t position = 0;
             std::vector<tqClientGroupInTree> nodes;
             // Expected marks: alphaGroup and both alpha clients.
             manager->getClients(alpha, position, nodes);
             return treeMarks(nodes);
         },
         {mark("group", alphaGroup), mark("client", a1), mark("client", a2)}},
        {"getAllClientForHome for beta's user", answers(),
         [&] {
             // carol's binding row of alpha's client is beta's: the page
             // shows a1 as bound to no one.
             int64_t position = 0;
             std::vector<tqAuthenClientGroup> nodes;
             manager->getAllClientForHome(alpha, carol, position, nodes);
             Marks marks;
             for (const auto& node : nodes) {
                 marks.push_back(mark("group", node.id));
                 for (const auto& m : node.members) {
                     marks.push_back(mark("client", m.id));
                     marks.push_back(mark("name", m.name));
                     // A member counts as bound only when authenClient is 1. That would give
                     // "bound <a1>", a mark betaMarks holds through carol.
                     if (m.authenClient == 1) marks.push_back(mark("bound", m.id));
                 }
             }
             return marks;
         },
         {mark("client", a1), mark("client", a2)}},
        {"tqIsClientBoundToUser for beta's user", answers(),
         [&] { return tqIsClientBoundToUser(db, alpha, carol, a1) ? Marks{mark("bound", a1)} : Marks{}; }},
        // Last: alpha then has a client of beta's machine code.
        {"setClientOnline with beta's machine code", answers(),
         [&] {
             // A machine code is a client's identity within one account:
             // alpha gets a client of its own.
             bool isNew = false;
             // Registers a client under the name alpha with beta's machine code. isNew must come
             // back true.
             manager->setClientOnline(1, 1, u"alpha", u"MC-B1", u"alpha-host", u"10.0.0.9", u"6.0", isNew);
             EXPECT_TRUE(isNew);
             return Marks{};
         },
         {}, alphaRowsOf({"t_client"})},
    };
    // Runs every case in order against beta's marks as they are before the first case.
    kt::expectOtherAccountUntouched(cases, betaMarks());
}

// The user bindings take a user and a client by id, without an account:
// they join the two only when both exist and belong to one account. Each
// pair across the accounts and each absent id is refused with the key of
// the row it lacks, and no row of any table changes; a release names the
// binding it releases, so it never clears another user's.
TEST_F(OtherAccounts, UserBindingsJoinOnlyOneAccountsUserAndClient) {
    // Rows across the accounts, as bindings made before the check left them,
    // each waiting to be marked; beta's client bound to its own user.
    link(carol, a2, 0);
    // ann of alpha is linked to beta's b2, mirroring carol's link to a2.
    link(ann, b2, 0);
    // b1's bound user is set to carol, a user of its own account.
    setColumn(b1, "f_user_bind_id", s(carol));
    const kt::Outcome noUser = refusedWith(u"IDS_ACCOUNT_USER_NOT_EXITS");
    const kt::Outcome noClient = refusedWith(u"IDS_FIND_CLIENT_ERROR");
    std::deque<std::string> names;  // the cases' names, kept where they are
    std::vector<kt::OtherAccountCase> cases;
    using Operation = void (*)(tqClientDBManager*, int64_t, int64_t);
    // Captureless lambdas convert to plain function pointers, so the one add helper takes any of
    // the three operations.
    const Operation permitBind = [](tqClientDBManager* m, int64_t a, int64_t b) { m->permitBind(a, b); };
    const Operation updateBindStatus = [](tqClientDBManager* m, int64_t a, int64_t b) { m->updateBindStatus(a, b); };
    const Operation delBind = [](tqClientDBManager* m, int64_t a, int64_t b) { m->delBind(a, b); };
    // The case lambdas capture this pointer and the two ids by value, because the loop variables
    // end before the sweep runs.
    tqClientDBManager* const clients = manager;
    const auto add = [&](const std::string& name, int64_t first, int64_t clientId, const kt::Outcome& outcome,
                         Operation operation) {
        // Each case keeps a pointer from c_str(). A deque keeps earlier elements in place as more
        // are pushed back, so those pointers stay valid while cases is used.
        names.push_back(name + " (" + s(first) + ", " + s(clientId) + ")");
        cases.push_back({names.back().c_str(), outcome, [clients, operation, first, clientId] {
                             operation(clients, first, clientId);
                             return Marks{};
                         }});
    };
    // Each pair joins a user of one account with a client of the other: carol with alpha's a1 and
    // a2, ann with beta's b1 and b2. permitBind and updateBindStatus are refused as no client;
    // delBind answers.
    for (const auto& pair : std::vector<std::pair<int64_t, int64_t>>{{carol, a1}, {carol, a2}, {ann, b1}, {ann, b2}}) {
        add("permitBind across accounts", pair.first, pair.second, noClient, permitBind);
        add("updateBindStatus across accounts", pair.first, pair.second, noClient,
            updateBindStatus);
        add("delBind of a binding the client does not have", pair.first, pair.second, answers(),
            delBind);
    }
    // Ids that no user or client has, 0 and -1 among them.
    for (const int64_t absent : {int64_t{999999}, int64_t{0}, int64_t{-1}}) {
        add("permitBind of no user", absent, a1, noUser, permitBind);
        add("permitBind of no client", ann, absent, noClient, permitBind);
        add("updateBindStatus of no user", absent, a1, noUser, updateBindStatus);
        add("updateBindStatus of no client", ann, absent, noClient, updateBindStatus);
        // delBind given absent ids answers without error.
        add("delBind of no binding", absent, b1, answers(), delBind);
        add("delBind of no client", carol, absent, answers(), delBind);
    }
    kt::expectOtherAccountUntouched(cases, betaMarks());

    // Within one account the pair is joined; the rows across stay as they
    // were.
    link(ann, a2, 0);
    // updateBindStatus runs first and permitBind second. The query then shows ann's row set to 1
    // and carol's left at 0, and a2's f_user_bind_id now names ann.
    manager->updateBindStatus(ann, a2);
    manager->permitBind(ann, a2);
    EXPECT_EQ(kt::query("SELECT f_user_id, f_bind FROM t_user_client WHERE f_client_id = " + s(a2) +
                        " ORDER BY f_user_client_id"),
              (Rows{{s(carol), "0"}, {s(ann), "1"}}));
    EXPECT_EQ(column(a2, "f_user_bind_id"), s(ann));
    // Releasing ann's binding sets a2's bound user to 0.
    manager->delBind(ann, a2);
    EXPECT_EQ(column(a2, "f_user_bind_id"), "0");
}

TEST_F(OtherAccounts, ClusterBindManagerGivenAnotherAccountsIdsAndNames) {
    // beta's two clients as one list, used as members of alpha's bindings.
    const String theirClients = String::fromUtf8(ids({b1, b2}));
    const std::vector<kt::OtherAccountCase> cases = {
        {"isBindExist", answers(),
         [&] { return binds->isBindExist(alpha, u"b-bind") ? Marks{"name b-bind"} : Marks{}; }},
        {"addBind with beta's clients", answers(),
         [&] { return Marks{mark("bind", binds->addBind(alpha, 1, u"a-new", u"", theirClients))}; }, {},
         alphaRowsOf({"t_client_cluster_bind"})},
        {"editBind of beta's binding", refusedWith(u"IDS_ACCOUNT_CLIENT_BIND_NOT_EXITS"),
         [&] {
             // beta's binding is refused even with an empty member list.
             binds->editBind(alpha, betaBind, u"renamed", u"", u"");
             return Marks{};
         }},
        {"editBind with beta's clients", answers(),
         [&] {
             // a1 stays a member: the lists below still find it.
             binds->editBind(alpha, alphaBind, u"a-renamed", u"", String::fromUtf8(ids({a1, b1, b2})));
             return Marks{};
         },
         {}, alphaRowsOf({"t_client_cluster_bind", "t_client"})},
        {"delBind of beta's binding", refusedWith(u"IDS_ACCOUNT_CLIENT_BIND_NOT_EXITS"),
         [&] { return Marks{mark("name", binds->delBind(alpha, betaBind))}; }},
        {"getBindInfo", refusedWith(u"IDS_GET_BIND_INFO_ERROR"),
         [&] {
             // Reading beta's binding under alpha is expected to be refused.
             tqClientBindInfo info;
             binds->getBindInfo(alpha, betaBind, info);
             return Marks{mark("bind", info.id), mark("name", info.name)};
         }},
        {"getBindClientInfo", refusedWith(u"IDS_GET_CLIENT_INFO_ERROR"),
         [&] {
             // Reading beta's client b1 through the binding manager is refused with the
             // client-info error.
             tqClientInfoForBind info;
             binds->getBindClientInfo(alpha, b1, info);
             return Marks{mark("client", info.id), mark("name", info.name), mark("mc", info.mac)};
         }},
        {"getBindType", refusedWith(u"IDS_GET_CLIENT_INFO_ERROR"),
         [&] { return Marks{mark("type", binds->getBindType(alpha, betaBind))}; }},
        {"getBindName", refusedWith(u"IDS_GET_CLIENT_INFO_ERROR"),
         [&] { return Marks{mark("name", binds->getBindName(alpha, betaBind))}; }},
        {"getClientBindList", answers(),
         [&] {
             int64_t position = 0;
             std::vector<tqClientBindInTree> nodes;
             // Expected marks: alphaBind with its member a1.
             binds->getClientBindList(alpha, position, nodes);
             return bindTreeMarks(nodes);
         },
         {mark("bind", alphaBind), mark("client", a1)}},
        {"getUnBindClients", answers(),
         [&] {
             int64_t position = 0;
             std::vector<tqClientGroupInTree> groups;
             // Expected marks: a2 and alphaGroup. a1 belongs to alphaBind, so only a2 is listed as
             // in no binding.
             binds->getUnBindClients(alpha, position, groups);
             return treeMarks(groups);
         },
         {mark("group", alphaGroup), mark("client", a2)}},
        {"getBindClients of beta's binding", answers(),
         [&] {
             std::vector<tqClientGroupInTree> groups;
             // beta's binding named under alpha answers without error; the answer is expected to
             // hold alphaGroup.
             binds->getBindClients(alpha, betaBind, groups);
             return treeMarks(groups);
         },
         {mark("group", alphaGroup)}},
        {"getBindMemberInfo of beta's binding", answers(),
         [&] {
             std::vector<tqClientInTreeForBind> members;
             // Answers without error, and each member it returns becomes a set of marks.
             binds->getBindMemberInfo(alpha, betaBind, members);
             Marks marks;
             for (const auto& m : members) addLeaf(marks, m.id, m.name, m.hostName);
             return marks;
         }},
        {"tqAssignClientsToBind into beta's binding", answers(),
         [&] {
             // Assigns alpha's a1 and a2 to beta's binding; the case expects no refusal.
             tqAssignClientsToBind(db, alpha, betaBind, String::fromUtf8(ids({a1, a2})));
             return Marks{};
         }},
    };
    // Runs the cluster-binding cases in order against beta's marks.
    kt::expectOtherAccountUntouched(cases, betaMarks());
}

}  // namespace
