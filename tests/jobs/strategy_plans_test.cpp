// Strategy plans: schedule plans and event plans as rows of
// t_strategy_plan, and back.
#include <gtest/gtest.h>

#include "jobs/job_steps.h"
#include "strategy_testing.h"

namespace {

using namespace strategy_testing;

// Creates a task of type T, appends it to strategy.tasks and returns it so the caller can set
// kind-specific fields.
template <class T>
T* addTask(tqStrategyInfo& strategy) {
    T* task = new T();
    strategy.tasks.push_back(task);
    return task;
}

// Derives every field from seed so each column shows which task wrote it. Seed 10 gives begin time
// 1010, run type 10 and repeat fields 11 to 14. nextRunTime and run.data get values that must not
// come back.
void setCommon(tqTaskBase* task, int32_t seed) {
    task->beginTime = 1000 + seed;
    task->nextRunTime = 777;          // not stored
    task->run.runType = seed;
    task->run.data = u"not stored";
    task->repeat.repeatTime = seed + 1;
    task->repeat.repeatType = seed + 2;
    task->repeat.durationTime = seed + 3;
    task->repeat.durationType = seed + 4;
}

// execNum 9 is a value the load must not return; it reads back as 0.
tqEventPlanInfo eventPlan(int32_t eventType, int32_t totalNum, int32_t backupType) {
    tqEventPlanInfo plan;
    plan.eventType = eventType;
    plan.totalNum = totalNum;
    plan.execNum = 9;  // not stored
    plan.backupType = backupType;
    return plan;
}

class StrategyPlans : public StrategyTest {
protected:
    // Adds two strategies in alpha's default group. otherId shows that a save touches only its own
    // strategy's rows. entDuplicates 6 is checked in t_strategy after the save.
    void SetUp() override {
        StrategyTest::SetUp();
        strategyId = addStrategyRow(alphaDefault, "plans");
        otherId = addStrategyRow(alphaDefault, "other");
        record.strategyId = strategyId;
        record.entDuplicates = 6;
    }

    // type, run type, repeat x4, repeat day, repeat week, days of week, run
    // months, days of month, event type, total num, begin time.
    static Rows planRows(int64_t strategyId) {
        // The rows come back as text, ordered by f_plan_id, which follows insertion order.
        return kt::query(
            "SELECT f_plan_type, f_run_type, f_repeat_time, f_repeat_type, f_duration_time, f_duration_type, "
            "f_repeat_day, f_repeat_week, f_days_of_week, f_run_months, f_days_of_month, f_event_type, "
            "f_total_num, f_begin_time FROM t_strategy_plan WHERE f_strategy_id = " + s(strategyId) +
            " ORDER BY f_plan_id");
    }

