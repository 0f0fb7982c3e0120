// Single cluster bindings: the name test, creating, editing and deleting a
// binding with its members, all or nothing, and the reads of one binding
// or client.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include "bind_fixture.h"
#include "kelvo_test/concurrent.h"
#include "kelvo_test/conflict_budget.h"
#include "records/client_records.h"
#include "relmap/relmap.h"

namespace {

using namespace clienttest;
using cpp::lang::String;

using ClusterBinds = BindTest;

TEST_F(ClusterBinds, AddAndNameTest) {
    // Members: the account's listed clients, deleted ones too; another
    // account's client and an id of no client change nothing.
    const int64_t id = binds->addBind(alpha, 4, u"web", u"front ends",
                                      String::fromUtf8(ids({a1, a3, b1, b1 + 100})));
    EXPECT_PRED_FORMAT2(kt::sameColumns, bindRow(id), binding(alpha, "web", "front ends", 4));
    EXPECT_EQ(members(id), ids({a1, a3}));

    const int64_t empty = binds->addBind(alpha, -1, u"spare", u"", u"");
    EXPECT_PRED_FORMAT2(kt::sameColumns, bindRow(empty), binding(alpha, "spare", "", -1));
    EXPECT_EQ(members(empty), "");

    EXPECT_TRUE(binds->isBindExist(alpha, u"web"));
    EXPECT_FALSE(binds->isBindExist(beta, u"web"));
    EXPECT_FALSE(binds->isBindExist(alpha, u"web' OR '1'='1"));

    // A name the account uses is refused; another account may use it.
    kt::expectCatalogueError([&] { binds->addBind(alpha, 1, u"web", u"", String::fromUtf8(ids({a2}))); },
                             u"IDS_BIND_EXIST");
    EXPECT_EQ(members(id), ids({a1, a3}));
    const int64_t theirs = binds->addBind(beta, 1, u"web", u"", String::fromUtf8(ids({b1})));
    EXPECT_EQ(members(theirs), ids({b1}));
    EXPECT_EQ(count("t_client_cluster_bind"), "3");

    // The name test of a binding that cannot be read: false for the
    // question, an error (not a second binding) for the insert.
    kt::MissingTable missing("t_client_cluster_bind");
    EXPECT_FALSE(binds->isBindExist(alpha, u"web"));
    kt::expectCatalogueError([&] { binds->addBind(alpha, 1, u"new", u"", u""); }, u"IDS_ADD_CLIENT_BIND_ERROR");
}

TEST_F(ClusterBinds, BadInputWritesNothing) {
    const std::string longName(51, 'n');
    const std::string longDescription(201, 'd');
    const struct {
        std::string name, description, list;
        const char16_t* key;
    } cases[] = {
        {"web", "", "1,x", u"IDS_UPDATE_CLIENT_BIND_ERROR"},
        {"web", "", "1,,2", u"IDS_UPDATE_CLIENT_BIND_ERROR"},
        {"web", "", "1) or (1=1", u"IDS_UPDATE_CLIENT_BIND_ERROR"},
        {longName, "", "", u"IDS_ADD_CLIENT_BIND_ERROR"},
        {"web", longDescription, "", u"IDS_ADD_CLIENT_BIND_ERROR"},
    };
    const int64_t bind = addBindRow(alpha, "old");
    putInBind(a1, bind);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list + " " + std::to_string(c.name.size()) + " " + std::to_string(c.description.size()));
        kt::expectCatalogueError(
            [&] {
                binds->addBind(alpha, 1, String::fromUtf8(c.name), String::fromUtf8(c.description),
                               String::fromUtf8(c.list));
            },
            c.key);
        EXPECT_EQ(count("t_client_cluster_bind"), "1");
        // The same input for an edit: refused, the binding as it was.
        const char16_t* editKey = c.key == std::u16string(u"IDS_ADD_CLIENT_BIND_ERROR") ? u"IDS_EDIT_CLIENT_BIND_ERROR"
                                                                                         : c.key;
        kt::expectCatalogueError(
            [&] {
                binds->editBind(alpha, bind, String::fromUtf8(c.name), String::fromUtf8(c.description),
                                String::fromUtf8(c.list));
            },
            editKey);
        EXPECT_PRED_FORMAT2(kt::sameColumns, bindRow(bind), binding(alpha, "old", "NULL", 1));
        EXPECT_EQ(members(bind), s(a1));
    }
}

