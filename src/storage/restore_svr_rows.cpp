/*
 * Moves a restore server's values between its record and its table row in both directions, and
 * hands out the row's own fields as column lists for selects. A row loaded through either list can
 * be passed to tqFillInfo, because each list holds every member it reads.
 */
#include "storage/restore_svr_rows.h"

void tqFillRow(tqorm::tqTRestoreSvr& row, const tqRestoreSvrInfo& info) {
    row.f_host_name.setValue(info.hostName);
    row.f_machine_code.setValue(info.machineCode);
    row.f_lan_ip.setValue(info.lanIp);
    row.f_wan_ip.setValue(info.wanIp);
    row.f_port.setValue(info.port);
    row.f_os_type.setValue(info.osType);
    row.f_status.setValue(info.status);
    row.f_version.setValue(info.version);
}

void tqFillInfo(tqRestoreSvrInfo& info, const tqorm::tqTRestoreSvr& row) {
    info.id = row.f_restore_svr_id.getValue().int64Value;
    info.hostName = row.f_host_name.getValue().text;
    info.machineCode = row.f_machine_code.getValue().text;
    info.lanIp = row.f_lan_ip.getValue().text;
    info.wanIp = row.f_wan_ip.getValue().text;
    info.port = row.f_port.getValue().intValue;
    info.osType = row.f_os_type.getValue().intValue;
    info.status = row.f_status.getValue().intValue;
    info.version = row.f_version.getValue().text;
    // A stored 0 gives false and any other value, such as 1 or 2, gives true.
    info.isDefault = row.f_default.getValue().int64Value != 0;
}

std::vector<tqorm::tqField*> tqRestoreSvrColumns(tqorm::tqTRestoreSvr& row) {
    return {&row.f_restore_svr_id, &row.f_host_name, &row.f_machine_code, &row.f_lan_ip,  &row.f_wan_ip,
            &row.f_port,           &row.f_os_type,   &row.f_status,       &row.f_version, &row.f_default};
}

// Holds the same ten fields as tqRestoreSvrColumns, in a different order: version and the default
// mark come before status and os type.
std::vector<tqorm::tqField*> tqRestoreSvrListColumns(tqorm::tqTRestoreSvr& row) {
    return {&row.f_restore_svr_id, &row.f_host_name, &row.f_machine_code, &row.f_lan_ip, &row.f_wan_ip,
            &row.f_port,           &row.f_version,   &row.f_default,      &row.f_status, &row.f_os_type};
}
