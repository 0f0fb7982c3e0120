// Real-time jobs: the job rows themselves.
#include <vector>

#include "core/account_lookups.h"
#include "core/column_text.h"
#include "core/contract_ids.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/transaction.h"
#include "jobs/job_owners.h"
#include "jobs/rt_job_manager.h"
#include "jobs/rt_job_rows.h"
#include "jobs/rt_job_steps.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"
#include "schema/job_tables.h"
#include "schema/rt_job_tables.h"

using cpp::lang::String;

String tqCdpRTJobType() { return tqContractId(u"/execqueueitem/cdpbak;1"); }

void tqRequireRTJobNameFits(const String& name, const String& key) {
    const tqorm::tqTRtJob columns;
    tqRequireFits(name, columns.f_rt_job_name, key);
}

namespace {

const char16_t* const kSaveFailed = u"IDS_SAVE_RT_JOB_INFO_FAILED";

// Whether t_rt_job holds any row at all, soft-deleted ones included:
// looked for plainly, and again with a lock when none is seen, which on an
// empty table holds off every insert until the transaction ends
// (tqTryReadRowOrLockGap).
bool anyRTJobRow(tqorm::tqDatabase* db) {
    tqorm::tqTRtJob job;
    tqorm::tqSelect probe = tqSelectOf(job, {&job.f_rt_job_id});
    probe.limit = 1;
    return tqTryReadRowOrLockGap(db, probe);
}

// One above the greatest real-time job id that rows outside t_rt_job still
// refer to (jobs, bodies, pause periods, media synchronisation settings);
// false when none refers to any. An id past the int64 range fails on the
// server.
bool nextUnreferencedId(tqorm::tqDatabase* db, int64_t& id) {
    tqorm::tqTJob job;
    tqorm::tqTRtBody body;
    tqorm::tqTRtPausePeriod period;
    tqorm::tqTMediaSyncJob settings;
    tqorm::tqTRtJob next;
    if (!tqReadGreatest(db, {&job.f_rt_job_id, &body.f_rt_job_id, &period.f_rt_job_id, &settings.f_rt_job_id}, 1,
                        next.f_rt_job_id)) {
        return false;
    }
    id = next.f_rt_job_id.getValue().int64Value;
    return true;
}

// The job row of `rtJobId`, loaded into `job`; no row or a failing read
// raises "IDS_RT_JOB_IS_NOT_EXIST" with the cause.
void loadJob(tqorm::tqTRtJob& job, int64_t rtJobId) {
    job.f_rt_job_id.setValue(rtJobId);
    tqStep(u"IDS_RT_JOB_IS_NOT_EXIST", tqCause::kept, [&] { job.get(); });
}

// Renames job `rtJobId` to `name`, which fits the column, and with
// `deleted` marks it deleted too.
void renameJob(tqorm::tqDatabase* db, int64_t rtJobId, const String& name, bool deleted) {
    tqorm::tqTRtJob job(db);
    job.f_rt_job_id.setValue(rtJobId);
    job.get();
    job.f_rt_job_name.setValue(name);
    if (deleted) job.f_deleted.setValue(1);
    job.update();
}

// The job manager's name for its CDP job's real-time job, cut to the
// column.
String mirroredName(const String& name) {
    const tqorm::tqTRtJob columns;
    return tqFitColumn(name, columns.f_rt_job_name);
}

}  // namespace

int64_t tqAddRTJob(tqorm::tqDatabase* db, const tqRTJobInfo& job) {
    {
        const tqorm::tqTRtJob columns;
        tqRequireFits({{job.name, columns.f_rt_job_name}, {job.type, columns.f_rt_job_type}}, kSaveFailed);
    }
    tqRequireRTBodysFit(job);
    return tqRunTransaction(db, [&] {
        tqorm::tqTRtJob row(db);
        tqStep(kSaveFailed, tqCause::kept, [&] {
            // The owner and the bodies' machines are checked in the
            // transaction that writes the job, before its row.
            tqRequireAccountUser(db, job.accountId, job.userId);
            tqRequireRTBodyMachines(db, job.accountId, job.type, job.bodies);
            // An empty table is read again with a lock before an id is chosen
            // here: two jobs added at once to it would choose the same one.
            // Those that both find it empty deadlock on their inserts, and
            // the one run again finds the other's row.
            int64_t id = 0;
            if (!anyRTJobRow(db) && nextUnreferencedId(db, id)) {
                row.f_rt_job_id.setValue(id);
            }
            tqFillRow(row, job);
            row.insert();
        });
        const int64_t rtJobId = row.f_rt_job_id.getValue().int64Value;
        // A new job: its bodies are the record's, checked above.
        tqWriteNewRTJobBodys(db, rtJobId, job.bodies);
        return rtJobId;
    });
}

