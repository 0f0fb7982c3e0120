// What a user sees of the account's clients: the pick trees, the home tree
// and the flat lists (the visible set is in clients/visible_clients.h).
#include <vector>

#include "accounts/user_manager.h"
#include "core/id_list.h"
#include "core/library.h"
#include "core/row_reads.h"
#include "corra/number.h"
#include "records/client_records.h"
#include "relmap/relmap.h"
#include "schema/client_tables.h"
#include "schema/user_tables.h"

using cpp::lang::String;

namespace {


String memberName(const tqorm::tqRecord& row, std::size_t nameColumn, std::size_t hostColumn) {
    return String::format(u"%s (%s)", row.toString(nameColumn), row.toString(hostColumn));
}

// Finds the node of a group in a tree of groups (ids as decimal text),
// or appends one read from t_client_group.
template <class Node>
Node& groupNode(tqorm::tqDatabase* db, int64_t clientGroupId, std::vector<Node>& groups) {
    for (Node& node : groups) {
        if (cpp::lang::Int64::getValue(node.id) == clientGroupId) return node;
    }
    tqorm::tqTClientGroup row(db);
    row.f_client_group_id.setValue(clientGroupId);
    tqGetRow(row, u"IDS_GET_CLIENT_GROUP_INFO_ERROR");
    Node node;
    node.id = String::toString(row.f_client_group_id.getValue().int64Value);
    node.name = row.f_group.getValue().text;
    groups.push_back(node);
    return groups.back();
}

// Runs a select of tree rows; a failure raises "IDS_GET_CLIENTS_INFO_ERROR".
std::vector<tqorm::tqRecord> treeRows(tqorm::tqDatabase* db, tqorm::tqSelect& select) {
    std::vector<tqorm::tqRecord> rows;
    try {
        db->execute(select, &rows);
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(u"IDS_GET_CLIENTS_INFO_ERROR");
    }
    return rows;
}

// Whether the user's row for the client is bound; a user without a row for
// it is not (a stale binding must not break a whole tree).
bool boundRow(tqorm::tqDatabase* db, int64_t userId, int64_t clientId) {
    tqorm::tqTUserClient row(db);
    row.f_user_id.setValue(userId);
    row.f_client_id.setValue(clientId);
    return row.tryFind() && row.f_bind.getValue().intValue != 0;
}

}  // namespace

void tqAddClientToGroupNode(tqorm::tqDatabase* db, int64_t clientGroupId, const tqMemberInfo& member,
                            std::vector<tqGroupInfo>& groups) {
    groupNode(db, clientGroupId, groups).members.push_back(member);
}

void tqAddAuthenClientToGroupNode(tqorm::tqDatabase* db, int64_t clientGroupId, const tqAuthenClientInfo& info,
                                  std::vector<tqAuthenClientGroup>& groups) {
    groupNode(db, clientGroupId, groups).members.push_back(info);
}

void tqLoadClientTree(tqorm::tqDatabase* db, int64_t accountId, const String& clientIdList,
                      std::vector<tqGroupInfo>& groups, bool authorised) {
    if (authorised && clientIdList.isEmpty()) return;
    const String ids = tqIdListText(clientIdList, u"IDS_GET_CLIENTS_INFO_ERROR");
    tqorm::tqTClient client;
    tqorm::tqSelect select;
    select.addSource(client);
    select.fields = {&client.f_client_id, &client.f_client_name, &client.f_host_name, &client.f_client_group_id};
    const tqorm::tqRawExpr ofAccount(client.f_account_id == String::toString(accountId));
    if (authorised) {
        select.condition = tqorm::tqRawExpr(ofAccount && tqorm::tqRawExpr(tqorm::tqIn(client.f_client_id, ids)));
    } else if (ids.isEmpty()) {
        select.condition = tqorm::tqRawExpr(ofAccount && client.f_deleted == u"0");
    } else {
        const tqorm::tqRawExpr listed(tqorm::tqIn(client.f_client_id, ids));
        select.condition = tqorm::tqRawExpr(ofAccount && client.f_deleted == u"0" && !listed);
    }
    select.orderBy.emplace_back(true, &client.f_client_id);
    for (const tqorm::tqRecord& row : treeRows(db, select)) {
        tqMemberInfo member;
        member.id = row.toString(0);
        member.name = memberName(row, 1, 2);
        tqAddClientToGroupNode(db, row.toInt64(3), member, groups);
    }
}

