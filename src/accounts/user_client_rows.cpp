/*
 * Maps t_client rows to what a user's client lists show: the display name, the source-member
 * record, and the columns a select must read for either.
 */
#include "accounts/user_client_rows.h"

using cpp::lang::String;

String tqClientDisplayName(const tqorm::tqTClient& row) {
    // Client name "pc1" and host "lab" give "pc1 (lab)"; both columns must be read, as
    // tqClientNameColumns lists them.
    return String::format(u"%s (%s)", row.f_client_name.getValue().text, row.f_host_name.getValue().text);
}

void tqFillInfo(tqSourceClientMember& member, const tqorm::tqTClient& row) {
    member.id = row.f_client_id.getValue().int64Value;
    member.status = row.f_status.getValue().intValue;
    member.name = tqClientDisplayName(row);
}

std::vector<tqorm::tqField*> tqClientNameColumns(tqorm::tqTClient& row) {
    return {&row.f_client_id, &row.f_client_name, &row.f_host_name};
}

std::vector<tqorm::tqField*> tqAuthenClientColumns(tqorm::tqTClient& row) {
    // The client group lets loadAuthenClientTree file each member under its group node.
    return {&row.f_client_id, &row.f_client_name, &row.f_user_bind_id,
            &row.f_type,      &row.f_status,      &row.f_client_group_id};
}
