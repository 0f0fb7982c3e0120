// Authorised clients: which clients a user may work with.
#include <algorithm>
#include <map>
#include <vector>

#include "accounts/user_manager.h"
#include "accounts/user_steps.h"
#include "clients/client_manager.h"
#include "core/id_list.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/row_reads.h"
#include "core/transaction.h"
#include "core/user_roles.h"
#include "corra/number.h"
#include "records/client_records.h"
#include "relmap/relmap.h"
#include "schema/client_tables.h"
#include "schema/user_tables.h"

using cpp::lang::String;

namespace {

// Takes the binding to the users of `userIdList` from their clients that
// `keep` (a canonical client id list) does not name; every one for an
// empty `keep`. The clients are read first and changed by key, so only
// their rows are locked: a change over the range of the users' bindings
// would lock the index gaps beside it too, where the edits of other users
// write. Still bound to these users is checked again in the change. A
// failing statement raises the mapping exception.
void releaseUserBindings(tqorm::tqDatabase* db, int64_t accountId, const String& userIdList, bool isGroup,
                         const String& keep) {
    tqorm::tqTClient client;
    const tqorm::tqRawExpr users(isGroup ? tqorm::tqRawExpr(tqorm::tqIn(client.f_user_bind_id, userIdList))
                                         : tqorm::tqRawExpr(client.f_user_bind_id == userIdList));
    const tqorm::tqRawExpr boundToUsers(tqEquals(client.f_account_id, accountId) && users);
    const tqorm::tqRawExpr where =
        keep.isEmpty() ? boundToUsers
                       : tqorm::tqRawExpr(boundToUsers && !tqorm::tqRawExpr(tqorm::tqIn(client.f_client_id, keep)));
    const String leaving = tqorm::tqFormatIdList(tqSelectIds(db, tqSelectOf(client, {&client.f_client_id}, where)));
    if (leaving.isEmpty()) return;

    client.f_user_bind_id.setValue(int64_t{0});
    tqUpdateByKey(db, tqUpdateOf(client, {&client.f_user_bind_id},
                                 tqorm::tqIn(client.f_client_id, leaving) && boundToUsers));
}

// The part of isClientAuthedForUser that needs no t_user_client row: true
// when the user's role grants the client (a role other than ordinary and a
// client of type 0 or 1 of the user's account). `accountId` becomes the
// user's account. No such user raises the mapping exception; no such client
// (for a role other than ordinary) "IDS_FIND_CLIENT_ERROR".
bool grantedByRole(tqorm::tqDatabase* db, int64_t userId, int64_t clientId, int64_t& accountId) {
    tqorm::tqTUser user(db);
    user.f_user_id.setValue(userId);
    user.get();
    accountId = user.f_account_id.getValue().int64Value;
    if (tqGetUserRoleFlag(user.f_user.getValue().text) == DEV_USER_NORMAL) return false;
    tqorm::tqTClient client(db);
    client.f_client_id.setValue(clientId);
    tqGetRow(client, u"IDS_FIND_CLIENT_ERROR", tqCause::dropped);
    // Only the clients of the user's own account come with the role.
    const int32_t type = client.f_type.getValue().intValue;
    return (type == 0 || type == 1) && client.f_account_id.getValue().int64Value == accountId;
}

// Whether the user holds a bound row for the client, a client of the
// user's account `accountId`: a row across accounts (as older bindings could
// leave) grants nothing. A failing select raises the mapping exception.
bool holdsBoundRow(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, int64_t clientId) {
    tqorm::tqTUserClient link;
    tqorm::tqTClient client;
    tqorm::tqSelect select =
        tqSelectOf({&link, &client}, {&link.f_client_id},
                   tqEquals(link.f_client_id, clientId) && tqEquals(link.f_user_id, userId) &&
                       tqEquals(link.f_bind, 1) && tqEquals(client.f_client_id, clientId) &&
                       tqEquals(client.f_account_id, accountId));
    select.limit = 1;
    return tqTryReadRow(db, select);
}

}  // namespace