TEST_F(ClusterBinds, AddIsAllOrNothing) {
    // The member update fails: no binding is left behind without members.
    kt::FailingStatement failing("t_client", "UPDATE", "NEW.f_cluster_bind_id <> 0");
    kt::expectCatalogueError([&] { binds->addBind(alpha, 1, u"web", u"", String::fromUtf8(ids({a1}))); },
                             u"IDS_UPDATE_CLIENT_BIND_ERROR");
    EXPECT_EQ(count("t_client_cluster_bind"), "0");
}

TEST_F(ClusterBinds, ClientsMoveBetweenBindings) {
    const int64_t first = binds->addBind(alpha, 1, u"A", u"", String::fromUtf8(ids({a1, a2})));
    const int64_t second = binds->addBind(alpha, 1, u"B", u"", String::fromUtf8(ids({a2, a3})));
    EXPECT_EQ(members(first), s(a1));
    EXPECT_EQ(members(second), ids({a2, a3}));

    binds->editBind(alpha, first, u"A", u"", String::fromUtf8(ids({a3})));
    EXPECT_EQ(members(first), s(a3));
    EXPECT_EQ(members(second), s(a2));
    EXPECT_EQ(column(a1, "f_cluster_bind_id"), "0");  // released by the edit
}

TEST_F(ClusterBinds, Edit) {
    const int64_t bind = addBindRow(alpha, "old", 7);
    const int64_t other = addBindRow(alpha, "other");
    putInBind(a1, bind);
    putInBind(a2, other);
    const int64_t theirs = addBindRow(beta, "theirs");
    putInBind(b1, theirs);

    // Another binding's name may be taken; type and account stay.
    binds->editBind(alpha, bind, u"other", u"now described", String::fromUtf8(ids({a3, b1})));
    EXPECT_PRED_FORMAT2(kt::sameColumns, bindRow(bind), binding(alpha, "other", "now described", 7));
    EXPECT_EQ(members(bind), s(a3));
    EXPECT_EQ(members(theirs), s(b1));  // another account's client stays where it was

    binds->editBind(alpha, bind, u"other", u"", u"");
    EXPECT_EQ(members(bind), "");
    EXPECT_EQ(members(other), s(a2));

    // Another account's binding, or none: refused, nothing changes.
    for (int64_t absent : {theirs, theirs + 100}) {
        kt::expectCatalogueError([&] { binds->editBind(alpha, absent, u"mine", u"", String::fromUtf8(ids({a1}))); },
                                 u"IDS_ACCOUNT_CLIENT_BIND_NOT_EXITS");
    }
    EXPECT_PRED_FORMAT2(kt::sameColumns, bindRow(theirs), binding(beta, "theirs", "NULL", 1));
    EXPECT_EQ(column(a1, "f_cluster_bind_id"), "0");
}

TEST_F(ClusterBinds, EditIsAllOrNothing) {
    const int64_t bind = addBindRow(alpha, "old");
    putInBind(a1, bind);
    {
        // The new members cannot be written: name and members as before.
        kt::FailingStatement failing("t_client", "UPDATE", "NEW.f_cluster_bind_id <> 0");
        kt::expectCatalogueError([&] { binds->editBind(alpha, bind, u"new", u"d", String::fromUtf8(ids({a2}))); },
                                 u"IDS_UPDATE_CLIENT_BIND_ERROR");
    }
    EXPECT_PRED_FORMAT2(kt::sameColumns, bindRow(bind), binding(alpha, "old", "NULL", 1));
    EXPECT_EQ(members(bind), s(a1));
    {
        // The old members cannot be released: the server's error passes on.
        kt::FailingStatement failing("t_client", "UPDATE", "NEW.f_cluster_bind_id = 0");
        EXPECT_THROW(binds->editBind(alpha, bind, u"new", u"d", String::fromUtf8(ids({a2}))), tqorm::tqORMException);
    }
    EXPECT_PRED_FORMAT2(kt::sameColumns, bindRow(bind), binding(alpha, "old", "NULL", 1));
    EXPECT_EQ(members(bind), s(a1));
    {
        kt::FailingStatement failing("t_client_cluster_bind", "UPDATE", "1 = 1");
        kt::expectCatalogueError([&] { binds->editBind(alpha, bind, u"new", u"d", u""); },
                                 u"IDS_EDIT_CLIENT_BIND_ERROR");
    }
    EXPECT_EQ(members(bind), s(a1));
}

