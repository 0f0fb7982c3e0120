// Strategy plans: a strategy's schedule plans and event plans, stored
// together as rows of t_strategy_plan told apart by f_plan_type.
#include <memory>
#include <vector>

#include "core/library.h"
#include "core/queries.h"
#include "core/table_loading.h"
#include "core/transaction.h"
#include "jobs/job_manager.h"
#include "jobs/job_steps.h"
#include "relmap/relmap.h"
#include "schema/strategy_tables.h"

using cpp::lang::String;

namespace {

// One row for a schedule plan: the common columns, and the columns of its
// kind for a daily, weekly or monthly plan (the others keep their 0).
void insertTaskRow(tqorm::tqDatabase* db, int64_t strategyId, const tqTaskBase& task) {
    tqorm::tqTStrategyPlan row(db);
    row.f_strategy_id.setValue(strategyId);
    row.f_plan_type.setValue(task.type);
    row.f_run_type.setValue(task.run.runType);
    row.f_repeat_time.setValue(task.repeat.repeatTime);
    row.f_repeat_type.setValue(task.repeat.repeatType);
    row.f_duration_time.setValue(task.repeat.durationTime);
    row.f_duration_type.setValue(task.repeat.durationType);
    row.f_begin_time.setValue(task.beginTime);
    // The kind is told by `type`; a plan whose object is not of that kind's
    // class has no kind values to give.
    if (task.type == PLAN_DAILY) {
        if (const auto* daily = dynamic_cast<const tqTaskDaily*>(&task)) row.f_repeat_day.setValue(daily->interval);
    } else if (task.type == PLAN_WEEKLY) {
        if (const auto* weekly = dynamic_cast<const tqTaskWeekly*>(&task)) {
            row.f_repeat_week.setValue(weekly->interval);
            row.f_days_of_week.setValue(weekly->daysOfTheWeek);
        }
    } else if (task.type == PLAN_MONTHLY) {
        if (const auto* monthly = dynamic_cast<const tqTaskMonthly*>(&task)) {
            row.f_run_months.setValue(monthly->specifyMonths);
            row.f_days_of_month.setValue(monthly->monthDay);
        }
    }
    row.insert();
}

void insertEventRow(tqorm::tqDatabase* db, int64_t strategyId, const tqEventPlanInfo& plan) {
    tqorm::tqTStrategyPlan row(db);
    row.f_strategy_id.setValue(strategyId);
    row.f_plan_type.setValue(static_cast<int32_t>(PLAN_EVENT));
    row.f_run_type.setValue(plan.backupType);
    row.f_event_type.setValue(plan.eventType);
    row.f_total_num.setValue(plan.totalNum);
    row.insert();
}

// The plan object of a schedule-plan row; null for a row of another type.
std::unique_ptr<tqTaskBase> taskOfRow(const tqorm::tqTStrategyPlan& row) {
    const int32_t type = row.f_plan_type.getValue().intValue;
    if (type < PLAN_DAILY || type > PLAN_AUTO) return nullptr;
    std::unique_ptr<tqTaskBase> task(tqCreateTask(type));
    task->run.runType = row.f_run_type.getValue().intValue;
    task->run.data = String();
    task->repeat.repeatTime = row.f_repeat_time.getValue().intValue;
    task->repeat.repeatType = row.f_repeat_type.getValue().intValue;
    task->repeat.durationTime = row.f_duration_time.getValue().intValue;
    task->repeat.durationType = row.f_duration_type.getValue().intValue;
    task->beginTime = row.f_begin_time.getValue().int64Value;
    if (auto* daily = dynamic_cast<tqTaskDaily*>(task.get())) {
        daily->interval = row.f_repeat_day.getValue().intValue;
    } else if (auto* weekly = dynamic_cast<tqTaskWeekly*>(task.get())) {
        weekly->interval = row.f_repeat_week.getValue().intValue;
        weekly->daysOfTheWeek = row.f_days_of_week.getValue().intValue;
    } else if (auto* monthly = dynamic_cast<tqTaskMonthly*>(task.get())) {
        monthly->specifyMonths = row.f_run_months.getValue().intValue;
        monthly->monthDay = row.f_days_of_month.getValue().int64Value;
    }
    return task;
}

}  // namespace

void tqDeleteStrategyPlans(tqorm::tqDatabase* db, int64_t strategyId) {
    const tqorm::tqTStrategyPlan plan;
    tqDeleteWhere(db, plan, tqEquals(plan.f_strategy_id, strategyId));
}

void tqSaveStrategyPlans(tqorm::tqDatabase* db, const tqStrategyInfo& strategy, bool isNew) {
    tqRunTransaction(db, [&] {
        tqorm::tqTStrategy row(db);
        row.f_strategy_id.setValue(strategy.strategyId);
        row.get();
        row.f_ent_duplicates.setValue(strategy.entDuplicates);
        row.update();

        // A new strategy has no plans to delete: a delete of absent rows
        // would lock the gap after the newest strategy's plans, which the
        // strategies added at the same moment share.
        if (!isNew) tqDeleteStrategyPlans(db, strategy.strategyId);
        for (const tqTaskBase* task : strategy.tasks) {
            if (task != nullptr) insertTaskRow(db, strategy.strategyId, *task);
        }
        for (const tqEventPlanInfo& plan : strategy.eventPlans) insertEventRow(db, strategy.strategyId, plan);
    });
}

void tqLoadStrategyPlans(tqorm::tqDatabase* db, tqStrategyInfo& strategy) {
    tqDeleteTaskList(strategy.tasks);

    tqorm::tqTStrategyPlan table;
    const tqLoadedTables<tqorm::tqTStrategyPlan> loaded = tqLoadTables<tqorm::tqTStrategyPlan>(
        db, tqSelectOf(table, table.fields, tqEquals(table.f_strategy_id, strategy.strategyId)));

    for (const auto& row : loaded) {
        if (row->f_plan_type.getValue().intValue == PLAN_EVENT) {
            tqEventPlanInfo plan;
            plan.eventType = row->f_event_type.getValue().intValue;
            plan.totalNum = row->f_total_num.getValue().intValue;
            plan.execNum = 0;
            plan.backupType = row->f_run_type.getValue().intValue;
            strategy.eventPlans.push_back(plan);
            continue;
        }
        // A row of an unknown type is no plan of this library: skipped.
        std::unique_ptr<tqTaskBase> task = taskOfRow(*row);
        if (!task) continue;
        strategy.tasks.push_back(task.get());
        task.release();
    }
}

void tqJobDBManager::editStrategyPlan(int64_t accountId, const tqStrategyInfo& strategy) {
    tqRunTransaction(_database, [&] {
        if (!tqIsStrategyInAccount(_database, accountId, strategy.strategyId)) {
            throw tqCatalogueError(u"IDS_STRATEGY_GROUP_NOT_EXITS");
        }
        tqSaveStrategyPlans(_database, strategy);
    });
}

void tqJobDBManager::delStrategyPlan(int64_t accountId, int64_t strategyId) {
    // The strategy is checked in the transaction that deletes its plans.
    tqRunTransaction(_database, [&] {
        if (!tqIsStrategyInAccount(_database, accountId, strategyId)) {
            throw tqCatalogueError(u"IDS_STRATEGY_GROUP_NOT_EXITS");
        }
        tqDeleteStrategyPlans(_database, strategyId);
    });
}
