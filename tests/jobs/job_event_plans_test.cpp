// Job event plans: saving, counting runs against their limits, resetting
// the counters, and the jobs an event on a client starts.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "jobs/job_manager.h"
#include "jobs/job_steps.h"
#include "jobs_testing.h"
#include "kelvo_test/table_rows.h"
#include "relmap/relmap.h"

namespace {

using namespace jobs_testing;
using cpp::lang::String;

tqEventPlanInfo plan(int eventType, int totalNum, int backupType = 0, int execNum = 0) {
    tqEventPlanInfo p;
    p.eventType = eventType;
    p.totalNum = totalNum;
    p.execNum = execNum;
    p.backupType = backupType;
    return p;
}

class EventPlans : public kt::ManagersTest<tqJobDBManager> {
protected:
    static Rows plans() {
        return kt::query("SELECT f_job_id, f_event_type, f_total_num, f_exec_num, f_backup_type FROM t_event_plan "
                         "ORDER BY f_event_plan_id");
    }
    static std::string counter(int64_t planId) {
        return kt::scalar("SELECT f_exec_num FROM t_event_plan WHERE f_event_plan_id = " + s(planId));
    }
};

TEST_F(EventPlans, CountingStopsAtTheLimit) {
    const int64_t two = addEventPlan(5, 1, 2);
    const int64_t unlimited = addEventPlan(5, 2, 0);
    const int64_t otherJob = addEventPlan(6, 1, 2);

    std::vector<bool> answers;
    // The call answers false while it counts a run and true once the plan has reached its limit:
    // with a limit of 2, the first two calls count and the third and fourth count nothing, so the
    // counter stays at 2.
    for (int i = 0; i < 4; ++i) answers.push_back(manager->updateJobEventExecNum(5, 1));
    EXPECT_EQ(answers, (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(counter(two), "2");
    // A limit of 0 never stops counting: all five calls answer false and each one counts.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(manager->updateJobEventExecNum(5, 2)) << i;
    EXPECT_EQ(counter(unlimited), "5");
    // Only plans of the job that was named are counted; job 6's plan of the same event type keeps
    // its counter at 0.
    EXPECT_EQ(counter(otherJob), "0");

    // Clearing sets every plan's counter back to 0 and leaves the job, event type, limit and
    // backup type as they were.
    manager->clearJobEventExecNum();
    EXPECT_EQ(plans(), (Rows{{"5", "1", "2", "0", "0"}, {"5", "2", "0", "0", "0"}, {"6", "1", "2", "0", "0"}}));
    // After the reset, the plan that was full counts again.
    EXPECT_FALSE(manager->updateJobEventExecNum(5, 1));

    // Of two plans of one event type, the first one counts.
    const int64_t second = addEventPlan(6, 1, 5);
    // Job 6 now has two plans of event 1, and only the one saved first (the lower plan id) takes
    // the count.
    EXPECT_FALSE(manager->updateJobEventExecNum(6, 1));
    EXPECT_EQ(counter(otherJob), "1");
    EXPECT_EQ(counter(second), "0");

    // While the table is missing, the clear fails with the catalogue error of that id instead of
    // passing silently.
    kt::MissingTable missing("t_event_plan");
    kt::expectCatalogueError([&] { manager->clearJobEventExecNum(); }, u"IDS_CLEAR_JOB_EVENT_EXEC_NUM_ERROR");
}

// Concurrent runs of one plan never count past its limit.
TEST_F(EventPlans, ConcurrentCountsStayWithinTheLimit) {
    // Six threads make four calls each, so there are 24 attempts against a limit of 7.
    const int64_t id = addEventPlan(5, 1, 7);
    std::atomic<int> counted{0}, failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 4; ++i) {
                try {
                    // Only a false answer is a counted run, so this adds up exactly the runs the
                    // plan let through.
                    if (!manager->updateJobEventExecNum(5, 1)) ++counted;
                } catch (const cpp::lang::Exception&) {
                    ++failed;
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failed.load(), 0);
    // Exactly 7 of the 24 attempts were counted, and none of them threw, so the extra calls are
    // answered true rather than failing.
    EXPECT_EQ(counted.load(), 7);
    EXPECT_EQ(counter(id), "7");
}

TEST_F(EventPlans, NoPlanIsAnExceptionAndStillTheText) {
    addEventPlan(5, 1, 2);
    // The assertion makes sure the id resolves to a real text, so the comparisons below cannot
    // pass just because the id is echoed back.
    const String text = tqLoadString(u"IDS_JOB_EVENT_NOT_EXIST");
    ASSERT_NE(text.toUtf8(), "IDS_JOB_EVENT_NOT_EXIST");
    // (5, 2) names a job that has a plan, but not for that event type; (6, 1) names a job with no
    // plan at all.
    for (const auto& call : {std::make_pair(5, 2), std::make_pair(6, 1)}) {
        try {
            manager->updateJobEventExecNum(call.first, call.second);
            ADD_FAILURE() << "no exception";
        } catch (const cpp::lang::Exception& e) {
            // With no plan, the exception carries the catalogue text, no mapped error id and no
            // cause.
            EXPECT_EQ(e.getMessage(), text);
            EXPECT_EQ(e.getErrorId(), cpp::lang::Exception::NO_MAPPED_ERROR_ID);
            EXPECT_EQ(e.getCause(), nullptr);
        }
        // A handler for the text catches it as well.
        try {
            manager->updateJobEventExecNum(call.first, call.second);
            ADD_FAILURE() << "no exception";
        } catch (const String& thrown) {
            EXPECT_EQ(thrown, text);
        }
    }
    // The failed calls wrote nothing: the single plan row still has its counter at 0.
    EXPECT_PRED_FORMAT2(
        kt::sameColumns,
        kt::namedRow("t_event_plan", {"f_job_id", "f_event_type", "f_total_num", "f_exec_num", "f_backup_type"},
                     "TRUE"),
        (kt::NamedRow{{"f_job_id", "5"},
                      {"f_event_type", "1"},
                      {"f_total_num", "2"},
                      {"f_exec_num", "0"},
                      {"f_backup_type", "0"}}));

    // Once the table is missing, the failure is still a tqJobEventNotExistException with the same
    // text, but its cause now holds the database error 1146.
    kt::MissingTable missing("t_event_plan");
    try {
        manager->updateJobEventExecNum(5, 1);
        ADD_FAILURE() << "no exception";
    } catch (const tqJobEventNotExistException& e) {
        EXPECT_EQ(e.getMessage(), text);
        ASSERT_NE(e.getCause(), nullptr);
        EXPECT_EQ(e.getCause()->getErrorId(), 1146);
        // A clone keeps the exception's own type, not only its base.
        std::unique_ptr<cpp::lang::Exception> copy(e.clone());
        EXPECT_NE(dynamic_cast<tqJobEventNotExistException*>(copy.get()), nullptr);
    }
}

TEST_F(EventPlans, SavingClearingAndReading) {
    const int64_t group = addGroup(1, 1, "jobs", 0);
    const int64_t five = addJob(group, "five"), six = addJob(group, "six");
    const std::string f = s(five), x = s(six);
    tqJobInfo job;
    // The first plan passes an execNum of 5, which the saved rows below show is not stored.
    job.eventPlans = {plan(1, 3, 2, 5), plan(4, 0, 1)};
    manager->saveEventPlan(five, job, true);
    // Saving as new does not replace anything, so job five ends up with four plan rows.
    manager->saveEventPlan(five, job, true);  // new again: added to the plans there are
    manager->saveEventPlan(six, job, true);
    // The counter always starts at 0.
    EXPECT_EQ(plans(), (Rows{{f, "1", "3", "0", "2"},
                             {f, "4", "0", "0", "1"},
                             {f, "1", "3", "0", "2"},
                             {f, "4", "0", "0", "1"},
                             {x, "1", "3", "0", "2"},
                             {x, "4", "0", "0", "1"}}));

    // The type-4 plan has a limit of 0, so this counts one run and its execNum reads back as 1.
    manager->updateJobEventExecNum(six, 4);
    tqJobInfo read;
    read.jobId = six;
    read.eventPlans = {plan(9, 9)};
    // Loading appends to the plans already in the record: plan(9, 9) stays at index 0, and the
    // stored plans follow in id order.
    tqLoadJobEventPlans(db, read);
    ASSERT_EQ(read.eventPlans.size(), 3u);
    EXPECT_EQ(read.eventPlans[1].eventType, 1);
    EXPECT_EQ(read.eventPlans[1].totalNum, 3);
    EXPECT_EQ(read.eventPlans[1].backupType, 2);
    EXPECT_EQ(read.eventPlans[2].eventType, 4);
    EXPECT_EQ(read.eventPlans[2].execNum, 1);

    // An edit replaces the plans; a failing insert keeps the old ones.
    job.eventPlans = {plan(7, 1)};
    // Saving as an edit replaces job five's four rows with the single type-7 plan.
    manager->saveEventPlan(five, job, false);
    const Rows before = plans();
    {
        // Only the insert of the type-8 row fails, after the type-1 row has been inserted; the
        // rows are still equal to `before`, so the whole edit is undone.
        kt::FailingStatement failing("t_event_plan", "INSERT", "NEW.f_event_type = 8");
        job.eventPlans = {plan(1, 1), plan(8, 1)};
        expectORMError([&] { manager->saveEventPlan(five, job, false); }, kSignalled);
    }
    EXPECT_EQ(plans(), before);
    // `before` starts with job six's first plan and ends with job five's one new plan, so five's
    // old rows are really gone.
    EXPECT_EQ(before.front(), (std::vector<std::string>{x, "1", "3", "0", "2"}));
    EXPECT_EQ(before.back(), (std::vector<std::string>{f, "7", "1", "0", "0"}));

    // Plans are saved only for a job there is: the id no job has yet is the
    // one the next job would take.
    for (const int64_t none : {six + 1, int64_t{0}, int64_t{-1}}) {
        // Ids six + 1, 0 and -1 have no job. Both a save as new and an edit with an empty plan
        // list fail with TQ_ERR_NO_ROW.
        expectORMError([&] { manager->saveEventPlan(none, job, true); }, tqorm::TQ_ERR_NO_ROW);
        expectORMError([&] { manager->saveEventPlan(none, tqJobInfo(), false); }, tqorm::TQ_ERR_NO_ROW);
    }
    EXPECT_EQ(plans(), before);

    // An edit with no plans removes all of six's rows, and clearJobEventPlan removes five's, which
    // leaves the table empty.
    manager->saveEventPlan(six, tqJobInfo(), false);
    manager->clearJobEventPlan(five);
    EXPECT_TRUE(plans().empty());
}

// Alpha's jobs: A with a source on pc1 and pc2 and two plans of event 1,
// B with a source on pc2 only, C (soft-deleted) on pc1; beta's job D on pc1.
TEST_F(EventPlans, JobsAnEventOnAClientStarts) {
    const int64_t alpha = kt::addAccount("alpha"), beta = kt::addAccount("beta");
    const int64_t pc1 = kt::addClient(alpha, "MC-1", "pc1"), pc2 = kt::addClient(alpha, "MC-2", "pc2");
    const int64_t group = addGroup(alpha, 1, "jobs", 0);
    const int64_t a = addJob(group, "A"), b = addJob(group, "B"), c = addJob(group, "C", 0, 1);
    // D's group belongs to beta, so D is left out of alpha's lookups even though it has a source
    // on pc1.
    const int64_t d = addJob(addGroup(beta, 2, "jobs", 0), "D");
    for (const auto& source : std::vector<std::pair<int64_t, int64_t>>{{a, pc1}, {a, pc2}, {a, pc1}, {b, pc2}, {c, pc1},
                                                                    {d, pc1}}) {
        // A has two sources on pc1, and together with its two event-1 plans this is what the
        // duplicates check below covers.
        addDataSource(source.first, source.second, "/x");
    }
    addEventPlan(a, 1, 1);
    addEventPlan(b, 1, 1);
    // The fourth argument gives C a counter already at its limit of 1, and soft-deleted C is still
    // returned below.
    addEventPlan(c, 1, 1, 1);  // counters are not looked at
    addEventPlan(d, 1, 1);
    addEventPlan(a, 1, 3);
    addEventPlan(b, 2, 1);

    // Results are appended: the 42 already in the vector stays at its front.
    std::vector<int64_t> ids{42};
    manager->getJobIdsNeedBackupForEvent(alpha, pc1, 1, ids);
    // A is returned twice, C once, B (on pc2 only) and D (beta's) not at all.
    EXPECT_EQ(ids, (std::vector<int64_t>{42, a, c, a}));
    ids.clear();
    // Only B has a plan of event 2.
    manager->getJobIdsNeedBackupForEvent(alpha, pc2, 2, ids);
    EXPECT_EQ(ids, (std::vector<int64_t>{b}));
    // An unknown client and an event type with no plans both add nothing, so the vector still
    // holds only B.
    manager->getJobIdsNeedBackupForEvent(alpha, pc2 + 100, 1, ids);
    manager->getJobIdsNeedBackupForEvent(alpha, pc1, 3, ids);
    EXPECT_EQ(ids, (std::vector<int64_t>{b}));

    kt::MissingTable missing("t_data_source");
    // With the sources table missing, the lookup fails with the database error 1146.
    expectORMError([&] { manager->getJobIdsNeedBackupForEvent(alpha, pc1, 1, ids); }, 1146);
}

}  // namespace