void tqUserDBManager::addBind(int64_t userId, int64_t clientId) {
    tqRunTransaction(_database, [&] {
        // A user is bound only to a client of its own account.
        tqLockUserAndClient(_database, userId, clientId);
        tqorm::tqTUserClient row(_database);
        row.f_user_id.setValue(userId);
        row.f_client_id.setValue(clientId);
        row.f_bind.setValue(1);
        row.f_rights.setValue(3);
        row.insert();
    });
}

bool tqUserDBManager::isClientAuthedForUser(int64_t userId, int64_t clientId) {
    return tqIsClientAuthedForUser(_database, userId, clientId);
}

bool tqIsClientAuthedForUser(tqorm::tqDatabase* db, int64_t userId, int64_t clientId) {
    int64_t accountId = 0;
    if (grantedByRole(db, userId, clientId, accountId)) return true;
    // A grant that cannot be read is no grant.
    return tqIgnoringFailure<tqorm::tqORMException>(false,
                                                    [&] { return holdsBoundRow(db, accountId, userId, clientId); });
}

bool tqIsUserClientBound(tqorm::tqDatabase* db, int64_t userId, int64_t clientId) {
    if (userId == 0) return false;
    tqorm::tqTUserClient row(db);
    row.f_user_id.setValue(userId);
    row.f_client_id.setValue(clientId);
    row.find();
    return row.f_bind.getValue().intValue != 0;
}

String tqGetAuthenClientIds(tqorm::tqDatabase* db, const String& userIdList) {
    tqorm::tqTUserClient link;
    return tqJoinValuesOfIds(db, link.f_user_id, link.f_client_id, userIdList, u",", u"IDS_GET_AUTHEN_CLIENTS_ERROR");
}

String tqClearAuthenClients(tqorm::tqDatabase* db, const String& userIdList) {
    if (userIdList.isEmpty()) return String();
    // Deleted by key: only these rows are locked.
    tqorm::tqTUserClient link;
    const tqOwnedRows rows = tqReadOwnedRows(db, link.f_user_client_id, link.f_user_id, link.f_client_id, userIdList,
                                             u"IDS_GET_AUTHEN_CLIENTS_ERROR");
    const String oldNames = tqGetClientNames(db, rows.values);
    tqDeleteWhereIn(db, link.f_user_client_id, rows.keys, u"IDS_CLEAR_AUTHEN_CLIENTS_ERROR");
    return oldNames;
}

void tqGetAuthedClientPairs(tqorm::tqDatabase* db, std::vector<int64_t> userIds, std::vector<String> clientIds,
                            std::vector<tqUserClientPair>& pairs) {
    for (const int64_t userId : userIds) {
        for (const String& text : clientIds) {
            if (text.isEmpty()) continue;
            const int64_t clientId = cpp::lang::Int64::getValue(text);
            int64_t accountId = 0;
            // The pairs decide which rows are written bound: a grant that
            // cannot be read is a failure here, not "no grant".
            if (grantedByRole(db, userId, clientId, accountId) ||
                tqStep(u"IDS_GET_AUTHEN_CLIENTS_ERROR", tqCause::dropped,
                       [&] { return holdsBoundRow(db, accountId, userId, clientId); })) {
                pairs.emplace_back(userId, clientId);
            }
        }
    }
}

std::map<int64_t, int32_t> tqLockAccountClients(tqorm::tqDatabase* db, int64_t accountId,
                                                const std::vector<int64_t>& clientIds) {
    std::map<int64_t, int32_t> types;
    if (clientIds.empty()) return types;
    tqorm::tqTClient client;
    const tqRows rows = tqStep(u"IDS_GET_CLIENT_INFO_ERROR", tqCause::dropped, [&] {
        return tqLockRowsByKey(db,
                               tqSelectOf(client, {&client.f_client_id, &client.f_type},
                                          tqorm::tqIn(client.f_client_id, tqorm::tqFormatIdList(clientIds)) &&
                                              tqEquals(client.f_account_id, accountId)),
                               true);
    });
    rows.forEach([&] { types[client.f_client_id.getValue().int64Value] = client.f_type.getValue().intValue; });
    return types;
}

