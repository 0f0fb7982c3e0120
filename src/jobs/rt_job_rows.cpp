/*
 * Maps real-time job records, exec bodies and pause periods to and from their rows. Each tqFillRow
 * writes record members into a row before an insert or update. Each tqFillInfo reads a loaded row
 * back into a record. Each *Columns function gives the fields a select reads, matching what the
 * paired reader then takes from the row.
 */
#include "jobs/rt_job_rows.h"

// The key f_rt_job_id is not written, so rtJobId is ignored and the caller or database supplies
// the key. The deleted flag is stored as 1 or 0.
void tqFillRow(tqorm::tqTRtJob& row, const tqRTJobInfo& info) {
    row.f_account_id.setValue(info.accountId);
    row.f_user_id.setValue(info.userId);
    row.f_rt_job_name.setValue(info.name);
    row.f_rt_job_type.setValue(info.type);
    row.f_status.setValue(info.status);
    row.f_msgs_save_time.setValue(info.msgsSaveTime);
    row.f_deleted.setValue(info.deleted ? 1 : 0);
}

void tqFillInfo(tqRTJobInfo& info, const tqorm::tqTRtJob& row) {
    info.rtJobId = row.f_rt_job_id.getValue().int64Value;
    info.accountId = row.f_account_id.getValue().int64Value;
    info.userId = row.f_user_id.getValue().int64Value;
    info.name = row.f_rt_job_name.getValue().text;
    info.type = row.f_rt_job_type.getValue().text;
    info.status = row.f_status.getValue().intValue;
    info.msgsSaveTime = row.f_msgs_save_time.getValue().int64Value;
    info.deleted = row.f_deleted.getValue().int64Value != 0;
}

// Account and user are not selected. tqRTJobListInfo reads only these five fields and leaves the
// other members at the record's defaults, and getExecutionList fills the owner from its filter.
std::vector<tqorm::tqField*> tqRTJobListColumns(tqorm::tqTRtJob& row) {
    return {&row.f_rt_job_id, &row.f_rt_job_name, &row.f_rt_job_type, &row.f_status, &row.f_deleted};
}

tqRTJobInfo tqRTJobListInfo(const tqorm::tqTRtJob& row) {
    tqRTJobInfo info;
    info.rtJobId = row.f_rt_job_id.getValue().int64Value;
    info.name = row.f_rt_job_name.getValue().text;
    info.type = row.f_rt_job_type.getValue().text;
    info.status = row.f_status.getValue().intValue;
    info.deleted = row.f_deleted.getValue().int64Value != 0;
    return info;
}

// sourceName is not touched, so it stays as the caller's record had it.
void tqFillInfo(tqRTBodyInfo& body, const tqorm::tqTRtBody& row) {
    body.status = row.f_status.getValue().intValue;
    body.statusDesc = row.f_status_desc.getValue().text;
    body.execBodyMac = row.f_execbody_mac.getValue().text;
    body.deleted = row.f_deleted.getValue().int64Value != 0;
}

// The body key is not selected, though tqReadRTBodys still orders by it.
std::vector<tqorm::tqField*> tqRTBodyColumns(tqorm::tqTRtBody& row) {
    return {&row.f_status, &row.f_status_desc, &row.f_execbody_mac, &row.f_deleted};
}

// Neither the key nor f_rt_job_id is set here; setPausePeriods sets the job id before inserting.
// The type is widened to int64 for the column.
void tqFillRow(tqorm::tqTRtPausePeriod& row, const tqPausePeriod& period) {
    row.f_begin_time.setValue(period.beginTime);
    row.f_end_time.setValue(period.endTime);
    row.f_type.setValue(static_cast<int64_t>(period.type));
    row.f_week_days.setValue(period.weekDays);
    row.f_month_days.setValue(period.monthDays);
}

void tqFillInfo(tqPausePeriod& period, const tqorm::tqTRtPausePeriod& row) {
    period.beginTime = row.f_begin_time.getValue().int64Value;
    period.endTime = row.f_end_time.getValue().int64Value;
    period.type = row.f_type.getValue().intValue;
    period.weekDays = row.f_week_days.getValue().int64Value;
    period.monthDays = row.f_month_days.getValue().int64Value;
}

std::vector<tqorm::tqField*> tqPausePeriodColumns(tqorm::tqTRtPausePeriod& row) {
    return {&row.f_begin_time, &row.f_end_time, &row.f_type, &row.f_week_days, &row.f_month_days};
}
