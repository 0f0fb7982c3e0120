// Host id lists: every operation that takes one reads it by the same rule,
// so each accepts and refuses the same forms of a list.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "accounts/user_manager.h"
#include "clients/client_bind_manager.h"
#include "clients/client_manager.h"
#include "core/library.h"
#include "jobs/job_manager.h"
#include "jobs/media_sync_manager.h"
#include "jobs/rt_job_manager.h"
#include "jobs_testing.h"

namespace {

using namespace jobs_testing;
using cpp::lang::String;
using Moves = std::vector<std::pair<String, String>>;

// A form of a list naming the ids a and b.
struct Form {
    // Label passed to SCOPED_TRACE, so a failing expectation reports which form of the list broke
    // it.
    const char* name;
    // Builds the list text from the decimal ids a and b. An accepted form must name exactly a then
    // b, because its rows are compared with those written for the plain "a,b" list.
    std::function<std::string(const std::string& a, const std::string& b)> text;
};

// Each names a and b, in this order.
const std::vector<Form>& acceptedForms() {
    // Built once, on the first call, and shared by every operation. With a "12" and b "13",
    // "leading zeros" gives "0012,13", which must still write the same rows as "12,13".
    static const std::vector<Form> forms = {
        {"plain", [](const std::string& a, const std::string& b) { return a + "," + b; }},
        {"blanks around items", [](const std::string& a, const std::string& b) { return " " + a + " , " + b + " "; }},
        {"tab and line end", [](const std::string& a, const std::string& b) { return "\t" + a + ",\n" + b; }},
        {"leading zeros", [](const std::string& a, const std::string& b) { return "00" + a + "," + b; }},
    };
    return forms;
}

// Each form must make the operation raise and leave its rows untouched. Several forms keep a valid
// id a beside one bad item, so the whole list is refused, not just that item. With a "12" and b
// "13", "empty item" gives "12,,13" and "blank inside an item" gives "12 13". The "out of range"
// item has twenty digits, more than the largest int64_t value.
const std::vector<Form>& refusedForms() {
    static const std::vector<Form> forms = {
        {"empty item", [](const std::string& a, const std::string& b) { return a + ",," + b; }},
        {"trailing comma", [](const std::string& a, const std::string& b) { return a + "," + b + ","; }},
        {"leading comma", [](const std::string& a, const std::string& b) { return "," + a + "," + b; }},
        {"comma alone", [](const std::string&, const std::string&) { return std::string(","); }},
        {"blank list", [](const std::string&, const std::string&) { return std::string(" "); }},
        {"blank item", [](const std::string& a, const std::string& b) { return a + ", ," + b; }},
        {"blank inside an item", [](const std::string& a, const std::string& b) { return a + " " + b; }},
        {"plus sign", [](const std::string& a, const std::string& b) { return "+" + a + "," + b; }},
        {"other separator", [](const std::string& a, const std::string& b) { return a + ";" + b; }},
        {"letters", [](const std::string& a, const std::string&) { return a + ",x"; }},
        {"hexadecimal", [](const std::string& a, const std::string&) { return a + ",0x1"; }},
        {"out of range", [](const std::string& a, const std::string&) { return a + ",99999999999999999999"; }},
        {"statement text", [](const std::string& a, const std::string&) { return a + ") or (1=1"; }},
    };
    return forms;
}

// One operation that takes a list: how to run it on a list, the rows it
// changes, how to put them back, and how it refuses a list (the catalogue
// key; none for cpp::lang::FormatException).
struct Operation {
    // Shown by SCOPED_TRACE for every assertion made while this operation runs.
    const char* name;
    // Ids of the two rows the list names. They are turned to text with s() before any form is
    // built.
    int64_t a, b;
    // Runs the operation on one list. In the accepted loop it is called bare, so a throw there
    // fails the test.
    std::function<void(const String&)> run;
    // Snapshot of every row the operation may change, compared by value before and after a run.
    std::function<Rows()> state;
    // Returns those rows to the baseline. It runs before every list, so no form sees the effects
    // of the one before it.
    std::function<void()> reset;
    // When null, a refused list must raise cpp::lang::FormatException. Otherwise the operation
    // must raise this key through kt::expectCatalogueError; the choice is made in the test loop.
    const char16_t* refusal;
};

// Account alpha with the ordinary user ann; for each kind of list two rows
// to name and a group or binding of the account to put them in.
class HostIdLists : public kt::ManagerTest {
protected:
    // The base fixture is set up first, and only then are the managers created on db. The account
    // and its user follow, because every operation below needs them.
    void SetUp() override {
        kt::ManagerTest::SetUp();
        users = tqUserDBManager::createInstance(db);
        clients = tqClientDBManager::createInstance(db);
        binds = tqClientBindDBManager::createInstance(db);
        jobs = tqJobDBManager::createInstance(db);
        syncs = tqMediaSyncDBManager::createInstance(db);
        alpha = kt::addAccount("alpha");
        ann = kt::addUser(alpha, "ann");
    }
    // The manager instances are deleted before the base fixture is torn down.
    void TearDown() override {
        tqMediaSyncDBManager::delInstance();
        tqRTJobDBManager::delInstance();
        tqJobDBManager::delInstance();
        tqClientBindDBManager::delInstance();
        tqClientDBManager::delInstance();
        tqUserDBManager::delInstance();
        kt::ManagerTest::TearDown();
    }

