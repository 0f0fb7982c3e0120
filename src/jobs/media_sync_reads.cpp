// Media synchronisation jobs: reading jobs, their bodies, the list of every
// account's jobs, the synchronisation paths and the destination.
#include <vector>

#include "core/contract_ids.h"
#include "core/id_list.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/row_reads.h"
#include "jobs/media_sync_manager.h"
#include "jobs/media_sync_rows.h"
#include "jobs/rt_job_manager.h"
#include "relmap/relmap.h"
#include "schema/media_tables.h"
#include "schema/rt_job_tables.h"
#include "storage/media_manager.h"

using cpp::lang::String;

namespace {

// The condition of the live media-sync jobs of every account.
tqorm::tqRawExpr liveMediaSyncJobs(const tqorm::tqTRtJob& job) {
    return tqorm::tqRawExpr(tqEquals(job.f_deleted, 0) && (job.f_rt_job_type == tqMediaSyncJobType()));
}

// The number of live media-sync jobs of every account; a failing count
// raises "IDS_GET_ACCOUNTS_COUNT_ERROR".
int64_t tqGetMediaSyncJobCount(tqorm::tqDatabase* db) {
    const tqorm::tqTRtJob job;
    return tqStep(u"IDS_GET_ACCOUNTS_COUNT_ERROR", tqCause::dropped,
                  [&] { return tqCount(db, job, liveMediaSyncJobs(job)); });
}

// The ids of a stored source list, in list order. Stored lists are decimal
// ids; a row written past the library with anything else raises
// "IDS_MEDIA_SYNC_SOURCE_LIST_INVALID".
std::vector<int64_t> sourceIds(const String& list) {
    return tqParseIdList(list, u"IDS_MEDIA_SYNC_SOURCE_LIST_INVALID");
}

// The settings row of `rtJobId` loaded into `settings`; false when the job
// has none. Other failures raise their tqorm::tqORMException.
bool findSettings(tqorm::tqTMediaSyncJob& settings, int64_t rtJobId) {
    settings.f_rt_job_id.setValue(rtJobId);
    return settings.tryFind();
}

// The host name of a source media server; empty for a server that no longer
// exists, so a job keeps its place in the list. A failing read raises
// "IDS_FIND_MEDIA_ERROR".
String sourceServerName(tqorm::tqDatabase* db, int64_t mediaSvrId) {
    tqorm::tqTMediaSvr server(db);
    server.f_media_svr_id.setValue(mediaSvrId);
    if (!tqStep(u"IDS_FIND_MEDIA_ERROR", tqCause::dropped, [&] { return server.tryGet(); })) return String();
    return server.f_host_name.getValue().text;
}

// Fills the names of the job's servers.
void fillServerNames(tqorm::tqDatabase* db, tqMediaSyncJobInfo& job) {
    String names;
    bool first = true;
    for (int64_t id : sourceIds(job.sourceMediaSvrIds)) {
        if (!first) names += String(u",");
        names += sourceServerName(db, id);
        first = false;
    }
    job.sourceMediaSvrNames = names;
    job.destMediaSvrName = tqGetMediaSvrName(db, job.destMediaSvrId);
}

}  // namespace

void tqMediaSyncDBManager::getMediaSyncBodys(int64_t rtJobId, tqMediaSyncJobInfo& job) {
    job.bodies.clear();
    tqReadRTBodys(_database, rtJobId, job.bodies);
    for (tqRTBodyInfo& info : job.bodies) info.sourceName = tqGetMediaSvrNameByMac(_database, info.execBodyMac);
}

void tqMediaSyncDBManager::getSyncJobInfo(int64_t rtJobId, tqMediaSyncJobInfo& job) {
    tqorm::tqTRtJob rtJob(_database);
    rtJob.f_rt_job_id.setValue(rtJobId);
    rtJob.get();
    tqFillInfo(job, rtJob);

    tqorm::tqTMediaSyncJob settings(_database);
    settings.f_rt_job_id.setValue(rtJobId);
    settings.find();
    tqFillInfo(job, settings);
    getMediaSyncBodys(rtJobId, job);
    fillServerNames(_database, job);
}

int64_t tqMediaSyncDBManager::getMediaSyncJobs(int64_t limit, int64_t position,
                                               std::vector<tqMediaSyncJobInfo>& jobs) {
    jobs.clear();
    tqorm::tqTRtJob job;
    const tqRows rows =
        tqSelectRows(_database, tqPageOf(job, tqMediaSyncListColumns(job), liveMediaSyncJobs(job),
                                         tqAscending(job.f_rt_job_id), position, limit));
    rows.forEach([&] {
        // Live jobs only: the deleted mark, not selected, reads as 0.
        tqMediaSyncJobInfo info = tqInfoOf<tqMediaSyncJobInfo>(job);
        tqorm::tqTMediaSyncJob settings(_database);
        if (!findSettings(settings, info.rtJobId)) return;
        tqFillInfo(info, settings);
        fillServerNames(_database, info);
        jobs.push_back(info);
    });
    return tqGetMediaSyncJobCount(_database);
}

void tqMediaSyncDBManager::getAllSyncPath(int64_t accountId, std::vector<tqSyncPath>& paths) {
    tqorm::tqTRtJob job;
    const tqorm::tqSelect select = tqSelectOf(job, {&job.f_rt_job_id},
                                              ((tqEquals(job.f_account_id, accountId)) &&
                                               (job.f_rt_job_type == tqMediaSyncJobType())) &&
                                                  tqEquals(job.f_deleted, 0),
                                              {tqAscending(job.f_rt_job_id)});
    for (const int64_t rtJobId : tqSelectIds(_database, select)) {
        tqorm::tqTMediaSyncJob settings(_database);
        if (!findSettings(settings, rtJobId)) continue;
        const int64_t dest = settings.f_dest_media_svr_id.getValue().int64Value;
        for (int64_t source : sourceIds(settings.f_source_media_svr_ids.getValue().text)) {
            paths.push_back(tqSyncPath{rtJobId, source, dest});
        }
    }
}

int64_t tqMediaSyncDBManager::getDestId(int64_t rtJobId) {
    tqorm::tqTMediaSyncJob settings(_database);
    settings.f_rt_job_id.setValue(rtJobId);
    settings.find();
    return settings.f_dest_media_svr_id.getValue().int64Value;
}
