// Counts and selections of clients: the plain reads of t_client that the
// trees, the account and user areas and the host build on.
#include <vector>

#include "clients/client_manager.h"
#include "clients/visible_clients.h"
#include "core/helpers.h"
#include "core/id_list.h"
#include "core/library.h"
#include "core/row_reads.h"
#include "records/client_records.h"
#include "records/job_records.h"
#include "relmap/relmap.h"
#include "schema/client_tables.h"
#include "schema/user_tables.h"

using cpp::lang::String;

namespace {

// Runs a select of client rows; the rows in the database's order.
std::vector<tqorm::tqRecord> selectRows(tqorm::tqDatabase* db, const tqorm::tqSelect& select) {
    std::vector<tqorm::tqRecord> rows;
    db->execute(select, &rows);
    return rows;
}

// A select over t_client of `fields`, in key order.
void selectClients(tqorm::tqSelect& select, tqorm::tqTClient& client, const std::vector<tqorm::tqField*>& fields) {
    select.addSource(client);
    select.fields = fields;
    select.orderBy.emplace_back(true, &client.f_client_id);
}

}  // namespace

int64_t tqGetClientCount(tqorm::tqDatabase* db, int64_t accountId) {
    tqorm::tqTClient client;
    tqorm::tqSelect select;
    select.addSource(client);
    select.condition = tqorm::tqRawExpr(client.f_account_id == String::toString(accountId) &&
                                        client.f_deleted == u"0");
    return tqCountRows(db, select, u"IDS_GET_CLIENT_COUNT_ERROR");
}

int64_t tqGetUserClientCount(tqorm::tqDatabase* db, int64_t /*accountId*/, int64_t userId) {
    tqorm::tqTUserClient userClient;
    tqorm::tqSelect select;
    select.addSource(userClient);
    select.condition = tqorm::tqRawExpr(userClient.f_user_id == String::toString(userId));
    return tqCountRows(db, select, u"IDS_GET_CLIENT_COUNT_ERROR");
}

String tqGetClientNames(tqorm::tqDatabase* db, const String& clientIdList) {
    const String key = u"IDS_GET_CLIENT_NAME_ERROR";
    // Only the parsed numbers reach the statement.
    const String ids = tqIdListText(clientIdList, key);
    if (ids.isEmpty()) return String();
    tqorm::tqTClient client;
    tqorm::tqSelect select;
    // In key order: the indexes that hold the name would otherwise decide
    // the order of the text.
    selectClients(select, client, {&client.f_client_name});
    select.condition = tqorm::tqRawExpr(tqorm::tqIn(client.f_client_id, ids));
    std::vector<tqorm::tqRecord> rows;
    try {
        rows = selectRows(db, select);
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(key);
    }
    String names;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) names += u", ";
        names += rows[i].toString(0);
    }
    return names;
}

void tqClientDBManager::getAccountId(const String& machineCode, std::vector<int64_t>& accountIds) {
    tqorm::tqTClient client;
    tqorm::tqSelect select;
    selectClients(select, client, {&client.f_account_id});
    select.condition = tqorm::tqRawExpr(client.f_machine_code == machineCode);
    std::vector<int64_t> found;
    try {
        found = tqSelectIds(_database, select);
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(u"IDS_GET_ACCOUNT_ID_ERROR");
    }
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
    tqorm::tqSelect select;
    selectClients(select, client, {&client.f_client_name, &client.f_last_bak});
    // A user's bound rows may name clients of other accounts: only this
    // account's are listed.
    select.condition = tqorm::tqRawExpr(tqorm::tqIn(client.f_client_id, visible) && client.f_deleted == u"0" &&
                                        client.f_account_id == String::toString(accountId));
    for (const tqorm::tqRecord& row : selectRows(_database, select)) {
        tqClientInfoForDB info;
        info.name = row.toString(0);
        info.lastBak = row.toInt64(1);
        clients.push_back(info);
    }
}

void tqClientDBManager::getSpareClients(int64_t clusterBindId, std::vector<tqClientInfo>& clients) {
    clients.clear();
    tqorm::tqTClient client;
    tqorm::tqSelect select;
    selectClients(select, client, {&client.f_client_id, &client.f_client_name, &client.f_machine_code, &client.f_type});
    select.condition = tqorm::tqRawExpr(client.f_cluster_bind_id == String::toString(clusterBindId));
    for (const tqorm::tqRecord& row : selectRows(_database, select)) {
        tqClientInfo info;
        info.id = row.toInt64(0);
        info.name = row.toString(1);
        info.mac = row.toString(2);
        info.type = row.toInt(3);
        clients.push_back(info);
    }
}

void tqClientDBManager::getInstalledClients(int64_t accountId, std::vector<tqInstalledClient>& clients) {
    clients.clear();
    tqorm::tqTClient client;
    tqorm::tqSelect select;
    selectClients(select, client, {&client.f_host_name, &client.f_client_ip});
    select.condition = tqorm::tqRawExpr(client.f_account_id == String::toString(accountId) &&
                                        client.f_deleted == u"0");
    std::vector<tqorm::tqRecord> rows;
    try {
        rows = selectRows(_database, select);
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(u"IDS_GET_CLIENTS_MAP_ERROR");
    }
    for (const tqorm::tqRecord& row : rows) {
        tqInstalledClient installed;
        installed.hostName = row.toString(0);
        installed.ip = row.toString(1);
        clients.push_back(installed);
    }
}

void tqClientDBManager::getOnlineClientIds(int64_t accountId, std::vector<tqClientInTree>& clients) {
    clients.clear();
    tqorm::tqTClient client;
    tqorm::tqSelect select;
    selectClients(select, client,
                  {&client.f_client_id, &client.f_type, &client.f_status, &client.f_client_name, &client.f_host_name,
                   &client.f_last_bak, &client.f_used_space});
    select.condition = tqorm::tqRawExpr(client.f_account_id == String::toString(accountId) &&
                                        client.f_deleted == u"0" && client.f_status == u"1");
    for (const tqorm::tqRecord& row : selectRows(_database, select)) {
        tqClientInTree leaf;
        leaf.id = row.toInt64(0);
        leaf.type = row.toInt(1);
        leaf.status = row.toInt(2);
        leaf.name = row.toString(3);
        leaf.hostName = row.toString(4);
        leaf.lastBak = row.toInt64(5);
        leaf.usedSpace = row.toInt64(6);
        clients.push_back(leaf);
    }
}

String tqClientDBManager::getMacByHostName(String& hostName) {
    tqorm::tqTClient client;
    tqorm::tqSelect select;
    selectClients(select, client, {&client.f_machine_code});
    select.condition = tqorm::tqRawExpr(client.f_host_name == hostName);
    select.limit = 2;  // enough to tell one from several
    const std::vector<tqorm::tqRecord> rows = selectRows(_database, select);
    if (rows.size() > 1) throw tqCatalogueError(u"IDS_CLIENTS_HOSTNAME_SAME_ERROR");
    if (rows.empty()) throw tqCatalogueError(u"IDS_GET_CLIENTS_MACHINECODE_BY_HOSTNAME_ERROR");
    return rows.front().toString(0);
}
