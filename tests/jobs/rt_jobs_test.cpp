// Real-time jobs: the id a new job gets, the job rows, and the jobs of a
// console server.
#include <gtest/gtest.h>

#include "accounts/system_set_manager.h"
#include "core/contract_ids.h"
#include "corra/date.h"
#include "jobs/rt_job_manager.h"
#include "jobs_testing.h"
#include "kelvo_test/table_rows.h"
#include "relmap/relmap.h"

namespace {

using namespace jobs_testing;
using cpp::lang::String;

// Seven days in Date ticks. A job added through the manager gets this as f_msgs_save_time.
const int64_t kSevenDays = 7 * cpp::global::Date::ticksPerDay;

// The new jobs are owned by user `user` of account `owner`, whose clients
// run on the machines MAC-A and MAC-B.
class RTJobs : public kt::ManagersTest<tqRTJobDBManager> {
protected:
    void SetUp() override {
        ManagersTest::SetUp();
        owner = kt::addAccount("owner");
        user = kt::addUser(owner, "ann");
        kt::addClient(owner, "MAC-A", "pc a");
        kt::addClient(owner, "MAC-B", "pc b");
    }
    void TearDown() override {
        tqSystemSetDBManager::delInstance();
        ManagersTest::TearDown();
    }
    // A CDP record of the fixture's owner with no bodies or pause periods.
    tqRTJobInfo cdpJob(const std::string& name) const {
        tqRTJobInfo job;
        job.accountId = owner;
        job.userId = user;
        job.name = String::fromUtf8(name);
        job.type = tqCdpRTJobType();
        return job;
    }
    // Soft-deleted rows are included.
    static Rows rtJobs() {
        return kt::query("SELECT f_rt_job_id, f_account_id, f_user_id, f_rt_job_name, f_rt_job_type, f_status, "
                         "f_msgs_save_time, f_deleted FROM t_rt_job ORDER BY f_rt_job_id");
    }
    // The generated key of an empty t_rt_job starts at `next`, as in a new
    // database when it is 1.
    static void restartKeys(int64_t next) { kt::query("ALTER TABLE t_rt_job AUTO_INCREMENT = " + s(next)); }

