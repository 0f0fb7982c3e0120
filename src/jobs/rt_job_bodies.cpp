// Real-time jobs: exec bodies, pause periods and the execution lists.
#include <vector>

#include "core/column_text.h"
#include "core/contract_ids.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/row_reads.h"
#include "core/transaction.h"
#include "jobs/rt_job_manager.h"
#include "jobs/rt_job_rows.h"
#include "jobs/rt_job_steps.h"
#include "relmap/relmap.h"
#include "schema/client_tables.h"
#include "schema/media_tables.h"
#include "schema/rt_job_tables.h"
#include "storage/media_svr_use.h"

using cpp::lang::String;

namespace {

const char16_t* const kBodyTextTooLong = u"IDS_RT_BODY_TEXT_TOO_LONG";
const char16_t* const kNoSuchJob = u"IDS_RT_JOB_IS_NOT_EXIST";

// The row of real-time job `rtJobId`, loaded into `job` (a soft-deleted one
// too) and locked until the transaction ends, so that the job is not
// deleted before the bodies written under it commit, and two writes of one
// job's bodies queue; none raises "IDS_RT_JOB_IS_NOT_EXIST", a failing read
// its tqorm::tqORMException.
void requireJob(tqorm::tqDatabase* db, tqorm::tqTRtJob& job, int64_t rtJobId) {
    if (!tqTryLockWholeRow(db, job, tqEquals(job.f_rt_job_id, rtJobId))) throw tqCatalogueError(kNoSuchJob);
}

// Whether `select`, given limit 1, reads a row.
bool anyRow(tqorm::tqDatabase* db, tqorm::tqSelect select) {
    select.limit = 1;
    return tqTryReadRow(db, select);
}

// The condition of the execution lists over `job`'s columns (getFilterCond):
// the owner, then the kind unless `type` is empty, then the status unless it
// is RT_STATUS_ANY, each piece joined to the condition so far.
tqorm::tqRawExpr filterCondition(const tqorm::tqTRtJob& job, int64_t accountId, int64_t userId, const String& type,
                                 tqRTStatusType status) {
    tqorm::tqRawExpr condition(tqEquals(job.f_account_id, accountId) && tqEquals(job.f_user_id, userId));
    if (!type.isEmpty()) condition = tqorm::tqRawExpr(condition && job.f_rt_job_type == type);
    if (status != RT_STATUS_ANY) condition = tqorm::tqRawExpr(condition && tqEquals(job.f_status, status));
    return condition;
}

}  // namespace

// Exec bodies.

void tqRequireRTBodysFit(const tqRTJobInfo& job) {
    const tqorm::tqTRtBody columns;
    for (const tqRTBodyInfo& body : job.bodies) {
        tqRequireFits({{body.execBodyMac, columns.f_execbody_mac}, {body.statusDesc, columns.f_status_desc}},
                      kBodyTextTooLong);
    }
}

void tqRequireRTBodyMachines(tqorm::tqDatabase* db, int64_t accountId, const String& type,
                             const std::vector<tqRTBodyInfo>& bodies) {
    const bool onMediaSvrs = type == tqMediaSyncJobType();
    for (const tqRTBodyInfo& body : bodies) {
        if (onMediaSvrs) {
            tqorm::tqTMediaSvr server;
            if (!anyRow(db, tqSelectOf(server, {&server.f_media_svr_id},
                                       server.f_machine_code == body.execBodyMac &&
                                           tqMediaSvrUsableBy(server, accountId)))) {
                throw tqCatalogueError(u"IDS_FIND_MEDIA_ERROR");
            }
        } else {
            tqorm::tqTClient client;
            if (!anyRow(db, tqSelectOf(client, {&client.f_client_id},
                                       client.f_machine_code == body.execBodyMac &&
                                           tqEquals(client.f_account_id, accountId)))) {
                throw tqCatalogueError(u"IDS_FIND_CLIENT_ERROR");
            }
        }
    }
}

namespace {

// The bodies of `job` run on machines of the account of the stored job
// `rtJobId` (nothing is read for none).
void requireBodyMachines(tqorm::tqDatabase* db, int64_t rtJobId, const tqRTJobInfo& job) {
    if (job.bodies.empty()) return;
    tqorm::tqTRtJob owner;
    requireJob(db, owner, rtJobId);
    tqRequireRTBodyMachines(db, owner.f_account_id.getValue().int64Value, owner.f_rt_job_type.getValue().text,
                            job.bodies);
}

}  // namespace

