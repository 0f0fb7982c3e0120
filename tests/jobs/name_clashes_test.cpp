// Names of job groups, strategy groups, strategies, jobs and media
// synchronisation jobs compared as the database compares them: a name that
// differs from a stored one only by a trailing blank, letter case or an
// accent is taken, and refused by every writer that checks it; an edit may
// still respell its own row's name.
#include <gtest/gtest.h>

#include "job_fixture.h"
#include "jobs/media_sync_manager.h"
#include "kelvo_test/name_clashes.h"

namespace {

using namespace jobs_testing;
using cpp::lang::String;

// Besides the job fixture's rows, ann has a job group, a job and a media
// synchronisation job named "Nightly", and alpha a strategy group and a
// strategy of that name; "daily" is a second job, media synchronisation
// job and strategy to rename.
class JobNameClashes : public JobFixtureWith<tqMediaSyncDBManager> {
protected:
    // The fixture's own rows come first; the rest gives each writer a stored row whose name is
    // kt::kStoredName, plus a "daily" row to edit.
    void SetUp() override {
        JobFixtureWith::SetUp();
        mediaSync = the<tqMediaSyncDBManager>();
        addGroup(alpha, ann, kt::kStoredName, 0);
        // Every strategy built by strategy() lands in this group, so the stored-name strategy and
        // any new or edited one share a group.
        strategyGroup = tqCreateDefaultStrategyGroup(db, alpha);
        // A second strategy group of alpha's bearing the stored name, written straight to
        // t_strategy_group rather than through addStrategyGroup.
        kt::insertRow("t_strategy_group", {{"f_account_id", n(alpha)}, {"f_strategy_group", kt::kStoredName}});
        kt::addStrategy(strategyGroup, kt::kStoredName);
        dailyStrategy = strategy(u"daily");
        jobs->addStrategy(alpha, dailyStrategy);
        // The stored-name job's id is not kept; only its name has to be in the table.
        tqJobInfo nightly = record(annNormal, kt::kStoredName);
        jobs->addJob(alpha, ann, nightly);
        dailyJob = record(annNormal, "daily");
        // The id returned by addJob is kept so that the editJob cases and the respelling test
        // rewrite this exact row.
        dailyJob.jobId = jobs->addJob(alpha, ann, dailyJob);
        tqMediaSyncJobInfo nightlySync = syncJob(String::fromUtf8(kt::kStoredName));
        mediaSync->addMediaSyncJob(nightlySync);
        tqMediaSyncJobInfo daily = syncJob(u"daily");
        // dailySync is the id that editMediaSyncJob is given; its name is read back from t_rt_job.
        dailySync = mediaSync->addMediaSyncJob(daily);
    }
    // Only the name varies: group and type are fixed, so a clash can come from the name alone.
    tqStrategyInfo strategy(const String& name) const {
        tqStrategyInfo info;
        info.groupId = strategyGroup;
        info.name = name;
        info.type = u"file";
        return info;
    }
    // One record for alpha and ann, with the fixture's mediaSvr as the only source (its id as
    // text) and as the destination.
    tqMediaSyncJobInfo syncJob(const String& name) const {
        tqMediaSyncJobInfo job;
        job.accountId = alpha;
        job.userId = ann;
        job.name = name;
        job.sourceMediaSvrIds = String::toString(mediaSvr);
        job.destMediaSvrId = mediaSvr;
        return job;
    }

