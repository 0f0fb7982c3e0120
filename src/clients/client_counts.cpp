// Counts and selections of clients: the plain reads of t_client that the
// trees, the account and user areas and the host build on.
#include <utility>
#include <vector>

#include "clients/client_manager.h"
#include "clients/client_pages.h"
#include "clients/client_rows.h"
#include "clients/visible_clients.h"
#include "core/id_list.h"
#include "core/library.h"
#include "core/paging.h"
#include "core/queries.h"
#include "core/row_reads.h"
#include "core/user_roles.h"
#include "records/client_records.h"
#include "records/job_records.h"
#include "relmap/relmap.h"
#include "schema/client_tables.h"
#include "schema/user_tables.h"

using cpp::lang::String;

namespace {

// A select over t_client of `columns`, in key order.
tqorm::tqSelect selectClients(tqorm::tqTClient& client, std::vector<tqorm::tqField*> columns,
                              const tqorm::tqExpr& where) {
    return tqSelectOf(client, std::move(columns), where, {tqAscending(client.f_client_id)});
}

}  // namespace

int64_t tqGetClientCount(tqorm::tqDatabase* db, int64_t accountId) {
    const tqorm::tqTClient client;
    return tqStep(u"IDS_GET_CLIENT_COUNT_ERROR", tqCause::dropped, [&] {
        // Counted on the tree's index: its entries alone, no row is read.
        return tqCountOnIndex(db, client, tqEquals(client.f_account_id, accountId) && tqEquals(client.f_deleted, 0),
                              tqorm::kIxClientTree.name());
    });
}

int64_t tqGetUserClientCount(tqorm::tqDatabase* db, int64_t /*accountId*/, int64_t userId) {
    const tqorm::tqTUserClient userClient;
    return tqStep(u"IDS_GET_CLIENT_COUNT_ERROR", tqCause::dropped,
                  [&] { return tqCount(db, userClient, tqEquals(userClient.f_user_id, userId)); });
}

String tqGetClientNames(tqorm::tqDatabase* db, const String& clientIdList) {
    const String key = u"IDS_GET_CLIENT_NAME_ERROR";
    // Only the parsed numbers reach the statement.
    const String ids = tqIdListText(clientIdList, key);
    if (ids.isEmpty()) return String();
    tqorm::tqTClient client;
    return tqStep(key, tqCause::dropped, [&] {
        // In key order: the indexes that hold the name would otherwise
        // decide the order of the text.
        const tqRows rows =
            tqSelectRows(db, selectClients(client, {&client.f_client_name}, tqorm::tqIn(client.f_client_id, ids)));
        String names;
        bool first = true;
        rows.forEach([&] {
            if (!first) names += u", ";
            names += client.f_client_name.getValue().text;
            first = false;
        });
        return names;
    });
}

void tqClientDBManager::getAccountId(const String& machineCode, std::vector<int64_t>& accountIds) {
    tqorm::tqTClient client;
    const std::vector<int64_t> found = tqStep(u"IDS_GET_ACCOUNT_ID_ERROR", tqCause::dropped, [&] {
        return tqSelectIds(_database,
                           selectClients(client, {&client.f_account_id}, client.f_machine_code == machineCode));
    });
    accountIds.insert(accountIds.end(), found.begin(), found.end());
}

void tqClientDBManager::getAllClientLastBak(int64_t accountId, int64_t userId, std::vector<tqClientInfoForDB>& clients) {
    clients.clear();
    // Read within the account, so that only this account's user decides the
    // role: another account's "admin" must not see this account's clients.
    tqorm::tqTUser user(_database);
    user.f_user_id.setValue(userId);
    user.f_account_id.setValue(accountId);
    user.get();
    const DEV_USER_TYPE role = tqGetUserRoleFlag(user.f_user.getValue().text);
    const String visible = getAllClientsForAllUser(_database, role, accountId, userId);
    if (visible.isEmpty()) return;

    tqorm::tqTClient client;
    // A user's bound rows may name clients of other accounts: only this
    // account's are listed.
    const tqRows rows = tqSelectRows(
        _database, selectClients(client, tqLastBakColumns(client),
                                 tqorm::tqIn(client.f_client_id, visible) && tqEquals(client.f_deleted, 0) &&
                                     tqEquals(client.f_account_id, accountId)));
    clients = rows.map([&] { return tqInfoOf<tqClientInfoForDB>(client); });
}

void tqClientDBManager::getSpareClients(int64_t clusterBindId, std::vector<tqClientInfo>& clients) {
    clients.clear();
    tqorm::tqTClient client;
    const tqRows rows = tqSelectRows(_database, selectClients(client, tqSpareClientColumns(client),
                                                              tqEquals(client.f_cluster_bind_id, clusterBindId)));
    clients = rows.map([&] { return tqInfoOf<tqClientInfo>(client); });
}

void tqClientDBManager::getInstalledClients(int64_t accountId, std::vector<tqInstalledClient>& clients) {
    clients.clear();
    tqorm::tqTClient client;
    const tqRows rows = tqStep(u"IDS_GET_CLIENTS_MAP_ERROR", tqCause::dropped, [&] {
        return tqSelectRows(_database,
                            selectClients(client, tqInstalledClientColumns(client),
                                          tqEquals(client.f_account_id, accountId) && tqEquals(client.f_deleted, 0)));
    });
    clients = rows.map([&] { return tqInfoOf<tqInstalledClient>(client); });
}

void tqClientDBManager::getOnlineClientIds(int64_t accountId, std::vector<tqClientInTree>& clients) {
    clients.clear();
    tqorm::tqTClient client;
    const tqRows rows = tqSelectRows(
        _database, selectClients(client, tqOnlineClientColumns(client),
                                 tqEquals(client.f_account_id, accountId) && tqEquals(client.f_deleted, 0) &&
                                     tqEquals(client.f_status, 1)));
    clients = rows.map([&] { return tqInfoOf<tqClientInTree>(client); });
}

String tqClientDBManager::getMacByHostName(String& hostName) {
    tqorm::tqTClient client;
    tqorm::tqSelect select = selectClients(client, {&client.f_machine_code}, client.f_host_name == hostName);
    select.limit = 2;  // enough to tell one from several
    const tqRows rows = tqSelectRows(_database, select);
    if (rows.size() > 1) throw tqCatalogueError(u"IDS_CLIENTS_HOSTNAME_SAME_ERROR");
    if (!rows.loadFirst()) throw tqCatalogueError(u"IDS_GET_CLIENTS_MACHINECODE_BY_HOSTNAME_ERROR");
    return client.f_machine_code.getValue().text;
}
