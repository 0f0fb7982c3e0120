// What the tests of jobs, their schedule state and their lists share: two
// accounts with users and default groups, clients, a media server, and
// records and row dumps of jobs.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "core/library.h"
#include "jobs/job_manager.h"
#include "jobs/rt_job_manager.h"
#include "jobs_testing.h"
#include "storage/tape_job_manager.h"

namespace jobs_testing {

// Account alpha with users ann and bob, account beta with user cid. Ann has
// a default group of each kind and a second ordinary group; bob and cid
// have a default ordinary group. The job manager (and `More`) are made for
// every test.
template <class... More>
class JobFixtureWith : public kt::ManagersTest<tqJobDBManager, More...> {
protected:
    void SetUp() override {
        JobFixtureWith::ManagersTest::SetUp();
        jobs = this->template the<tqJobDBManager>();
        alpha = kt::addAccount("alpha");
        beta = kt::addAccount("beta");
        ann = kt::addUser(alpha, "ann");
        bob = kt::addUser(alpha, "bob");
        cid = kt::addUser(beta, "cid");
        annNormal = addGroup(alpha, ann, "ann default", 0, 1);
        annCdp = addGroup(alpha, ann, "ann cdp", 1, 1);
        annTape = addGroup(alpha, ann, "ann tape", 3, 1);
        annOther = addGroup(alpha, ann, "ann other", 0);
        bobNormal = addGroup(alpha, bob, "bob default", 0, 1);
        cidNormal = addGroup(beta, cid, "cid default", 0, 1);
        pc1 = kt::addClient(alpha, "MC-1", "pc1");
        pc2 = kt::addClient(alpha, "MC-2", "pc2");
        mediaSvr = kt::addMediaSvr(alpha, "media", "MS-1");
    }
    void TearDown() override {
        tqRTJobDBManager::delInstance();
        tqTapeJobDBManager::delInstance();
        JobFixtureWith::ManagersTest::TearDown();
    }

    static cpp::lang::String kind(const char16_t* category) { return tqJobKindId(category); }

    // A job of `category` in `groupId` with one data source on pc1, a filter,
    // an event plan and the option values of its kind.
    tqJobInfo record(int64_t groupId, const std::string& name, const char16_t* category = u"file") const {
        tqJobInfo job;
        job.groupId = groupId;
        job.name = cpp::lang::String::fromUtf8(name);
        job.jobType = kind(category);
        job.compress = 1;
        job.encrypt = 1;
        job.cluster = 1;
        job.maxConnect = 6;
        job.entDuplicates = 3;
        job.remoteSync = 1;
        job.bakDest = 0;
        job.mediaSvrId = -1;
        tqDataSourceInfo source;
        source.clientId = pc1;
        source.source = u"/data";
        source.pluginCid = u"plugin";
        source.fullPath = u"C:/data";
        job.dataSources.push_back(source);
        tqFilterInfo filter;
        filter.include = 1;
        filter.filterType = FILTER_DIR;
        filter.value = u"tmp";
        job.filters.push_back(filter);
        tqEventPlanInfo plan;
        plan.eventType = 2;
        plan.totalNum = 5;
        job.eventPlans.push_back(plan);
        job.reserveDays = 7;
        job.fileDupNum = 12;
        return job;
    }

    // The stored job row: its group, name, type, options, media server,
    // binding, real-time job and flags.
    static kt::NamedRow jobRow(int64_t jobId) {
        return kt::namedRow("t_job",
                            {"f_job_group_id", "f_job_name", "f_job_type", "f_compress", "f_encrypt", "f_cluster",
                             "f_max_connect", "f_ent_duplicates", "f_media_svr_id", "f_cluster_bind_id", "f_rt_job_id",
                             "f_deleted", "f_bak_dest", "f_remote_sync", "f_reserved"},
                            "f_job_id = " + s(jobId));
    }
    // Every row hanging off jobs, as one dump to compare before and after.
    static Rows everything() {
        Rows all;
        for (const char* sql :
             {"SELECT 'job', f_job_id, f_job_group_id, f_job_name, f_deleted, f_reserved FROM t_job",
              "SELECT 'rt', f_rt_job_id, f_rt_job_name, f_deleted FROM t_rt_job",
              "SELECT 'body', f_rt_body_id, f_execbody_mac, f_deleted FROM t_rt_body",
              "SELECT 'tape', f_tape_job_id, f_job_id, f_tape_job_name, f_tape_job_deleted FROM t_tape_job",
              "SELECT 'source', f_source_id, f_job_id, f_source FROM t_data_source",
              "SELECT 'client', f_job_clients_id, f_job_id, f_client_mac FROM t_job_clients",
              "SELECT 'dir', f_dir_filter_id, f_job_id, f_dir_name FROM t_dir_filter",
              "SELECT 'oracle', f_job_oracle_id, f_job_id FROM t_job_oracle",
              "SELECT 'cdp', f_job_cdp_id, f_job_id FROM t_job_cdp",
              "SELECT 'plan', f_event_plan_id, f_job_id, f_event_type FROM t_event_plan"}) {
            const Rows rows = kt::query(sql);
            all.insert(all.end(), rows.begin(), rows.end());
        }
        return all;
    }
    // The name with its deletion time replaced by "<time>".
    static std::string withoutTime(const std::string& name) {
        return std::regex_replace(name, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"),
                                  "<time>");
    }
    static std::string deletedName(const std::string& oldName) {
        return cpp::lang::String::format(tqLoadString(u"IDS_JOB_NAME_DELETED"), cpp::lang::String::fromUtf8(oldName),
                                         u"<time>")
            .toUtf8();
    }

    tqJobDBManager* jobs = nullptr;
    int64_t alpha = 0, beta = 0, ann = 0, bob = 0, cid = 0;
    int64_t annNormal = 0, annCdp = 0, annTape = 0, annOther = 0, bobNormal = 0, cidNormal = 0;
    int64_t pc1 = 0, pc2 = 0, mediaSvr = 0;
};
using JobFixture = JobFixtureWith<>;

}  // namespace jobs_testing