    int64_t strategyId = 0, otherId = 0;
    tqStrategyInfo record;
};

// Each kind gets its own plan type: daily 0, weekly 1, monthly 2, once 3, auto 4, and event plans
// 5, written after the tasks. A daily interval goes to f_repeat_day. Weekly days 0x2a give 42 in
// f_days_of_week. Months 0xfff give 4095. Month days with bits 0 and 14 give 1 + 16384 = 16385.
// The event row stores type 2 and total 5, and its f_run_type of 1 is the same as its backupType.
TEST_F(StrategyPlans, EachKindGetsItsOwnColumns) {
    auto* daily = addTask<tqTaskDaily>(record);
    setCommon(daily, 10);
    daily->interval = 3;
    auto* weekly = addTask<tqTaskWeekly>(record);
    setCommon(weekly, 20);
    weekly->interval = 1;
    weekly->daysOfTheWeek = 0x2a;
    auto* monthly = addTask<tqTaskMonthly>(record);
    setCommon(monthly, 30);
    monthly->monthDay = (int64_t{1} << 0) | (int64_t{1} << 14);
    monthly->specifyMonths = 0xfff;
    auto* once = addTask<tqTaskOnce>(record);
    setCommon(once, 40);
    auto* automatic = addTask<tqTaskAuto>(record);
    setCommon(automatic, 50);
    automatic->setAutoValue1(5);  // not stored
    record.eventPlans.push_back(eventPlan(2, 5, 1));

    manager->editStrategyPlan(alpha, record);
    EXPECT_EQ(planRows(strategyId),
              (Rows{{"0", "10", "11", "12", "13", "14", "3", "0", "0", "0", "0", "0", "0", "1010"},
                    {"1", "20", "21", "22", "23", "24", "0", "1", "42", "0", "0", "0", "0", "1020"},
                    {"2", "30", "31", "32", "33", "34", "0", "0", "0", "4095", "16385", "0", "0", "1030"},
                    {"3", "40", "41", "42", "43", "44", "0", "0", "0", "0", "0", "0", "0", "1040"},
                    {"4", "50", "51", "52", "53", "54", "0", "0", "0", "0", "0", "0", "0", "1050"},
                    {"5", "1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "2", "5", "0"}}));
    // The save also writes the strategy's entDuplicates to t_strategy.
    EXPECT_EQ(kt::scalar("SELECT f_ent_duplicates FROM t_strategy WHERE f_strategy_id = " + s(strategyId)), "6");

    // Read back: stored members, nextRunTime 0, empty data, execNum 0.
    tqStrategyInfo back;
    back.strategyId = strategyId;
    // Reading back gives the stored members only. Unstored fields come back as 0 or empty.
    tqLoadStrategyPlans(db, back);
    ASSERT_EQ(back.tasks.size(), 5u);
    // Task i was saved with seed 10 * (i + 1), so i = 2 expects run type 30, repeat time 31 and
    // begin time 1030.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const tqTaskBase* task = back.tasks[i];
        EXPECT_EQ(task->type, i);
        EXPECT_EQ(task->nextRunTime, 0);
        EXPECT_TRUE(task->run.data.isEmpty());
        EXPECT_EQ(task->run.runType, 10 * (i + 1));
        EXPECT_EQ(task->repeat.repeatTime, 10 * (i + 1) + 1);
        EXPECT_EQ(task->repeat.durationType, 10 * (i + 1) + 4);
        EXPECT_EQ(task->beginTime, 1000 + 10 * (i + 1));
    }
    ASSERT_NE(dynamic_cast<tqTaskDaily*>(back.tasks[0]), nullptr);
    EXPECT_EQ(dynamic_cast<tqTaskDaily*>(back.tasks[0])->interval, 3);
    auto* weeklyBack = dynamic_cast<tqTaskWeekly*>(back.tasks[1]);
    ASSERT_NE(weeklyBack, nullptr);
    EXPECT_EQ(weeklyBack->interval, 1);
    EXPECT_EQ(weeklyBack->daysOfTheWeek, 0x2a);
    auto* monthlyBack = dynamic_cast<tqTaskMonthly*>(back.tasks[2]);
    ASSERT_NE(monthlyBack, nullptr);
    EXPECT_EQ(monthlyBack->monthDay, 16385);
    EXPECT_EQ(monthlyBack->specifyMonths, 0xfff);
    EXPECT_NE(dynamic_cast<tqTaskOnce*>(back.tasks[3]), nullptr);
    auto* autoBack = dynamic_cast<tqTaskAuto*>(back.tasks[4]);
    ASSERT_NE(autoBack, nullptr);
    // The auto value was set but not stored, so it reads back as 0.
    EXPECT_EQ(autoBack->getAutoValue1(), 0);
    ASSERT_EQ(back.eventPlans.size(), 1u);
    EXPECT_EQ(back.eventPlans[0].eventType, 2);
    EXPECT_EQ(back.eventPlans[0].totalNum, 5);
    EXPECT_EQ(back.eventPlans[0].backupType, 1);
    EXPECT_EQ(back.eventPlans[0].execNum, 0);

    // Read twice: the schedule plans once, the event plans twice.
    tqLoadStrategyPlans(db, back);
    EXPECT_EQ(back.tasks.size(), 5u);
    EXPECT_EQ(back.eventPlans.size(), 2u);
}

// Saving a strategy with no tasks and no event plans deletes all its plan rows, yet still writes
// entDuplicates (2). The other strategy's row is untouched.
TEST_F(StrategyPlans, SavingEmptyListsDeletesThePlansAndKeepsOthers) {
    addTask<tqTaskDaily>(record);
    record.eventPlans.push_back(eventPlan(1, 0, 0));
    tqSaveStrategyPlans(db, record);
    tqStrategyInfo other;
    other.strategyId = otherId;
    addTask<tqTaskOnce>(other);
    tqSaveStrategyPlans(db, other);

    tqStrategyInfo empty;
    empty.strategyId = strategyId;
    empty.entDuplicates = 2;
    tqSaveStrategyPlans(db, empty);
    EXPECT_TRUE(planRows(strategyId).empty());
    EXPECT_EQ(planRows(otherId).size(), 1u);
    EXPECT_EQ(kt::scalar("SELECT f_ent_duplicates FROM t_strategy WHERE f_strategy_id = " + s(strategyId)), "2");

    // Deleting plans that are already gone changes nothing and does not throw. Deleting otherId
    // removes its one row.
    manager->delStrategyPlan(alpha, strategyId);  // none left: nothing changes
    manager->delStrategyPlan(alpha, otherId);
    EXPECT_TRUE(planRows(otherId).empty());
}

// Only the event plan insert (type 5) is made to fail. It comes after the new type 3 row, the
// delete of the old rows and the entDuplicates update. Old rows and entDuplicates both survive, so
// all these steps are undone together.
TEST_F(StrategyPlans, AFailingInsertLeavesTheOldPlans) {
    addTask<tqTaskDaily>(record)->interval = 1;
    tqSaveStrategyPlans(db, record);
    const Rows before = planRows(strategyId);
    const std::string duplicates = kt::scalar("SELECT f_ent_duplicates FROM t_strategy WHERE f_strategy_id = " + s(strategyId));

    tqStrategyInfo next;
    next.strategyId = strategyId;
    next.entDuplicates = 44;
    addTask<tqTaskOnce>(next);
    next.eventPlans.push_back(eventPlan(3, 0, 0));
    kt::FailingStatement failing("t_strategy_plan", "INSERT", "NEW.f_plan_type = 5");
    expectORMError([&] { manager->editStrategyPlan(alpha, next); }, kSignalled);
    EXPECT_EQ(planRows(strategyId), before);
    EXPECT_EQ(kt::scalar("SELECT f_ent_duplicates FROM t_strategy WHERE f_strategy_id = " + s(strategyId)), duplicates);
}

// An unknown strategy id throws TQ_ERR_NO_ROW and writes no rows. An alpha strategy addressed
// through beta is refused with a catalogue error by both edit and delete, and its rows stay as
// they were.
TEST_F(StrategyPlans, UnknownStrategyOrOneOfAnotherAccount) {
    record.strategyId = 999999;
    addTask<tqTaskOnce>(record);
    expectORMError([&] { tqSaveStrategyPlans(db, record); }, tqorm::TQ_ERR_NO_ROW);
    EXPECT_TRUE(planRows(999999).empty());

    tqStrategyInfo mine;
    mine.strategyId = strategyId;
    addTask<tqTaskOnce>(mine);
    tqSaveStrategyPlans(db, mine);
    const Rows before = planRows(strategyId);
    tqStrategyInfo replace;
    replace.strategyId = strategyId;
    kt::expectCatalogueError([&] { manager->editStrategyPlan(beta, replace); }, u"IDS_STRATEGY_GROUP_NOT_EXITS");
    kt::expectCatalogueError([&] { manager->delStrategyPlan(beta, strategyId); }, u"IDS_STRATEGY_GROUP_NOT_EXITS");
    EXPECT_EQ(planRows(strategyId), before);
}

// Rows with plan types 9 and -1 are skipped. The type 4 row becomes an auto task with begin time
// 5, and no event plan is made.
TEST_F(StrategyPlans, ARowOfAnUnknownTypeIsSkipped) {
    kt::insertRow("t_strategy_plan", {{"f_strategy_id", n(strategyId)}, {"f_plan_type", 9}});
    kt::insertRow("t_strategy_plan", {{"f_strategy_id", n(strategyId)}, {"f_plan_type", 4}, {"f_begin_time", 5}});
    kt::insertRow("t_strategy_plan", {{"f_strategy_id", n(strategyId)}, {"f_plan_type", -1}});
    tqStrategyInfo back;
    back.strategyId = strategyId;
    tqLoadStrategyPlans(db, back);
    ASSERT_EQ(back.tasks.size(), 1u);
    ASSERT_NE(dynamic_cast<tqTaskAuto*>(back.tasks[0]), nullptr);
    EXPECT_EQ(back.tasks[0]->beginTime, 5);
    EXPECT_TRUE(back.eventPlans.empty());
}

// The tasks are cleared before the failing select, so the one daily task is gone. The event plans
// keep their entry.
TEST_F(StrategyPlans, AFailingSelectLeavesNoTasks) {
    addTask<tqTaskDaily>(record);
    record.eventPlans.push_back(eventPlan(1, 0, 0));
    kt::MissingTable missing("t_strategy_plan");
    expectORMError([&] { tqLoadStrategyPlans(db, record); }, 1146);
    EXPECT_TRUE(record.tasks.empty());
    EXPECT_EQ(record.eventPlans.size(), 1u);
}

}  // namespace