// A lock conflict that outlasts the runs again: the step's key with the
// server's error as its cause, nothing written. Another connection holds a
// new member's row; the library's session gives up on a lock at once.
TEST_F(ClusterBinds, ALastingLockConflictEndsInTheStepsKeyWithTheServersCause) {
    if (kt::scalar("SELECT @@global.wsrep_on") == "1") GTEST_SKIP() << "row locks are per node on a cluster";
    const int64_t bind = addBindRow(alpha, "old");
    putInBind(a1, bind);
    struct Held {
        tqorm::tqDatabase* db;
        int64_t client;
        bool held = true;
        Held(tqorm::tqDatabase* d, int64_t c) : db(d), client(c) {
            kt::exec("START TRANSACTION");
            kt::exec("UPDATE t_client SET f_status = 9 WHERE f_client_id = " + s(client));
            db->execute(u"SET SESSION innodb_lock_wait_timeout = 0", nullptr);
        }
        void release() {
            if (held) kt::exec("ROLLBACK");
            held = false;
        }
        ~Held() {
            release();
            db->execute(u"SET SESSION innodb_lock_wait_timeout = DEFAULT", nullptr);
        }
    } held(db, a2);
    // A budget the test waits out.
    const kt::ConflictBudget budget(std::chrono::milliseconds(300));

    try {
        binds->editBind(alpha, bind, u"new", u"d", String::fromUtf8(ids({a2})));
        ADD_FAILURE() << "no exception";
    } catch (const cpp::lang::Exception& e) {
        EXPECT_EQ(e.getMessage().toUtf8(), tqLoadString(u"IDS_UPDATE_CLIENT_BIND_ERROR").toUtf8());
        const auto* cause = dynamic_cast<const tqorm::tqORMException*>(e.getCause());
        ASSERT_NE(cause, nullptr) << e.toString().toUtf8();
        EXPECT_EQ(cause->getErrorId(), tqorm::TQ_ERR_LOCK_WAIT_TIMEOUT);
    }
    held.release();
    EXPECT_PRED_FORMAT2(kt::sameColumns, bindRow(bind), binding(alpha, "old", "NULL", 1));
    EXPECT_EQ(members(bind), s(a1));

    binds->editBind(alpha, bind, u"new", u"d", String::fromUtf8(ids({a2})));
    EXPECT_PRED_FORMAT2(kt::sameColumns, bindRow(bind), binding(alpha, "new", "d", 1));
    EXPECT_EQ(members(bind), s(a2));
}

// Edits of different bindings of one account from many threads at once
// (their clients interleaved in every index) neither fail nor disturb each
// other: each binding ends with the members of its last edit.
TEST_F(ClusterBinds, ConcurrentEditsOfDifferentBindings) {
    constexpr int kThreads = 16;
    constexpr int kCalls = 50;
    constexpr int kClients = 4;
    std::vector<int64_t> bindIds;
    std::vector<std::vector<int64_t>> clients(kThreads);
    for (int t = 0; t < kThreads; ++t) bindIds.push_back(addBindRow(alpha, "bind " + s(t)));
    for (int k = 0; k < kClients; ++k) {
        for (int t = 0; t < kThreads; ++t) {
            const std::string name = s(t) + "-" + s(k);
            clients[t].push_back(kt::addClient(alpha, "MC-" + name, name));
        }
    }
    // The member lists of a thread's edits, by the clients' places in its list.
    const std::vector<std::vector<int>> lists = {{0, 1}, {2, 3}, {0, 2, 3}, {}};
    auto listOf = [&](int t, int i) {
        std::string out;
        for (int k : lists[(t + i) % lists.size()]) out += (out.empty() ? "" : ",") + s(clients[t][k]);
        return out;
    };

    const std::vector<std::string> failures = kt::runConcurrently(kThreads, kCalls, [&](int t, int i) {
        binds->editBind(alpha, bindIds[t], String::fromUtf8("bind " + s(t)), String::fromUtf8("call " + s(i)),
                        String::fromUtf8(listOf(t, i)));
    });
    EXPECT_EQ(std::vector<std::string>{}, failures);

    std::size_t bound = 0;
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE("thread " + s(t));
        EXPECT_EQ(members(bindIds[t]), listOf(t, kCalls - 1));
        EXPECT_PRED_FORMAT2(kt::sameColumns, bindRow(bindIds[t]),
                            binding(alpha, "bind " + s(t), "call " + s(kCalls - 1), 1));
        bound += lists[(t + kCalls - 1) % lists.size()].size();
    }
    EXPECT_EQ(count("t_client", "f_cluster_bind_id <> 0"), std::to_string(bound));  // no client elsewhere
}

