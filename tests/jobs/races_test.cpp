// Two requests at once: writes that check a name, a registration or a row
// they name race each other, or a delete of that row, and must end as if
// they ran one after the other.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "accounts/user_manager.h"
#include "job_fixture.h"
#include "jobs/media_sync_manager.h"
#include "jobs/rt_job_manager.h"
#include "kelvo_test/races.h"

namespace {

using namespace jobs_testing;
using cpp::lang::String;

// Rounds per case, each on fresh rows and names.
constexpr int kRounds = 10;
// Pair cases race only two requests per round and run this many rounds, against kRounds for the
// cases that race kThreads requests.
constexpr int kPairRounds = 15;
// Requests per round in OneName and FoundOrMade; per-thread vectors (`ids` filled by renaming
// setups, `answers`) hold kThreads slots, and thread t reads or writes only slot t.
constexpr int kThreads = 8;

// Every name built here as a std::string passes through this before it reaches a manager's record.
String u(const std::string& text) { return String::fromUtf8(text); }

// The managers for users, media synchronisation and real-time jobs sit beside the fixture's
// `jobs`. The request lambdas capture the fixture by reference, so `ids`, `id` and `text` written
// by a round's setup are what that round's requests read.
class Races : public JobFixtureWith<tqUserDBManager, tqMediaSyncDBManager, tqRTJobDBManager> {
protected:
    void SetUp() override {
        // The base SetUp must run first: `db` and `alpha` used below come from it.
        JobFixtureWith::SetUp();
        // The strategy group that the OneName strategy cases and the Pair strategy cases put their
        // strategies in.
        strategies = tqCreateDefaultStrategyGroup(db, alpha);
        // Destination of every syncJob; the source is the fixture's `mediaSvr`, so two sync jobs
        // of one round differ only by name.
        dest = kt::addMediaSvr(alpha, "dest", "MS-D");
    }

    tqMediaSyncDBManager* sync() { return the<tqMediaSyncDBManager>(); }
    tqRTJobDBManager* rt() { return the<tqRTJobDBManager>(); }

    // An `id` of 0 makes the record an add; an existing id makes editStrategy or delStrategy act
    // on that strategy. The type is "file" in every case.
    tqStrategyInfo strategy(int64_t groupId, const std::string& name, int64_t id = 0) const {
        tqStrategyInfo info;
        info.strategyId = id;
        info.groupId = groupId;
        info.name = u(name);
        info.type = u"file";
        return info;
    }
    tqMediaSyncJobInfo syncJob(const std::string& name) const {
        tqMediaSyncJobInfo job;
        job.accountId = alpha;
        job.userId = ann;
        job.name = u(name);
        // The source list is a text of ids, here the one media server id in decimal.
        job.sourceMediaSvrIds = u(s(mediaSvr));
        job.destMediaSvrId = dest;
        return job;
    }
    // Takes the account and user so that crowd requests can write as owners other than alpha and
    // ann.
    static tqRTJobInfo cdpRTJob(const std::string& name, int64_t accountId, int64_t userId) {
        tqRTJobInfo job;
        job.accountId = accountId;
        job.userId = userId;
        job.name = u(name);
        job.type = tqCdpRTJobType();
        return job;
    }