    // Inserts the rows every operation works on and returns the operations. Each call adds new
    // rows, so the test calls it only once.
    std::vector<Operation> operations() {
        std::vector<Operation> ops;
        // Two clients are shared: the grants, both client group edits and editBind all list c1 and
        // c2.
        const int64_t c1 = kt::addClient(alpha, "MC-1", "pc1");
        const int64_t c2 = kt::addClient(alpha, "MC-2", "pc2");
        // "daily" is flagged f_default 1 and holds s1 and s2 at the start. The strategy reset
        // moves them back here, and "night" is the group they move into.
        const int64_t strategyGroup = kt::insertRow(
            "t_strategy_group", {{"f_account_id", n(alpha)}, {"f_strategy_group", "daily"}, {"f_default", 1}});
        const int64_t night = kt::insertRow(
            "t_strategy_group", {{"f_account_id", n(alpha)}, {"f_strategy_group", "night"}, {"f_default", 0}});
        const int64_t s1 = kt::addStrategy(strategyGroup, "s1");
        const int64_t s2 = kt::addStrategy(strategyGroup, "s2");

        // Grants of ann: the rows written are the list's.
        ops.push_back({"editAuthenClients", c1, c2,
                       [=](const String& list) { users->editAuthenClients(alpha, false, ann, list); },
                       [] { return kt::query("SELECT f_user_id, f_client_id, f_bind FROM t_user_client "
                                             "ORDER BY f_user_client_id"); },
                       [] { kt::exec("DELETE FROM t_user_client"); }, nullptr});
        // No catalogue key, as for editAuthenClients: a refused list must raise FormatException.
        // Because reset empties t_user_strategy, the untouched state is no rows at all.
        ops.push_back({"editAuthenTatics", s1, s2,
                       [=](const String& list) { users->editAuthenTatics(alpha, false, ann, list); },
                       [] { return kt::query("SELECT f_user_id, f_strategy_id FROM t_user_strategy "
                                             "ORDER BY f_user_strategy_id"); },
                       [] { kt::exec("DELETE FROM t_user_strategy"); }, nullptr});

        // Groups: the listed rows move into the edited group, by its own
        // list or by a move into it.
        const int64_t userDef = users->createDefGroup(alpha);
        // Target group of both user edits. u1 and u2 are inserted without a group, and reset then
        // places them in userDef.
        const int64_t userNight = users->createGroup(alpha, u"night", u"");
        const int64_t u1 = kt::insertRow("t_user", {{"f_account_id", n(alpha)}, {"f_user", "u1"}});
        const int64_t u2 = kt::insertRow("t_user", {{"f_account_id", n(alpha)}, {"f_user", "u2"}});
        // Reads every user of the table, ann included, so any stray change to another user also
        // shows as a difference.
        const auto usersState = [] { return kt::query("SELECT f_user_id, f_user_group_id FROM t_user ORDER BY 1"); };
        // Puts every user back in the default group. Afterwards the plain list differs from the
        // baseline only in u1 and u2 now sitting in userNight.
        const auto usersReset = [=] { kt::exec("UPDATE t_user SET f_user_group_id = " + s(userDef)); };
        ops.push_back({"user editGroup", u1, u2,
                       [=](const String& list) { users->editGroup(alpha, userNight, u"night", u"", list, Moves{}); },
                       usersState, usersReset, u"IDS_UPDATE_USER_GROUP_ERROR"});
        // Same edit, but the group's own list is empty and the ids come in one move. The move is
        // keyed by the target group id as text and carries the list.
        ops.push_back({"user editGroup, moves", u1, u2,
                       [=](const String& list) {
                           users->editGroup(alpha, userNight, u"night", u"", u"", {{String::toString(userNight), list}});
                       },
                       usersState, usersReset, u"IDS_UPDATE_USER_GROUP_ERROR"});

        const int64_t clientDef = tqCreateDefaultClientGroup(db, alpha);
        const int64_t clientNight =
            kt::insertRow("t_client_group", {{"f_account_id", n(alpha)}, {"f_group", "night"}, {"f_default", 0}});
        // f_cluster_bind_id is part of the state, so the same snapshot also shows the clients
        // editBind adds to the binding.
        const auto clientsState = [] {
            return kt::query("SELECT f_client_id, f_client_group_id, f_cluster_bind_id FROM t_client ORDER BY 1");
        };
        // Also clears the binding column, because editBind and the client group edits share these
        // t_client rows.
        const auto clientsReset = [=] {
            kt::exec("UPDATE t_client SET f_client_group_id = " + s(clientDef) + ", f_cluster_bind_id = 0");
        };
        ops.push_back({"client editGroup", c1, c2,
                       [=](const String& list) { clients->editGroup(alpha, clientNight, u"night", u"", list, {}); },
                       clientsState, clientsReset, u"IDS_UPDATE_CLIENT_GROUP_ERROR"});
        ops.push_back({"client editGroup, moves", c1, c2,
                       [=](const String& list) {
                           clients->editGroup(alpha, clientNight, u"night", u"", u"",
                                              {{String::toString(clientNight), list}});
                       },
                       clientsState, clientsReset, u"IDS_UPDATE_CLIENT_GROUP_ERROR"});
        const int64_t bind = addBind(alpha, "pair");
        // The list names the binding's clients. Its effect is read from t_client, not from a table
        // of the binding.
        ops.push_back({"editBind", c1, c2,
                       [=](const String& list) { binds->editBind(alpha, bind, u"pair", u"", list); }, clientsState,
                       clientsReset, u"IDS_UPDATE_CLIENT_BIND_ERROR"});

        // j1 and j2 start in jobDef, the group the reset returns them to; jobNight is where both
        // job edits move them.
        const int64_t jobDef = addGroup(alpha, ann, "default", JOB_GROUP_NORMAL, 1);
        const int64_t jobNight = addGroup(alpha, ann, "night", JOB_GROUP_NORMAL);
        const int64_t j1 = addJob(jobDef, "j1");
        const int64_t j2 = addJob(jobDef, "j2");
        const auto jobsState = [] { return kt::query("SELECT f_job_id, f_job_group_id FROM t_job ORDER BY 1"); };
        const auto jobsReset = [=] { kt::exec("UPDATE t_job SET f_job_group_id = " + s(jobDef)); };
        ops.push_back({"job editGroup", j1, j2,
                       [=](const String& list) { jobs->editGroup(alpha, jobNight, u"night", u"", list, {}); },
                       jobsState, jobsReset, u"IDS_UPDATE_JOB_GROUP_ERROR"});
        ops.push_back({"job editGroup, moves", j1, j2,
                       [=](const String& list) {
                           jobs->editGroup(alpha, jobNight, u"night", u"", u"", {{String::toString(jobNight), list}});
                       },
                       jobsState, jobsReset, u"IDS_UPDATE_JOB_GROUP_ERROR"});

        const auto strategiesState = [] {
            return kt::query("SELECT f_strategy_id, f_strategy_group_id FROM t_strategy ORDER BY 1");
        };
        const auto strategiesReset = [=] {
            kt::exec("UPDATE t_strategy SET f_strategy_group_id = " + s(strategyGroup));
        };
        // Strategy groups are edited through the job manager. The list moves s1 and s2 from
        // "daily" into "night".
        ops.push_back({"editStrategyGroup", s1, s2,
                       [=](const String& list) { jobs->editStrategyGroup(alpha, night, u"night", u"", list, {}); },
                       strategiesState, strategiesReset, u"IDS_UPDATE_STRATEGY_GROUP_ERROR"});
        ops.push_back({"editStrategyGroup, moves", s1, s2,
                       [=](const String& list) {
                           jobs->editStrategyGroup(alpha, night, u"night", u"", u"", {{String::toString(night), list}});
                       },
                       strategiesState, strategiesReset, u"IDS_UPDATE_STRATEGY_GROUP_ERROR"});

        // dest is the destination server and never appears in the list; m1 and m2 are the sources
        // it names.
        const int64_t m1 = kt::addMediaSvr(alpha, "host1", "MAC-1");
        const int64_t m2 = kt::addMediaSvr(alpha, "host2", "MAC-2");
        const int64_t dest = kt::addMediaSvr(alpha, "dest", "MAC-D");
        // The list becomes the job's source field. A refused list must raise the media sync key
        // rather than FormatException.
        ops.push_back({"addMediaSyncJob", m1, m2,
                       [=](const String& list) {
                           tqMediaSyncJobInfo job;
                           job.accountId = alpha;
                           job.userId = ann;
                           job.name = u"sync";
                           job.sourceMediaSvrIds = list;
                           job.destMediaSvrId = dest;
                           syncs->addMediaSyncJob(job);
                       },
                       [] {
                           // The stored source text is compared along with the body MACs. An
                           // accepted form with blanks or leading zeros therefore passes only if
                           // it is stored exactly as "a,b" was.
                           Rows rows = kt::query("SELECT f_source_media_svr_ids FROM t_media_sync_job");
                           const Rows bodies = kt::query("SELECT f_execbody_mac FROM t_rt_body ORDER BY 1");
                           rows.insert(rows.end(), bodies.begin(), bodies.end());
                           return rows;
                       },
                       [] {
                           // Clears the sync jobs, the bodies and the real-time jobs, so each run
                           // starts from empty tables and adds a fresh job.
                           kt::exec("DELETE FROM t_media_sync_job");
                           kt::exec("DELETE FROM t_rt_body");
                           kt::exec("DELETE FROM t_rt_job");
                       },
                       u"IDS_MEDIA_SYNC_SOURCE_LIST_INVALID"});
        return ops;
    }

