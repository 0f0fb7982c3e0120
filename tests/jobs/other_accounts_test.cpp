// Another account's ids and names: every operation of the job, real-time
// job and media-synchronisation managers that is given an account, and every
// write through two ids that must be of one account (a job and its client,
// strategy, real-time job or media server; an owner account and its user; a
// media-synchronisation job and its servers), called by account alpha with
// what belongs to account bravo. None may change a row of bravo, write a row
// that points at something of bravo, or answer with anything of bravo.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "jobs/job_manager.h"
#include "jobs/media_sync_manager.h"
#include "jobs/rt_job_manager.h"
#include "jobs_testing.h"
#include "kelvo_test/account_rows.h"
#include "records/schedule_plans.h"
#include "records/media_records.h"
#include "relmap/exception.h"
#include "storage/media_manager.h"
#include "storage/tape_job_manager.h"

namespace {

using namespace jobs_testing;
using cpp::lang::String;
using Moves = std::vector<std::pair<String, String>>;

// Converts UTF-8 test text to the String type that the managers take.
String u(const std::string& text) { return String::fromUtf8(text); }
// Joins ids with commas and no spaces: {3, 7} gives "3,7", a single id gives just that id, and an
// empty list gives "".
String ids(std::initializer_list<int64_t> list) {
    std::string text;
    for (int64_t id : list) text += (text.empty() ? "" : ",") + s(id);
    return u(text);
}

using Case = kt::MarkedAccountCase;
using kt::refusedNoRow;
using kt::refusedWith;

// Every test ends here: "bravo" is the mark that kt::expectMarkedAccountUntouched is given for
// account bravo.
void expectBravoUntouched(int64_t bravo, const std::vector<Case>& cases) {
    kt::expectMarkedAccountUntouched(bravo, "bravo", cases);
}

// Account bravo (user carol) with a file job, a CDP job with its real-time
// job, a shell job, a cluster binding, a strategy with its plan, filter and
// grant, and a media-synchronisation job; account alpha (user ann) with
// jobs, a shell job and strategies of its own.
class OtherAccounts : public kt::ManagersTest<tqJobDBManager, tqRTJobDBManager, tqMediaSyncDBManager> {
protected:
    // bravo's rows are made first, all through carol, bravoPc and bravo's default groups, so each
    // operation below has something real of bravo's to aim at.
    void SetUp() override {
        ManagersTest::SetUp();
        jobs = the<tqJobDBManager>();
        rtJobs = the<tqRTJobDBManager>();
        mediaSync = the<tqMediaSyncDBManager>();

        bravo = kt::addAccount("bravo");
        carol = kt::addUser(bravo, "carol");
        bravoPc = kt::addClient(bravo, "MC-BRAVO-1", "bravo-pc");
        // The client's f_type is set by direct SQL, not through a manager.
        kt::exec("UPDATE t_client SET f_type = 2 WHERE f_client_id = " + s(bravoPc));
        bravoGroup = tqCreateDefaultJobGroup(db, bravo, carol);
        bravoCdpGroup = tqCreateDefaultCdpJobGroup(db, bravo, carol);
        bravoBind = addBind(bravo, "bravo-bind");
        bravoStrategyGroup = tqCreateDefaultStrategyGroup(db, bravo);
        bravoStrategy = kt::addStrategy(bravoStrategyGroup, "bravo-weekly");
        kt::exec("UPDATE t_strategy SET f_strategy_type = 'file' WHERE f_strategy_id = " + s(bravoStrategy));
        kt::insertRow("t_strategy_plan", {{"f_strategy_id", n(bravoStrategy)}, {"f_plan_type", 0}});
        kt::insertRow("t_strategy_dir_filter", {{"f_strategy_id", n(bravoStrategy)}, {"f_dir_name", "/bravo"}});
        kt::insertRow("t_user_strategy", {{"f_user_id", n(carol)}, {"f_strategy_id", n(bravoStrategy)}});
        tqJobInfo file = record(bravoGroup, "bravo-nightly", u"file", bravoPc);
        // bravo's file job carries remoteSync = 1; its CDP job keeps the record's default.
        file.remoteSync = 1;
        bravoJob = jobs->addJob(bravo, carol, file);
        tqJobInfo cdp = record(bravoCdpGroup, "bravo-mirror", u"cdp", bravoPc);
        bravoCdpJob = jobs->addJob(bravo, carol, cdp);
        // The CDP job's real-time job id is read back from the record after addJob, so that call
        // is relied on to fill it in.
        bravoRtJob = cdp.rtJobId;
        // Gives bravo's real-time job one pause period with default values.
        rtJobs->setPausePeriods(bravoRtJob, {tqPausePeriod{}});
        // getShellJob returns the id of carol's shell job, which then gets a data source on
        // bravoPc.
        bravoShellJob = jobs->getShellJob(bravo, carol);
        jobs->saveShellDataSource(bravoShellJob, bravoPc, u"C:\\bravo");
        bravoMedia = kt::addMediaSvr(bravo, "bravo-media", "MS-BRAVO");
        tqMediaSyncJobInfo sync = syncRecord(bravo, carol, "bravo-sync", bravoMedia);
        bravoSyncJob = mediaSync->addMediaSyncJob(sync);

        alpha = kt::addAccount("alpha");
        ann = kt::addUser(alpha, "ann");
        alphaPc = kt::addClient(alpha, "MC-ALPHA-1", "alpha-pc");
        alphaGroup = tqCreateDefaultJobGroup(db, alpha, ann);
        alphaCdpGroup = tqCreateDefaultCdpJobGroup(db, alpha, ann);
        alphaStrategyGroup = tqCreateDefaultStrategyGroup(db, alpha);
        alphaStrategy = kt::addStrategy(alphaStrategyGroup, "alpha-monthly");
        tqJobInfo daily = record(alphaGroup, "alpha-daily", u"file", alphaPc);
        alphaJob = jobs->addJob(alpha, ann, daily);
        alphaShellJob = jobs->getShellJob(alpha, ann);
        alphaMedia = kt::addMediaSvr(alpha, "alpha-media", "MS-ALPHA");
    }
    // The tape job and media managers are not among ManagersTest's managers, so their instances
    // are deleted here, before the base teardown.
    void TearDown() override {
        tqTapeJobDBManager::delInstance();
        tqMediaDBManager::delInstance();
        ManagersTest::TearDown();
    }

