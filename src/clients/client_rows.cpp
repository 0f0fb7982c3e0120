/*
 * Copies loaded t_client, t_client_group and t_client_cluster_bind rows into the client records,
 * one tqFillInfo overload per record type, and builds the column lists that the partial selects
 * load. A list and the overload that reads its rows belong together: only the listed fields are
 * loaded, so a record filled from a narrower select holds meaningful values only in the members
 * that list covers. The shared template keeps the two full client records reading their common
 * members the same way.
 */
#include "clients/client_rows.h"

using cpp::lang::String;

namespace {

// The members every full client record shares.
template <class Info>
void fillClientRecord(Info& info, const tqorm::tqTClient& row) {
    // Each member takes the typed part of its column's value: int64Value for ids, text for
    // strings, intValue for small codes. Info needs only members with these names, so any record
    // that has them can use the template.
    info.id = row.f_client_id.getValue().int64Value;
    info.name = row.f_client_name.getValue().text;
    info.version = row.f_ver.getValue().text;
    info.hostName = row.f_host_name.getValue().text;
    info.mac = row.f_machine_code.getValue().text;
    info.ip = row.f_client_ip.getValue().text;
    info.type = row.f_type.getValue().intValue;
    info.osType = row.f_os_type.getValue().intValue;
    info.status = row.f_status.getValue().intValue;
    info.priority = row.f_priority.getValue().intValue;
    info.agentKinds = row.f_agent_kinds.getValue().intValue;
}

}  // namespace

// The database record adds used space and last backup to the shared members, read as stored; the
// bind record below stops at the shared ones.
void tqFillInfo(tqClientInfoForDB& info, const tqorm::tqTClient& row) {
    fillClientRecord(info, row);
    info.usedSpace = row.f_used_space.getValue().int64Value;
    info.lastBak = row.f_last_bak.getValue().int64Value;
}

void tqFillInfo(tqClientInfoForBind& info, const tqorm::tqTClient& row) { fillClientRecord(info, row); }

// Only four members are filled, so a select loading just tqSpareClientColumns is enough for this
// record.
void tqFillInfo(tqClientInfo& info, const tqorm::tqTClient& row) {
    info.id = row.f_client_id.getValue().int64Value;
    info.name = row.f_client_name.getValue().text;
    info.mac = row.f_machine_code.getValue().text;
    info.type = row.f_type.getValue().intValue;
}

void tqFillInfo(tqClientInTree& leaf, const tqorm::tqTClient& row) {
    leaf.id = row.f_client_id.getValue().int64Value;
    leaf.type = row.f_type.getValue().intValue;
    leaf.status = row.f_status.getValue().intValue;
    leaf.name = row.f_client_name.getValue().text;
    leaf.hostName = row.f_host_name.getValue().text;
    leaf.lastBak = row.f_last_bak.getValue().int64Value;
    leaf.usedSpace = row.f_used_space.getValue().int64Value;
}

void tqFillInfo(tqClientInTreeForBind& member, const tqorm::tqTClient& row) {
    member.id = row.f_client_id.getValue().int64Value;
    member.type = row.f_type.getValue().intValue;
    member.status = row.f_status.getValue().intValue;
    member.name = row.f_client_name.getValue().text;
    member.hostName = row.f_host_name.getValue().text;
}

void tqFillInfo(tqAuthenClientInfo& member, const tqorm::tqTClient& row) {
    // The id becomes decimal text through String::toString, e.g. 42 becomes "42"; every other
    // client record keeps it numeric.
    member.id = String::toString(row.f_client_id.getValue().int64Value);
    member.name = row.f_client_name.getValue().text;
    member.type = row.f_type.getValue().intValue;
    member.status = row.f_status.getValue().intValue;
    member.bindId = row.f_user_bind_id.getValue().int64Value;
    // isBind and authenClient have no column in t_client; they start at 0 so that a record the
    // caller never sets still holds defined values.
    member.isBind = 0;
    member.authenClient = 0;
}