void tqLoadAuthenClientTree(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, const String& clientIdList,
                            std::vector<tqAuthenClientGroup>& groups) {
    if (clientIdList.isEmpty()) return;
    const String ids = tqIdListText(clientIdList, u"IDS_GET_CLIENTS_INFO_ERROR");
    tqorm::tqTClient client;
    tqorm::tqSelect select;
    select.addSource(client);
    select.fields = {&client.f_client_id, &client.f_client_name, &client.f_user_bind_id,
                     &client.f_type,      &client.f_status,      &client.f_client_group_id};
    select.condition = tqorm::tqRawExpr(client.f_account_id == String::toString(accountId) &&
                                        tqorm::tqRawExpr(tqorm::tqIn(client.f_client_id, ids)));
    select.orderBy.emplace_back(true, &client.f_client_id);
    for (const tqorm::tqRecord& row : treeRows(db, select)) {
        tqAuthenClientInfo info;
        const int64_t clientId = row.toInt64(0);
        info.id = row.toString(0);
        info.name = row.toString(1);
        info.bindId = row.toInt64(2);
        info.type = row.toInt(3);
        info.status = row.toInt(4);
        info.isBind = 0;
        if (info.bindId != 0) {
            const bool bound = boundRow(db, info.bindId, clientId);
            info.isBind = info.bindId == userId && (info.type != CLIENT_TYPE_BOUND || bound) ? 1 : 0;
        }
        info.authenClient = info.type == CLIENT_TYPE_BOUND ? (boundRow(db, userId, clientId) ? 1 : 2) : 0;
        tqAddAuthenClientToGroupNode(db, row.toInt64(5), info, groups);
    }
}

int64_t tqUserDBManager::getAuthenClients(int64_t accountId, int64_t userId, int64_t /*unused*/,
                                          std::vector<tqGroupInfo>& groups) {
    groups.clear();
    tqLoadClientTree(_database, accountId, tqGetAuthenClientIds(_database, String::toString(userId)), groups, true);
    return 0;
}

int64_t tqUserDBManager::getUnauthenClients(int64_t accountId, bool isGroup, int64_t userId, int64_t /*unused*/,
                                            std::vector<tqGroupInfo>& groups) {
    groups.clear();
    const String held = isGroup ? String() : tqGetAuthenClientIds(_database, String::toString(userId));
    tqLoadClientTree(_database, accountId, held, groups, false);
    return 0;
}

int64_t tqUserDBManager::getAuthenClientsForHome(int64_t accountId, int64_t userId, int64_t /*unused*/,
                                                 std::vector<tqAuthenClientGroup>& groups) {
    groups.clear();
    tqLoadAuthenClientTree(_database, accountId, userId, tqGetAuthenClientIds(_database, String::toString(userId)),
                           groups);
    return 0;
}

namespace {

// Appends the visible clients of the user (only those on line when asked).
void appendVisibleClients(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, bool onlineOnly,
                          std::vector<tqMemberInfo>& members) {
    // The role of the account's own user: another account's "admin" would
    // otherwise see this account's clients.
    const String ids =
        tqIdListText(getAllClientsForUser(db, tqGetUserRole(db, accountId, userId), accountId, userId), u"");
    if (ids.isEmpty()) return;
    tqorm::tqTClient client;
    tqorm::tqSelect select;
    select.addSource(client);
    select.fields = {&client.f_client_id, &client.f_client_name, &client.f_host_name, &client.f_status};
    // A bound row may name another account's client: only the account's.
    select.condition = tqorm::tqRawExpr(client.f_account_id == String::toString(accountId) &&
                                        tqorm::tqRawExpr(tqorm::tqIn(client.f_client_id, ids)));
    select.orderBy.emplace_back(true, &client.f_client_id);
    std::vector<tqorm::tqRecord> rows;
    db->execute(select, &rows);
    for (const tqorm::tqRecord& row : rows) {
        if (onlineOnly && !row.toBool(3)) continue;
        tqMemberInfo member;
        member.id = row.toString(0);
        member.name = memberName(row, 1, 2);
        members.push_back(member);
    }
}

}  // namespace

void tqUserDBManager::getAllClientsForUser(int64_t accountId, int64_t userId, std::vector<tqMemberInfo>& members) {
    appendVisibleClients(_database, accountId, userId, false, members);
}

void tqUserDBManager::getAllClientsOnlineForUser(int64_t accountId, int64_t userId,
                                                 std::vector<tqMemberInfo>& members) {
    appendVisibleClients(_database, accountId, userId, true, members);
}
