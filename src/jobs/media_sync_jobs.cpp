// Media synchronisation jobs: adding and editing jobs and their bodies.
#include <set>
#include <vector>

#include "core/column_text.h"
#include "core/contract_ids.h"
#include "core/id_list.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/transaction.h"
#include "corra/date.h"
#include "jobs/job_owners.h"
#include "jobs/media_sync_manager.h"
#include "jobs/media_sync_rows.h"
#include "jobs/rt_job_steps.h"
#include "relmap/relmap.h"
#include "schema/rt_job_tables.h"
#include "storage/media_manager.h"
#include "storage/media_svr_use.h"

using cpp::lang::String;

namespace {

const char16_t* const kBadSourceList = u"IDS_MEDIA_SYNC_SOURCE_LIST_INVALID";
// A server the job's account may not use reads as one that does not exist.
const char16_t* const kUnknownServer = u"IDS_FIND_MEDIA_ERROR";

// The check that no live media-sync job of the account and user but the
// one written bears `name` (as the column's collation compares), the rows
// of `other`: jobs of other kinds, deleted jobs and other users' jobs do
// not count. Through the owner's index, the caller holding the user's row,
// the owner of the name. Taken raises "IDS_JOB_NAME_HAS_REPEAT", a failing
// look "IDS_CHK_REPEAT_JOB_NAME_FAILED" with the cause.
tqNameCheck jobNameFree(tqorm::tqTRtJob& other, int64_t accountId, int64_t userId, const String& name) {
    return tqOwnedNameRow(other,
                          (((tqEquals(other.f_account_id, accountId)) && (tqEquals(other.f_user_id, userId))) &&
                           (other.f_rt_job_type == tqMediaSyncJobType())) &&
                              (other.f_rt_job_name == name) && tqEquals(other.f_deleted, 0),
                          other.f_rt_job_id, tqorm::kIxRtJobByOwner.name())
        .refusing(u"IDS_JOB_NAME_HAS_REPEAT")
        .failingAs(u"IDS_CHK_REPEAT_JOB_NAME_FAILED", tqCause::kept);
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

// Raises "IDS_FIND_MEDIA_ERROR" unless every source and the destination
// is a media server account `accountId` may use, by the rule that places
// jobs. A failing read raises its tqorm::tqORMException.
void requireUsableServers(tqorm::tqDatabase* db, int64_t accountId, const std::vector<int64_t>& sources,
                          int64_t destination) {
    std::set<int64_t> servers(sources.begin(), sources.end());
    servers.insert(destination);
    tqRequireUsableMediaSvrs(db, accountId, servers, kUnknownServer);
}

// Loads the real-time job that `where` names by its key into `job`, locked
// until the transaction ends, so that its bodies and settings are written
// under a job that stays, and two writes of one job queue. None raises the
// mapping layer's "no row"; a failing read its tqorm::tqORMException.
void lockJob(tqorm::tqDatabase* db, tqorm::tqTRtJob& job, const tqorm::tqExpr& where) {
    if (!tqTryLockWholeRow(db, job, where)) {
        throw tqorm::tqORMException(u"no such media synchronisation job", tqorm::TQ_ERR_NO_ROW);
    }
}

// Brings the bodies of real-time job `rtJobId` in line with the source
// servers `sources` (checked by the caller), as saveMediaSyncBodys
// describes; `newJob`: the job's row was inserted by the caller's
// transaction (tqAttachRTBody), which implies isNew.
void saveBodies(tqorm::tqDatabase* db, int64_t rtJobId, const std::vector<int64_t>& sources, bool isNew,
                bool newJob = false) {
    if (!isNew) {
        // Every body leaves the job; those of the listed servers come back.
        tqDetachRTBodys(db, rtJobId);
    }
    tqorm::tqTRtBody shape;
    const String newStatus = tqFitColumn(tqLoadString(u"IDS_BODY_STATUS_DESC_NEW_DATA_SOURCE"), shape.f_status_desc);
    for (int64_t id : sources) {
        tqAttachRTBody(db, rtJobId, tqGetMediaSvrMachineCode(db, id), static_cast<int32_t>(RT_STATUS_INITIAL),
                       newStatus, newJob);
    }
}

}  // namespace

int64_t tqMediaSyncDBManager::addMediaSyncJob(tqMediaSyncJobInfo& job) {
    const String sources = checkedSourceList(job);
    const std::vector<int64_t> ids = tqParseIdList(sources, kBadSourceList);
    return tqRunTransaction(_database, [&] {
        // The owner and the servers are checked in the transaction that
        // writes the job. The user's row, locked first, holds the name,
        // checked around the job's insert.
        tqLockUserRow(_database, job.userId);
        tqRequireAccountUser(_database, job.accountId, job.userId);
        requireUsableServers(_database, job.accountId, ids, job.destMediaSvrId);
        tqorm::tqTRtJob other;
        const int64_t rtJobId =
            tqInsertUniqueName(_database, {jobNameFree(other, job.accountId, job.userId, job.name)}, [&] {
                tqorm::tqTRtJob rtJob(_database);
                rtJob.f_account_id.setValue(job.accountId);
                rtJob.f_user_id.setValue(job.userId);
                rtJob.f_rt_job_name.setValue(job.name);
                rtJob.f_rt_job_type.setValue(tqMediaSyncJobType());
                rtJob.f_status.setValue(static_cast<int32_t>(RT_STATUS_INITIAL));
                rtJob.f_msgs_save_time.setValue(7 * cpp::global::Date::ticksPerDay);
                rtJob.f_deleted.setValue(0);
                rtJob.insert();
                return rtJob.f_rt_job_id.getValue().int64Value;
            });

        saveBodies(_database, rtJobId, ids, true, true);

        tqorm::tqTMediaSyncJob settings(_database);
        settings.f_rt_job_id.setValue(rtJobId);
        tqFillRow(settings, job, sources);
        settings.insert();
        return rtJobId;
    });
}

void tqMediaSyncDBManager::editMediaSyncJob(int64_t rtJobId, const tqMediaSyncJobInfo& job) {
    const String sources = checkedSourceList(job);
    const std::vector<int64_t> ids = tqParseIdList(sources, kBadSourceList);
    tqRunTransaction(_database, [&] {
        // The user's row first (it holds the name checked below, around the
        // job's rename), then the job's, which stays locked until the edit
        // commits.
        tqLockUserRow(_database, job.userId);
        tqorm::tqTRtJob rtJob(_database);
        lockJob(_database, rtJob,
                (tqEquals(rtJob.f_rt_job_id, rtJobId) && tqEquals(rtJob.f_account_id, job.accountId)) &&
                    tqEquals(rtJob.f_user_id, job.userId));
        requireUsableServers(_database, job.accountId, ids, job.destMediaSvrId);
        const String stored = rtJob.f_rt_job_name.getValue().text;
        const bool renamed = stored.getLength() != job.name.getLength() || stored.compare(job.name) != 0;
        tqorm::tqTMediaSyncJob settings(_database);
        const auto rename = [&] {
            // The settings row is looked up before anything is written, so a
            // job without one is refused unchanged.
            settings.f_rt_job_id.setValue(rtJobId);
            settings.find();
            rtJob.f_rt_job_name.setValue(job.name);
            rtJob.update();
        };
        if (renamed) {
            // The job's own row does not count: the database may take the
            // new name for the old one (another letter case, a trailing
            // blank).
            tqorm::tqTRtJob other;
            tqRenameUniqueName(_database, {jobNameFree(other, job.accountId, job.userId, job.name)}, rtJobId, rename);
        } else {
            rename();
        }
        saveBodies(_database, rtJobId, ids, false);
        tqFillRow(settings, job, sources);
        settings.update();
    });
}

void tqMediaSyncDBManager::saveMediaSyncBodys(int64_t rtJobId, const tqMediaSyncJobInfo& job, bool isNew) {
    const std::vector<int64_t> ids = tqParseIdList(storedSourceList(job), kBadSourceList);
    tqRunTransaction(_database, [&] {
        // The servers are those the real-time job's own account may use; a
        // real-time job of another kind (a CDP job's, whose bodies run on
        // clients) counts as absent.
        tqorm::tqTRtJob rtJob(_database);
        lockJob(_database, rtJob, tqEquals(rtJob.f_rt_job_id, rtJobId) && rtJob.f_rt_job_type == tqMediaSyncJobType());
        tqRequireUsableMediaSvrs(_database, rtJob.f_account_id.getValue().int64Value,
                                 std::set<int64_t>(ids.begin(), ids.end()), kUnknownServer);
        saveBodies(_database, rtJobId, ids, isNew);
    });
}
