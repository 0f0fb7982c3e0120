// Job event plans: events that start a job's backup, each with a limit on
// the number of runs and the counter of runs made.
#include <vector>

#include "core/library.h"
#include "core/transaction.h"
#include "jobs/job_manager.h"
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

void tqJobDBManager::saveEventPlan(int64_t jobId, const tqJobInfo& job, bool isNew) {
    tqRunTransaction(_database, [&] {
        if (!isNew) clearJobEventPlan(jobId);
        for (const tqEventPlanInfo& info : job.eventPlans) {
            // Every plan starts with no run counted.
            tqorm::tqTEventPlan plan(_database);
            plan.f_job_id.setValue(jobId);
            plan.f_event_type.setValue(info.eventType);
            plan.f_total_num.setValue(info.totalNum);
            plan.f_backup_type.setValue(info.backupType);
            plan.insert();
        }
    });
}

void tqClearJobEventPlan(tqorm::tqDatabase* db, int64_t jobId) {
    tqorm::tqTEventPlan plan;
    tqorm::tqDelete del;
    del.addSource(plan);
    del.condition = tqorm::tqRawExpr(plan.f_job_id == String::toString(jobId));
    db->execute(del);
}

void tqJobDBManager::clearJobEventPlan(int64_t jobId) { tqClearJobEventPlan(_database, jobId); }

void tqJobDBManager::clearJobEventExecNum() {
    try {
        tqorm::tqTEventPlan plan;
        tqorm::tqUpdate update;
        update.addSource(plan);
        plan.f_exec_num.setValue(0);
        update.fields.push_back(&plan.f_exec_num);
        _database->execute(update);
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(u"IDS_CLEAR_JOB_EVENT_EXEC_NUM_ERROR");
    }
}

bool tqJobDBManager::updateJobEventExecNum(int64_t jobId, int eventType) {
    // The plan counted is the job's first of that event type.
    tqorm::tqTEventPlan plan;
    std::vector<tqorm::tqRecord> rows;
    try {
        tqorm::tqSelect select;
        select.addSource(plan);
        select.fields.push_back(&plan.f_event_plan_id);
        select.condition = tqorm::tqRawExpr(plan.f_job_id == String::toString(jobId) &&
                                            plan.f_event_type == String::toString(eventType));
        select.orderBy.emplace_back(true, &plan.f_event_plan_id);
        select.limit = 1;
        _database->execute(select, &rows);
    } catch (const cpp::lang::Exception& e) {
        throw tqJobEventNotExistException(e);
    }
    if (rows.empty()) throw tqJobEventNotExistException();

    // Test and count in one statement: concurrent runs can never count past
    // the limit. No row changed means the limit was reached.
    tqorm::tqUpdate update;
    update.addSource(plan);
    update.addIncrement(plan.f_exec_num, 1);
    const tqorm::tqEq unlimited = plan.f_total_num == String(u"0");
    const tqorm::tqLt belowLimit(&plan.f_exec_num, u"<", plan.f_total_num.getFullName(), true);
    update.condition = tqorm::tqRawExpr(plan.f_event_plan_id == rows.front().toString(0) &&
                                        (unlimited || belowLimit));
    return _database->execute(update) == 0;
}

void tqJobDBManager::getJobIdsNeedBackupForEvent(int64_t accountId, int64_t clientId, int eventType,
                                                 std::vector<int64_t>& jobIds) {
    tqorm::tqTEventPlan plan;
    tqorm::tqTJob job;
    tqorm::tqTJobGroup group;
    tqorm::tqSelect select;
    select.addSource(plan);
    select.addSource(job);
    select.addSource(group);
    select.fields.push_back(&job.f_job_id);
    select.condition = tqorm::tqRawExpr(
        ((plan.f_event_type == String::toString(eventType) && job.f_job_id == plan.f_job_id) &&
         job.f_job_group_id == group.f_job_group_id) &&
        group.f_account_id == String::toString(accountId));
    select.orderBy.emplace_back(true, &plan.f_event_plan_id);
    std::vector<tqorm::tqRecord> rows;
    _database->execute(select, &rows);
    for (const tqorm::tqRecord& row : rows) {
        tqJobInfo candidate;
        candidate.jobId = row.toInt64(0);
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
    tqorm::tqSelect select;
    select.addSource(plan);
    select.fields = {&plan.f_event_type, &plan.f_total_num, &plan.f_exec_num, &plan.f_backup_type};
    select.condition = tqorm::tqRawExpr(plan.f_job_id == String::toString(job.jobId));
    select.orderBy.emplace_back(true, &plan.f_event_plan_id);
    std::vector<tqorm::tqRecord> rows;
    db->execute(select, &rows);
    for (const tqorm::tqRecord& row : rows) {
        tqEventPlanInfo info;
        info.eventType = row.toInt(0);
        info.totalNum = row.toInt(1);
        info.execNum = row.toInt(2);
        info.backupType = row.toInt(3);
        job.eventPlans.push_back(info);
    }
}