    // Ids and records set in SetUp and reused by the cases as their targets.
    tqMediaSyncDBManager* mediaSync = nullptr;
    int64_t strategyGroup = 0, dailySync = 0;
    tqStrategyInfo dailyStrategy;
    tqJobInfo dailyJob;
};

// Tables handed to the clash check with each job writer's case, and in kSyncRows with each media
// synchronisation writer's case.
const std::vector<std::string> kJobRows = {"t_job",       "t_rt_job",      "t_data_source", "t_job_clients",
                                           "t_dir_filter", "t_event_plan", "t_tape_job"};
const std::vector<std::string> kSyncRows = {"t_rt_job", "t_rt_body", "t_media_sync_job"};

// Each entry is a label, a call that writes the name it is given, the refusal it must raise and
// its tables; the names tried are chosen by kt::expectNameClashesRefused.
TEST_F(JobNameClashes, EveryWriterRefusesANameTheDatabaseTakesForAStoredOne) {
    kt::expectNameClashesRefused({
        {"addGroup (jobs)",
         [&](const String& name) { jobs->addGroup(alpha, ann, name, u"", u"", {}, JOB_GROUP_NORMAL); },
         kt::refusedWith(u"IDS_JOB_GROUP_EXISTS"), {"t_job_group", "t_job"}},
        {"addStrategyGroup", [&](const String& name) { jobs->addStrategyGroup(alpha, name, u"", u"", {}); },
         kt::refusedWith(u"IDS_STRATEGY_GROUP_EXISTS"), {"t_strategy_group", "t_strategy"}},
        {"addStrategy",
         [&](const String& name) {
             tqStrategyInfo info = strategy(name);
             jobs->addStrategy(alpha, info);
         },
         kt::refusedWith(u"IDS_ADD_STRATEGY_FAILED2"), {"t_strategy", "t_strategy_plan"}},
        {"editStrategy",
         [&](const String& name) {
             // Starting from dailyStrategy keeps its id, so the edit rewrites "daily" and only the
             // name can clash. AnEditMayRespellItsOwnName reads dailyStrategy.strategyId, so the
             // addStrategy call in SetUp is relied on to fill it in.
             tqStrategyInfo info = dailyStrategy;
             info.name = name;
             jobs->editStrategy(alpha, info);
         },
         kt::refusedWith(u"IDS_EDIT_STRATEGY_FAILED2"), {"t_strategy"}},
        {"addJob",
         [&](const String& name) {
             // record takes a UTF-8 name, so the String is converted back.
             tqJobInfo job = record(annNormal, name.toUtf8());
             jobs->addJob(alpha, ann, job);
         },
         kt::refusedWith(u"IDS_JOB_NAME_HAS_REPEAT"), kJobRows},
        {"editJob",
         [&](const String& name) {
             tqJobInfo job = dailyJob;
             job.name = name;
             jobs->editJob(alpha, ann, annNormal, job);
         },
         kt::refusedWith(u"IDS_JOB_NAME_HAS_REPEAT"), kJobRows},
        {"addMediaSyncJob",
         [&](const String& name) {
             tqMediaSyncJobInfo job = syncJob(name);
             mediaSync->addMediaSyncJob(job);
         },
         kt::refusedWith(u"IDS_JOB_NAME_HAS_REPEAT"), kSyncRows},
        {"editMediaSyncJob", [&](const String& name) { mediaSync->editMediaSyncJob(dailySync, syncJob(name)); },
         kt::refusedWith(u"IDS_JOB_NAME_HAS_REPEAT"), kSyncRows},
    });
}

// Each spelling differs from "daily" only by a trailing blank, letter case or an accent. An edit
// of the row itself is accepted, and the stored text is the new spelling byte for byte. Each round
// starts from the in-memory records, whose name is still "daily".
TEST_F(JobNameClashes, AnEditMayRespellItsOwnName) {
    for (const char16_t* name : {u"daily ", u"DAILY", u"d\u00e4ily"}) {
        // Failures name the spelling that caused them.
        SCOPED_TRACE(String(name).toUtf8());
        tqStrategyInfo info = dailyStrategy;
        info.name = name;
        jobs->editStrategy(alpha, info);
        EXPECT_EQ(kt::scalar("SELECT f_strategy_name FROM t_strategy WHERE f_strategy_id = " +
                             s(dailyStrategy.strategyId)),
                  String(name).toUtf8());
        tqJobInfo job = dailyJob;
        job.name = name;
        jobs->editJob(alpha, ann, annNormal, job);
        EXPECT_EQ(kt::scalar("SELECT f_job_name FROM t_job WHERE f_job_id = " + s(dailyJob.jobId)),
                  String(name).toUtf8());
        // A fresh record is passed each round; the sync job's name is stored as the real-time
        // job's name in t_rt_job.
        mediaSync->editMediaSyncJob(dailySync, syncJob(name));
        EXPECT_EQ(kt::scalar("SELECT f_rt_job_name FROM t_rt_job WHERE f_rt_job_id = " + s(dailySync)),
                  String(name).toUtf8());
    }
}

}  // namespace