// Edits of one binding at once run one after the other: it ends with the
// members of exactly one of them, never a mix.
TEST_F(ClusterBinds, ConcurrentEditsOfOneBindingLeaveOneEditsMembers) {
    const int64_t bind = addBindRow(alpha, "shared");
    const int64_t a4 = kt::addClient(alpha, "MC-A4", "a4");
    const std::vector<std::string> lists = {ids({a1, a2}), ids({a3, a4}), ids({a2, a3}), ids({a4})};
    const std::vector<std::string> failures = kt::runConcurrently(8, 20, [&](int t, int i) {
        binds->editBind(alpha, bind, u"shared", u"", String::fromUtf8(lists[(t + i) % lists.size()]));
    });
    EXPECT_EQ(std::vector<std::string>{}, failures);
    const std::string found = members(bind);
    EXPECT_NE(std::find(lists.begin(), lists.end(), found), lists.end()) << found;
    const auto memberCount = std::count(found.begin(), found.end(), ',') + 1;
    EXPECT_EQ(count("t_client", "f_cluster_bind_id <> 0"), std::to_string(memberCount));  // none elsewhere
}

TEST_F(ClusterBinds, DeleteReturnsTheNameAndReleasesTheMembers) {
    const int64_t bind = addBindRow(alpha, "web");
    const int64_t other = addBindRow(alpha, "db");
    putInBind(a1, bind);
    putInBind(a3, bind);
    putInBind(a2, other);
    putInBind(b1, bind);  // another account's client holding the same id

    ASSERT_EQ(tqJobDBManager::getInstance(), nullptr);
    EXPECT_EQ(binds->delBind(alpha, bind).toUtf8(), "web");
    // The jobs go on this manager's connection: no job manager is made.
    EXPECT_EQ(tqJobDBManager::getInstance(), nullptr);
    EXPECT_PRED_FORMAT2(kt::sameColumns, bindRow(bind), kt::NamedRow{});
    EXPECT_EQ(members(bind), s(b1));
    EXPECT_EQ(members(other), s(a2));
    kt::expectCatalogueError([&] { binds->getBindName(alpha, bind); }, u"IDS_GET_CLIENT_INFO_ERROR");

    // Another account's binding, or one deleted already.
    const int64_t theirs = addBindRow(beta, "theirs");
    for (int64_t absent : {theirs, bind}) {
        kt::expectCatalogueError([&] { binds->delBind(alpha, absent); }, u"IDS_ACCOUNT_CLIENT_BIND_NOT_EXITS");
    }
    EXPECT_PRED_FORMAT2(kt::sameColumns, bindRow(theirs), binding(beta, "theirs", "NULL", 1));
}

TEST_F(ClusterBinds, DeleteIsAllOrNothing) {
    const int64_t bind = addBindRow(alpha, "web");
    putInBind(a1, bind);
    {
        kt::FailingStatement failing("t_client_cluster_bind", "DELETE", "OLD.f_cluster_bind_id = " + s(bind));
        kt::expectCatalogueError([&] { binds->delBind(alpha, bind); }, u"IDS_DEL_CLIENT_BIND_ERROR");
    }
    EXPECT_EQ(members(bind), s(a1));  // the members are not lost with the binding kept
    {
        kt::FailingStatement failing("t_client", "UPDATE", "NEW.f_cluster_bind_id = 0");
        kt::expectCatalogueError([&] { binds->delBind(alpha, bind); }, u"IDS_MOVE_CLIENT_TO_GROUP_ERROR");
    }
    EXPECT_PRED_FORMAT2(kt::sameColumns, bindRow(bind), binding(alpha, "web", "NULL", 1));
    EXPECT_EQ(members(bind), s(a1));
}