void tqSaveRTBodys(tqorm::tqDatabase* db, int64_t rtJobId, const tqRTJobInfo& job, bool isNew) {
    tqRequireRTBodysFit(job);
    tqRunTransaction(db, [&] {
        requireBodyMachines(db, rtJobId, job);
        tqWriteRTBodys(db, rtJobId, job.bodies, isNew);
    });
}

void tqWriteRTBodys(tqorm::tqDatabase* db, int64_t rtJobId, const std::vector<tqRTBodyInfo>& bodies, bool isNew) {
    if (!isNew) {
        // Every body leaves the job; those of the list come back below.
        tqDetachRTBodys(db, rtJobId);
    }
    for (const tqRTBodyInfo& info : bodies) tqAttachRTBody(db, rtJobId, info.execBodyMac, info.status, info.statusDesc);
}

void tqWriteNewRTJobBodys(tqorm::tqDatabase* db, int64_t rtJobId, const std::vector<tqRTBodyInfo>& bodies) {
    for (const tqRTBodyInfo& info : bodies) {
        tqAttachRTBody(db, rtJobId, info.execBodyMac, info.status, info.statusDesc, true);
    }
}

void tqSaveNewRTJobBodys(tqorm::tqDatabase* db, int64_t rtJobId, const tqRTJobInfo& job) {
    tqRequireRTBodysFit(job);
    tqRunTransaction(db, [&] {
        requireBodyMachines(db, rtJobId, job);
        tqWriteNewRTJobBodys(db, rtJobId, job.bodies);
    });
}

void tqRTJobDBManager::saveRTBodys(int64_t rtJobId, const tqRTJobInfo& job, bool isNew) {
    tqSaveRTBodys(_database, rtJobId, job, isNew);
}

void tqRTJobDBManager::delRTBody(int64_t rtJobId, const String& execBodyMac) {
    tqorm::tqTRtBody body(_database);
    body.f_rt_job_id.setValue(rtJobId);
    body.f_execbody_mac.setValue(execBodyMac);
    if (!body.tryFind()) return;
    body.del();
}

void tqRTJobDBManager::changeRTExecBodyStatus(int64_t rtJobId, const String& execBodyMac, tqRTStatusType status,
                                              const String& statusDesc) {
    tqorm::tqTRtBody body(_database);
    // The machine code only selects: too long, it matches no body.
    tqRequireFits(statusDesc, body.f_status_desc, kBodyTextTooLong);
    body.f_rt_job_id.setValue(rtJobId);
    body.f_execbody_mac.setValue(execBodyMac);
    body.find();
    body.f_status.setValue(static_cast<int32_t>(status));
    body.f_status_desc.setValue(statusDesc);
    body.update();
}

void tqDetachRTBodys(tqorm::tqDatabase* db, int64_t rtJobId) {
    tqorm::tqTRtBody body;
    body.f_deleted.setValue(1);
    tqUpdateWhere(db, body, {&body.f_deleted}, tqEquals(body.f_rt_job_id, rtJobId));
}

void tqAttachRTBody(tqorm::tqDatabase* db, int64_t rtJobId, const String& mac, int32_t status,
                    const String& statusDesc, bool newJob) {
    // Read with a lock: the callers hold the job's row, so that two writes
    // of one job's bodies queue there and the later one revives the body the
    // earlier one made. A new job's own earlier bodies a plain read sees.
    tqorm::tqTRtBody body(db);
    tqorm::tqSelect select = tqSelectOf(body, body.fields,
                                        tqEquals(body.f_rt_job_id, rtJobId) && body.f_execbody_mac == mac);
    select.limit = 1;
    // The locked read goes through the machine's index: it locks that body
    // alone, not all the job's.
    if (tqTryReadNamedRow(db, select, tqorm::kIxRtBodyByMachine.name(),
                          newJob ? tqOwnerRow::inserted : tqOwnerRow::locked)) {
        body.f_deleted.setValue(0);
        body.update();
        return;
    }
    tqorm::tqTRtBody added(db);
    added.f_rt_job_id.setValue(rtJobId);
    added.f_status.setValue(status);
    added.f_status_desc.setValue(statusDesc);
    added.f_execbody_mac.setValue(mac);
    added.insert();
}

void tqReadRTBodys(tqorm::tqDatabase* db, int64_t rtJobId, std::vector<tqRTBodyInfo>& bodies) {
    tqorm::tqTRtBody body;
    const tqRows rows =
        tqSelectRows(db, tqSelectOf(body, tqRTBodyColumns(body), tqEquals(body.f_rt_job_id, rtJobId),
                                    {tqAscending(body.f_rt_body_id)}));
    rows.forEach([&] { bodies.push_back(tqInfoOf<tqRTBodyInfo>(body)); });
}