    // Instances come from createInstance and are released by the delInstance calls in TearDown,
    // not by the fixture.
    tqUserDBManager* users = nullptr;
    tqClientDBManager* clients = nullptr;
    tqClientBindDBManager* binds = nullptr;
    tqJobDBManager* jobs = nullptr;
    tqMediaSyncDBManager* syncs = nullptr;
    int64_t alpha = 0;
    int64_t ann = 0;
};

// For each operation the plain list must change its rows. Every accepted form must then give the
// same rows, and every refused form must raise and change nothing.
TEST_F(HostIdLists, EveryOperationAcceptsAndRefusesTheSameForms) {
    for (const Operation& op : operations()) {
        SCOPED_TRACE(op.name);
        const std::string a = s(op.a);
        const std::string b = s(op.b);
        // The reset runs first because operations() has just inserted rows, and operations that
        // share tables may have changed them.
        op.reset();
        const Rows untouched = op.state();
        op.run(String::fromUtf8(a + "," + b));
        const Rows listed = op.state();
        // Without a change, an operation that ignored its list would pass every accepted form
        // trivially. ASSERT stops the test here.
        ASSERT_NE(listed, untouched);

        for (const Form& form : acceptedForms()) {
            SCOPED_TRACE(form.name);
            op.reset();
            op.run(String::fromUtf8(form.text(a, b)));
            EXPECT_EQ(op.state(), listed);
        }
        for (const Form& form : refusedForms()) {
            SCOPED_TRACE(form.name);
            op.reset();
            const String list = String::fromUtf8(form.text(a, b));
            // The operation's refusal field decides whether a catalogue key or FormatException is
            // expected.
            if (op.refusal != nullptr) {
                kt::expectCatalogueError([&] { op.run(list); }, op.refusal);
            } else {
                EXPECT_THROW(op.run(list), cpp::lang::FormatException);
            }
            // A refusal must write nothing, not even a partial move of a before the bad item is
            // reached.
            EXPECT_EQ(op.state(), untouched);
        }
    }
}

}  // namespace
