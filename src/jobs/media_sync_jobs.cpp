// Media synchronisation jobs: adding and editing jobs and their bodies.
#include <vector>

#include "core/column_text.h"
#include "core/id_list.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/transaction.h"
#include "corra/date.h"
#include "jobs/media_sync_manager.h"
#include "jobs/media_sync_rows.h"
#include "jobs/rt_job_manager.h"
#include "relmap/relmap.h"
#include "schema/rt_job_tables.h"
#include "storage/media_manager.h"

using cpp::lang::String;

namespace {

const char16_t* const kBadSourceList = u"IDS_MEDIA_SYNC_SOURCE_LIST_INVALID";

// Raises "IDS_JOB_NAME_HAS_REPEAT" when a live media-sync job of the account
// and user other than `ownRtJobId` (0: none) bears `name` (as the column's
// collation compares); "IDS_CHK_REPEAT_JOB_NAME_FAILED" with the cause when
// the check fails. Jobs of other kinds, deleted jobs and other users' jobs
// do not count.
void tqCheckMediaSyncJobName(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, const String& name,
                             int64_t ownRtJobId = 0) {
    tqorm::tqTRtJob job;
    tqorm::tqSelect select = tqSelectOf(
        job, {&job.f_rt_job_id},
        (((tqEquals(job.f_account_id, accountId)) && (tqEquals(job.f_user_id, userId))) &&
         (job.f_rt_job_type == tqMediaSyncJobType())) &&
            (job.f_rt_job_name == name) && (job.f_deleted == String(u"0")) &&
            (job.f_rt_job_id != String::toString(ownRtJobId)));
    select.limit = 1;
    const bool taken =
        tqStep(u"IDS_CHK_REPEAT_JOB_NAME_FAILED", tqCause::kept, [&] { return tqTryReadRow(db, select); });
    if (taken) throw tqCatalogueError(u"IDS_JOB_NAME_HAS_REPEAT");
}

// The source list of `job` in its stored form ("3,5"): a list that is not a
// list of decimal ids, or whose stored form does not fit its column, raises
// "IDS_MEDIA_SYNC_SOURCE_LIST_INVALID".
String storedSourceList(const tqMediaSyncJobInfo& job) {
    const String list = tqIdListText(job.sourceMediaSvrIds, kBadSourceList);
    const tqorm::tqTMediaSyncJob settings;
    tqRequireFits(list, settings.f_source_media_svr_ids, kBadSourceList);
    return list;
}

// The host's texts, checked before anything is written.
String checkedSourceList(const tqMediaSyncJobInfo& job) {
    const tqorm::tqTRtJob row;
    tqRequireFits(job.name, row.f_rt_job_name, u"IDS_MEDIA_SYNC_JOB_NAME_TOO_LONG");
    return storedSourceList(job);
}

}  // namespace

int64_t tqMediaSyncDBManager::addMediaSyncJob(tqMediaSyncJobInfo& job) {
    const String sources = checkedSourceList(job);
    return tqRunTransaction(_database, [&] {
        tqCheckMediaSyncJobName(_database, job.accountId, job.userId, job.name);

        tqorm::tqTRtJob rtJob(_database);
        rtJob.f_account_id.setValue(job.accountId);
        rtJob.f_user_id.setValue(job.userId);
        rtJob.f_rt_job_name.setValue(job.name);
        rtJob.f_rt_job_type.setValue(tqMediaSyncJobType());
        rtJob.f_status.setValue(static_cast<int32_t>(RT_STATUS_INITIAL));
        rtJob.f_msgs_save_time.setValue(7 * cpp::global::Date::ticksPerDay);
        rtJob.f_deleted.setValue(0);
        rtJob.insert();
        const int64_t rtJobId = rtJob.f_rt_job_id.getValue().int64Value;

        saveMediaSyncBodys(rtJobId, job, true);

        tqorm::tqTMediaSyncJob settings(_database);
        settings.f_rt_job_id.setValue(rtJobId);
        tqFillRow(settings, job, sources);
        settings.insert();
        return rtJobId;
    });
}

void tqMediaSyncDBManager::editMediaSyncJob(int64_t rtJobId, const tqMediaSyncJobInfo& job) {
    const String sources = checkedSourceList(job);
    tqRunTransaction(_database, [&] {
        tqorm::tqTRtJob rtJob(_database);
        rtJob.f_rt_job_id.setValue(rtJobId);
        rtJob.f_account_id.setValue(job.accountId);
        rtJob.f_user_id.setValue(job.userId);
        rtJob.get();
        const String stored = rtJob.f_rt_job_name.getValue().text;
        if (stored.getLength() != job.name.getLength() || stored.compare(job.name) != 0) {
            // The job's own row does not count: the database may take the new
            // name for the old one (another letter case, a trailing blank).
            tqCheckMediaSyncJobName(_database, job.accountId, job.userId, job.name, rtJobId);
        }
        // The settings row is looked up before anything is written, so a job
        // without one is refused unchanged.
        tqorm::tqTMediaSyncJob settings(_database);
        settings.f_rt_job_id.setValue(rtJobId);
        settings.find();

        rtJob.f_rt_job_name.setValue(job.name);
        rtJob.update();
        saveMediaSyncBodys(rtJobId, job, false);
        tqFillRow(settings, job, sources);
        settings.update();
    });
}

void tqMediaSyncDBManager::saveMediaSyncBodys(int64_t rtJobId, const tqMediaSyncJobInfo& job, bool isNew) {
    const std::vector<int64_t> ids = tqParseIdList(storedSourceList(job), kBadSourceList);
    tqRunTransaction(_database, [&] {
        if (!isNew) {
            // Every body leaves the job; those of the listed servers come back.
            tqDetachRTBodys(_database, rtJobId);
        }
        tqorm::tqTRtBody shape;
        const String newStatus =
            tqFitColumn(tqLoadString(u"IDS_BODY_STATUS_DESC_NEW_DATA_SOURCE"), shape.f_status_desc);
        for (int64_t id : ids) {
            tqAttachRTBody(_database, rtJobId, tqGetMediaSvrMachineCode(_database, id),
                           static_cast<int32_t>(RT_STATUS_INITIAL), newStatus);
        }
    });
}
