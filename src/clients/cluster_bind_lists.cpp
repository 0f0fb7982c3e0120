// Cluster bindings as trees and lists: the bindings with a page of their
// members, the clients in no binding under their groups, and the members
// of one binding.
#include <utility>
#include <vector>

#include "clients/client_bind_manager.h"
#include "clients/client_manager.h"
#include "clients/client_pages.h"
#include "clients/client_rows.h"
#include "core/paging.h"
#include "core/queries.h"
#include "core/row_reads.h"
#include "core/table_loading.h"
#include "records/client_records.h"
#include "relmap/relmap.h"
#include "schema/client_tables.h"

namespace {

// The account's clients that `where` picks, `columns` first to last, in
// name order with the key deciding between equal names (so that no client
// repeats or goes missing across pages); `count` of them from `start`, all
// of them for 0 and 0.
tqorm::tqSelect clientsByName(tqorm::tqTClient& client, std::vector<tqorm::tqField*> columns,
                              const tqorm::tqExpr& where, int64_t start, int64_t count) {
    return tqPageOf(client, std::move(columns), where, tqAscending(client.f_client_name), client.f_client_id, start,
                    count);
}

// Places the rows of a select of tqNodeMemberColumns under the group nodes
// (not empty) of their f_client_group_id, counting each in `placed`. Last
// backup and used space are not selected: the leaves hold 0.
void placeUnderGroups(const tqRows& rows, const tqorm::tqTClient& client, std::vector<tqClientGroupInTree>& groups,
                      int64_t& placed) {
    rows.forEach([&] {
        tqFindClientGroupNode(client.f_client_group_id.getValue().int64Value, groups)
            ->members.push_back(tqInfoOf<tqClientInTree>(client));
        ++placed;
    });
}

tqorm::tqRawExpr boundOfAccount(const tqorm::tqTClient& client, int64_t accountId) {
    return tqorm::tqRawExpr(tqEquals(client.f_account_id, accountId) && tqNotEquals(client.f_cluster_bind_id, 0));
}

tqorm::tqRawExpr unboundOfAccount(const tqorm::tqTClient& client, int64_t accountId) {
    return tqorm::tqRawExpr(tqEquals(client.f_account_id, accountId) && tqEquals(client.f_cluster_bind_id, 0) &&
                            tqEquals(client.f_deleted, 0));
}

tqorm::tqRawExpr membersOf(const tqorm::tqTClient& client, int64_t accountId, int64_t bindId) {
    return tqorm::tqRawExpr(tqEquals(client.f_account_id, accountId) && tqEquals(client.f_cluster_bind_id, bindId));
}

int64_t countClients(tqorm::tqDatabase* db, const tqorm::tqRawExpr& condition) {
    const tqorm::tqTClient client;
    return tqStep(u"IDS_GET_CLIENT_COUNT_ERROR", tqCause::dropped, [&] { return tqCount(db, client, condition); });
}

}  // namespace

int64_t tqGetBoundClientCount(tqorm::tqDatabase* db, int64_t accountId) {
    tqorm::tqTClient client;
    return countClients(db, boundOfAccount(client, accountId));
}

int64_t tqGetUnboundClientCount(tqorm::tqDatabase* db, int64_t accountId) {
    tqorm::tqTClient client;
    return countClients(db, unboundOfAccount(client, accountId));
}

void tqLoadBindNodes(tqorm::tqDatabase* db, int64_t accountId, std::vector<tqClientBindInTree>& nodes) {
    nodes.clear();
    tqorm::tqTClientClusterBind source;
    const tqorm::tqSelect select = tqSelectOf(source, source.fields, tqEquals(source.f_account_id, accountId),
                                              {tqAscending(source.f_cluster_bind_id)});
    // Bindings that cannot be read are none: the lists then place no client.
    const tqLoadedTables<tqorm::tqTClientClusterBind> binds =
        tqIgnoringFailure<tqorm::tqORMException>(tqLoadedTables<tqorm::tqTClientClusterBind>(), [&] {
            return tqLoadTables<tqorm::tqTClientClusterBind>(db, select);
        });
    for (const auto& bind : binds) {
        nodes.push_back(tqInfoOf<tqClientBindInTree>(*bind));
    }
}

tqClientBindInTree* tqFindBindNode(int64_t bindId, std::vector<tqClientBindInTree>& nodes) {
    for (tqClientBindInTree& node : nodes) {
        if (node.id == bindId) return &node;
    }
    return nodes.empty() ? nullptr : &nodes.front();
}

int64_t tqClientBindDBManager::getClientBindList(int64_t accountId, int64_t& position,
                                                 std::vector<tqClientBindInTree>& nodes) {
    nodes.clear();
    const int64_t total = tqGetBoundClientCount(_database, accountId);
    tqLoadBindNodes(_database, accountId, nodes);
    if (nodes.empty()) return total;

    tqorm::tqTClient client;
    const tqRows rows =
        tqClientPageByName(_database, client, tqNodeMemberColumns(client, client.f_cluster_bind_id),
                           boundOfAccount(client, accountId), tqorm::kIxClientBinding.name(), position,
                           kListPageSize);
    rows.forEach([&] {
        tqFindBindNode(client.f_cluster_bind_id.getValue().int64Value, nodes)
            ->members.push_back(tqInfoOf<tqClientInTreeForBind>(client));
        ++position;
    });
    return total;
}

int64_t tqClientBindDBManager::getUnBindClients(int64_t accountId, int64_t& position,
                                                std::vector<tqClientGroupInTree>& groups) {
    groups.clear();
    const int64_t total = tqGetUnboundClientCount(_database, accountId);
    tqLoadClientGroupNodes(_database, accountId, groups);
    if (groups.empty()) return total;

    tqorm::tqTClient client;
    const tqRows rows =
        tqClientPageByName(_database, client, tqNodeMemberColumns(client, client.f_client_group_id),
                           unboundOfAccount(client, accountId), tqorm::kIxClientBinding.name(), position,
                           kListPageSize);
    placeUnderGroups(rows, client, groups, position);
    return total;
}

void tqClientBindDBManager::getBindClients(int64_t accountId, int64_t bindId, std::vector<tqClientGroupInTree>& groups) {
    groups.clear();
    tqLoadClientGroupNodes(_database, accountId, groups);
    // Without a group node the members have nowhere to go: nothing is read.
    if (groups.empty()) return;

    tqorm::tqTClient client;
    const tqRows rows =
        tqSelectRows(_database, clientsByName(client, tqNodeMemberColumns(client, client.f_client_group_id),
                                              membersOf(client, accountId, bindId), 0, 0));
    int64_t placed = 0;
    placeUnderGroups(rows, client, groups, placed);
}

void tqClientBindDBManager::getBindMemberInfo(int64_t accountId, int64_t bindId,
                                              std::vector<tqClientInTreeForBind>& members) {
    tqorm::tqTClient client;
    const tqRows rows = tqSelectRows(
        _database, clientsByName(client, tqBindMemberColumns(client), membersOf(client, accountId, bindId), 0, 0));
    const std::vector<tqClientInTreeForBind> found = rows.map([&] { return tqInfoOf<tqClientInTreeForBind>(client); });
    members.insert(members.end(), found.begin(), found.end());
}
