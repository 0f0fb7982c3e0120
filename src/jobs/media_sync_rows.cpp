/*
 * Converts media synchronisation jobs between the tqMediaSyncJobInfo record and two rows: the
 * real-time job row that names the job, and the settings row. Each tqFillInfo copies a row's
 * values into the record. tqFillRow does the reverse for the settings row. tqMediaSyncListColumns
 * gives the fields a listing select reads from the real-time job row.
 */
#include "jobs/media_sync_rows.h"

void tqFillInfo(tqMediaSyncJobInfo& job, const tqorm::tqTRtJob& row) {
    job.rtJobId = row.f_rt_job_id.getValue().int64Value;
    job.accountId = row.f_account_id.getValue().int64Value;
    job.userId = row.f_user_id.getValue().int64Value;
    job.name = row.f_rt_job_name.getValue().text;
    // Any non-zero value of the deleted column reads as deleted.
    job.deleted = row.f_deleted.getValue().intValue != 0;
}

std::vector<tqorm::tqField*> tqMediaSyncListColumns(tqorm::tqTRtJob& row) {
    return {&row.f_rt_job_id, &row.f_account_id, &row.f_user_id, &row.f_rt_job_name};
}

// The caller passes the source list already in its stored form, and it is written in place of
// job.sourceMediaSvrIds. The key and f_rt_job_id are left for the caller to set.
void tqFillRow(tqorm::tqTMediaSyncJob& row, const tqMediaSyncJobInfo& job, const cpp::lang::String& sourceList) {
    row.f_source_media_svr_ids.setValue(sourceList);
    row.f_dest_media_svr_id.setValue(job.destMediaSvrId);
    row.f_retry_num.setValue(job.retryNum);
    row.f_retry_interval.setValue(job.retryInterval);
    row.f_replace_rule.setValue(job.replaceRule);
    row.f_grayobj_keep_time.setValue(job.grayObjKeepTime);
}

void tqFillInfo(tqMediaSyncJobInfo& job, const tqorm::tqTMediaSyncJob& row) {
    job.mediaSyncJobId = row.f_media_sync_job_id.getValue().int64Value;
    // The source list is kept as the stored text; it is not parsed back into ids.
    job.sourceMediaSvrIds = row.f_source_media_svr_ids.getValue().text;
    job.destMediaSvrId = row.f_dest_media_svr_id.getValue().int64Value;
    job.retryNum = row.f_retry_num.getValue().int64Value;
    job.retryInterval = row.f_retry_interval.getValue().int64Value;
    job.replaceRule = row.f_replace_rule.getValue().intValue;
    job.grayObjKeepTime = row.f_grayobj_keep_time.getValue().int64Value;
}