void tqRTJobDBManager::getRTBodys(int64_t rtJobId, std::vector<tqRTBodyInfo>& bodies) {
    tqReadRTBodys(_database, rtJobId, bodies);
}

void tqRTJobDBManager::onClientDeleted(const String& mac, std::vector<int64_t>& rtJobIds) {
    std::vector<int64_t> found;
    // A select that fails ends the call: nothing is listed or marked.
    const bool read = tqIgnoringFailure<tqorm::tqORMException>(false, [&] {
        tqorm::tqTRtJob job;
        tqorm::tqTRtBody body;
        const tqorm::tqSelect select = tqSelectOf(
            {&job, &body}, {&body.f_rt_job_id},
            (body.f_execbody_mac == mac && body.f_rt_job_id == job.f_rt_job_id) && job.f_rt_job_type == tqCdpRTJobType(),
            {tqAscending(body.f_rt_body_id)});
        found = tqSelectIds(_database, select);
        return true;
    });
    if (!read) return;
    rtJobIds.insert(rtJobIds.end(), found.begin(), found.end());
    if (rtJobIds.empty()) return;

    // The machine's body of every listed job, found plainly and written by
    // key: the jobs' other bodies stay unlocked.
    tqorm::tqTRtBody body;
    body.f_deleted.setValue(1);
    tqUpdateFound(_database, body, {&body.f_deleted}, body.f_rt_body_id,
                  body.f_execbody_mac == mac && tqorm::tqIn(body.f_rt_job_id, tqorm::tqFormatIdList(rtJobIds)));
}

// Pause periods.

void tqRTJobDBManager::setPausePeriods(int64_t rtJobId, const std::vector<tqPausePeriod>& periods) {
    tqStep(u"IDS_SAVE_RT_PAUSE_PERIOD_FAILED", tqCause::kept, [&] {
        tqRunTransaction(_database, [&] {
            if (!periods.empty()) {
                tqorm::tqTRtJob job;
                if (!tqLockRow(_database, job, job.f_rt_job_id, rtJobId)) throw tqCatalogueError(kNoSuchJob);
            }
            const tqorm::tqTRtPausePeriod old;
            tqDeleteWhere(_database, old, tqEquals(old.f_rt_job_id, rtJobId));
            for (const tqPausePeriod& period : periods) {
                tqorm::tqTRtPausePeriod row(_database);
                row.f_rt_job_id.setValue(rtJobId);
                tqFillRow(row, period);
                row.insert();
            }
        });
    });
}

void tqRTJobDBManager::getPausePeriods(int64_t rtJobId, std::vector<tqPausePeriod>& periods) {
    const std::vector<tqPausePeriod> found = tqStep(u"IDS_GET_RT_PAUSE_PERIOD_FAILED", tqCause::kept, [&] {
        tqorm::tqTRtPausePeriod period;
        const tqRows rows = tqSelectRows(
            _database, tqSelectOf(period, tqPausePeriodColumns(period), tqEquals(period.f_rt_job_id, rtJobId),
                                  {tqAscending(period.f_rt_pause_period_id)}));
        return rows.map([&] { return tqInfoOf<tqPausePeriod>(period); });
    });
    periods.insert(periods.end(), found.begin(), found.end());
}

// Execution lists.

String tqRTJobDBManager::getFilterCond(int64_t accountId, int64_t userId, const String& type,
                                       tqRTStatusType status) {
    const tqorm::tqTRtJob job;
    return filterCondition(job, accountId, userId, type, status).text;
}

int64_t tqRTJobDBManager::getExecutionTotalNum(int64_t accountId, int64_t userId, const String& type,
                                               tqRTStatusType status) {
    const tqorm::tqTRtJob job;
    return tqCount(_database, job,
                   filterCondition(job, accountId, userId, type, status) && tqEquals(job.f_deleted, 0));
}

void tqRTJobDBManager::getExecutionList(int64_t accountId, int64_t userId, const String& type,
                                        tqRTStatusType status, int64_t position, int64_t count,
                                        std::vector<tqRTJobInfo>& jobs) {
    jobs.clear();
    tqorm::tqTRtJob job;
    // Newest first, by the key; a count of 0 lists every job, from the first.
    const tqRows rows = tqSelectRows(
        _database, tqPageOf(job, tqRTJobListColumns(job), filterCondition(job, accountId, userId, type, status),
                            tqDescending(job.f_rt_job_id), count != 0 ? position : 0, count));
    rows.forEach([&] {
        tqRTJobInfo info = tqRTJobListInfo(job);
        // Not selected: the condition fixes both.
        info.accountId = accountId;
        info.userId = userId;
        jobs.push_back(info);
    });
}
