// Job event plans: events that start a job's backup, each with a limit on
// the number of runs and the counter of runs made.
#include <vector>

#include "core/library.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/row_reads.h"
#include "core/transaction.h"
#include "jobs/job_manager.h"
#include "jobs/job_rows.h"
#include "jobs/job_steps.h"
#include "relmap/relmap.h"
#include "schema/job_source_tables.h"
#include "schema/job_tables.h"

using cpp::lang::String;

tqJobEventNotExistException::tqJobEventNotExistException()
    : cpp::lang::Exception(tqLoadString(u"IDS_JOB_EVENT_NOT_EXIST")), String(getMessage()) {}

tqJobEventNotExistException::tqJobEventNotExistException(const cpp::lang::Exception& cause)
    : cpp::lang::Exception(tqLoadString(u"IDS_JOB_EVENT_NOT_EXIST"), cause), String(getMessage()) {}

tqJobEventNotExistException* tqJobEventNotExistException::clone() const {
    return new tqJobEventNotExistException(*this);
}

void tqJobEventNotExistException::raise() const { throw tqJobEventNotExistException(*this); }

const char16_t* tqJobEventNotExistException::getClassName() const { return u"tqJobEventNotExistException"; }

void tqSaveJobEventPlans(tqorm::tqDatabase* db, int64_t jobId, const tqJobInfo& job, bool isNew) {
    tqRunTransaction(db, [&] {
        if (!isNew) tqClearJobEventPlan(db, jobId);
        for (const tqEventPlanInfo& info : job.eventPlans) {
            // Every plan starts with no run counted.
            tqorm::tqTEventPlan plan(db);
            plan.f_job_id.setValue(jobId);
            tqFillRow(plan, info);
            plan.insert();
        }
    });
}

void tqJobDBManager::saveEventPlan(int64_t jobId, const tqJobInfo& job, bool isNew) {
    tqRunTransaction(_database, [&] {
        // Plans of an id that no job has would start the job that takes
        // the id next, whoever's it is. The job stays locked until the
        // plans commit: a deletion of the job waits for them, or they find
        // it gone.
        tqorm::tqTJob row;
        if (!tqLockRow(_database, row, row.f_job_id, jobId)) {
            throw tqorm::tqORMException(String::format(u"no job %s", String::toString(jobId)), tqorm::TQ_ERR_NO_ROW);
        }
        tqSaveJobEventPlans(_database, jobId, job, isNew);
    });
}

void tqClearJobEventPlan(tqorm::tqDatabase* db, int64_t jobId) {
    const tqorm::tqTEventPlan plan;
    tqDeleteWhere(db, plan, tqEquals(plan.f_job_id, jobId));
}

void tqJobDBManager::clearJobEventPlan(int64_t jobId) { tqClearJobEventPlan(_database, jobId); }

void tqJobDBManager::clearJobEventExecNum() {
    tqStep(u"IDS_CLEAR_JOB_EVENT_EXEC_NUM_ERROR", tqCause::dropped, [&] {
        // The counted plans, found plainly and written by key in key order:
        // the reset never holds the whole table's locks, which a job's write
        // holding its own plans could wait for in another order.
        tqorm::tqTEventPlan plan;
        plan.f_exec_num.setValue(0);
        tqUpdateFound(_database, plan, {&plan.f_exec_num}, plan.f_event_plan_id, tqNotEquals(plan.f_exec_num, 0));
    });
}

bool tqJobDBManager::updateJobEventExecNum(int64_t jobId, int eventType) {
    // The plan counted is the job's first of that event type.
    tqorm::tqTEventPlan plan;
    bool found = false;
    try {
        tqorm::tqSelect select = tqSelectOf(plan, {&plan.f_event_plan_id},
                                            tqEquals(plan.f_job_id, jobId) && tqEquals(plan.f_event_type, eventType),
                                            {tqAscending(plan.f_event_plan_id)});
        select.limit = 1;
        found = tqTryReadRow(_database, select);
    } catch (const cpp::lang::Exception& e) {
        // The step raises an exception of its own class, with the cause.
        throw tqJobEventNotExistException(e);
    }
    if (!found) throw tqJobEventNotExistException();

    // Test and count in one statement: concurrent runs can never count past
    // the limit. No row changed means the limit was reached.
    const tqorm::tqRawExpr unlimited = tqEquals(plan.f_total_num, 0);
    const tqorm::tqLt belowLimit(&plan.f_exec_num, u"<", plan.f_total_num.getFullName(), true);
    tqorm::tqUpdate update =
        tqUpdateOf(plan, {}, tqEquals(plan.f_event_plan_id, plan.f_event_plan_id.getValue().int64Value) &&
                                 (unlimited || belowLimit));
    update.addIncrement(plan.f_exec_num, 1);
    return _database->execute(update) == 0;
}

void tqJobDBManager::getJobIdsNeedBackupForEvent(int64_t accountId, int64_t clientId, int eventType,
                                                 std::vector<int64_t>& jobIds) {
    tqorm::tqTEventPlan plan;
    tqorm::tqTJob job;
    tqorm::tqTJobGroup group;
    const tqorm::tqSelect select =
        tqSelectOf({&plan, &job, &group}, {&job.f_job_id},
                   ((tqEquals(plan.f_event_type, eventType) && job.f_job_id == plan.f_job_id) &&
                    job.f_job_group_id == group.f_job_group_id) &&
                       tqEquals(group.f_account_id, accountId),
                   {tqAscending(plan.f_event_plan_id)});
    for (const int64_t jobId : tqSelectIds(_database, select)) {
        tqJobInfo candidate;
        candidate.jobId = jobId;
        tqLoadJobDataSources(_database, candidate);
        for (const tqDataSourceInfo& source : candidate.dataSources) {
            if (source.clientId == clientId) {
                jobIds.push_back(candidate.jobId);
                break;
            }
        }
    }
}

void tqLoadJobEventPlans(tqorm::tqDatabase* db, tqJobInfo& job) {
    tqorm::tqTEventPlan plan;
    const tqRows rows = tqSelectRows(db, tqSelectOf(plan, tqEventPlanColumns(plan), tqEquals(plan.f_job_id, job.jobId),
                                                    {tqAscending(plan.f_event_plan_id)}));
    rows.forEach([&] { job.eventPlans.push_back(tqInfoOf<tqEventPlanInfo>(plan)); });
}
