// Media synchronisation jobs: reading jobs, their bodies, the list of every
// account's jobs, the synchronisation paths and the destination.
#include <vector>

#include "core/id_list.h"
#include "core/library.h"
#include "jobs/media_sync_manager.h"
#include "jobs/rt_job_manager.h"
#include "relmap/relmap.h"
#include "schema/media_tables.h"
#include "schema/rt_job_tables.h"
#include "storage/media_manager.h"

using cpp::lang::String;

namespace {

// The condition of the live media-sync jobs of every account.
String liveMediaSyncJobs(const tqorm::tqTRtJob& job) {
    return tqorm::tqRawExpr((job.f_deleted == String(u"0")) && (job.f_rt_job_type == tqMediaSyncJobType())).text;
}

// The number of live media-sync jobs of every account; a failing count
// raises "IDS_GET_ACCOUNTS_COUNT_ERROR".
int64_t tqGetMediaSyncJobCount(tqorm::tqDatabase* db) {
    tqorm::tqTRtJob job;
    tqorm::tqSelect select;
    select.addSource(job);
    select.countOnly = true;
    select.condition = tqorm::tqRawExpr(liveMediaSyncJobs(job));
    std::vector<tqorm::tqRecord> rows;
    try {
        db->execute(select, &rows);
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(u"IDS_GET_ACCOUNTS_COUNT_ERROR");
    }
    return rows.empty() ? 0 : rows.front().toInt64(0);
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
    try {
        if (!server.tryGet()) return String();
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(u"IDS_FIND_MEDIA_ERROR");
    }
    return server.f_host_name.getValue().text;
}

// Copies the settings into `job` and fills the names of its servers.
void fillSettings(const tqorm::tqTMediaSyncJob& settings, tqMediaSyncJobInfo& job) {
    job.mediaSyncJobId = settings.f_media_sync_job_id.getValue().int64Value;
    job.sourceMediaSvrIds = settings.f_source_media_svr_ids.getValue().text;
    job.destMediaSvrId = settings.f_dest_media_svr_id.getValue().int64Value;
    job.retryNum = settings.f_retry_num.getValue().int64Value;
    job.retryInterval = settings.f_retry_interval.getValue().int64Value;
    job.replaceRule = settings.f_replace_rule.getValue().intValue;
    job.grayObjKeepTime = settings.f_grayobj_keep_time.getValue().int64Value;
}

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
    job.rtJobId = rtJob.f_rt_job_id.getValue().int64Value;
    job.accountId = rtJob.f_account_id.getValue().int64Value;
    job.userId = rtJob.f_user_id.getValue().int64Value;
    job.name = rtJob.f_rt_job_name.getValue().text;
    job.deleted = rtJob.f_deleted.getValue().intValue != 0;

    tqorm::tqTMediaSyncJob settings(_database);
    settings.f_rt_job_id.setValue(rtJobId);
    settings.find();
    fillSettings(settings, job);
    getMediaSyncBodys(rtJobId, job);
    fillServerNames(_database, job);
}

int64_t tqMediaSyncDBManager::getMediaSyncJobs(int64_t limit, int64_t position,
                                               std::vector<tqMediaSyncJobInfo>& jobs) {
    jobs.clear();
    tqorm::tqTRtJob job;
    tqorm::tqSelect select;
    select.addSource(job);
    select.fields = {&job.f_rt_job_id, &job.f_account_id, &job.f_user_id, &job.f_rt_job_name};
    select.condition = tqorm::tqRawExpr(liveMediaSyncJobs(job));
    select.orderBy.emplace_back(true, &job.f_rt_job_id);
    select.limit = limit;
    select.offset = position;
    std::vector<tqorm::tqRecord> rows;
    _database->execute(select, &rows);
    for (const tqorm::tqRecord& row : rows) {
        tqMediaSyncJobInfo info;
        info.rtJobId = row.toInt64(0);
        info.accountId = row.toInt64(1);
        info.userId = row.toInt64(2);
        info.name = row.toString(3);
        tqorm::tqTMediaSyncJob settings(_database);
        if (!findSettings(settings, info.rtJobId)) continue;
        fillSettings(settings, info);
        fillServerNames(_database, info);
        jobs.push_back(info);
    }
    return tqGetMediaSyncJobCount(_database);
}

void tqMediaSyncDBManager::getAllSyncPath(int64_t accountId, std::vector<tqSyncPath>& paths) {
    tqorm::tqTRtJob job;
    tqorm::tqSelect select;
    select.addSource(job);
    select.fields.push_back(&job.f_rt_job_id);
    select.condition = tqorm::tqRawExpr(((job.f_account_id == String::toString(accountId)) &&
                                         (job.f_rt_job_type == tqMediaSyncJobType())) &&
                                        (job.f_deleted == String(u"0")));
    select.orderBy.emplace_back(true, &job.f_rt_job_id);
    std::vector<tqorm::tqRecord> rows;
    _database->execute(select, &rows);
    for (const tqorm::tqRecord& row : rows) {
        const int64_t rtJobId = row.toInt64(0);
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
