// Job schedule state: next and last backup times, plan status, full copies.
#include <gtest/gtest.h>

#include <string>

#include "job_fixture.h"
#include "relmap/relmap.h"

namespace {

using namespace jobs_testing;

class JobSchedule : public JobFixture {
protected:
    void SetUp() override {
        JobFixture::SetUp();
        job = addJob(annNormal, "daily");
    }
    // next time|plan status
    std::string state() const {
        return kt::scalar("SELECT CONCAT(f_next_bak_time, '|', f_plan_status) FROM t_job WHERE f_job_id = " + s(job));
    }
    void setState(int64_t next, int status) const {
        kt::exec("UPDATE t_job SET f_next_bak_time = " + s(next) + ", f_plan_status = " + std::to_string(status) +
                 " WHERE f_job_id = " + s(job));
    }
    int64_t job = 0;
};

TEST_F(JobSchedule, NextTimeAndPlanStatusMoveTogether) {
    const int64_t t = 638000000000000LL;
    struct Case {
        int storedStatus;
        int64_t nextTime;
        bool eventPlan;
        std::string stored;  // next time|status afterwards
        int64_t result;
    } cases[] = {
        {0, t, false, s(t) + "|1", t},
        {1, t, true, s(t) + "|1", t},
        {2, t, false, "0|2", 0},  // a stopped job keeps no next time
        {2, t, true, "0|2", 0},
        {1, 0, true, "0|1", 0},
        {0, 0, true, "0|1", 0},
        {2, 0, true, "0|2", 0},
        {1, 0, false, "0|0", 0},
        {2, 0, false, "0|2", 0},  // stays stopped without event plans too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.storedStatus) + " " + s(c.nextTime) + (c.eventPlan ? " plan" : " no plan"));
        kt::exec("DELETE FROM t_event_plan");
        if (c.eventPlan) addEventPlan(job, 1, 0);
        setState(12345, c.storedStatus);
        EXPECT_EQ(jobs->updateNextBakTime(job, c.nextTime), c.result);
        EXPECT_EQ(state(), c.stored);
    }
}

TEST_F(JobSchedule, StoppingClearsTheNextTimeUntilTheNextReport) {
    jobs->updateNextBakTime(job, 500);
    jobs->updateJobPlanStatus(job, PLAN_STATUS_STOPPED);
    EXPECT_EQ(state(), "0|2");
    EXPECT_EQ(jobs->updateNextBakTime(job, 700), 0);
    EXPECT_EQ(state(), "0|2");

    jobs->updateJobPlanStatus(job, PLAN_STATUS_SCHEDULED);
    EXPECT_EQ(state(), "0|1");
    EXPECT_EQ(jobs->updateNextBakTime(job, 700), 700);
    EXPECT_EQ(state(), "700|1");

    // Any value is stored; only a stop clears the time.
    jobs->updateJobPlanStatus(job, 7);
    EXPECT_EQ(state(), "700|7");
}

TEST_F(JobSchedule, OnlyTheScheduleColumnsChange) {
    const std::string others =
        "SELECT CONCAT_WS('|', f_job_name, f_compress, f_max_connect, f_deleted, f_media_svr_id) FROM t_job";
    const std::string before = kt::scalar(others);
    jobs->updateNextBakTime(job, 900);
    jobs->updateLastBakTime(job, 800);
    jobs->updateJobPlanStatus(job, PLAN_STATUS_STOPPED);
    jobs->editJobFullNum(job, 4);
    EXPECT_EQ(kt::scalar(others), before);
    EXPECT_EQ(kt::scalar("SELECT CONCAT_WS('|', f_next_bak_time, f_last_bak_time, f_plan_status, f_ent_duplicates) "
                         "FROM t_job"),
              "0|800|2|4");
}

TEST_F(JobSchedule, LastBackupTime) {
    EXPECT_EQ(jobs->getLastBakTime(job), 0);
    jobs->updateLastBakTime(job, 638000000000001LL);
    EXPECT_EQ(jobs->getLastBakTime(job), 638000000000001LL);
    EXPECT_EQ(state(), "0|0");  // the plan status is not touched
}

TEST_F(JobSchedule, AnUnknownJobRaisesAndWritesNothing) {
    const Rows before = kt::query("SELECT * FROM t_job");
    const int64_t unknown = job + 100;
    expectORMError([&] { jobs->updateNextBakTime(unknown, 5); }, tqorm::TQ_ERR_NO_ROW);
    expectORMError([&] { jobs->updateLastBakTime(unknown, 5); }, tqorm::TQ_ERR_NO_ROW);
    expectORMError([&] { jobs->getLastBakTime(unknown); }, tqorm::TQ_ERR_NO_ROW);
    expectORMError([&] { jobs->updateJobPlanStatus(unknown, 2); }, tqorm::TQ_ERR_NO_ROW);
    expectORMError([&] { jobs->editJobFullNum(unknown, 2); }, tqorm::TQ_ERR_NO_ROW);
    EXPECT_EQ(kt::query("SELECT * FROM t_job"), before);
}

}  // namespace
