// Job queries: the synchronisation lists, the system-backup jobs with their
// servers and clients, and the jobs a search reads whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "job_fixture.h"
#include "storage/media_manager.h"

namespace {

using namespace jobs_testing;
using cpp::lang::String;

class JobQueries : public JobFixture {
protected:
    // Deletes the media manager instance before the base TearDown, so no instance carries over
    // into the next test.
    void TearDown() override {
        tqMediaDBManager::delInstance();
        JobFixture::TearDown();
    }
    static int64_t addSyncJob(int64_t groupId, const std::string& name, int remoteSync, int deleted) {
        return kt::insertRow("t_job", {{"f_job_group_id", n(groupId)},
                                       {"f_strategy_id", 0},
                                       {"f_job_name", name},
                                       {"f_job_type", kind(u"file").toUtf8()},
                                       {"f_remote_sync", remoteSync},
                                       {"f_deleted", deleted}});
    }
    // Gives "account/user/job " for each entry, trailing space included, so concatenated entry()
    // strings compare directly.
    static std::string text(const std::vector<tqBakJobInfo>& jobs) {
        std::string out;
        for (const tqBakJobInfo& j : jobs) out += s(j.accountId) + "/" + s(j.userId) + "/" + s(j.jobId) + " ";
        return out;
    }
    static std::string entry(int64_t account, int64_t user, int64_t job) {
        return s(account) + "/" + s(user) + "/" + s(job) + " ";
    }
    // Jobs are added through the manager's addJob. Jobs in bobNormal go to bob and all others to
    // ann. A server of -1 means no media server.
    int64_t addOf(int64_t groupId, const std::string& name, const char16_t* category, int64_t server = -1) {
        tqJobInfo job = record(groupId, name, category);
        job.mediaSvrId = server;
        const int64_t user = groupId == bobNormal ? bob : ann;
        return jobs->addJob(alpha, user, job);
    }
};

TEST_F(JobQueries, SyncListsPartitionTheJobsOfOrdinaryAndCdpGroups) {
    const int64_t liveSync = addSyncJob(annNormal, "live sync", 1, 0);
    const int64_t liveLocal = addSyncJob(annNormal, "live local", 0, 0);
    const int64_t deletedSync = addSyncJob(annCdp, "deleted sync", 1, 1);
    const int64_t deletedLocal = addSyncJob(annCdp, "deleted local", 0, 1);
    const int64_t bobSync = addSyncJob(bobNormal, "bob sync", 1, 0);
    addSyncJob(annTape, "tape sync", 1, 0);
    addSyncJob(annTape, "tape local", 0, 0);
    addSyncJob(cidNormal, "other account", 1, 0);

    std::vector<tqBakJobInfo> sync;
    jobs->getJobsSync(alpha, sync);
    // Only live jobs with remote sync in normal or CDP groups are listed. Tape jobs and the other
    // account are left out, and bob's job is included.
    const std::string syncOnce = entry(alpha, ann, liveSync) + entry(alpha, bob, bobSync);
    EXPECT_EQ(text(sync), syncOnce);
    jobs->getJobsSync(alpha, sync);
    // The results are appended: a second call doubles the list.
    EXPECT_EQ(text(sync), syncOnce + syncOnce);

    std::vector<tqBakJobInfo> notSync;
    jobs->getJobsNotSync(alpha, notSync);
    // The not-sync list holds live local jobs and deleted jobs, whatever their sync flag.
    const std::string notSyncOnce =
        entry(alpha, ann, liveLocal) + entry(alpha, ann, deletedSync) + entry(alpha, ann, deletedLocal);
    EXPECT_EQ(text(notSync), notSyncOnce);
    jobs->getJobsNotSync(alpha, notSync);
    EXPECT_EQ(text(notSync), notSyncOnce + notSyncOnce);

    std::vector<tqBakJobInfo> none;
    jobs->getJobsSync(kt::addAccount("empty"), none);
    EXPECT_TRUE(none.empty());
}

// The existing entry survives a failed query.
TEST_F(JobQueries, SyncListFailurePassesOnAndKeepsWhatWasThere) {
    std::vector<tqBakJobInfo> listed{tqBakJobInfo{1, 2, 3}};
    addSyncJob(annNormal, "live sync", 1, 0);
    kt::MissingTable missing("t_job");
    EXPECT_THROW(jobs->getJobsSync(alpha, listed), tqorm::tqORMException);
    EXPECT_EQ(text(listed), "1/2/3 ");
}

TEST_F(JobQueries, SystemBackupJobsWithAServerComeWithServersAndClients) {
    const int64_t cache = kt::addMediaSvr(alpha, "cache", "MS-C");
    kt::insertRow("t_buffer_svr", {{"f_media_svr_id", n(cache)}, {"f_account_id", n(alpha)}});
    const int64_t placed = addOf(annNormal, "placed", u"sysbak", mediaSvr);
    addOf(annNormal, "unplaced", u"sysbak");
    addOf(annNormal, "file", u"file", mediaSvr);
    const int64_t deleted = addOf(annOther, "deleted", u"sysbak", mediaSvr);
    kt::query("UPDATE t_job SET f_deleted = 1 WHERE f_job_id = " + s(deleted));
    addOf(bobNormal, "bob's", u"sysbak", mediaSvr);

    // The planted entry stays at index 0, and results are appended after it. The unplaced job, the
    // file job and bob's job are left out, but the deleted job is listed.
    std::vector<tqJobClientsInfo> infos(1);
    jobs->getSysJobClientsInfos(alpha, ann, infos);
    ASSERT_EQ(infos.size(), 3u);
    EXPECT_EQ(infos[1].jobId, placed);
    EXPECT_EQ(infos[1].jobName.toUtf8(), "placed");
    EXPECT_EQ(infos[1].jobType, kind(u"sysbak"));
    EXPECT_EQ(infos[1].mediaSvr.id, mediaSvr);
    EXPECT_EQ(infos[1].mediaSvr.hostName.toUtf8(), "media");
    EXPECT_EQ(infos[1].cacheSvr.id, cache);
    EXPECT_EQ(infos[1].cacheSvr.accountName.toUtf8(), "alpha");
    ASSERT_EQ(infos[1].clients.size(), 1u);
    EXPECT_EQ(infos[1].clients[0].id, pc1);
    EXPECT_EQ(infos[2].jobId, deleted);

    // A server without a row is an error of the media manager.
    kt::query("DELETE FROM t_media_svr WHERE f_media_svr_id = " + s(mediaSvr));
    // Once the server row is gone, the media manager's catalogue error is passed on.
    kt::expectCatalogueError([&] { jobs->getSysJobClientsInfos(alpha, ann, infos); },
                             u"IDS_GET_MEDIA_SVR_INFO_BY_ID_ERROR");
}

TEST_F(JobQueries, SearchReadsFileSystemAndCdpJobsOrdinaryGroupsFirst) {
    const int64_t cdp = addOf(annCdp, "cdp", u"cdp");
    const int64_t file = addOf(annNormal, "file", u"file");
    addOf(annNormal, "oracle", u"oracle");
    const int64_t sysbak = addOf(annOther, "sysbak", u"sysbak");
    kt::query("UPDATE t_job SET f_deleted = 1 WHERE f_job_id = " + s(sysbak));
    addOf(bobNormal, "bob's", u"file");

    // Found after the planted entry: the file job, the deleted sysbak job in annOther, then the
    // CDP job. The oracle job and bob's job are left out.
    std::vector<tqJobInfo> found(1);
    jobs->getSearchJobInfoList(alpha, ann, found);
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[1].jobId, file);
    EXPECT_EQ(found[1].name.toUtf8(), "file");
    // The job has one data source.
    EXPECT_EQ(found[1].dataSources.size(), 1u);
    EXPECT_EQ(found[2].jobId, sysbak);
    EXPECT_EQ(found[3].jobId, cdp);
    EXPECT_EQ(found[3].jobType, kind(u"cdp"));
}

}  // namespace
