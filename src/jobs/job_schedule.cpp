// Job schedule state: the backup times the host's scheduler reports, the
// plan status kept in step with them, and the count of full copies.
#include <vector>

#include "core/queries.h"
#include "core/row_locks.h"
#include "core/transaction.h"
#include "jobs/job_manager.h"
#include "relmap/relmap.h"
#include "schema/job_source_tables.h"
#include "schema/job_tables.h"

using cpp::lang::String;

namespace {

// The job row; no such job raises the mapping layer's "no row".
void loadJob(tqorm::tqTJob& row, int64_t jobId) {
    row.f_job_id.setValue(jobId);
    row.get();
}

// Whether the job has an event plan. A failing look-up counts as none.
bool hasEventPlan(tqorm::tqDatabase* db, int64_t jobId) {
    tqorm::tqTEventPlan plan;
    tqorm::tqSelect select = tqSelectOf(plan, {&plan.f_event_plan_id}, tqEquals(plan.f_job_id, jobId));
    select.limit = 1;
    return tqIgnoringFailure<tqorm::tqORMException>(false, [&] { return tqTryReadRow(db, select); });
}

// The job row as loadJob, locked until the transaction ends, for a write
// that the row's status decides.
void lockJob(tqorm::tqDatabase* db, tqorm::tqTJob& row, int64_t jobId) {
    if (!tqTryLockWholeRow(db, row, tqEquals(row.f_job_id, jobId))) {
        throw tqorm::tqORMException(String::format(u"no job %s", String::toString(jobId)), tqorm::TQ_ERR_NO_ROW);
    }
}

}  // namespace

int64_t tqJobDBManager::updateNextBakTime(int64_t jobId, int64_t nextTime) {
    // The status read decides the write: it holds until the write commits,
    // so a job stopped at the same moment stays stopped.
    return tqRunTransaction(_database, [&] {
        tqorm::tqTJob row(_database);
        lockJob(_database, row, jobId);
        if (row.f_plan_status.getValue().intValue == PLAN_STATUS_STOPPED) {
            // A stopped job keeps no next time and stays stopped until the
            // host restarts it.
            row.f_next_bak_time.setValue(static_cast<int64_t>(0));
            row.update();
            return static_cast<int64_t>(0);
        }
        row.f_next_bak_time.setValue(nextTime);
        const bool scheduled = nextTime != 0 || hasEventPlan(_database, jobId);
        row.f_plan_status.setValue(static_cast<int32_t>(scheduled ? PLAN_STATUS_SCHEDULED : PLAN_STATUS_NONE));
        row.update();
        return nextTime;
    });
}

void tqJobDBManager::updateLastBakTime(int64_t jobId, int64_t lastTime) {
    tqorm::tqTJob row(_database);
    loadJob(row, jobId);
    row.f_last_bak_time.setValue(lastTime);
    row.update();
}

int64_t tqJobDBManager::getLastBakTime(int64_t jobId) {
    tqorm::tqTJob row(_database);
    loadJob(row, jobId);
    return row.f_last_bak_time.getValue().int64Value;
}

void tqJobDBManager::updateJobPlanStatus(int64_t jobId, int32_t status) {
    tqorm::tqTJob row(_database);
    loadJob(row, jobId);
    row.f_plan_status.setValue(status);
    if (status == PLAN_STATUS_STOPPED) row.f_next_bak_time.setValue(static_cast<int64_t>(0));
    row.update();
}

void tqJobDBManager::editJobFullNum(int64_t jobId, int32_t fullNum) {
    tqorm::tqTJob row(_database);
    loadJob(row, jobId);
    row.f_ent_duplicates.setValue(fullNum);
    row.update();
}