    int64_t owner = 0, user = 0;
};

// Body MC-1 is no client at all. The refusal names the type, so the type is checked before the
// bodies' machines, and no job or body row is written.
TEST_F(RTJobs, ATypeTooLongForItsColumnIsRefusedBeforeAnyWrite) {
    tqRTJobInfo job = cdpJob("job");
    job.type = String::fromUtf8(std::string(51, 't'));
    tqRTBodyInfo body;
    body.execBodyMac = u"MC-1";
    job.bodies.push_back(body);
    kt::expectCatalogueError([&] { manager->addRTJob(job); }, u"IDS_SAVE_RT_JOB_INFO_FAILED");
    EXPECT_EQ(rtJobs(), Rows{});
    EXPECT_EQ(kt::count("t_rt_body"), "0");
}

TEST(RTJobType, CdpContractIdCarriesTheVendorDomain) {
    EXPECT_EQ(tqCdpRTJobType().toUtf8(), "@" + tqVendorDomain().toUtf8() + "/execqueueitem/cdpbak;1");
    // Other tests write 3 and 0 as literals for these two statuses.
    EXPECT_EQ(static_cast<int>(RT_STATUS_ANY), 0);
    EXPECT_EQ(static_cast<int>(RT_STATUS_INITIAL), 3);
}

TEST_F(RTJobs, NewJobStartsInitialForSevenDaysWithItsBodies) {
    tqRTJobInfo job = cdpJob("nightly");
    // The record's id 7 is ignored.
    job.rtJobId = 7;
    // The record's pause periods are not stored by addRTJob; the table stays empty.
    job.pausePeriods.push_back(tqPausePeriod{1, 2, 3, 4, 5});
    tqRTBodyInfo body;
    body.execBodyMac = u"MAC-A";
    body.statusDesc = u"new source";
    // The body's status is never set, yet the stored body gets status 3 like the job.
    job.bodies.push_back(body);
    body.execBodyMac = u"MAC-B";
    job.bodies.push_back(body);
    restartKeys(1);
    const int64_t id = manager->addRTJob(job);
    ASSERT_GT(id, 0);
    EXPECT_NE(id, job.rtJobId);  // generated, not the host's
    const std::string key = s(id);
    EXPECT_PRED_FORMAT2(kt::sameColumns,
                        kt::namedRow("t_rt_job",
                                     {"f_rt_job_id", "f_account_id", "f_user_id", "f_rt_job_name", "f_rt_job_type",
                                      "f_status", "f_msgs_save_time", "f_deleted"},
                                     "TRUE"),
                        (kt::NamedRow{{"f_rt_job_id", key},
                                      {"f_account_id", s(owner)},
                                      {"f_user_id", s(user)},
                                      {"f_rt_job_name", "nightly"},
                                      {"f_rt_job_type", tqCdpRTJobType().toUtf8()},
                                      {"f_status", "3"},
                                      {"f_msgs_save_time", s(kSevenDays)},
                                      {"f_deleted", "0"}}));
    EXPECT_EQ(kt::query("SELECT f_rt_job_id, f_status, f_status_desc, f_execbody_mac, f_deleted FROM t_rt_body "
                        "ORDER BY f_rt_body_id"),
              (Rows{{key, "3", "new source", "MAC-A", "0"}, {key, "3", "new source", "MAC-B", "0"}}));
    EXPECT_EQ(kt::count("t_rt_pause_period"), "0");
}

// While t_rt_job is empty the id follows the greatest real-time job id that
// other rows refer to; otherwise the database generates it.
TEST_F(RTJobs, IdRule) {
    struct Case {
        const char* what;
        std::vector<int64_t> jobRtIds;  // f_rt_job_id of t_job rows
        bool rtJobRowExists;
        int64_t expected;
    };
    // Generated keys: from the counter on, the ones the server hands out
    // (every one on a single server).
    const int64_t firstKey = kt::keyGeneratedFrom(1);
    // The old row takes the key generated from 5. The new job takes the next generated key after
    // that.
    const int64_t afterTheOldRow = kt::keyGeneratedFrom(kt::keyGeneratedFrom(5) + 1);
    const Case cases[] = {
        {"greatest in t_job is 41", {41, 7, 0}, false, 42},
        {"t_job empty: generated", {}, false, firstKey},
        {"t_job only refers to 0", {0, 0}, false, 1},
        {"t_rt_job has a row: generated", {41}, true, afterTheOldRow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kt::query("DELETE FROM t_job");
        kt::query("DELETE FROM t_rt_job");
        restartKeys(1);
        for (const int64_t rt : c.jobRtIds) addJob(1, "job", rt);
        if (c.rtJobRowExists) {
            restartKeys(5);
            // Its soft deletion does not make t_rt_job empty, so the id is generated.
            addRTJob(1, 1, "old", "t", 3, 1);  // soft-deleted rows count
        }
        EXPECT_EQ(manager->addRTJob(cdpJob("new")), c.expected);
    }
    // Generated means the database's counter, not an id of the rule.
    kt::query("DELETE FROM t_job");
    kt::query("DELETE FROM t_rt_job");
    // Both tables are empty, so the id follows the counter set to 50.
    restartKeys(50);
    EXPECT_EQ(manager->addRTJob(cdpJob("new")), kt::keyGeneratedFrom(50));
}

// A removed real-time job whose bodies, pause periods or synchronisation
// settings remain does not hand its id on.
TEST_F(RTJobs, RemovedJobsIdIsNotReusedWhileItsRowsRemain) {
    // A t_job row referring to 0 keeps t_job non-empty. By itself it would make the rule give 1.
    addJob(1, "plain job", 0);
    const char* const leftovers[] = {"t_rt_body", "t_rt_pause_period", "t_media_sync_job"};
    for (const char* table : leftovers) {
        SCOPED_TRACE(table);
        const int64_t first = manager->addRTJob(cdpJob("first"));
        if (std::string(table) == "t_rt_body") {
            addBody(first, "MAC-A");
        } else if (std::string(table) == "t_rt_pause_period") {
            manager->setPausePeriods(first, {tqPausePeriod{1, 0, 10, 0, 0}});
        } else {
            kt::insertRow("t_media_sync_job",
                          {{"f_rt_job_id", n(first)}, {"f_source_media_svr_ids", "1"}, {"f_dest_media_svr_id", 2}});
        }
        // delRTJob leaves the body, period or synchronisation row that refers to `first`. The
        // t_rt_job row itself is gone, as the next line checks.
        manager->delRTJob(first);
        ASSERT_EQ(kt::count("t_rt_job"), "0");
        restartKeys(1);
        const int64_t second = manager->addRTJob(cdpJob("second"));
        // The leftover row's reference to `first` pushes the new id one past it, even though the
        // counter was reset to 1.
        EXPECT_EQ(second, first + 1);
        // Emptying t_rt_job again lets the next table's round use the rule as well.
        manager->delRTJob(second);
    }
}

TEST_F(RTJobs, FailedAddLeavesNoJob) {
    restartKeys(1);
    {
        kt::FailingStatement failing("t_rt_body", "INSERT", "NEW.f_execbody_mac = 'MAC-B'");
        tqRTJobInfo job = cdpJob("half");
        tqRTBodyInfo body;
        body.execBodyMac = u"MAC-A";
        job.bodies.push_back(body);
        body.execBodyMac = u"MAC-B";
        job.bodies.push_back(body);
        // A failed body insert comes out unwrapped, and the job row inserted before it is undone
        // too.
        expectORMError([&] { manager->addRTJob(job); }, kSignalled);
    }
    {
        kt::FailingStatement failing("t_rt_job", "INSERT", "NEW.f_rt_job_name = 'poison'");
        // A failed job insert is wrapped with IDS_SAVE_RT_JOB_INFO_FAILED and its cause.
        kt::expectErrorWithCause([&] { manager->addRTJob(cdpJob("poison")); }, u"IDS_SAVE_RT_JOB_INFO_FAILED",
                             kSignalled);
    }
    {
        kt::MissingTable missing("t_job");
        // addRTJob reads t_job even for a record with no bodies, and that read's failure is
        // wrapped the same way.
        kt::expectErrorWithCause([&] { manager->addRTJob(cdpJob("no jobs")); }, u"IDS_SAVE_RT_JOB_INFO_FAILED", 1146);
    }
    EXPECT_TRUE(rtJobs().empty());
    EXPECT_EQ(kt::count("t_rt_body"), "0");
}

TEST_F(RTJobs, RenameSoftAndHardDelete) {
    const int64_t id = addRTJob(4, 9, "nightly", "t");
    const int64_t kept = addRTJob(4, 9, "kept", "t");
    addBody(id, "MAC-A");
    manager->setPausePeriods(id, {tqPausePeriod{0, 1, 2, 3, 4}});

    manager->editRTJobName(id, u"renamed");
    EXPECT_EQ(manager->getRTJobName(id).toUtf8(), "renamed");
    // The new name and f_deleted = 1 are written together, and the row stays in the table.
    manager->signedDelRTJob(id, u"renamed (deleted)");
    EXPECT_PRED_FORMAT2(kt::sameColumns,
                        kt::namedRow("t_rt_job", {"f_rt_job_name", "f_deleted"}, "f_rt_job_id = " + s(id)),
                        (kt::NamedRow{{"f_rt_job_name", "renamed (deleted)"}, {"f_deleted", "1"}}));

    // For an id with no row, these two throw "no row", while delRTJob below returns quietly.
    expectORMError([&] { manager->signedDelRTJob(id + 100, u"x"); }, tqorm::TQ_ERR_NO_ROW);
    expectORMError([&] { manager->editRTJobName(id + 100, u"x"); }, tqorm::TQ_ERR_NO_ROW);
    manager->delRTJob(id + 100);

    // A failing delete is reported, not swallowed.
    {
        // The trigger fires only for `id`, so `kept` and the row of `id` both stay.
        kt::FailingStatement failing("t_rt_job", "DELETE", "OLD.f_rt_job_id = " + s(id));
        expectORMError([&] { manager->delRTJob(id); }, kSignalled);
    }
    EXPECT_EQ(kt::count("t_rt_job"), "2");
    {
        kt::MissingTable missing("t_rt_job");
        EXPECT_THROW(manager->delRTJob(id), tqorm::tqORMException);
    }

    // delRTJob removes the row outright, leaving one row in rtJobs.
    manager->delRTJob(id);
    EXPECT_EQ(rtJobs().size(), 1u);
    EXPECT_EQ(manager->getRTJobName(kept).toUtf8(), "kept");
    // Bodies and pause periods stay.
    EXPECT_EQ(kt::count("t_rt_body", "f_rt_job_id = " + s(id)), "1");
    EXPECT_EQ(kt::count("t_rt_pause_period", "f_rt_job_id = " + s(id)), "1");
}

TEST_F(RTJobs, StatusAndKeepTime) {
    const int64_t id = addRTJob(4, 9, "nightly", "t");
    manager->changeRTJobStatus(id, static_cast<tqRTStatusType>(7));
    manager->setSaveTime(id, 86400);
    EXPECT_EQ(manager->getRTJobStatus(id), 7);
    EXPECT_EQ(manager->getSaveTime(id), 86400);
    EXPECT_EQ(manager->getRTJobName(id).toUtf8(), "nightly");

    const int64_t missing = id + 100;
    // Each call on a job that does not exist is wrapped with IDS_RT_JOB_IS_NOT_EXIST and the "no
    // row" cause.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"changeRTJobStatus", [&] { manager->changeRTJobStatus(missing, RT_STATUS_INITIAL); }},
        {"setSaveTime", [&] { manager->setSaveTime(missing, 1); }},
        {"getSaveTime", [&] { manager->getSaveTime(missing); }},
        {"getRTJobStatus", [&] { manager->getRTJobStatus(missing); }},
        {"getRTJobName", [&] { manager->getRTJobName(missing); }},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(call.first);
        kt::expectErrorWithCause(call.second, u"IDS_RT_JOB_IS_NOT_EXIST", tqorm::TQ_ERR_NO_ROW);
    }
    // The failed calls changed nothing: the one job still holds 7 and 86400.
    EXPECT_PRED_FORMAT2(kt::sameColumns, kt::namedRow("t_rt_job", {"f_status", "f_msgs_save_time"}, "TRUE"),
                        (kt::NamedRow{{"f_status", "7"}, {"f_msgs_save_time", "86400"}}));
}

TEST_F(RTJobs, JobsOfAConsoleServer) {
    const int64_t console = kt::addConsoleSvr("console", "CONSOLE-MAC");
    const int64_t served = kt::addAccount("served");
    // The account is bound to the console server through f_console_svr_id.
    kt::query("UPDATE t_account SET f_console_svr_id = " + s(console) + " WHERE f_account_id = " + s(served));
    const int64_t elsewhere = kt::addAccount("elsewhere");
    const int64_t cdp = addRTJob(served, 9, "cdp", tqCdpRTJobType().toUtf8(), 5);
    // Soft-deleted jobs are still listed.
    const int64_t sync = addRTJob(served, 8, "sync", tqMediaSyncJobType().toUtf8(), 3, 1);
    addRTJob(elsewhere, 9, "theirs", tqCdpRTJobType().toUtf8());
    addBody(cdp, "MAC-A");
    manager->setPausePeriods(sync, {tqPausePeriod{-1, 10, 20, 127, 0}, tqPausePeriod{2, 30, 40, 0, 5}});

    // getRTJobs appends. An unknown console adds nothing, so the one default entry stays.
    std::vector<tqRTJobInfo> jobs(1);
    manager->getRTJobs(u"NO-SUCH-CONSOLE", jobs);
    EXPECT_EQ(jobs.size(), 1u);

    manager->getRTJobs(u"CONSOLE-MAC", jobs);
    // Only the served account's two jobs are added, after the default entry; the elsewhere
    // account's job is not.
    ASSERT_EQ(jobs.size(), 3u);
    const tqRTJobInfo& first = jobs[1];
    EXPECT_EQ(first.rtJobId, cdp);
    EXPECT_EQ(first.accountId, served);
    EXPECT_EQ(first.userId, 9);
    EXPECT_EQ(first.name.toUtf8(), "cdp");
    EXPECT_EQ(first.type, tqCdpRTJobType());
    EXPECT_EQ(first.status, 5);
    EXPECT_FALSE(first.deleted);
    // Bodies are not loaded, even though cdp has one on MAC-A. Pause periods are.
    EXPECT_TRUE(first.bodies.empty());
    EXPECT_TRUE(first.pausePeriods.empty());
    const tqRTJobInfo& second = jobs[2];
    EXPECT_EQ(second.rtJobId, sync);
    EXPECT_EQ(second.type, tqMediaSyncJobType());
    EXPECT_TRUE(second.deleted);
    ASSERT_EQ(second.pausePeriods.size(), 2u);
    EXPECT_EQ(second.pausePeriods[0].type, -1);
    EXPECT_EQ(second.pausePeriods[0].weekDays, 127);
    EXPECT_EQ(second.pausePeriods[1].monthDays, 5);

    // A failing pause-period read leaves the list as it was.
    kt::MissingTable missing("t_rt_pause_period");
    // Nothing is appended when a pause-period read fails, so the list keeps its three entries.
    kt::expectErrorWithCause([&] { manager->getRTJobs(u"CONSOLE-MAC", jobs); }, u"IDS_GET_RT_PAUSE_PERIOD_FAILED", 1146);
    EXPECT_EQ(jobs.size(), 3u);
}

}  // namespace
