// What a user sees of the account's clients: the pick trees, the home tree
// and the flat lists (the visible set is in clients/visible_clients.h).
#include <vector>

#include "accounts/user_client_rows.h"
#include "accounts/user_manager.h"
#include "clients/visible_clients.h"
#include "core/id_list.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/row_reads.h"
#include "corra/number.h"
#include "records/client_records.h"
#include "relmap/relmap.h"
#include "schema/client_tables.h"
#include "schema/user_tables.h"

using cpp::lang::String;

namespace {


// The client as a member of a user's list: the id as decimal text and the
// display name.
tqMemberInfo memberOf(const tqorm::tqTClient& client) {
    tqMemberInfo member;
    member.id = String::toString(client.f_client_id.getValue().int64Value);
    member.name = tqClientDisplayName(client);
    return member;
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
tqRows treeRows(tqorm::tqDatabase* db, const tqorm::tqSelect& select) {
    return tqStep(u"IDS_GET_CLIENTS_INFO_ERROR", tqCause::dropped, [&] { return tqSelectRows(db, select); });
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
    const tqorm::tqRawExpr ofAccount(tqEquals(client.f_account_id, accountId));
    tqorm::tqRawExpr where;
    if (authorised) {
        where = tqorm::tqRawExpr(ofAccount && tqorm::tqRawExpr(tqorm::tqIn(client.f_client_id, ids)));
    } else if (ids.isEmpty()) {
        where = tqorm::tqRawExpr(ofAccount && client.f_deleted == u"0");
    } else {
        const tqorm::tqRawExpr listed(tqorm::tqIn(client.f_client_id, ids));
        where = tqorm::tqRawExpr(ofAccount && client.f_deleted == u"0" && !listed);
    }
    std::vector<tqorm::tqField*> columns = tqClientNameColumns(client);
    columns.push_back(&client.f_client_group_id);
    treeRows(db, tqSelectOf(client, columns, where, {tqAscending(client.f_client_id)})).forEach([&] {
        tqAddClientToGroupNode(db, client.f_client_group_id.getValue().int64Value, memberOf(client), groups);
    });
}

void tqLoadAuthenClientTree(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, const String& clientIdList,
                            std::vector<tqAuthenClientGroup>& groups) {
    if (clientIdList.isEmpty()) return;
    const String ids = tqIdListText(clientIdList, u"IDS_GET_CLIENTS_INFO_ERROR");
    tqorm::tqTClient client;
    const tqRows rows = treeRows(
        db, tqSelectOf(client, tqAuthenClientColumns(client),
                       tqEquals(client.f_account_id, accountId) &&
                           tqorm::tqRawExpr(tqorm::tqIn(client.f_client_id, ids)),
                       {tqAscending(client.f_client_id)}));
    rows.forEach([&] {
        tqAuthenClientInfo info = tqInfoOf<tqAuthenClientInfo>(client);
        const int64_t clientId = client.f_client_id.getValue().int64Value;
        info.isBind = 0;
        if (info.bindId != 0) {
            const bool bound = boundRow(db, info.bindId, clientId);
            info.isBind = info.bindId == userId && (info.type != CLIENT_TYPE_BOUND || bound) ? 1 : 0;
        }
        info.authenClient = info.type == CLIENT_TYPE_BOUND ? (boundRow(db, userId, clientId) ? 1 : 2) : 0;
        tqAddAuthenClientToGroupNode(db, client.f_client_group_id.getValue().int64Value, info, groups);
    });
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
    const DEV_USER_TYPE role = tqGetUserRole(db, accountId, userId);
    tqorm::tqTClient client;
    std::vector<tqorm::tqField*> columns = tqClientNameColumns(client);
    columns.push_back(&client.f_status);
    // The server picks the clients the user sees; a bound row may name
    // another account's client: only the account's.
    tqRows rows;
    try {
        rows = tqSelectRows(db, tqSelectOf(client, columns,
                                           tqEquals(client.f_account_id, accountId) &&
                                               tqVisibleToUser(client, role, accountId, userId),
                                           {tqAscending(client.f_client_id)}));
    } catch (const tqorm::tqORMException&) {
        // A failure of the part that decides what the user sees is that
        // part's error; a user who sees nothing reads no client.
        if (tqSeesNoClient(db, role, accountId, userId)) return;
        throw;
    }
    rows.forEach([&] {
        if (onlineOnly && client.f_status.getValue().intValue == 0) return;
        members.push_back(memberOf(client));
    });
}

}  // namespace

void tqUserDBManager::getAllClientsForUser(int64_t accountId, int64_t userId, std::vector<tqMemberInfo>& members) {
    appendVisibleClients(_database, accountId, userId, false, members);
}

void tqUserDBManager::getAllClientsOnlineForUser(int64_t accountId, int64_t userId,
                                                 std::vector<tqMemberInfo>& members) {
    appendVisibleClients(_database, accountId, userId, true, members);
}