int64_t tqRTJobDBManager::addRTJob(const tqRTJobInfo& job) { return tqAddRTJob(_database, job); }

void tqSignedDelRTJob(tqorm::tqDatabase* db, int64_t rtJobId, const String& name) {
    renameJob(db, rtJobId, mirroredName(name), true);
}

void tqRTJobDBManager::signedDelRTJob(int64_t rtJobId, const String& name) {
    tqRequireRTJobNameFits(name, kSaveFailed);
    renameJob(_database, rtJobId, name, true);
}

void tqRTJobDBManager::delRTJob(int64_t rtJobId) {
    // The row is locked before it goes: bodies or pause periods saved at the
    // same moment (which lock it too) commit first, or wait and find it gone.
    tqRunTransaction(_database, [&] {
        tqorm::tqTRtJob job(_database);
        if (!tqLockRow(_database, job, job.f_rt_job_id, rtJobId)) return;
        job.del();
    });
}

void tqEditRTJobName(tqorm::tqDatabase* db, int64_t rtJobId, const String& name) {
    renameJob(db, rtJobId, mirroredName(name), false);
}

void tqRTJobDBManager::editRTJobName(int64_t rtJobId, const String& name) {
    tqRequireRTJobNameFits(name, kSaveFailed);
    renameJob(_database, rtJobId, name, false);
}

void tqRTJobDBManager::changeRTJobStatus(int64_t rtJobId, tqRTStatusType status) {
    tqorm::tqTRtJob job(_database);
    loadJob(job, rtJobId);
    job.f_status.setValue(static_cast<int32_t>(status));
    job.update();
}

void tqRTJobDBManager::setSaveTime(int64_t rtJobId, int64_t saveTime) {
    tqorm::tqTRtJob job(_database);
    loadJob(job, rtJobId);
    job.f_msgs_save_time.setValue(saveTime);
    job.update();
}

int64_t tqRTJobDBManager::getSaveTime(int64_t rtJobId) {
    tqorm::tqTRtJob job(_database);
    loadJob(job, rtJobId);
    return job.f_msgs_save_time.getValue().int64Value;
}

int32_t tqRTJobDBManager::getRTJobStatus(int64_t rtJobId) {
    tqorm::tqTRtJob job(_database);
    loadJob(job, rtJobId);
    return job.f_status.getValue().intValue;
}

String tqRTJobDBManager::getRTJobName(int64_t rtJobId) {
    tqorm::tqTRtJob job(_database);
    loadJob(job, rtJobId);
    return job.f_rt_job_name.getValue().text;
}

void tqRTJobDBManager::getRTJobs(const String& consoleMac, std::vector<tqRTJobInfo>& jobs) {
    const int64_t consoleId = findConsoleSvrIdByMac(_database, consoleMac);
    if (consoleId == 0) return;

    tqorm::tqTRtJob job;
    tqorm::tqTAccount account;
    const tqorm::tqSelect select =
        tqSelectOf({&job, &account}, job.fields,
                   tqEquals(account.f_console_svr_id, consoleId) && account.f_account_id == job.f_account_id,
                   {tqAscending(job.f_rt_job_id)});
    const tqRows rows = tqSelectRows(_database, select);
    // Appended only once every job is read whole.
    const std::vector<tqRTJobInfo> found = rows.map([&] {
        tqRTJobInfo info = tqInfoOf<tqRTJobInfo>(job);
        getPausePeriods(info.rtJobId, info.pausePeriods);
        return info;
    });
    jobs.insert(jobs.end(), found.begin(), found.end());
}
