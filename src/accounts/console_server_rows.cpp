/*
 * Copies console-server rows into the info and member records the lists return, and names the
 * columns each list selects. A select through tqConsoleSvrColumns or tqConsoleMemberColumns loads
 * exactly the fields that the matching tqFillInfo then reads.
 */
#include "accounts/console_server_rows.h"

using cpp::lang::String;

void tqFillInfo(tqConsoleSvrInfo& info, const tqorm::tqTConsoleSvr& row) {
    info.id = row.f_console_svr_id.getValue().int64Value;
    info.name = row.f_console_svr_name.getValue().text;
    info.mac = row.f_console_svr_mac.getValue().text;
    info.ip = row.f_console_svr_ip.getValue().text;
    info.address = info.ip;
    info.port = row.f_console_svr_port.getValue().intValue;
    info.spare = 0;
}

void tqFillInfo(tqMemberInfo& member, const tqorm::tqTConsoleSvr& row) {
    // The member id is text, so the 64-bit key is written as decimal: key 42 becomes "42".
    member.id = String::toString(row.f_console_svr_id.getValue().int64Value);
    member.name = row.f_console_svr_name.getValue().text;
}

std::vector<tqorm::tqField*> tqConsoleSvrColumns(tqorm::tqTConsoleSvr& row) {
    return {&row.f_console_svr_id, &row.f_console_svr_name, &row.f_console_svr_mac, &row.f_console_svr_ip,
            &row.f_console_svr_port};
}

std::vector<tqorm::tqField*> tqConsoleMemberColumns(tqorm::tqTConsoleSvr& row) {
    return {&row.f_console_svr_id, &row.f_console_svr_name};
}