    // `strategies` is the group made in SetUp; `dest` the destination media server.
    int64_t strategies = 0, dest = 0;
    // What a round's setup made for its requests.
    std::vector<int64_t> ids;
    // The last row a setup made and its name, read by the round's requests and check.
    int64_t id = 0;
    std::string text;
};

// The round's fresh name.
std::string nameOf(const char* prefix, int round) { return std::string(prefix) + "-" + std::to_string(round); }

// Requests of one name at once: exactly one answers, every other is refused
// with the name's "exists" key, and one row bears the name.
struct OneName {
    const char* what;
    // Runs once per round before the race, on the round's name.
    std::function<void(const std::string& name)> setup;
    // Gets the thread index so renaming cases can edit thread t's own row, ids[t].
    std::function<void(const std::string& name, int thread)> request;
    // Returns the row count as text; the test expects "1".
    std::function<std::string(const std::string& name)> rowsNamed;
    const char16_t* existsKey;
};

TEST_F(Races, OneNameAtOnceIsStoredOnce) {
    // Setup of the add cases, which need no rows before the race.
    const auto none = [](const std::string&) {};
    const std::vector<OneName> cases = {
        {"job group", none,
         [&](const std::string& name, int) { jobs->addGroup(alpha, ann, u(name), u"", u"", {}, JOB_GROUP_NORMAL); },
         [&](const std::string& name) { return count("t_job_group", "f_job_group = '" + name + "'"); },
         u"IDS_JOB_GROUP_EXISTS"},
        {"strategy group", none,
         [&](const std::string& name, int) { jobs->addStrategyGroup(alpha, u(name), u"", u"", {}); },
         [&](const std::string& name) { return count("t_strategy_group", "f_strategy_group = '" + name + "'"); },
         u"IDS_STRATEGY_GROUP_EXISTS"},
        {"job", none,
         [&](const std::string& name, int) {
             // Every thread sends the same name into the same group, annOther, so all but one must
             // meet the name check.
             tqJobInfo job = record(annOther, name);
             jobs->addJob(alpha, ann, job);
         },
         [&](const std::string& name) { return count("t_job", "f_job_name = '" + name + "'"); },
         u"IDS_JOB_NAME_HAS_REPEAT"},
        {"strategy", none,
         [&](const std::string& name, int) {
             tqStrategyInfo info = strategy(strategies, name);
             jobs->addStrategy(alpha, info);
         },
         [&](const std::string& name) { return count("t_strategy", "f_strategy_name = '" + name + "'"); },
         u"IDS_ADD_STRATEGY_FAILED2"},
        {"media synchronisation job", none,
         [&](const std::string& name, int) {
             tqMediaSyncJobInfo job = syncJob(name);
             // The job is counted in t_rt_job, so the name it must not repeat is a real-time job
             // name.
             sync()->addMediaSyncJob(job);
         },
         [&](const std::string& name) { return count("t_rt_job", "f_rt_job_name = '" + name + "'"); },
         u"IDS_JOB_NAME_HAS_REPEAT"},
        {"job renamed",
         [&](const std::string& name) {
             // Cleared each round, since the request reads ids[t]; each thread gets its own job
             // with its own old name, so the threads meet only on the new name, not on one row.
             ids.clear();
             for (int t = 0; t < kThreads; ++t) ids.push_back(addJob(annOther, name + "-old-" + std::to_string(t)));
         },
         [&](const std::string& name, int t) {
             tqJobInfo job = record(annOther, name);
             // The job id makes the record an edit of thread t's job rather than an add.
             job.jobId = ids[t];
             jobs->editJob(alpha, ann, annOther, job);
         },
         [&](const std::string& name) { return count("t_job", "f_job_name = '" + name + "'"); },
         u"IDS_JOB_NAME_HAS_REPEAT"},
        {"strategy renamed",
         [&](const std::string& name) {
             ids.clear();
             for (int t = 0; t < kThreads; ++t) {
                 ids.push_back(kt::addStrategy(strategies, name + "-old-" + std::to_string(t)));
             }
         },
         [&](const std::string& name, int t) {
             // Passing ids[t] makes editStrategy rename thread t's strategy to the shared name.
             tqStrategyInfo info = strategy(strategies, name, ids[t]);
             jobs->editStrategy(alpha, info);
         },
         [&](const std::string& name) { return count("t_strategy", "f_strategy_name = '" + name + "'"); },
         u"IDS_EDIT_STRATEGY_FAILED2"},
        {"media synchronisation job renamed",
         [&](const std::string& name) {
             ids.clear();
             for (int t = 0; t < kThreads; ++t) {
                 tqMediaSyncJobInfo job = syncJob(name + "-old-" + std::to_string(t));
                 // addMediaSyncJob's return value is the id the rename later edits.
                 ids.push_back(sync()->addMediaSyncJob(job));
             }
         },
         [&](const std::string& name, int t) { sync()->editMediaSyncJob(ids[t], syncJob(name)); },
         [&](const std::string& name) { return count("t_rt_job", "f_rt_job_name = '" + name + "'"); },
         u"IDS_JOB_NAME_HAS_REPEAT"},
    };
    for (const OneName& c : cases) {
        SCOPED_TRACE(c.what);
        for (int round = 0; round < kRounds; ++round) {
            // The name carries the round and the case's index, e.g. round 3 of the third case
            // gives "name-3-2"; the index keeps names apart between cases that count the same
            // table (t_job twice, t_rt_job twice).
            const std::string name = nameOf("name", round) + "-" + std::to_string(&c - cases.data());
            c.setup(name);
            // Starts kThreads copies of the request together and returns one RaceEnd per thread.
            const auto ends = kt::raceTogether(kThreads, [&](int t) { c.request(name, t); });
            int answered = 0;
            for (const kt::RaceEnd& end : ends) {
                if (end.answered) {
                    ++answered;
                } else {
                    // A request that does not answer passes only if refused with this case's key;
                    // describe prints every end of the round on failure.
                    EXPECT_TRUE(end.refusedWith(c.existsKey)) << kt::describe(ends);
                }
                // No end, answered or refused, may carry a lock error: threads of one name must
                // queue, not fail on a lock.
                EXPECT_FALSE(end.lockError) << kt::describe(ends);
            }
            EXPECT_EQ(answered, 1) << kt::describe(ends);
            // After the race exactly one row bears the name, whichever thread won.
            EXPECT_EQ(c.rowsNamed(name), "1");
        }
    }
}

// A row found or made by what identifies it, by requests at once: every
// request answers, and one row stands for them all.
struct FoundOrMade {
    const char* what;
    // Gets the round number so each round can make fresh rows.
    std::function<void(int round)> setup;
    std::function<void(int thread)> request;
    // Runs after every request of the round has answered.
    std::function<void()> check;
};

TEST_F(Races, ARowFoundOrMadeAtOnceIsMadeOnce) {
    // Thread t writes only answers[t], so the threads never write one element.
    std::vector<int64_t> answers(kThreads);
    const std::vector<FoundOrMade> cases = {
        {"a user's shell job",
         [&](int round) {
             // A fresh user each round, so no shell job exists when the race starts.
             id = kt::addUser(alpha, nameOf("shell", round));
             // ids[0] is the user's group, where the check looks for the one shell job.
             ids = {addGroup(alpha, id, "default", 0, 1)};
         },
         [&](int t) { answers[t] = jobs->getShellJob(alpha, id); },
         [&] {
             EXPECT_EQ(count("t_job", "f_shell = 1 AND f_job_group_id = " + s(ids[0])), "1");
             // Every thread must get the id of that one shell job.
             for (int64_t answer : answers) EXPECT_EQ(answer, answers[0]);
         }},
        {"a shell job's paths and job client",
         [&](int round) { id = addJob(annNormal, nameOf("shell-paths", round)); },
         [&](int) { jobs->saveShellDataSource(id, pc1, u"C:/a|C:/b"); },
         [&] {
             // The paths text holds two paths split by '|', so the job keeps two data sources and
             // one job client for pc1 however many threads saved them.
             EXPECT_EQ(count("t_data_source", "f_job_id = " + s(id)), "2");
             EXPECT_EQ(count("t_job_clients", "f_job_id = " + s(id)), "1");
         }},
        {"a real-time job's body of one machine",
         [&](int round) { id = addRTJob(alpha, ann, nameOf("bodies", round), tqCdpRTJobType().toUtf8()); },
         [&](int) {
             // A record carrying only one body, on machine MC-1; every thread saves the same one.
             tqRTJobInfo job;
             tqRTBodyInfo body;
             body.execBodyMac = u"MC-1";
             job.bodies.push_back(body);
             rt()->saveRTBodys(id, job, true);
         },
         [&] { EXPECT_EQ(count("t_rt_body", "f_rt_job_id = " + s(id)), "1"); }},
        // While no real-time job is stored, a new one's id is chosen above
        // the ids that other rows still name: requests at once must not
        // choose the same one.
        {"real-time jobs added to an empty table",
         [&](int round) {
             // Emptied each round, so every round's adds start from an empty table.
             kt::exec("DELETE FROM t_rt_job");
             // Leaves a body row behind for the new ids to stay above, 1000 + 100 * round (1200 in
             // round 2), a new value each round.
             addBody(1000 + 100 * round, "MC-old");
         },
         [&](int t) { rt()->addRTJob(cdpRTJob(nameOf("rt", t), alpha, ann)); },
         [&] { EXPECT_EQ(count("t_rt_job"), s(kThreads)); }},
    };
    for (const FoundOrMade& c : cases) {
        SCOPED_TRACE(c.what);
        for (int round = 0; round < kRounds; ++round) {
            c.setup(round);
            // raceTogether takes the case's request as is, each thread passing its index.
            const auto ends = kt::raceTogether(kThreads, c.request);
            // Unlike OneName, no refusal is allowed: every request must answer.
            for (const kt::RaceEnd& end : ends) EXPECT_TRUE(end.answered) << kt::describe(ends);
            c.check();
        }
    }
}

// A delete, or a write that decides on a row's state, and a write that needs
// that row as it was, at once: the first always answers; the second answers
// or gets its own answer for the row gone; nothing is left that names a row
// deleted at that moment.
struct Pair {
    const char* what;
    // Makes the row to be deleted, or whose state the first decides, each round.
    std::function<void(int round)> setup;
    std::function<void()> first;
    std::function<void()> second;
    // The second's answer when it comes after the first.
    std::function<bool(const kt::RaceEnd&)> secondRefused;
    std::function<void()> check;
};

// Turns an answer key into a secondRefused test that the end was refused with that key.
std::function<bool(const kt::RaceEnd&)> refusedWith(const char16_t* key) {
    return [key](const kt::RaceEnd& end) { return end.refusedWith(key); };
}

TEST_F(Races, ADeleteAndAWriteNamingItAtOnceLeaveNothingNamingARowGone) {
    // For seconds that answer the row's absence with no key: only the end's noRow flag is checked.
    const auto noRow = [](const kt::RaceEnd& end) { return end.noRow; };
    // Shared by three cases; a fresh strategy each round, its id and name left in `id` and `text`
    // for both requests.
    const auto newStrategy = [&](int round) {
        text = nameOf("doomed", round);
        id = kt::addStrategy(strategies, text);
    };
    // Deletes the round's strategy, named by `text` and `id` as setup left them.
    const auto delStrategy = [&] {
        tqStrategyInfo info = strategy(strategies, text, id);
        jobs->delStrategy(alpha, info);
    };
    const auto newJob = [&](int round) {
        text = nameOf("doomed", round);
        id = addJob(annOther, text);
    };
    // The record carries only the job id and group, which are all this deletion is given.
    const auto signedDelJob = [&] {
        tqJobInfo job;
        job.jobId = id;
        job.groupId = annOther;
        jobs->signedDelJob(alpha, ann, job);
    };
    const std::vector<Pair> cases = {
        {"a job group deleted, a job added to it",
         [&](int round) {
             // `id` is both the group the first deletes and the group the second adds into.
             text = nameOf("doomed", round);
             id = addGroup(alpha, ann, text, 0);
         },
         [&] { jobs->delGroup(alpha, ann, id); },
         [&] {
             // record(id, text) puts the new job in the doomed group.
             tqJobInfo job = record(id, text);
             jobs->addJob(alpha, ann, job);
         },
         refusedWith(u"IDS_JOB_GROUP_NOT_EXITS"),
         [&] { EXPECT_EQ(count("t_job", "f_job_group_id = " + s(id)), "0"); }},
        {"a job group deleted, a job moved into it",
         [&](int round) {
             // The group to delete and a job in annOther that the second moves into it.
             id = addGroup(alpha, ann, nameOf("doomed", round), 0);
             text = nameOf("mover", round);
             ids = {addJob(annOther, text)};
         },
         [&] { jobs->delGroup(alpha, ann, id); },
         [&] {
             tqJobInfo job = record(id, text);
             // The job id makes this an edit that moves ids[0] into the doomed group.
             job.jobId = ids[0];
             jobs->editJob(alpha, ann, annOther, job);
         },
         refusedWith(u"IDS_JOB_GROUP_NOT_EXITS"),
         [&] { EXPECT_EQ(count("t_job", "f_job_group_id = " + s(id)), "0"); }},
        {"a strategy group deleted, a strategy added to it",
         [&](int round) {
             text = nameOf("doomed", round);
             // The strategy group is inserted directly into its table for the account.
             id = kt::insertRow("t_strategy_group", {{"f_account_id", n(alpha)}, {"f_strategy_group", text}});
         },
         [&] { jobs->delStrategyGroup(alpha, id); },
         [&] {
             // A strategy in the doomed group, whose add must find the group gone or leave none in
             // it.
             tqStrategyInfo info = strategy(id, text);
             jobs->addStrategy(alpha, info);
         },
         refusedWith(u"IDS_ADD_STRATEGY_FAILED1"),
         [&] { EXPECT_EQ(count("t_strategy", "f_strategy_group_id = " + s(id)), "0"); }},
        {"a strategy deleted, granted to a user", newStrategy, delStrategy,
         [&] { the<tqUserDBManager>()->editAuthenTatics(alpha, false, ann, u(s(id))); },
         refusedWith(u"IDS_INSERT_USER_STRATEGY_ERROR"),
         [&] { EXPECT_EQ(count("t_user_strategy", "f_strategy_id = " + s(id)), "0"); }},
        {"a strategy deleted, a job bound to it", newStrategy, delStrategy,
         [&] {
             // The name carries the strategy id, so each round's job name is new.
             tqJobInfo job = record(annOther, "bound-" + s(id));
             job.strategyId = id;
             jobs->addJob(alpha, ann, job);
         },
         refusedWith(u"IDS_SPECIAL_STRATEGY_NOT_EXIST"),
         [&] { EXPECT_EQ(count("t_job", "f_strategy_id = " + s(id)), "0"); }},
        {"a strategy deleted, its plans saved", newStrategy, delStrategy,
         [&] {
             // A plan save for the doomed strategy: the record names it by id, with an empty name
             // and one event plan.
             tqStrategyInfo info = strategy(strategies, "", id);
             tqEventPlanInfo plan;
             plan.eventType = 2;
             info.eventPlans.push_back(plan);
             jobs->editStrategyPlan(alpha, info);
         },
         refusedWith(u"IDS_STRATEGY_GROUP_NOT_EXITS"),
         [&] { EXPECT_EQ(count("t_strategy_plan", "f_strategy_id = " + s(id)), "0"); }},
        // A job without a media server is removed, not kept as deleted.
        {"a job deleted, its event plans saved", newJob, signedDelJob,
         [&] { jobs->saveEventPlan(id, record(annOther, "plans"), false); },
         noRow,
         [&] { EXPECT_EQ(count("t_event_plan", "f_job_id = " + s(id)), "0"); }},
        {"a job deleted, edited", newJob, signedDelJob,
         [&] {
             // Edits the doomed job under its own name and group.
             tqJobInfo job = record(annOther, text);
             job.jobId = id;
             jobs->editJob(alpha, ann, annOther, job);
         },
         refusedWith(u"IDS_SPECIAL_JOB_NOT_EXIST"),
         [&] {
             // Whichever order, none of the job's child tables may keep rows for its id.
             for (const char* table : {"t_data_source", "t_job_clients", "t_dir_filter", "t_event_plan"}) {
                 EXPECT_EQ(count(table, "f_job_id = " + s(id)), "0") << table;
             }
         }},
        {"a job removed, shell paths saved for it", newJob, [&] { jobs->delJob(id); },
         [&] { jobs->saveShellDataSource(id, pc1, u"C:/late"); },
         noRow,
         [&] { EXPECT_EQ(count("t_job_clients", "f_job_id = " + s(id)), "0"); }},
        // Not a delete: the status read decides the write.
        {"a job stopped, its next backup time stored",
         [&](int round) {
             id = addJob(annNormal, nameOf("scheduled", round));
             // Sets a plan status and a next backup time directly, as the starting state before
             // the stop and the time write race.
             kt::exec("UPDATE t_job SET f_plan_status = 1, f_next_bak_time = 5 WHERE f_job_id = " + s(id));
         },
         [&] { jobs->updateJobPlanStatus(id, PLAN_STATUS_STOPPED); },
         [&] { jobs->updateNextBakTime(id, 12345); },
         [](const kt::RaceEnd&) { return false; },
         [&] {
             // CONCAT gives "status/time"; the check expects "2/0" in either order, so a stopped
             // job keeps no next backup time.
             EXPECT_EQ(kt::scalar("SELECT CONCAT(f_plan_status, '/', f_next_bak_time) FROM t_job WHERE f_job_id = " +
                                  s(id)),
                       "2/0");
         }},
    };
    for (const Pair& c : cases) {
        SCOPED_TRACE(c.what);
        for (int round = 0; round < kPairRounds; ++round) {
            c.setup(round);
            // Two requests, not a thread count: ends[0] is the first's end, ends[1] the second's.
            const auto ends = kt::raceTogether({c.first, c.second});
            EXPECT_TRUE(ends[0].answered) << kt::describe(ends);
            // The second passes by answering, or by ending the way the case says it must when it
            // comes after the first.
            EXPECT_TRUE(ends[1].answered || c.secondRefused(ends[1])) << kt::describe(ends);
            for (const kt::RaceEnd& end : ends) EXPECT_FALSE(end.lockError) << kt::describe(ends);
            c.check();
        }
    }
}

// What the requests of a crowd write with: each one's account and user, the
// user's default group of each kind, and the client, media server and
// strategy a console gives its jobs (one account's owners share those).
struct Owner {
    // Ids of the owner's account, user, that user's three groups, and the equipment below.
    int64_t account = 0, user = 0, group = 0, cdpGroup = 0, tapeGroup = 0;
    int64_t client = 0, mediaSvr = 0, strategyGroup = 0, strategy = 0;
    // The client's MAC text, which real-time job bodies name.
    String clientMac;
};

// A crowd of requests at once, as when a console service comes back and
// every tenant's console sends its adds together: requests of other owners
// or of other names are all answered; requests of one name give one row,
// and every other request its own answer. Requests of distinct owners never
// meet on a lock, and those of one name queue on their owner's row: none
// loses a lock conflict.
TEST_F(Races, ACrowdMeetsOnlyOnOneName) {
    // A console service coming back finds the real-time jobs it made before
    // (the first ones added to an empty table choose their ids under a lock
    // of the whole table: ARowFoundOrMadeAtOnceIsMadeOnce).
    addRTJob(alpha, ann, "earlier", tqCdpRTJobType().toUtf8());
    // Refilled by each round's setup; request t reads owners[t].
    std::vector<Owner> owners;
    // Three groups per user, one of each kind, which the cases add their jobs to.
    const auto groupsOf = [](Owner& owner) {
        owner.group = addGroup(owner.account, owner.user, "default", JOB_GROUP_NORMAL, 1);
        owner.cdpGroup = addGroup(owner.account, owner.user, "cdp", JOB_GROUP_CDP, 1);
        owner.tapeGroup = addGroup(owner.account, owner.user, "tape", JOB_GROUP_TAPE, 1);
    };
    // The tag keeps names apart across rounds and threads, e.g. round 3, thread 5 gives "MC-3-5"
    // and "ms-3-5".
    const auto equipped = [](Owner& owner, const std::string& tag) {
        owner.client = kt::addClient(owner.account, "MC-" + tag, "pc-" + tag);
        owner.clientMac = u("MC-" + tag);
        owner.mediaSvr = kt::addMediaSvr(owner.account, "ms-" + tag, "MS-" + tag);
        // The account's strategy group, flagged default, holding the one strategy "daily" that
        // console jobs use.
        owner.strategyGroup = kt::insertRow("t_strategy_group", {{"f_account_id", n(owner.account)},
                                                                 {"f_strategy_group", "default"},
                                                                 {"f_default", 1}});
        owner.strategy = kt::addStrategy(owner.strategyGroup, "daily");
    };
    // Each request its own account, with a user, groups and equipment.
    const auto ownAccounts = [&](int round) {
        // One Owner per crowd request.
        owners.assign(kt::kCrowd, Owner{});
        for (int t = 0; t < kt::kCrowd; ++t) {
            const std::string tag = std::to_string(round) + "-" + std::to_string(t);
            Owner& owner = owners[t];
            // A new account per request per round, named by the tag.
            owner.account = kt::addAccount("tenant-" + tag);
            owner.user = kt::addUser(owner.account, "console");
            groupsOf(owner);
            equipped(owner, tag);
        }
    };
    // Each request its own user of one account, which has one client, one
    // media server and one strategy for them all.
    const auto oneAccount = [&](int round) {
        owners.assign(kt::kCrowd, Owner{});
        // Equipment is made once on `shared`; each owner copies it and then gets its own user and
        // groups.
        Owner shared;
        shared.account = kt::addAccount("crowded-" + std::to_string(round));
        equipped(shared, std::to_string(round));
        for (int t = 0; t < kt::kCrowd; ++t) {
            Owner& owner = owners[t];
            // Copies account, client, media server and strategy; user and groups are overwritten
            // next.
            owner = shared;
            owner.user = kt::addUser(owner.account, "user-" + std::to_string(t));
            groupsOf(owner);
        }
    };
    // One account and one user for every request.
    const auto oneUser = [&](int round) {
        // oneAccount makes one user and group set per request; copying owners[0] over all leaves
        // every request on owner 0's user and groups, the others unused.
        oneAccount(round);
        for (Owner& owner : owners) owner = owners[0];
    };
    // A job as a console sends it: two paths on the owner's client, a
    // filter and an event plan (from `record`), the owner's strategy and
    // media server.
    const auto consoleJob = [&](const Owner& owner, int64_t groupId, const std::string& name,
                                const char16_t* category) {
        tqJobInfo job = record(groupId, name, category);
        // Sets the owner's client on the first path.
        job.dataSources[0].clientId = owner.client;
        // Copies the first path, client included, so the two paths share one client and the job
        // should have one job client.
        tqDataSourceInfo second = job.dataSources[0];
        second.source = u"/home";
        second.fullPath = u"C:/home";
        job.dataSources.push_back(second);
        job.strategyId = owner.strategy;
        job.mediaSvrId = owner.mediaSvr;
        return job;
    };
    const auto addConsoleJob = [&](const Owner& owner, int64_t groupId, const std::string& name,
                                   const char16_t* category = u"file") {
        tqJobInfo job = consoleJob(owner, groupId, name, category);
        jobs->addJob(owner.account, owner.user, job);
    };
    // A strategy in the owner's strategy group with one file type filter, one task and one empty
    // event plan.
    const auto consoleStrategy = [&](const Owner& owner, const std::string& name) {
        tqStrategyInfo info = strategy(owner.strategyGroup, name);
        tqFilterInfo filter;
        filter.filterType = FILTER_FILE_TYPE;
        filter.include = 1;
        filter.value = u".tmp";
        info.filters.push_back(filter);
        info.tasks.push_back(new tqTaskOnce());
        info.eventPlans.push_back(tqEventPlanInfo{});
        return info;
    };
    // Builds an IN list of one Owner field over all owners, e.g. &Owner::group gives the owners'
    // group ids; under oneUser it repeats owner 0's.
    const auto ofOwners = [&](const std::string& column, int64_t Owner::*member) {
        std::vector<int64_t> ids;
        for (const Owner& owner : owners) ids.push_back(owner.*member);
        return kt::inList(column, ids);
    };
    // Builds an equality test of a column against a quoted name.
    const auto named = [](const std::string& column, const std::string& name) {
        return column + " = '" + name + "'";
    };
    // The round's jobs of the owners' groups of one kind that have exactly
    // one job client.
    const auto jobsWithOneClient = [&](int64_t Owner::*groupMember) {
        // Counts the owners' jobs of one group kind whose subquery finds exactly one job client,
        // which consoleJob's two paths on one client should give.
        return count("t_job j", ofOwners("j.f_job_group_id", groupMember) +
                                    " AND (SELECT COUNT(*) FROM t_job_clients c WHERE c.f_job_id = j.f_job_id) = 1");
    };
    // Every owner adds a group "team"; the round argument is unused.
    const auto addTeam = [&](int, int t) {
        jobs->addGroup(owners[t].account, owners[t].user, u"team", u"", u"", {}, JOB_GROUP_NORMAL);
    };
    // Counts "team" groups of the owners' users.
    const auto teams = [&](int) {
        return count("t_job_group", ofOwners("f_user_id", &Owner::user) + " AND " + named("f_job_group", "team"));
    };
    // The count an Apart case expects: one row per request.
    const std::string crowd = std::to_string(kt::kCrowd);
    // Each entry gives a label, a setup, a request of (round, thread), the key other requests are
    // refused with (nullptr when every request must answer), a count, its expected text and a
    // Meeting.
    kt::runCrowd<std::string>({
        {"jobs, each in its own account", ownAccounts,
         [&](int, int t) { addConsoleJob(owners[t], owners[t].group, "nightly"); }, nullptr,
         [&](int) { return jobsWithOneClient(&Owner::group); }, crowd, kt::Meeting::Apart},
        {"jobs, each of its own user of one account", oneAccount,
         [&](int, int t) { addConsoleJob(owners[t], owners[t].group, "nightly"); }, nullptr,
         [&](int) { return jobsWithOneClient(&Owner::group); }, crowd, kt::Meeting::Apart},
        {"jobs, each its own name of one user", oneUser,
         [&](int, int t) { addConsoleJob(owners[t], owners[t].group, nameOf("nightly", t)); }, nullptr,
         [&](int) { return jobsWithOneClient(&Owner::group); }, crowd, kt::Meeting::Apart},
        {"jobs, one name of one user", oneUser,
         [&](int, int t) { addConsoleJob(owners[t], owners[t].group, "nightly"); }, u"IDS_JOB_NAME_HAS_REPEAT",
         [&](int) { return count("t_job", ofOwners("f_job_group_id", &Owner::group)); }, "1", kt::Meeting::Queued},
        // A CDP job's real-time job gets one body on the client.
        {"CDP jobs, each of its own user of one account", oneAccount,
         [&](int, int t) { addConsoleJob(owners[t], owners[t].cdpGroup, "mirror", u"cdp"); }, nullptr,
         [&](int) {
             // A CDP job counts only when it has a body of its real-time job and a t_job_cdp row.
             return count("t_job j JOIN t_rt_body b ON b.f_rt_job_id = j.f_rt_job_id JOIN t_job_cdp o ON "
                          "o.f_job_id = j.f_job_id",
                          ofOwners("j.f_job_group_id", &Owner::cdpGroup));
         },
         crowd, kt::Meeting::Apart},
        {"CDP jobs, each in its own account", ownAccounts,
         [&](int, int t) { addConsoleJob(owners[t], owners[t].cdpGroup, "mirror", u"cdp"); }, nullptr,
         [&](int) { return jobsWithOneClient(&Owner::cdpGroup); }, crowd, kt::Meeting::Apart},
        {"tape jobs, each of its own user of one account", oneAccount,
         [&](int, int t) { addConsoleJob(owners[t], owners[t].tapeGroup, "vault", u"tapebak"); }, nullptr,
         [&](int) {
             // A tape job counts only when it has its t_tape_job row.
             return count("t_job j JOIN t_tape_job p ON p.f_job_id = j.f_job_id",
                          ofOwners("j.f_job_group_id", &Owner::tapeGroup));
         },
         crowd, kt::Meeting::Apart},
        {"jobs renamed, each of its own user of one account",
         [&](int round) {
             oneAccount(round);
             ids.clear();
             // Every owner gets a job named "old" in its own user's group; the same name in
             // distinct groups is what lets each add answer.
             for (const Owner& owner : owners) {
                 tqJobInfo job = consoleJob(owner, owner.group, "old", u"file");
                 ids.push_back(jobs->addJob(owner.account, owner.user, job));
             }
         },
         [&](int, int t) {
             // Each request renames only its own job, ids[t], to "renamed" in its own group.
             tqJobInfo job = consoleJob(owners[t], owners[t].group, "renamed", u"file");
             job.jobId = ids[t];
             jobs->editJob(owners[t].account, owners[t].user, owners[t].group, job);
         },
         nullptr,
         [&](int) {
             return count("t_job",
                          ofOwners("f_job_group_id", &Owner::group) + " AND " + named("f_job_name", "renamed"));
         },
         crowd, kt::Meeting::Apart},
        {"shell jobs, each of its own user of one account", oneAccount,
         [&](int, int t) { jobs->getShellJob(owners[t].account, owners[t].user); }, nullptr,
         [&](int) { return count("t_job", ofOwners("f_job_group_id", &Owner::group) + " AND f_shell = 1"); },
         crowd, kt::Meeting::Apart},
        {"shell job paths, each of its own user of one account",
         [&](int round) {
             oneAccount(round);
             ids.clear();
             // The shell jobs are made before the race, so requests race only on saving their
             // paths.
             for (const Owner& owner : owners) ids.push_back(jobs->getShellJob(owner.account, owner.user));
         },
         [&](int, int t) { jobs->saveShellDataSource(ids[t], owners[t].client, u"C:/Users|D:/Work"); }, nullptr,
         [&](int) {
             // Gives "data sources/job clients", expected as two per shell job over one per shell
             // job.
             return count("t_data_source", kt::inList("f_job_id", ids)) + "/" +
                    count("t_job_clients", kt::inList("f_job_id", ids));
         },
         std::to_string(2 * kt::kCrowd) + "/" + crowd, kt::Meeting::Apart},
        {"job groups, each of its own user of one account", oneAccount, addTeam, nullptr, teams, crowd,
         kt::Meeting::Apart},
        {"job groups, each in its own account", ownAccounts, addTeam, nullptr, teams, crowd, kt::Meeting::Apart},
        {"strategies, each in its own account", ownAccounts,
         [&](int, int t) {
             // The same strategy name in every request, but each in its own account's strategy
             // group.
             tqStrategyInfo info = consoleStrategy(owners[t], "weekly");
             jobs->addStrategy(owners[t].account, info);
         },
         nullptr,
         [&](int) {
             // The join counts only strategies whose file type filter was stored with them.
             return count("t_strategy s JOIN t_strategy_file_type_filter f ON f.f_strategy_id = s.f_strategy_id",
                          ofOwners("s.f_strategy_group_id", &Owner::strategyGroup) + " AND " +
                              named("s.f_strategy_name", "weekly"));
         },
         crowd, kt::Meeting::Apart},
        {"strategies, one name of one account", oneUser,
         [&](int, int t) {
             // Under oneUser all requests put "weekly" into owner 0's strategy group, so one
             // answers and the others are refused with the key below.
             tqStrategyInfo info = consoleStrategy(owners[t], "weekly");
             jobs->addStrategy(owners[t].account, info);
         },
         u"IDS_ADD_STRATEGY_FAILED2",
         [&](int) {
             return count("t_strategy", "f_strategy_group_id = " + s(owners[0].strategyGroup) + " AND " +
                                            named("f_strategy_name", "weekly"));
         },
         "1", kt::Meeting::Queued},
        {"strategies renamed, each in its own account",
         [&](int round) {
             // After the accounts, each owner gets a strategy "old" whose id the request renames.
             ownAccounts(round);
             ids.clear();
             for (const Owner& owner : owners) ids.push_back(kt::addStrategy(owner.strategyGroup, "old"));
         },
         [&](int, int t) {
             tqStrategyInfo info = strategy(owners[t].strategyGroup, "renamed", ids[t]);
             // Each request renames only the strategy ids[t] of its own account.
             jobs->editStrategy(owners[t].account, info);
         },
         nullptr,
         [&](int) {
             return count("t_strategy", ofOwners("f_strategy_group_id", &Owner::strategyGroup) + " AND " +
                                            named("f_strategy_name", "renamed"));
         },
         crowd, kt::Meeting::Apart},
        {"strategy groups, each in its own account", ownAccounts,
         [&](int, int t) { jobs->addStrategyGroup(owners[t].account, u"team", u"", u"", {}); }, nullptr,
         [&](int) {
             // Counts "team" strategy groups of the owners' accounts, one expected per account.
             return count("t_strategy_group",
                          ofOwners("f_account_id", &Owner::account) + " AND " + named("f_strategy_group", "team"));
         },
         crowd, kt::Meeting::Apart},
        {"media synchronisation jobs, each of its own user of one account",
         [&](int round) {
             oneAccount(round);
             // One destination media server per round, its MAC made new by the round, shared by
             // every request through `id`.
             id = kt::addMediaSvr(owners[0].account, "dest", "MS-D-" + std::to_string(round));
         },
         [&](int, int t) {
             tqMediaSyncJobInfo job;
             job.accountId = owners[t].account;
             job.userId = owners[t].user;
             job.name = u"copy";
             // The owner's media server as the source, the text form of its id as syncJob uses.
             job.sourceMediaSvrIds = u(s(owners[t].mediaSvr));
             job.destMediaSvrId = id;
             sync()->addMediaSyncJob(job);
         },
         nullptr,
         [&](int) {
             // Counts "copy" real-time jobs of the owners' users that have a body.
             return count("t_rt_job j JOIN t_rt_body b ON b.f_rt_job_id = j.f_rt_job_id",
                          ofOwners("j.f_user_id", &Owner::user) + " AND j.f_rt_job_name = 'copy'");
         },
         crowd, kt::Meeting::Apart},
        {"real-time jobs with a body, each of its own user of one account", oneAccount,
         [&](int, int t) {
             tqRTJobInfo job = cdpRTJob("mirror", owners[t].account, owners[t].user);
             tqRTBodyInfo body;
             // Every owner of one account shares one client, so all bodies name the same MAC.
             body.execBodyMac = owners[t].clientMac;
             job.bodies.push_back(body);
             rt()->addRTJob(job);
         },
         nullptr,
         [&](int) {
             // One real-time job with its body per owner's user is expected.
             return count("t_rt_job j JOIN t_rt_body b ON b.f_rt_job_id = j.f_rt_job_id",
                          ofOwners("j.f_user_id", &Owner::user));
         },
         crowd, kt::Meeting::Apart},
    });
}

}  // namespace
