/*
 * Copies media-server and media records between info structs and ORM rows, and names the column
 * lists that selects load. tqFillRow writes an info's fields into a row before it is written;
 * tqFillInfo reads a loaded row back into an info. The column lists choose which fields a select
 * fills, so a row loaded with a shorter list leaves the other fields unset for tqFillInfo.
 */
#include "storage/media_rows.h"

// Leaves f_media_svr_id, f_type and f_is_cache as they were; isDefault is stored as 1 or 0.
void tqFillRow(tqorm::tqTMediaSvr& row, const tqMediaSvrInfo& info) {
    row.f_host_name.setValue(info.hostName);
    row.f_machine_code.setValue(info.machineCode);
    row.f_lan_ip.setValue(info.lanIp);
    row.f_wan_ip.setValue(info.wanIp);
    row.f_opt_port.setValue(info.optPort);
    row.f_svr_port.setValue(info.svrPort);
    row.f_os_type.setValue(info.osType);
    row.f_status.setValue(info.status);
    row.f_version.setValue(info.version);
    row.f_default.setValue(info.isDefault ? 1 : 0);
    row.f_account_id.setValue(info.accountId);
}

// Reads every column, selected or not; any nonzero f_default or f_is_cache reads as true.
void tqFillInfo(tqMediaSvrInfo& info, const tqorm::tqTMediaSvr& row) {
    info.id = row.f_media_svr_id.getValue().int64Value;
    info.accountId = row.f_account_id.getValue().int64Value;
    info.hostName = row.f_host_name.getValue().text;
    info.machineCode = row.f_machine_code.getValue().text;
    info.lanIp = row.f_lan_ip.getValue().text;
    info.wanIp = row.f_wan_ip.getValue().text;
    info.optPort = row.f_opt_port.getValue().intValue;
    info.svrPort = row.f_svr_port.getValue().intValue;
    info.osType = row.f_os_type.getValue().intValue;
    info.status = row.f_status.getValue().intValue;
    info.version = row.f_version.getValue().text;
    info.type = row.f_type.getValue().intValue;
    info.isDefault = row.f_default.getValue().int64Value != 0;
    info.isCache = row.f_is_cache.getValue().int64Value != 0;
}

// The getMediaSvrList columns: f_account_id, f_version and f_type are not among them.
std::vector<tqorm::tqField*> tqMediaSvrListColumns(tqorm::tqTMediaSvr& row) {
    return {&row.f_media_svr_id, &row.f_host_name, &row.f_machine_code, &row.f_lan_ip,
            &row.f_wan_ip,       &row.f_opt_port,  &row.f_svr_port,     &row.f_os_type,
            &row.f_status,       &row.f_default,   &row.f_is_cache};
}

// Unlike the list columns, these carry f_version and f_type but not f_is_cache or f_account_id.
std::vector<tqorm::tqField*> tqMediaSvrOnlineColumns(tqorm::tqTMediaSvr& row) {
    return {&row.f_media_svr_id, &row.f_host_name, &row.f_machine_code, &row.f_lan_ip,
            &row.f_wan_ip,       &row.f_opt_port,  &row.f_svr_port,     &row.f_os_type,
            &row.f_status,       &row.f_version,   &row.f_default,      &row.f_type};
}

// The row's id, server id and f_data_size stay as they were.
void tqFillRow(tqorm::tqTMedia& row, const tqMediaInfo& info) {
    row.f_name.setValue(info.name);
    row.f_storage_path.setValue(info.storagePath);
    row.f_option.setValue(info.option);
    row.f_disk_size.setValue(info.diskSize);
    row.f_free_size.setValue(info.freeSize);
}

void tqFillInfo(tqMediaInfo& info, const tqorm::tqTMedia& row) {
    info.id = row.f_media_id.getValue().int64Value;
    info.mediaSvrId = row.f_media_svr_id.getValue().int64Value;
    info.name = row.f_name.getValue().text;
    info.storagePath = row.f_storage_path.getValue().text;
    info.option = row.f_option.getValue().intValue;
    info.diskSize = row.f_disk_size.getValue().int64Value;
    info.freeSize = row.f_free_size.getValue().int64Value;
    info.dataSize = row.f_data_size.getValue().int64Value;
}

// Holds each of the eight columns tqFillInfo reads for a medium, with the server id first.
std::vector<tqorm::tqField*> tqMediaColumns(tqorm::tqTMedia& row) {
    return {&row.f_media_svr_id, &row.f_media_id,  &row.f_name,      &row.f_storage_path,
            &row.f_option,       &row.f_disk_size, &row.f_free_size, &row.f_data_size};
}