TEST_F(ClusterBinds, Reads) {
    const int64_t bind = addBindRow(alpha, "web", -1);
    kt::exec("UPDATE t_client_cluster_bind SET f_description = 'it''s' WHERE f_cluster_bind_id = " + s(bind));
    const int64_t bare = addBindRow(alpha, "bare", 3);
    const int64_t theirs = addBindRow(beta, "theirs");

    tqClientBindInfo info;
    binds->getBindInfo(alpha, bind, info);
    EXPECT_EQ(info.id, bind);
    EXPECT_EQ(info.bindType, -1);  // the sign is kept
    EXPECT_EQ(info.name.toUtf8(), "web");
    EXPECT_EQ(info.description.toUtf8(), "it's");
    binds->getBindInfo(alpha, bare, info);
    EXPECT_EQ(info.description.toUtf8(), "");  // none stored
    EXPECT_EQ(binds->getBindType(alpha, bind), -1);
    EXPECT_EQ(binds->getBindName(alpha, bare).toUtf8(), "bare");

    kt::exec("UPDATE t_client SET f_ver = '3.1', f_client_ip = '10.0.0.3', f_type = 2, f_os_type = 9, f_status = 1, "
             "f_priority = 5, f_agent_kinds = 12 WHERE f_client_id = " + s(a3));
    tqClientInfoForBind client;
    binds->getBindClientInfo(alpha, a3, client);  // deleted, in no binding: still read
    EXPECT_EQ(client.id, a3);
    EXPECT_EQ(client.name.toUtf8(), "a3 (deleted)");
    EXPECT_EQ(client.version.toUtf8(), "3.1");
    EXPECT_EQ(client.hostName.toUtf8(), "a3 (deleted)");
    EXPECT_EQ(client.mac.toUtf8(), "MC-A3");
    EXPECT_EQ(client.ip.toUtf8(), "10.0.0.3");
    EXPECT_EQ(client.type, 2);
    EXPECT_EQ(client.osType, 9);
    EXPECT_EQ(client.status, 1);
    EXPECT_EQ(client.priority, 5);
    EXPECT_EQ(client.agentKinds, 12);

    // Absent for the account, or failing: each read's key; the record kept.
    const struct {
        const char* name;
        std::function<void(int64_t)> read;
        int64_t absent;
        const char16_t* key;
    } reads[] = {
        {"getBindInfo", [&](int64_t id) { binds->getBindInfo(alpha, id, info); }, theirs, u"IDS_GET_BIND_INFO_ERROR"},
        {"getBindType", [&](int64_t id) { binds->getBindType(alpha, id); }, theirs, u"IDS_GET_CLIENT_INFO_ERROR"},
        {"getBindName", [&](int64_t id) { binds->getBindName(alpha, id); }, theirs, u"IDS_GET_CLIENT_INFO_ERROR"},
        {"getBindClientInfo", [&](int64_t id) { binds->getBindClientInfo(alpha, id, client); }, b1,
         u"IDS_GET_CLIENT_INFO_ERROR"},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.name);
        kt::expectCatalogueError([&] { r.read(r.absent); }, r.key);
        kt::expectCatalogueError([&] { r.read(r.absent + 100); }, r.key);
    }
    EXPECT_EQ(info.name.toUtf8(), "bare");
    EXPECT_EQ(client.id, a3);
    kt::MissingTable missingBinds("t_client_cluster_bind");
    kt::MissingTable missingClients("t_client");
    for (const auto& r : reads) {
        SCOPED_TRACE(r.name);
        kt::expectCatalogueError([&] { r.read(r.name == std::string("getBindClientInfo") ? a1 : bind); }, r.key);
    }
}

}  // namespace