void tqFillInfo(tqInstalledClient& client, const tqorm::tqTClient& row) {
    client.hostName = row.f_host_name.getValue().text;
    client.ip = row.f_client_ip.getValue().text;
}

// These are the online list's seven columns plus the client's group column, which comes first
// here.
std::vector<tqorm::tqField*> tqClientTreeColumns(tqorm::tqTClient& row) {
    return {&row.f_client_group_id, &row.f_client_id, &row.f_client_name, &row.f_host_name,
            &row.f_type,            &row.f_status,    &row.f_last_bak,    &row.f_used_space};
}

std::vector<tqorm::tqField*> tqHomeTreeColumns(tqorm::tqTClient& row) {
    return {&row.f_client_group_id, &row.f_client_id, &row.f_client_name, &row.f_type, &row.f_status};
}

std::vector<tqorm::tqField*> tqBindMemberColumns(tqorm::tqTClient& row) {
    return {&row.f_client_id, &row.f_client_name, &row.f_host_name, &row.f_type, &row.f_status};
}

std::vector<tqorm::tqField*> tqNodeMemberColumns(tqorm::tqTClient& row, tqorm::tqField& node) {
    // The node column goes first and the binding member's five follow in their own order, e.g.
    // node, id, name, host name, type, status: six fields in all.
    std::vector<tqorm::tqField*> columns{&node};
    for (tqorm::tqField* column : tqBindMemberColumns(row)) columns.push_back(column);
    return columns;
}

// The same fields as the console tree's list without the group column, but in a different order.
std::vector<tqorm::tqField*> tqOnlineClientColumns(tqorm::tqTClient& row) {
    return {&row.f_client_id, &row.f_type,     &row.f_status,    &row.f_client_name,
            &row.f_host_name, &row.f_last_bak, &row.f_used_space};
}

std::vector<tqorm::tqField*> tqSpareClientColumns(tqorm::tqTClient& row) {
    return {&row.f_client_id, &row.f_client_name, &row.f_machine_code, &row.f_type};
}

std::vector<tqorm::tqField*> tqInstalledClientColumns(tqorm::tqTClient& row) {
    return {&row.f_host_name, &row.f_client_ip};
}

std::vector<tqorm::tqField*> tqLastBakColumns(tqorm::tqTClient& row) {
    return {&row.f_client_name, &row.f_last_bak};
}

void tqFillInfo(tqClientGroupInfo& info, const tqorm::tqTClientGroup& row) {
    info.id = row.f_client_group_id.getValue().int64Value;
    info.name = row.f_group.getValue().text;
    info.description = row.f_description.getValue().text;
}

void tqFillInfo(tqClientGroupInTree& node, const tqorm::tqTClientGroup& row) {
    node.id = row.f_client_group_id.getValue().int64Value;
    // The name comes from the table's getFieldString2 accessor, the same one the home page node
    // uses below, rather than from f_group directly.
    node.name = row.getFieldString2();
}

void tqFillInfo(tqAuthenClientGroup& node, const tqorm::tqTClientGroup& row) {
    // As with clients above, the group id is turned into decimal text for the home page record.
    node.id = String::toString(row.f_client_group_id.getValue().int64Value);
    node.name = row.getFieldString2();
}

void tqFillInfo(tqClientBindInfo& info, const tqorm::tqTClientClusterBind& row) {
    info.id = row.f_cluster_bind_id.getValue().int64Value;
    // The bind type is read through intValue, like the clients' type and status codes.
    info.bindType = row.f_bind_type.getValue().intValue;
    info.name = row.f_bind_name.getValue().text;
    info.description = row.f_description.getValue().text;
}

void tqFillInfo(tqClientBindInTree& node, const tqorm::tqTClientClusterBind& row) {
    node.id = row.f_cluster_bind_id.getValue().int64Value;
    node.name = row.f_bind_name.getValue().text;
    node.bindType = row.f_bind_type.getValue().intValue;
}
