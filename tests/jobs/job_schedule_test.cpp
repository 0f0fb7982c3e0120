// Job schedule state: next and last backup times, plan status, full copies.
#include <gtest/gtest.h>

#include <string>

#include "job_fixture.h"
#include "relmap/relmap.h"

namespace {

using namespace jobs_testing;

// Each test starts from one job, "daily", in ann's ordinary group. state reads its two schedule
// columns, and schedule builds the row expected for them.
class JobSchedule : public JobFixture {
protected:
    void SetUp() override {
        JobFixture::SetUp();
        job = addJob(annNormal, "daily");
    }
    // The job's next time and plan status.
    kt::NamedRow state() const {
        return kt::namedRow("t_job", {"f_next_bak_time", "f_plan_status"}, "f_job_id = " + s(job));
    }
    static kt::NamedRow schedule(int64_t next, int status) {
        return {{"f_next_bak_time", s(next)}, {"f_plan_status", std::to_string(status)}};
    }
    void setState(int64_t next, int status) const {
        kt::exec("UPDATE t_job SET f_next_bak_time = " + s(next) + ", f_plan_status = " + std::to_string(status) +
                 " WHERE f_job_id = " + s(job));
    }
    int64_t job = 0;
};

// updateNextBakTime stores and returns the time only when the job is not stopped; a stopped job
// (status 2) keeps time 0 and status 2. Otherwise the status becomes 1 for a non-zero time or when
// an event plan exists, and 0 for time 0 without one. For example, stored status 1, time 0 and no
// plan give time 0 and status 0.
TEST_F(JobSchedule, NextTimeAndPlanStatusMoveTogether) {
    const int64_t t = 638000000000000LL;
    struct Case {
        int storedStatus;
        int64_t nextTime;
        bool eventPlan;
        kt::NamedRow stored;  // next time and status afterwards
        int64_t result;
    } cases[] = {
        {0, t, false, schedule(t, 1), t},
        {1, t, true, schedule(t, 1), t},
        {2, t, false, schedule(0, 2), 0},  // a stopped job keeps no next time
        {2, t, true, schedule(0, 2), 0},
        {1, 0, true, schedule(0, 1), 0},
        {0, 0, true, schedule(0, 1), 0},
        {2, 0, true, schedule(0, 2), 0},
        {1, 0, false, schedule(0, 0), 0},
        {2, 0, false, schedule(0, 2), 0},  // stays stopped without event plans too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.storedStatus) + " " + s(c.nextTime) + (c.eventPlan ? " plan" : " no plan"));
        // Every case starts with no event plans and time 12345, so nothing carries over from the
        // case before.
        kt::exec("DELETE FROM t_event_plan");
        if (c.eventPlan) addEventPlan(job, 1, 0);
        setState(12345, c.storedStatus);
        EXPECT_EQ(jobs->updateNextBakTime(job, c.nextTime), c.result);
        EXPECT_PRED_FORMAT2(kt::sameColumns, state(), c.stored);
    }
}

// A stop clears the next time, and later reports are refused with 0 until the status is set to
// scheduled again.
TEST_F(JobSchedule, StoppingClearsTheNextTimeUntilTheNextReport) {
    jobs->updateNextBakTime(job, 500);
    jobs->updateJobPlanStatus(job, PLAN_STATUS_STOPPED);
    EXPECT_PRED_FORMAT2(kt::sameColumns, state(), schedule(0, 2));
    EXPECT_EQ(jobs->updateNextBakTime(job, 700), 0);
    EXPECT_PRED_FORMAT2(kt::sameColumns, state(), schedule(0, 2));

    jobs->updateJobPlanStatus(job, PLAN_STATUS_SCHEDULED);
    EXPECT_PRED_FORMAT2(kt::sameColumns, state(), schedule(0, 1));
    EXPECT_EQ(jobs->updateNextBakTime(job, 700), 700);
    EXPECT_PRED_FORMAT2(kt::sameColumns, state(), schedule(700, 1));

    // Any value is stored; only a stop clears the time.
    jobs->updateJobPlanStatus(job, 7);
    EXPECT_PRED_FORMAT2(kt::sameColumns, state(), schedule(700, 7));
}

// Reading with "TRUE" works because daily is the only job. The four updates change next time, last
// time, plan status and, through editJobFullNum, f_ent_duplicates, and no other column.
TEST_F(JobSchedule, OnlyTheScheduleColumnsChange) {
    const auto others = [] {
        return kt::namedRow("t_job", {"f_job_name", "f_compress", "f_max_connect", "f_deleted", "f_media_svr_id"},
                            "TRUE");
    };
    const kt::NamedRow before = others();
    jobs->updateNextBakTime(job, 900);
    jobs->updateLastBakTime(job, 800);
    jobs->updateJobPlanStatus(job, PLAN_STATUS_STOPPED);
    jobs->editJobFullNum(job, 4);
    EXPECT_PRED_FORMAT2(kt::sameColumns, others(), before);
    EXPECT_PRED_FORMAT2(
        kt::sameColumns,
        kt::namedRow("t_job", {"f_next_bak_time", "f_last_bak_time", "f_plan_status", "f_ent_duplicates"}, "TRUE"),
        (kt::NamedRow{{"f_next_bak_time", "0"},
                      {"f_last_bak_time", "800"},
                      {"f_plan_status", "2"},
                      {"f_ent_duplicates", "4"}}));
}

// A new job's last backup time reads as 0.
TEST_F(JobSchedule, LastBackupTime) {
    EXPECT_EQ(jobs->getLastBakTime(job), 0);
    jobs->updateLastBakTime(job, 638000000000001LL);
    EXPECT_EQ(jobs->getLastBakTime(job), 638000000000001LL);
    EXPECT_PRED_FORMAT2(kt::sameColumns, state(), schedule(0, 0));  // the plan status is not touched
}

// Every schedule method, reads included, raises the no-row error for an unknown id and writes
// nothing.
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