    // A job of `category` in `groupId` with a data source on `clientId`, a
    // filter and an event plan.
    static tqJobInfo record(int64_t groupId, const std::string& name, const char16_t* category, int64_t clientId) {
        tqJobInfo job;
        job.groupId = groupId;
        job.name = u(name);
        job.jobType = tqJobKindId(category);
        job.mediaSvrId = -1;
        tqDataSourceInfo source;
        source.clientId = clientId;
        source.source = u("/" + name);
        source.pluginCid = u"plugin";
        source.fullPath = u("/" + name);
        job.dataSources.push_back(source);
        tqFilterInfo filter;
        filter.filterType = FILTER_DIR;
        filter.value = u"tmp";
        job.filters.push_back(filter);
        tqEventPlanInfo plan;
        plan.eventType = 2;
        plan.totalNum = 5;
        job.eventPlans.push_back(plan);
        return job;
    }
    // A single server is both the only source (its id as text) and the destination.
    static tqMediaSyncJobInfo syncRecord(int64_t accountId, int64_t userId, const std::string& name,
                                         int64_t mediaSvrId) {
        tqMediaSyncJobInfo job;
        job.accountId = accountId;
        job.userId = userId;
        job.name = u(name);
        job.sourceMediaSvrIds = u(s(mediaSvrId));
        job.destMediaSvrId = mediaSvrId;
        return job;
    }
    // strategyId 0 is passed for adds and an existing id for edits. The record carries a filter
    // and a daily task, so the option, plan and filter writes all have something to store.
    static tqStrategyInfo strategyRecord(int64_t strategyId, int64_t groupId, const std::string& name) {
        tqStrategyInfo strategy;
        strategy.strategyId = strategyId;
        strategy.groupId = groupId;
        strategy.name = u(name);
        strategy.type = u"file";
        strategy.compress = 5;
        strategy.entDuplicates = 4;
        tqFilterInfo filter;
        filter.filterType = FILTER_DIR;
        filter.value = u"/changed";
        strategy.filters.push_back(filter);
        strategy.tasks.push_back(tqCreateTask(PLAN_DAILY));
        return strategy;
    }

    // The group id comes back as text, e.g. s(alphaGroup) when alphaJob has not moved.
    static std::string groupOf(int64_t jobId) {
        return kt::scalar("SELECT f_job_group_id FROM t_job WHERE f_job_id = " + s(jobId));
    }
    // The names of the jobs in a group, by id.
    static std::string jobsIn(int64_t groupId) {
        std::string names;
        for (const auto& row : kt::query("SELECT f_job_name FROM t_job WHERE f_job_group_id = " + s(groupId) +
                                         " ORDER BY f_job_id")) {
            names += row[0] + ";";
        }
        return names;
    }
    // Same shape as jobsIn, over strategies: "alpha-monthly;" for alpha's group as set up.
    static std::string strategiesIn(int64_t groupId) {
        std::string names;
        for (const auto& row : kt::query("SELECT f_strategy_name FROM t_strategy WHERE f_strategy_group_id = " +
                                         s(groupId) + " ORDER BY f_strategy_id")) {
            names += row[0] + ";";
        }
        return names;
    }
    // Each group prints as its name and its members' names in brackets, e.g. "G[a;b;]"; no groups
    // gives "".
    static std::string text(const std::vector<tqJobGroupTree>& groups) {
        std::string out;
        for (const tqJobGroupTree& group : groups) {
            out += group.name.toUtf8() + "[";
            for (const tqJobTree& member : group.members) out += member.name.toUtf8() + ";";
            out += "]";
        }
        return out;
    }

