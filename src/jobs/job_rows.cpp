/*
 * Copies job, job-group, data-source and event-plan values between the host's record structs and
 * the mapping layer's table objects, in both directions. Writers call setValue on a row's fields
 * before an insert, and readers take each field's getValue() after a load. The column functions
 * hand out pointers into the caller's row object, so a partial select fills the fields that the
 * matching tqFillInfo then reads.
 */
#include "jobs/job_rows.h"

// Job id, create time, plan status, deleted, shell and the backup times are not set here, so an
// insert stores whatever those fields of `row` already hold.
void tqFillRow(tqorm::tqTJob& row, const tqJobInfo& job) {
    row.f_job_group_id.setValue(job.groupId);
    row.f_strategy_id.setValue(job.strategyId);
    row.f_job_name.setValue(job.name);
    row.f_job_type.setValue(job.jobType);
    row.f_compress.setValue(job.compress);
    row.f_encrypt.setValue(job.encrypt);
    row.f_cluster.setValue(job.cluster);
    row.f_max_connect.setValue(job.maxConnect);
    row.f_cluster_bind_id.setValue(job.clusterBindId);
    row.f_ent_duplicates.setValue(job.entDuplicates);
    row.f_media_svr_id.setValue(job.mediaSvrId);
    row.f_rt_job_id.setValue(job.rtJobId);
    row.f_bak_dest.setValue(job.bakDest);
    row.f_remote_sync.setValue(job.remoteSync);
}

// Ids and times come through int64Value, flags and counts through intValue, and names and kinds
// through text. A member added here should use the accessor that matches the type tqFillRow stores
// for that column.
void tqFillInfo(tqJobInfo& job, const tqorm::tqTJob& row) {
    job.jobId = row.f_job_id.getValue().int64Value;
    job.groupId = row.f_job_group_id.getValue().int64Value;
    job.strategyId = row.f_strategy_id.getValue().int64Value;
    job.name = row.f_job_name.getValue().text;
    job.jobType = row.f_job_type.getValue().text;
    job.createTime = row.f_create_time.getValue().int64Value;
    job.encrypt = row.f_encrypt.getValue().intValue;
    job.compress = row.f_compress.getValue().intValue;
    job.maxConnect = row.f_max_connect.getValue().intValue;
    job.entDuplicates = row.f_ent_duplicates.getValue().intValue;
    job.cluster = row.f_cluster.getValue().intValue;
    job.planStatus = row.f_plan_status.getValue().intValue;
    job.clusterBindId = row.f_cluster_bind_id.getValue().int64Value;
    job.deleted = row.f_deleted.getValue().intValue;
    job.mediaSvrId = row.f_media_svr_id.getValue().int64Value;
    job.rtJobId = row.f_rt_job_id.getValue().int64Value;
    job.bakDest = row.f_bak_dest.getValue().intValue;
    job.shell = row.f_shell.getValue().intValue;
    job.remoteSync = row.f_remote_sync.getValue().intValue;
}

// The pointers point into `row`, so the vector is only usable while `row` lives, and that same
// object must reach tqFillInfo(tqJobTree&). For example, withTimes false gives four columns (id,
// name, type, media server), while true gives seven, with the three extra columns placed before
// the media server.
std::vector<tqorm::tqField*> tqJobListColumns(tqorm::tqTJob& row, bool withTimes) {
    std::vector<tqorm::tqField*> columns{&row.f_job_id, &row.f_job_name, &row.f_job_type};
    if (withTimes) columns.insert(columns.end(), {&row.f_last_bak_time, &row.f_next_bak_time, &row.f_plan_status});
    columns.push_back(&row.f_media_svr_id);
    return columns;
}

void tqFillInfo(tqJobTree& member, const tqorm::tqTJob& row) {
    member.id = row.f_job_id.getValue().int64Value;
    member.name = row.f_job_name.getValue().text;
    member.jobType = row.f_job_type.getValue().text;
    member.lastBakTime = row.f_last_bak_time.getValue().int64Value;
    member.nextBakTime = row.f_next_bak_time.getValue().int64Value;
    member.planStatus = row.f_plan_status.getValue().intValue;
    member.mediaSvrId = row.f_media_svr_id.getValue().int64Value;
}

void tqFillInfo(tqJobGroupTree& tree, const tqorm::tqTJobGroup& row) {
    tree.id = row.f_job_group_id.getValue().int64Value;
    tree.name = row.f_job_group.getValue().text;
    tree.description = row.f_description.getValue().text;
}

// f_description is not in this list, so a group row read with these columns has a description
// field that the select never filled.
std::vector<tqorm::tqField*> tqJobGroupListColumns(tqorm::tqTJobGroup& row) {
    return {&row.f_job_group_id, &row.f_job_group};
}

void tqFillRow(tqorm::tqTDataSource& row, const tqDataSourceInfo& info) {
    row.f_client_id.setValue(info.clientId);
    row.f_source.setValue(info.source);
    row.f_plugin_cid.setValue(info.pluginCid);
    row.f_full_path.setValue(info.fullPath);
}

// Both objects are expected to come from one joined read with tqDataSourceColumns, which fills the
// source fields and the client fields side by side.
void tqFillInfo(tqDataSourceInfo& info, const tqorm::tqTDataSource& source, const tqorm::tqTClient& client) {
    info.clientId = source.f_client_id.getValue().int64Value;
    info.source = source.f_source.getValue().text;
    info.pluginCid = source.f_plugin_cid.getValue().text;
    info.fullPath = source.f_full_path.getValue().text;
    info.clientName = client.f_client_name.getValue().text;
    info.hostName = client.f_host_name.getValue().text;
    info.machineCode = client.f_machine_code.getValue().text;
}

// The seven columns are the four data-source fields followed by the three client fields. Both row
// objects must outlive the returned vector.
std::vector<tqorm::tqField*> tqDataSourceColumns(tqorm::tqTDataSource& source, tqorm::tqTClient& client) {
    return {&source.f_client_id,   &source.f_source,    &source.f_plugin_cid,  &source.f_full_path,
            &client.f_client_name, &client.f_host_name, &client.f_machine_code};
}

// f_exec_num is not set here.
void tqFillRow(tqorm::tqTEventPlan& row, const tqEventPlanInfo& plan) {
    row.f_event_type.setValue(plan.eventType);
    row.f_total_num.setValue(plan.totalNum);
    row.f_backup_type.setValue(plan.backupType);
}

// Unlike tqFillRow, this reads execNum back from the row, so a loaded plan carries its stored run
// count.
void tqFillInfo(tqEventPlanInfo& plan, const tqorm::tqTEventPlan& row) {
    plan.eventType = row.f_event_type.getValue().intValue;
    plan.totalNum = row.f_total_num.getValue().intValue;
    plan.execNum = row.f_exec_num.getValue().intValue;
    plan.backupType = row.f_backup_type.getValue().intValue;
}

std::vector<tqorm::tqField*> tqEventPlanColumns(tqorm::tqTEventPlan& row) {
    return {&row.f_event_type, &row.f_total_num, &row.f_exec_num, &row.f_backup_type};
}