void tqInsertUserClient(tqorm::tqDatabase* db, const std::map<int64_t, int32_t>& clientTypes, int64_t userId,
                        int64_t clientId, const std::vector<tqUserClientPair>& boundPairs) {
    // A client of another account, or none, was not locked.
    const auto type = clientTypes.find(clientId);
    if (type == clientTypes.end()) throw tqCatalogueError(u"IDS_GET_CLIENT_INFO_ERROR");
    int32_t bind = 1;
    if (type->second == CLIENT_TYPE_BOUND) {
        bind = std::find(boundPairs.begin(), boundPairs.end(), tqUserClientPair(userId, clientId)) !=
                       boundPairs.end()
                   ? 1
                   : 0;
    }
    tqorm::tqTUserClient row(db);
    row.f_user_id.setValue(userId);
    row.f_client_id.setValue(clientId);
    row.f_bind.setValue(bind);
    tqStep(u"IDS_INSERT_USER_CLIENT_ERROR", tqCause::dropped, [&] { row.insert(); });
}

String tqUserDBManager::editAuthenClients(int64_t accountId, bool isGroup, int64_t id, const String& clientIdList) {
    std::vector<int64_t> userIds;
    const String userIdList = tqGetEditUserSet(_database, accountId, isGroup, id, userIds);
    if (userIdList.isEmpty()) return String::EMPTY;
    const std::vector<int64_t> clientIds = tqParseIdList(clientIdList);
    const String clients = tqorm::tqFormatIdList(clientIds);
    std::vector<String> clientTexts;
    for (const int64_t clientId : clientIds) clientTexts.push_back(String::toString(clientId));

    // All or nothing: a failure anywhere below leaves the old grants.
    return tqRunTransaction(_database, [&] {
        // The users first, locked: a deletion of one of them runs before
        // (it gets no row here) or after (and takes the rows written here).
        std::vector<int64_t> users = userIds;
        String userList = userIdList;
        const String userNames = tqLockEditUsers(_database, isGroup, users, userList);
        if (users.empty()) return String(String::EMPTY);
        std::vector<tqUserClientPair> pairs;
        tqGetAuthedClientPairs(_database, users, clientTexts, pairs);
        // The clients next, before the users' rows: a registration that
        // changes a client's binding locks the client before its rows.
        const std::map<int64_t, int32_t> clientTypes = tqLockAccountClients(_database, accountId, clientIds);
        const String oldNames = tqClearAuthenClients(_database, userList);

        // The account's clients that leave the set lose their binding to
        // these users; another account's client is never written.
        if (clientIds.empty()) {
            releaseUserBindings(_database, accountId, userList, isGroup, String());
            return String::format(tqLoadString(u"IDS_CLEAR_AUTH_CLIENT_DESC"), userNames, oldNames);
        }
        for (const int64_t userId : users) {
            for (const int64_t clientId : clientIds) {
                tqInsertUserClient(_database, clientTypes, userId, clientId, pairs);
            }
        }
        releaseUserBindings(_database, accountId, userList, isGroup, clients);
        const String newNames = tqGetClientNames(_database, clients);
        const String removed = tqSubtractList(oldNames, newNames);
        return removed.isEmpty()
                   ? String::format(tqLoadString(u"IDS_EDIT_AUTH_CLIENT_DESC2"), userNames, newNames)
                   : String::format(tqLoadString(u"IDS_EDIT_AUTH_CLIENT_DESC"), userNames, newNames, removed);
    });
}