    tqJobDBManager* jobs = nullptr;
    tqRTJobDBManager* rtJobs = nullptr;
    tqMediaSyncDBManager* mediaSync = nullptr;
    int64_t bravo = 0, carol = 0, bravoPc = 0, bravoGroup = 0, bravoCdpGroup = 0, bravoBind = 0;
    int64_t bravoStrategyGroup = 0, bravoStrategy = 0, bravoJob = 0, bravoCdpJob = 0, bravoRtJob = 0;
    int64_t bravoShellJob = 0, bravoMedia = 0, bravoSyncJob = 0;
    int64_t alpha = 0, ann = 0, alphaPc = 0, alphaGroup = 0, alphaCdpGroup = 0, alphaStrategyGroup = 0;
    int64_t alphaStrategy = 0, alphaJob = 0, alphaShellJob = 0, alphaMedia = 0;
};

// Each case is a label, a call returning text, either a refusal check or nullptr when the call
// must succeed, and the text a successful call must return.
TEST_F(OtherAccounts, JobManager) {
    // Job records of alpha's that name one thing of bravo's each.
    const auto alphaRecord = [&](const std::string& name) { return record(alphaGroup, name, u"file", alphaPc); };
    // Each record differs from a valid alpha job in one field that names a row of bravo's.
    tqJobInfo inBravosGroup = alphaRecord("into bravo");
    inBravosGroup.groupId = bravoGroup;
    tqJobInfo withBravosStrategy = alphaRecord("bravo strategy");
    withBravosStrategy.strategyId = bravoStrategy;
    tqJobInfo withBravosBinding = alphaRecord("bravo binding");
    withBravosBinding.clusterBindId = bravoBind;
    tqJobInfo onBravosClient = alphaRecord("bravo client");
    onBravosClient.dataSources[0].clientId = bravoPc;
    tqJobInfo withBravosRtJob = alphaRecord("file with rt");
    withBravosRtJob.rtJobId = bravoRtJob;
    // bravo's own job under its id with a new name, for edits that must not reach it.
    tqJobInfo bravosJob = record(bravoGroup, "renamed", u"file", bravoPc);
    bravosJob.jobId = bravoJob;
    // alpha's job under its own id and name, moved into bravo's group or, below, onto bravo's
    // client.
    tqJobInfo alphaToBravo = alphaRecord("alpha-daily");
    alphaToBravo.jobId = alphaJob;
    alphaToBravo.groupId = bravoGroup;
    tqJobInfo alphaOnBravosClient = alphaRecord("alpha-daily");
    alphaOnBravosClient.jobId = alphaJob;
    alphaOnBravosClient.dataSources[0].clientId = bravoPc;

    const std::vector<Case> cases = {
        // Job groups: lists and moves keep to alpha's jobs and groups.
        {"addGroup with bravo's jobs and group in its moves",
         [&] {
             // bravo's two jobs are listed as members, and the moves ask to send alphaJob into
             // bravo's group and bravoJob into alpha's. Expected "|" plus alphaGroup: the new
             // group holds no job and alphaJob has not left alphaGroup.
             const int64_t id = jobs->addGroup(alpha, ann, u"new", u"", ids({bravoJob, bravoCdpJob}),
                                               Moves{{u(s(bravoGroup)), ids({alphaJob})},
                                                     {u(s(alphaGroup)), ids({bravoJob})}},
                                               JOB_GROUP_NORMAL);
             return jobsIn(id) + "|" + groupOf(alphaJob);
         },
         nullptr, "|" + s(alphaGroup)},
        {"editGroup of bravo's group", [&] { jobs->editGroup(alpha, bravoGroup, u"x", u"", u"", {}); return ""; },
         refusedWith(u"IDS_JOB_GROUP_NOT_EXITS"), ""},
        {"editGroup of alpha's group with bravo's jobs and group",
         [&] {
             // alphaCdpGroup must stay empty: bravo's CDP job is not taken in, and alphaJob is not
             // moved to bravo's CDP group.
             jobs->editGroup(alpha, alphaCdpGroup, u"cdp", u"", ids({bravoCdpJob}),
                             Moves{{u(s(bravoCdpGroup)), ids({alphaJob})}});
             return jobsIn(alphaCdpGroup);
         },
         nullptr, ""},
        {"delGroup of bravo's group", [&] { jobs->delGroup(alpha, ann, bravoGroup); return ""; },
         refusedWith(u"IDS_JOB_GROUP_NOT_EXITS"), ""},
        {"delGroup of bravo's group as carol", [&] { jobs->delGroup(alpha, carol, bravoCdpGroup); return ""; },
         refusedWith(u"IDS_JOB_GROUP_NOT_EXITS"), ""},
        // Jobs.
        {"addJob into bravo's group", [&] { jobs->addJob(alpha, ann, inBravosGroup); return ""; },
         refusedWith(u"IDS_JOB_GROUP_NOT_EXITS"), ""},
        {"addJob as carol into bravo's group", [&] { jobs->addJob(alpha, carol, inBravosGroup); return ""; },
         refusedWith(u"IDS_JOB_GROUP_NOT_EXITS"), ""},
        {"addJob with bravo's strategy", [&] { jobs->addJob(alpha, ann, withBravosStrategy); return ""; },
         refusedWith(u"IDS_SPECIAL_STRATEGY_NOT_EXIST"), ""},
        {"addJob with bravo's cluster binding", [&] { jobs->addJob(alpha, ann, withBravosBinding); return ""; },
         refusedWith(u"IDS_ACCOUNT_CLIENT_BIND_NOT_EXITS"), ""},
        {"addJob on bravo's client", [&] { jobs->addJob(alpha, ann, onBravosClient); return ""; },
         refusedWith(u"IDS_FIND_CLIENT_ERROR"), ""},
        // A file job owns no real-time job: bravo's is not its to take.
        {"addJob of a file job with bravo's real-time job",
         [&] {
             // The add succeeds, but the stored f_rt_job_id is 0. The record still holds
             // bravoRtJob, so the comparison prints "1", giving "0|1".
             const int64_t id = jobs->addJob(alpha, ann, withBravosRtJob);
             return kt::scalar("SELECT f_rt_job_id FROM t_job WHERE f_job_id = " + s(id)) + "|" +
                    s(withBravosRtJob.rtJobId == bravoRtJob);
         },
         nullptr, "0|1"},
        {"editJob of bravo's job", [&] { jobs->editJob(alpha, ann, bravoGroup, bravosJob); return ""; },
         refusedWith(u"IDS_SPECIAL_JOB_NOT_EXIST"), ""},
        {"editJob of bravo's job as carol", [&] { jobs->editJob(alpha, carol, bravoGroup, bravosJob); return ""; },
         refusedWith(u"IDS_SPECIAL_JOB_NOT_EXIST"), ""},
        {"editJob of alpha's job into bravo's group",
         [&] { jobs->editJob(alpha, ann, alphaGroup, alphaToBravo); return ""; },
         refusedWith(u"IDS_JOB_GROUP_NOT_EXITS"), ""},
        {"editJob of alpha's job on bravo's client",
         [&] { jobs->editJob(alpha, ann, alphaGroup, alphaOnBravosClient); return ""; },
         refusedWith(u"IDS_FIND_CLIENT_ERROR"), ""},
        {"editJobOption of bravo's job", [&] { jobs->editJobOption(alpha, ann, bravosJob); return ""; },
         refusedWith(u"IDS_SPECIAL_JOB_NOT_EXIST"), ""},
        {"hasJobExist of bravo's job", [&] { jobs->hasJobExist(alpha, ann, bravoJob, bravoGroup); return ""; },
         refusedWith(u"IDS_SPECIAL_JOB_NOT_EXIST"), ""},
        {"signedDelJob of bravo's job", [&] { jobs->signedDelJob(alpha, ann, bravosJob); return ""; },
         refusedWith(u"IDS_SPECIAL_JOB_NOT_EXIST"), ""},
        {"signedDelJob of bravo's job as carol", [&] { jobs->signedDelJob(alpha, carol, bravosJob); return ""; },
         refusedWith(u"IDS_SPECIAL_JOB_NOT_EXIST"), ""},
        // Job lists and the shell job.
        {"getJobList of carol",
         [&] {
             std::vector<tqJobGroupTree> groups;
             jobs->getJobList(alpha, carol, groups, true, JOB_GROUP_NORMAL);
             return text(groups);
         },
         nullptr, ""},
        {"getTacticJobAndUser of bravo's strategy",
         [&] {
             // Seeded with one pair, so a result of "0" shows the call emptied the vector rather
             // than left it alone.
             std::vector<std::pair<int64_t, int64_t>> found{{1, 1}};
             jobs->getTacticJobAndUser(alpha, bravoStrategy, found);
             return s(static_cast<int64_t>(found.size()));
         },
         nullptr, "0"},
        {"getShellJob of carol", [&] { jobs->getShellJob(alpha, carol); return ""; },
         refusedWith(u"IDS_DEF_JOB_GROUP_NOT_EXISTS"), ""},
        {"saveShellDataSource of alpha's shell job on bravo's client",
         [&] { jobs->saveShellDataSource(alphaShellJob, bravoPc, u"/b-data"); return ""; }, refusedNoRow(), ""},
        {"saveShellDataSource of bravo's shell job on alpha's client",
         [&] { jobs->saveShellDataSource(bravoShellJob, alphaPc, u"/a-data"); return ""; }, refusedNoRow(), ""},
        // Job clients.
        {"getJobClients of bravo's job",
         [&] {
             std::vector<tqClientInfo> clients;
             jobs->getJobClients(alpha, bravoJob, clients);
             std::string out;
             for (const tqClientInfo& c : clients) out += s(c.id) + ":" + c.name.toUtf8() + ":" + c.mac.toUtf8();
             return out;
         },
         nullptr, ""},
        {"getJobClientsForAudit of bravo's job",
         [&] {
             std::vector<tqClientInfoForAudit> clients;
             jobs->getJobClientsForAudit(alpha, ann, bravoJob, clients);
             // Both calls append to the same vector: neither bravo's job nor bravo's shell job,
             // asked for as ann or as carol, may add a client.
             jobs->getJobClientsForAudit(alpha, carol, bravoShellJob, clients);
             std::string out;
             for (const tqClientInfoForAudit& c : clients) {
                 out += s(c.id) + ":" + c.name.toUtf8() + ":" + c.mac.toUtf8() + ":" + s(c.isBind);
             }
             return out;
         },
         nullptr, ""},
        {"getJobIdsNeedBackupForEvent on bravo's client",
         [&] {
             std::vector<int64_t> found;
             // Event type 2 matches the event plan that record() gave bravo's job on bravoPc, so
             // only the account check keeps the result empty.
             jobs->getJobIdsNeedBackupForEvent(alpha, bravoPc, 2, found);
             return s(static_cast<int64_t>(found.size()));
         },
         nullptr, "0"},
        // Strategy groups.
        {"addStrategyGroup with bravo's strategy and group in its moves",
         [&] {
             // Expected "|alpha-monthly;": the new group gets no strategy, and alpha's group still
             // holds alpha's strategy and not bravo's.
             const int64_t id =
                 jobs->addStrategyGroup(alpha, u"new", u"", ids({bravoStrategy}),
                                        Moves{{u(s(bravoStrategyGroup)), ids({alphaStrategy})},
                                              {u(s(alphaStrategyGroup)), ids({bravoStrategy})}});
             return strategiesIn(id) + "|" + strategiesIn(alphaStrategyGroup);
         },
         nullptr, "|alpha-monthly;"},
        {"editStrategyGroup of bravo's group",
         [&] { jobs->editStrategyGroup(alpha, bravoStrategyGroup, u"x", u"", u"", {}); return ""; },
         refusedWith(u"IDS_STRATEGY_GROUP_NOT_EXITS"), ""},
        {"editStrategyGroup of alpha's group with bravo's strategy and group",
         [&] {
             // alpha's group keeps only alpha-monthly: bravo's strategy is not pulled in, and
             // alpha's is not moved to bravo's group.
             jobs->editStrategyGroup(alpha, alphaStrategyGroup, u"mine", u"", ids({bravoStrategy}),
                                     Moves{{u(s(bravoStrategyGroup)), ids({alphaStrategy})}});
             return strategiesIn(alphaStrategyGroup);
         },
         nullptr, "alpha-monthly;"},
        {"delStrategyGroup of bravo's group",
         [&] { jobs->delStrategyGroup(alpha, bravoStrategyGroup); return ""; },
         refusedWith(u"IDS_STRATEGY_GROUP_NOT_EXITS"), ""},
        // Strategies.
        {"addStrategy into bravo's group",
         [&] {
             tqStrategyInfo strategy = strategyRecord(0, bravoStrategyGroup, "new");
             jobs->addStrategy(alpha, strategy);
             return "";
         },
         refusedWith(u"IDS_ADD_STRATEGY_FAILED1"), ""},
        {"editStrategy of bravo's strategy",
         [&] {
             tqStrategyInfo strategy = strategyRecord(bravoStrategy, alphaStrategyGroup, "taken");
             jobs->editStrategy(alpha, strategy);
             return "";
         },
         refusedWith(u"IDS_STRATEGY_GROUP_NOT_EXITS"), ""},
        {"editStrategy of alpha's strategy into bravo's group",
         [&] {
             tqStrategyInfo strategy = strategyRecord(alphaStrategy, bravoStrategyGroup, "alpha-monthly");
             jobs->editStrategy(alpha, strategy);
             return "";
         },
         refusedWith(u"IDS_EDIT_STRATEGY_FAILED1"), ""},
        {"editStrategyOption of bravo's strategy",
         [&] {
             // The record names bravo's own group and name, so only the account can stop the
             // write.
             tqStrategyInfo strategy = strategyRecord(bravoStrategy, bravoStrategyGroup, "bravo-weekly");
             jobs->editStrategyOption(alpha, strategy);
             return "";
         },
         refusedWith(u"IDS_STRATEGY_GROUP_NOT_EXITS"), ""},
        // Read as an unknown id: the key, with the mapping layer's "no row".
        {"getStrategyInfo of bravo's strategy",
         [&] {
             tqStrategyInfo strategy;
             strategy.strategyId = bravoStrategy;
             // If the read is refused, the record must not have been filled with any of bravo's
             // data: an empty name, groupId 0, no filters and no tasks give "000". The exception
             // is rethrown so the check below still sees it.
             try {
                 jobs->getStrategyInfo(alpha, strategy);
             } catch (...) {
                 EXPECT_EQ(strategy.name.toUtf8() + s(strategy.groupId) + s(strategy.filters.size()) +
                               s(strategy.tasks.size()),
                           "000");
                 throw;
             }
             return "";
         },
         [](const std::function<void()>& call) {
             // The refusal must carry IDS_SPECIAL_STRATEGY_NOT_EXIST with the mapping layer's
             // TQ_ERR_NO_ROW as its cause.
             kt::expectErrorWithCause(call, u"IDS_SPECIAL_STRATEGY_NOT_EXIST", tqorm::TQ_ERR_NO_ROW);
         },
         ""},
        {"editStrategyPlan of bravo's strategy",
         [&] {
             tqStrategyInfo strategy = strategyRecord(bravoStrategy, bravoStrategyGroup, "bravo-weekly");
             jobs->editStrategyPlan(alpha, strategy);
             return "";
         },
         refusedWith(u"IDS_STRATEGY_GROUP_NOT_EXITS"), ""},
        {"delStrategyPlan of bravo's strategy", [&] { jobs->delStrategyPlan(alpha, bravoStrategy); return ""; },
         refusedWith(u"IDS_STRATEGY_GROUP_NOT_EXITS"), ""},
        {"getStrategiesForUser of carol",
         [&] {
             // The call hands back heap objects that the caller owns, so they are deleted after
             // the count is taken.
             std::vector<tqStrategyInfo*> found;
             jobs->getStrategiesForUser(alpha, carol, u"file", found);
             const std::size_t size = found.size();
             for (tqStrategyInfo* strategy : found) delete strategy;
             return s(static_cast<int64_t>(size));
         },
         nullptr, "0"},
        {"getStrategyList of alpha",
         [&] {
             std::vector<tqStrategyGroupTree> groups;
             jobs->getStrategyList(alpha, groups);
             std::string out;
             for (const tqStrategyGroupTree& group : groups) {
                 for (const tqStrategyTree& member : group.members) out += member.name.toUtf8() + ";";
             }
             return out;
         },
         nullptr, "alpha-monthly;"},
        {"delStrategy of bravo's strategy",
         [&] {
             // Two tries at bravo's strategy: first by its id, then after alpha's own strategy has
             // been renamed to bravo's name. Neither may delete bravo's row. alpha's name is
             // restored afterwards.
             tqStrategyInfo strategy = strategyRecord(bravoStrategy, bravoStrategyGroup, "bravo-weekly");
             jobs->delStrategy(alpha, strategy);
             kt::exec("UPDATE t_strategy SET f_strategy_name = 'bravo-weekly' WHERE f_strategy_id = " +
                      s(alphaStrategy));
             jobs->delStrategy(alpha, strategy);  // alpha has the name now, not the id
             kt::exec("UPDATE t_strategy SET f_strategy_name = 'alpha-monthly' WHERE f_strategy_id = " +
                      s(alphaStrategy));
             return "";
         },
         nullptr, ""},
        // Job queries.
        {"getJobsSync and getJobsNotSync of alpha",
         [&] {
             // Both queries append to one vector. A job of another account, or one with bravo's
             // ids, adds "bravo" to the result, which must stay "".
             std::vector<tqBakJobInfo> found;
             jobs->getJobsSync(alpha, found);
             jobs->getJobsNotSync(alpha, found);
             std::string out;
             for (const tqBakJobInfo& job : found) {
                 if (job.accountId != alpha || (job.jobId == bravoJob || job.jobId == bravoCdpJob)) out += "bravo";
             }
             return out;
         },
         nullptr, ""},
        {"getSysJobClientsInfos of carol",
         [&] {
             std::vector<tqJobClientsInfo> found;
             jobs->getSysJobClientsInfos(alpha, carol, found);
             return s(static_cast<int64_t>(found.size()));
         },
         nullptr, "0"},
        {"getSearchJobInfoList of carol",
         [&] {
             std::vector<tqJobInfo> found;
             jobs->getSearchJobInfoList(alpha, carol, found);
             return s(static_cast<int64_t>(found.size()));
         },
         nullptr, "0"},
    };
    // All of this test's cases are run and checked together through expectBravoUntouched.
    expectBravoUntouched(bravo, cases);
}

// Ids that no row has, in every write of the job manager that stores the id
// of another row: the next row some account creates would take such an id,
// so each is refused like the id of another account's row (a move to such a
// group moves nothing, as one to another account's group). The values that
// mean "none" are stored as they are.
TEST_F(OtherAccounts, IdsThatNameNoRow) {
    // Picks an id 1000 past the table's largest, so no row has it when the case runs.
    const auto unused = [](const std::string& table, const std::string& key) {
        return std::stoll(kt::scalar("SELECT MAX(" + key + ") + 1000 FROM " + table));
    };
    const int64_t noJob = unused("t_job", "f_job_id"), noGroup = unused("t_job_group", "f_job_group_id");
    const int64_t noStrategy = unused("t_strategy", "f_strategy_id");
    const int64_t noStrategyGroup = unused("t_strategy_group", "f_strategy_group_id");
    const int64_t noBind = unused("t_client_cluster_bind", "f_cluster_bind_id");
    const int64_t noClient = unused("t_client", "f_client_id");

    int serial = 0;
    // The serial makes each added job's name unique ("job 1", "job 2", ...), so no add is refused
    // for a name clash.
    const auto alphaRecord = [&] { return record(alphaGroup, "job " + s(++serial), u"file", alphaPc); };
    const auto addWith = [&](const std::function<void(tqJobInfo&)>& change) {
        tqJobInfo job = alphaRecord();
        change(job);
        return jobs->addJob(alpha, ann, job);
    };
    // Every edit rewrites alphaJob under its own name and group before the change is applied.
    const auto editWith = [&](const std::function<void(tqJobInfo&)>& change) {
        tqJobInfo job = record(alphaGroup, "alpha-daily", u"file", alphaPc);
        job.jobId = alphaJob;
        change(job);
        jobs->editJob(alpha, ann, alphaGroup, job);
        return "";
    };
    // Returns "" so it can end a case whose call must be refused.
    const auto withStrategy = [&](int64_t strategyId, int64_t groupId,
                                  const std::function<void(tqStrategyInfo&)>& call) {
        // alpha's strategy under its own name, any other under a name no strategy bears.
        tqStrategyInfo strategy =
            strategyRecord(strategyId, groupId, strategyId == alphaStrategy ? "alpha-monthly" : "nobody's");
        call(strategy);
        return "";
    };
    // Prints strategy, binding and media server as "s/b/m": a plain record stores "0/0/-1".
    const auto stored = [](int64_t jobId) {
        return kt::scalar("SELECT CONCAT(f_strategy_id, '/', f_cluster_bind_id, '/', f_media_svr_id) FROM t_job "
                          "WHERE f_job_id = " + s(jobId));
    };
    // Only the event plans are copied: one plan of type 2 with totalNum 5.
    tqJobInfo plans;
    plans.eventPlans = record(alphaGroup, "plans", u"file", alphaPc).eventPlans;

    std::vector<Case> cases = {
        // Jobs.
        {"addJob into no group", [&] { return s(addWith([&](tqJobInfo& j) { j.groupId = noGroup; })); },
         refusedWith(u"IDS_JOB_GROUP_NOT_EXITS"), ""},
        {"addJob with no strategy", [&] { return s(addWith([&](tqJobInfo& j) { j.strategyId = noStrategy; })); },
         refusedWith(u"IDS_SPECIAL_STRATEGY_NOT_EXIST"), ""},
        {"addJob with no cluster binding",
         [&] { return s(addWith([&](tqJobInfo& j) { j.clusterBindId = noBind; })); },
         refusedWith(u"IDS_ACCOUNT_CLIENT_BIND_NOT_EXITS"), ""},
        {"addJob on no client",
         [&] { return s(addWith([&](tqJobInfo& j) { j.dataSources[0].clientId = noClient; })); },
         refusedWith(u"IDS_FIND_CLIENT_ERROR"), ""},
        {"addJob with no strategy, binding or media server (0, 0, -1)",
         [&] { return stored(addWith([](tqJobInfo&) {})); }, nullptr, "0/0/-1"},
        {"addJob with binding -1", [&] { return stored(addWith([](tqJobInfo& j) { j.clusterBindId = -1; })); },
         nullptr, "0/-1/-1"},
        {"addJob with alpha's strategy",
         [&] { return stored(addWith([&](tqJobInfo& j) { j.strategyId = alphaStrategy; })); }, nullptr,
         s(alphaStrategy) + "/0/-1"},
        {"editJob into no group", [&] { return editWith([&](tqJobInfo& j) { j.groupId = noGroup; }); },
         refusedWith(u"IDS_JOB_GROUP_NOT_EXITS"), ""},
        {"editJob on no client", [&] { return editWith([&](tqJobInfo& j) { j.dataSources[0].clientId = noClient; }); },
         refusedWith(u"IDS_FIND_CLIENT_ERROR"), ""},
        // Event plans and the shell job's data sources name a job and a client.
        {"saveEventPlan of no job", [&] { jobs->saveEventPlan(noJob, plans, true); return ""; }, refusedNoRow(), ""},
        {"saveEventPlan of alpha's job",
         [&] {
             // After this save, alphaJob has exactly one event plan row.
             jobs->saveEventPlan(alphaJob, plans, false);
             return kt::scalar("SELECT COUNT(*) FROM t_event_plan WHERE f_job_id = " + s(alphaJob));
         },
         nullptr, "1"},
        {"saveShellDataSource of no job",
         [&] { jobs->saveShellDataSource(noJob, alphaPc, u"/nobody"); return ""; }, refusedNoRow(), ""},
        {"saveShellDataSource on no client",
         [&] { jobs->saveShellDataSource(alphaShellJob, noClient, u"/nowhere"); return ""; }, refusedNoRow(), ""},
        // Job groups: a move to no group moves nothing.
        {"addGroup with a move to no group",
         [&] {
             // alphaJob must still be in alphaGroup after a move to a group id that no row has.
             jobs->addGroup(alpha, ann, u"moves", u"", u"", Moves{{u(s(noGroup)), ids({alphaJob})}}, JOB_GROUP_NORMAL);
             return groupOf(alphaJob);
         },
         nullptr, s(alphaGroup)},
        {"editGroup with a move to no group",
         [&] {
             jobs->editGroup(alpha, alphaGroup, u"alpha", u"", u"", Moves{{u(s(noGroup)), ids({alphaJob})}});
             return groupOf(alphaJob);
         },
         nullptr, s(alphaGroup)},
        // Strategies and their groups.
        {"addStrategy into no group",
         [&] { return withStrategy(0, noStrategyGroup, [&](tqStrategyInfo& x) { jobs->addStrategy(alpha, x); }); },
         refusedWith(u"IDS_ADD_STRATEGY_FAILED1"), ""},
        {"editStrategy into no group",
         [&] {
             return withStrategy(alphaStrategy, noStrategyGroup,
                                 [&](tqStrategyInfo& x) { jobs->editStrategy(alpha, x); });
         },
         refusedWith(u"IDS_EDIT_STRATEGY_FAILED1"), ""},
        {"addStrategyGroup with a move to no group",
         [&] {
             jobs->addStrategyGroup(alpha, u"moves", u"", u"", Moves{{u(s(noStrategyGroup)), ids({alphaStrategy})}});
             return strategiesIn(alphaStrategyGroup);
         },
         nullptr, "alpha-monthly;"},
        {"editStrategyGroup with a move to no group",
         [&] {
             jobs->editStrategyGroup(alpha, alphaStrategyGroup, u"mine", u"", u"",
                                     Moves{{u(s(noStrategyGroup)), ids({alphaStrategy})}});
             return strategiesIn(alphaStrategyGroup);
         },
         nullptr, "alpha-monthly;"},
    };
    // The writes that name the strategy they rewrite.
    const std::vector<std::pair<const char*, std::function<void(tqStrategyInfo&)>>> strategyWrites = {
        {"editStrategy of no strategy", [&](tqStrategyInfo& x) { jobs->editStrategy(alpha, x); }},
        {"editStrategyOption of no strategy", [&](tqStrategyInfo& x) { jobs->editStrategyOption(alpha, x); }},
        {"editStrategyPlan of no strategy", [&](tqStrategyInfo& x) { jobs->editStrategyPlan(alpha, x); }},
    };
    // write is captured by reference; it refers into strategyWrites, which outlives the
    // expectBravoUntouched call below. Each write gets noStrategy in alpha's own group under the
    // name "nobody's".
    for (const auto& write : strategyWrites) {
        cases.push_back({write.first, [&] { return withStrategy(noStrategy, alphaStrategyGroup, write.second); },
                         refusedWith(u"IDS_STRATEGY_GROUP_NOT_EXITS"), ""});
    }
    expectBravoUntouched(bravo, cases);
}

// What an unused job id did: event plans saved for the id that bravo's next
// job takes started that job on alpha's events. The save is refused, and
// bravo's job has its own plans alone.
TEST_F(OtherAccounts, EventPlansForTheNextJobsId) {
    const int64_t next = kt::keyGeneratedFrom(std::stoll(kt::scalar("SELECT MAX(f_job_id) + 1000 FROM t_job")));
    kt::exec("ALTER TABLE t_job AUTO_INCREMENT = " + s(next));
    tqJobInfo alphas;
    tqEventPlanInfo plan;
    plan.eventType = 7;
    plan.totalNum = 0;
    alphas.eventPlans.push_back(plan);
    // The save for an id no row has yet must be refused as "no row".
    refusedNoRow()([&] { jobs->saveEventPlan(next, alphas, true); });

    tqJobInfo job = record(bravoGroup, "bravo-next", u"file", bravoPc);
    ASSERT_EQ(jobs->addJob(bravo, carol, job), next);
    // bravo's new job has only the type 2 plan that record() gave it, not alpha's type 7.
    EXPECT_EQ(kt::query("SELECT f_event_type FROM t_event_plan WHERE f_job_id = " + s(next)), (Rows{{"2"}}));
    std::vector<int64_t> started;
    // Asked about event 7 on bravo's client, no job of bravo's is started.
    jobs->getJobIdsNeedBackupForEvent(bravo, bravoPc, 7, started);
    EXPECT_TRUE(started.empty());
}

TEST_F(OtherAccounts, RealTimeJobManager) {
    // Both lists are asked for carol under alpha's account with any status, and each must come
    // back empty.
    const std::vector<Case> cases = {
        {"getExecutionTotalNum of carol",
         [&] { return s(rtJobs->getExecutionTotalNum(alpha, carol, u"", RT_STATUS_ANY)); }, nullptr, "0"},
        {"getExecutionList of carol",
         [&] {
             std::vector<tqRTJobInfo> found;
             rtJobs->getExecutionList(alpha, carol, u"", RT_STATUS_ANY, 0, 0, found);
             return s(static_cast<int64_t>(found.size()));
         },
         nullptr, "0"},
    };
    expectBravoUntouched(bravo, cases);
}

TEST_F(OtherAccounts, MediaSyncManager) {
    const std::vector<Case> cases = {
        {"editMediaSyncJob of bravo's job",
         [&] {
             // bravo's sync job id with alpha's record: refused as "no row", as if the id were
             // unknown.
             mediaSync->editMediaSyncJob(bravoSyncJob, syncRecord(alpha, ann, "taken", alphaMedia));
             return "";
         },
         refusedNoRow(), ""},
        {"editMediaSyncJob of bravo's job as carol",
         [&] {
             mediaSync->editMediaSyncJob(bravoSyncJob, syncRecord(alpha, carol, "taken", alphaMedia));
             return "";
         },
         refusedNoRow(), ""},
        // Names are alpha's own: bravo's job of that name is no clash.
        {"addMediaSyncJob with the name of bravo's job",
         [&] {
             tqMediaSyncJobInfo job = syncRecord(alpha, ann, "bravo-sync", alphaMedia);
             // The add succeeds under alpha even though bravo has a sync job of that name.
             // Renaming the new row afterwards leaves "bravo-sync" on bravo's row alone.
             const int64_t id = mediaSync->addMediaSyncJob(job);
             kt::exec("UPDATE t_rt_job SET f_rt_job_name = 'alpha-sync' WHERE f_rt_job_id = " + s(id));
             return kt::scalar("SELECT f_account_id FROM t_rt_job WHERE f_rt_job_id = " + s(id)) + "|" +
                    s(alpha);
         },
         nullptr, s(alpha) + "|" + s(alpha)},
        {"getAllSyncPath of alpha",
         [&] {
             std::vector<tqSyncPath> paths;
             mediaSync->getAllSyncPath(alpha, paths);
             std::string out;
             // Each path prints as "bravo" or "alpha" by its real-time job id. The expected
             // "alpha" means there is one path, and it is not bravo's.
             for (const tqSyncPath& path : paths) out += path.rtJobId == bravoSyncJob ? "bravo" : "alpha";
             return out;
         },
         nullptr, "alpha"},
    };
    expectBravoUntouched(bravo, cases);
}

// Operations that join two ids of rows that each belong to an account: a
// job and its media server, an owner account and its user, a media
// synchronisation job and its servers. Each pair across the accounts, and
// each id that names nothing, is refused with every row as it was; the
// same account's pair is written.
TEST_F(OtherAccounts, TwoIdsOfOneAccount) {
    // A second server of alpha's lets the last case change both the sources and the destination to
    // alpha's.
    const int64_t alphaMedia2 = kt::addMediaSvr(alpha, "alpha-media-2", "MS-ALPHA-2");
    tqMediaSyncJobInfo own = syncRecord(alpha, ann, "alpha-sync", alphaMedia);
    const int64_t alphaSyncJob = mediaSync->addMediaSyncJob(own);
    // Ids no media server or user has; 0 and -1 are tried as well as an id that is too large.
    const std::vector<int64_t> absent = {999999, 0, -1};

    // A job of alpha's (or bravo's) naming media server `server`.
    int serial = 0;
    // Group, client and user follow the account, so only the media server can be wrong.
    const auto addJobOn = [&](int64_t account, int64_t server) {
        const bool ofAlpha = account == alpha;
        tqJobInfo job = record(ofAlpha ? alphaGroup : bravoGroup, "on server " + s(++serial), u"file",
                               ofAlpha ? alphaPc : bravoPc);
        job.mediaSvrId = server;
        return jobs->addJob(account, ofAlpha ? ann : carol, job);
    };
    const auto rtRecord = [](int64_t account, int64_t user) {
        tqRTJobInfo job;
        job.accountId = account;
        job.userId = user;
        job.name = u"alpha-rt";
        job.type = tqCdpRTJobType();
        return job;
    };
    // alpha's synchronisation job with these sources and destination.
    const auto sync = [&](const std::string& sources, int64_t destination, const std::string& name = "alpha-sync") {
        tqMediaSyncJobInfo job = syncRecord(alpha, ann, name, alphaMedia);
        job.sourceMediaSvrIds = u(sources);
        job.destMediaSvrId = destination;
        return job;
    };
    // The record is taken by value so the add may change its own copy.
    const auto addSync = [&](tqMediaSyncJobInfo job) {
        mediaSync->addMediaSyncJob(job);
        return "";
    };
    // Reads a sync job back as "source names>destination name".
    const auto read = [&](int64_t rtJobId) {
        tqMediaSyncJobInfo job;
        mediaSync->getSyncJobInfo(rtJobId, job);
        return job.sourceMediaSvrNames.toUtf8() + ">" + job.destMediaSvrName.toUtf8();
    };

    std::vector<Case> cases = {
        // A job's media server.
        {"addJob with bravo's media server", [&] { addJobOn(alpha, bravoMedia); return ""; },
         refusedWith(u"IDS_JOB_MEDIA_SVR_NOT_EXIST"), ""},
        {"addJob of bravo's with alpha's media server", [&] { addJobOn(bravo, alphaMedia); return ""; },
         refusedWith(u"IDS_JOB_MEDIA_SVR_NOT_EXIST"), ""},
        {"addJob with alpha's media server",
         [&] {
             // alpha's own server is accepted and stored on the job as given.
             return kt::scalar("SELECT f_media_svr_id FROM t_job WHERE f_job_id = " + s(addJobOn(alpha, alphaMedia)));
         },
         nullptr, s(alphaMedia)},
        {"addJob with no media server yet",
         [&] {
             return kt::scalar("SELECT f_media_svr_id FROM t_job WHERE f_job_id = " +
                               s(addJobOn(alpha, UNASSIGNED_MEDIA_SVR_ID)));
         },
         nullptr, "-1"},
        // An edit keeps the job's media server, whatever the record names.
        {"editJob of alpha's job with bravo's media server",
         [&] {
             // The record names bravo's server, yet the stored value stays the -1 that alpha's job
             // was added with.
             tqJobInfo job = record(alphaGroup, "alpha-daily", u"file", alphaPc);
             job.jobId = alphaJob;
             job.mediaSvrId = bravoMedia;
             jobs->editJob(alpha, ann, alphaGroup, job);
             return kt::scalar("SELECT f_media_svr_id FROM t_job WHERE f_job_id = " + s(alphaJob));
         },
         nullptr, "-1"},
        // The owner of a job group, a real-time job, a synchronisation job.
        {"addGroup of alpha for carol",
         [&] { jobs->addGroup(alpha, carol, u"for carol", u"", u"", {}, JOB_GROUP_NORMAL); return ""; },
         refusedWith(u"IDS_JOB_USER_NOT_IN_ACCOUNT"), ""},
        {"addRTJob of alpha for carol", [&] { rtJobs->addRTJob(rtRecord(alpha, carol)); return ""; },
         refusedWith(u"IDS_JOB_USER_NOT_IN_ACCOUNT"), ""},
        {"addRTJob of alpha for ann",
         [&] {
             // The same record for alpha's own user is written with both ids as given.
             const int64_t id = rtJobs->addRTJob(rtRecord(alpha, ann));
             return kt::scalar("SELECT CONCAT(f_account_id, '/', f_user_id) FROM t_rt_job WHERE f_rt_job_id = " +
                               s(id));
         },
         nullptr, s(alpha) + "/" + s(ann)},
        {"addMediaSyncJob of alpha for carol",
         [&] { return addSync(syncRecord(alpha, carol, "for carol", alphaMedia)); },
         refusedWith(u"IDS_JOB_USER_NOT_IN_ACCOUNT"), ""},
        // A synchronisation job's servers.
        {"addMediaSyncJob with bravo's source",
         [&] { return addSync(sync(s(alphaMedia) + "," + s(bravoMedia), alphaMedia, "new sync")); },
         refusedWith(u"IDS_FIND_MEDIA_ERROR"), ""},
        {"addMediaSyncJob with bravo's destination",
         [&] { return addSync(sync(s(alphaMedia), bravoMedia, "new sync")); },
         refusedWith(u"IDS_FIND_MEDIA_ERROR"), ""},
        {"addMediaSyncJob of bravo's with alpha's servers",
         [&] { return addSync(syncRecord(bravo, carol, "bravo-sync-2", alphaMedia)); },
         refusedWith(u"IDS_FIND_MEDIA_ERROR"), ""},
        {"editMediaSyncJob with bravo's source",
         [&] { mediaSync->editMediaSyncJob(alphaSyncJob, sync(s(bravoMedia), alphaMedia)); return ""; },
         refusedWith(u"IDS_FIND_MEDIA_ERROR"), ""},
        {"editMediaSyncJob with bravo's destination",
         [&] { mediaSync->editMediaSyncJob(alphaSyncJob, sync(s(alphaMedia), bravoMedia)); return ""; },
         refusedWith(u"IDS_FIND_MEDIA_ERROR"), ""},
        {"saveMediaSyncBodys of alpha's job on bravo's server",
         [&] { mediaSync->saveMediaSyncBodys(alphaSyncJob, sync(s(bravoMedia), alphaMedia), false); return ""; },
         refusedWith(u"IDS_FIND_MEDIA_ERROR"), ""},
        {"saveMediaSyncBodys of bravo's job on alpha's server",
         [&] { mediaSync->saveMediaSyncBodys(bravoSyncJob, sync(s(alphaMedia), alphaMedia), false); return ""; },
         refusedWith(u"IDS_FIND_MEDIA_ERROR"), ""},
        {"saveMediaSyncBodys of no job",
         [&] { mediaSync->saveMediaSyncBodys(999999, sync(s(alphaMedia), alphaMedia), true); return ""; },
         refusedNoRow(), ""},
        // Nothing above gave alpha's job a server of bravo's.
        {"getSyncJobInfo of alpha's job", [&] { return read(alphaSyncJob); }, nullptr,
         "alpha-media>alpha-media"},
        {"editMediaSyncJob with alpha's servers",
         [&] {
             // After the refused edits, an edit with only alpha's servers goes through, and the
             // names read back follow the source list's order.
             mediaSync->editMediaSyncJob(alphaSyncJob, sync(s(alphaMedia2) + "," + s(alphaMedia), alphaMedia2));
             return read(alphaSyncJob);
         },
         nullptr, "alpha-media-2,alpha-media>alpha-media-2"},
    };
    // Ids that name nothing, in each place an id of another account is
    // refused.
    for (const int64_t id : absent) {
        // -1 is a job's "no media server yet".
        const int64_t server = id == UNASSIGNED_MEDIA_SVR_ID ? -2 : id;
        // The loop values are captured by copy because the cases run after the loop has ended.
        cases.push_back({"addJob with an unknown media server", [&, server] { addJobOn(alpha, server); return ""; },
                         refusedWith(u"IDS_JOB_MEDIA_SVR_NOT_EXIST"), ""});
        cases.push_back({"addGroup for an unknown user",
                         [&, id] { jobs->addGroup(alpha, id, u"nobody's", u"", u"", {}, JOB_GROUP_NORMAL); return ""; },
                         refusedWith(u"IDS_JOB_USER_NOT_IN_ACCOUNT"), ""});
        cases.push_back({"addRTJob for an unknown user", [&, id] { rtJobs->addRTJob(rtRecord(alpha, id)); return ""; },
                         refusedWith(u"IDS_JOB_USER_NOT_IN_ACCOUNT"), ""});
        cases.push_back({"addMediaSyncJob with an unknown destination",
                         [&, id] { return addSync(sync(s(alphaMedia), id, "new sync")); },
                         refusedWith(u"IDS_FIND_MEDIA_ERROR"), ""});
        cases.push_back({"editMediaSyncJob with an unknown destination",
                         [&, id] { mediaSync->editMediaSyncJob(alphaSyncJob, sync(s(alphaMedia), id)); return ""; },
                         refusedWith(u"IDS_FIND_MEDIA_ERROR"), ""});
        // Only positive ids are tried as a source list.
        if (id > 0) {
            cases.push_back({"editMediaSyncJob with an unknown source",
                             [&, id] { mediaSync->editMediaSyncJob(alphaSyncJob, sync(s(id), alphaMedia)); return ""; },
                             refusedWith(u"IDS_FIND_MEDIA_ERROR"), ""});
        }
    }
    expectBravoUntouched(bravo, cases);
}

}  // namespace
