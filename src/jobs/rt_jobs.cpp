// Real-time jobs: the job rows themselves.
#include <vector>

#include "core/account_lookups.h"
#include "core/column_text.h"
#include "core/helpers.h"
#include "core/library.h"
#include "core/transaction.h"
#include "jobs/rt_job_manager.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"
#include "schema/job_tables.h"
#include "schema/rt_job_tables.h"

using cpp::lang::String;

String tqCdpRTJobType() { return tqContractId(u"/execqueueitem/cdpbak;1"); }

namespace {

// Whether t_rt_job holds any row at all, soft-deleted ones included.
bool anyRTJobRow(tqorm::tqDatabase* db) {
    tqorm::tqTRtJob job;
    tqorm::tqSelect probe;
    probe.addSource(job);
    probe.fields.push_back(&job.f_rt_job_id);
    probe.limit = 1;
    std::vector<tqorm::tqRecord> rows;
    db->execute(probe, &rows);
    return !rows.empty();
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
    const tqorm::tqSelectGreatest next(
        {&job.f_rt_job_id, &body.f_rt_job_id, &period.f_rt_job_id, &settings.f_rt_job_id}, 1);
    std::vector<tqorm::tqRecord> rows;
    db->execute(next, &rows);
    if (rows.empty() || rows.front().isNull(0)) return false;
    id = rows.front().toInt64(0);
    return true;
}

// The job row of `rtJobId`, loaded into `job`; no row or a failing read
// raises "IDS_RT_JOB_IS_NOT_EXIST" with the cause.
void loadJob(tqorm::tqTRtJob& job, int64_t rtJobId) {
    job.f_rt_job_id.setValue(rtJobId);
    try {
        job.get();
    } catch (const cpp::lang::Exception& e) {
        throw tqCatalogueError(u"IDS_RT_JOB_IS_NOT_EXIST", e);
    }
}

}  // namespace

int64_t tqAddRTJob(tqorm::tqDatabase* db, const tqRTJobInfo& job) {
    {
        const tqorm::tqTRtJob columns;
        tqRequireFits(job.type, columns.f_rt_job_type, u"IDS_SAVE_RT_JOB_INFO_FAILED");
    }
    tqRequireRTBodysFit(job);
    return tqRunTransaction(db, [&] {
        tqorm::tqTRtJob row(db);
        try {
            int64_t id = 0;
            if (!anyRTJobRow(db) && nextUnreferencedId(db, id)) row.f_rt_job_id.setValue(id);
            row.f_account_id.setValue(job.accountId);
            row.f_user_id.setValue(job.userId);
            row.f_rt_job_name.setValue(tqFitColumn(job.name, row.f_rt_job_name));
            row.f_rt_job_type.setValue(job.type);
            row.f_status.setValue(job.status);
            row.f_msgs_save_time.setValue(job.msgsSaveTime);
            row.f_deleted.setValue(job.deleted ? 1 : 0);
            row.insert();
        } catch (const tqorm::tqORMException& e) {
            throw tqCatalogueError(u"IDS_SAVE_RT_JOB_INFO_FAILED", e);
        }
        const int64_t rtJobId = row.f_rt_job_id.getValue().int64Value;
        tqSaveRTBodys(db, rtJobId, job, true);
        return rtJobId;
    });
}

int64_t tqRTJobDBManager::addRTJob(const tqRTJobInfo& job) { return tqAddRTJob(_database, job); }

void tqSignedDelRTJob(tqorm::tqDatabase* db, int64_t rtJobId, const String& name) {
    tqorm::tqTRtJob job(db);
    job.f_rt_job_id.setValue(rtJobId);
    job.get();
    job.f_rt_job_name.setValue(tqFitColumn(name, job.f_rt_job_name));
    job.f_deleted.setValue(1);
    job.update();
}

void tqRTJobDBManager::signedDelRTJob(int64_t rtJobId, const String& name) {
    tqSignedDelRTJob(_database, rtJobId, name);
}

void tqRTJobDBManager::delRTJob(int64_t rtJobId) {
    tqorm::tqTRtJob job(_database);
    job.f_rt_job_id.setValue(rtJobId);
    if (!job.tryGet()) return;
    job.del();
}

void tqEditRTJobName(tqorm::tqDatabase* db, int64_t rtJobId, const String& name) {
    tqorm::tqTRtJob job(db);
    job.f_rt_job_id.setValue(rtJobId);
    job.get();
    job.f_rt_job_name.setValue(tqFitColumn(name, job.f_rt_job_name));
    job.update();
}

void tqRTJobDBManager::editRTJobName(int64_t rtJobId, const String& name) { tqEditRTJobName(_database, rtJobId, name); }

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
    tqorm::tqSelect select;
    select.addSource(job);
    select.addSource(account);
    select.addFields(&job.fields);
    select.condition = tqorm::tqRawExpr(account.f_console_svr_id == String::toString(consoleId) &&
                                        account.f_account_id == job.f_account_id);
    select.orderBy.emplace_back(true, &job.f_rt_job_id);
    std::vector<tqorm::tqRecord> rows;
    _database->execute(select, &rows);
    // Appended only once every job is read whole.
    std::vector<tqRTJobInfo> found;
    for (const tqorm::tqRecord& row : rows) {
        tqRTJobInfo info;
        info.rtJobId = row.toInt64(0);
        info.accountId = row.toInt64(1);
        info.userId = row.toInt64(2);
        info.name = row.toString(3);
        info.type = row.toString(4);
        info.status = row.toInt(5);
        info.msgsSaveTime = row.toInt64(6);
        info.deleted = row.toBool(7);
        getPausePeriods(info.rtJobId, info.pausePeriods);
        found.push_back(info);
    }
    jobs.insert(jobs.end(), found.begin(), found.end());
}
