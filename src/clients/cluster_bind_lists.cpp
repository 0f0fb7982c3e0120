// Cluster bindings as trees and lists: the bindings with a page of their
// members, the clients in no binding under their groups, and the members
// of one binding.
#include <vector>

#include "clients/client_bind_manager.h"
#include "clients/client_manager.h"
#include "core/paging.h"
#include "core/row_reads.h"
#include "core/table_loading.h"
#include "records/client_records.h"
#include "relmap/relmap.h"
#include "schema/client_tables.h"

using cpp::lang::String;

namespace {

// The account's clients that `condition` picks, `fields` first to last,
// in name order with the key deciding between equal names (so that no
// client repeats or goes missing across pages); one page from `position`
// when `paged`.
std::vector<tqorm::tqRecord> readClients(tqorm::tqDatabase* db, tqorm::tqTClient& client,
                                         const std::vector<tqorm::tqField*>& fields,
                                         const tqorm::tqRawExpr& condition, bool paged, int64_t position) {
    tqorm::tqSelect select;
    select.addSource(client);
    select.fields = fields;
    select.condition = condition;
    select.orderBy.emplace_back(true, &client.f_client_name);
    select.orderBy.emplace_back(true, &client.f_client_id);
    if (paged) {
        select.limit = kListPageSize;
        select.offset = position;
    }
    std::vector<tqorm::tqRecord> rows;
    db->execute(select, &rows);
    return rows;
}

// The fields of a client under a group node: group id, then the leaf.
std::vector<tqorm::tqField*> groupLeafFields(tqorm::tqTClient& client) {
    return {&client.f_client_group_id, &client.f_client_id, &client.f_client_name,
            &client.f_host_name,       &client.f_type,      &client.f_status};
}

// Places the rows of groupLeafFields under their group nodes (nodes not
// empty), counting each in `placed`.
void placeUnderGroups(const std::vector<tqorm::tqRecord>& rows, std::vector<tqClientGroupInTree>& groups,
                      int64_t& placed) {
    for (const tqorm::tqRecord& row : rows) {
        tqClientInTree leaf;
        leaf.id = row.toInt64(1);
        leaf.name = row.toString(2);
        leaf.hostName = row.toString(3);
        leaf.type = row.toInt(4);
        leaf.status = row.toInt(5);
        leaf.lastBak = 0;
        leaf.usedSpace = 0;
        tqFindClientGroupNode(row.toInt64(0), groups)->members.push_back(leaf);
        ++placed;
    }
}

tqorm::tqRawExpr boundOfAccount(const tqorm::tqTClient& client, int64_t accountId) {
    return tqorm::tqRawExpr(client.f_account_id == String::toString(accountId) && client.f_cluster_bind_id != u"0");
}

tqorm::tqRawExpr unboundOfAccount(const tqorm::tqTClient& client, int64_t accountId) {
    return tqorm::tqRawExpr(client.f_account_id == String::toString(accountId) &&
                            client.f_cluster_bind_id == u"0" && client.f_deleted == u"0");
}

tqorm::tqRawExpr membersOf(const tqorm::tqTClient& client, int64_t accountId, int64_t bindId) {
    return tqorm::tqRawExpr(client.f_account_id == String::toString(accountId) &&
                            client.f_cluster_bind_id == String::toString(bindId));
}

int64_t countClients(tqorm::tqDatabase* db, const tqorm::tqRawExpr& condition) {
    tqorm::tqTClient client(db);
    tqorm::tqSelect select;
    select.addSource(client);
    select.fields.push_back(&client.f_client_id);
    select.condition = condition;
    return tqCountRows(db, select, u"IDS_GET_CLIENT_COUNT_ERROR");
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
    tqorm::tqSelect select;
    select.addSource(source);
    select.addFields(&source.fields);
    select.condition = tqorm::tqRawExpr(source.f_account_id == String::toString(accountId));
    select.orderBy.emplace_back(true, &source.f_cluster_bind_id);
    std::vector<tqorm::tqRecord> rows;
    try {
        db->execute(select, &rows);
    } catch (const tqorm::tqORMException&) {
        return;
    }
    const tqLoadedTables<tqorm::tqTClientClusterBind> binds = tqLoadTables<tqorm::tqTClientClusterBind>(rows);
    for (const std::unique_ptr<tqorm::tqTClientClusterBind>& bind : binds) {
        tqClientBindInTree node;
        node.id = bind->f_cluster_bind_id.getValue().int64Value;
        node.name = bind->f_bind_name.getValue().text;
        node.bindType = bind->f_bind_type.getValue().intValue;
        nodes.push_back(node);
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
    const std::vector<tqorm::tqRecord> rows =
        readClients(_database, client,
                    {&client.f_cluster_bind_id, &client.f_client_id, &client.f_client_name, &client.f_host_name,
                     &client.f_type, &client.f_status},
                    boundOfAccount(client, accountId), true, position);
    for (const tqorm::tqRecord& row : rows) {
        tqClientInTreeForBind member;
        member.id = row.toInt64(1);
        member.name = row.toString(2);
        member.hostName = row.toString(3);
        member.type = row.toInt(4);
        member.status = row.toInt(5);
        tqFindBindNode(row.toInt64(0), nodes)->members.push_back(member);
        ++position;
    }
    return total;
}

int64_t tqClientBindDBManager::getUnBindClients(int64_t accountId, int64_t& position,
                                                std::vector<tqClientGroupInTree>& groups) {
    groups.clear();
    const int64_t total = tqGetUnboundClientCount(_database, accountId);
    tqLoadClientGroupNodes(_database, accountId, groups);
    if (groups.empty()) return total;

    tqorm::tqTClient client;
    placeUnderGroups(readClients(_database, client, groupLeafFields(client), unboundOfAccount(client, accountId),
                                 true, position),
                     groups, position);
    return total;
}

void tqClientBindDBManager::getBindClients(int64_t accountId, int64_t bindId, std::vector<tqClientGroupInTree>& groups) {
    groups.clear();
    tqLoadClientGroupNodes(_database, accountId, groups);
    // Without a group node the members have nowhere to go: nothing is read.
    if (groups.empty()) return;

    tqorm::tqTClient client;
    int64_t placed = 0;
    placeUnderGroups(readClients(_database, client, groupLeafFields(client), membersOf(client, accountId, bindId),
                                 false, 0),
                     groups, placed);
}

void tqClientBindDBManager::getBindMemberInfo(int64_t accountId, int64_t bindId,
                                              std::vector<tqClientInTreeForBind>& members) {
    tqorm::tqTClient client;
    const std::vector<tqorm::tqRecord> rows =
        readClients(_database, client,
                    {&client.f_client_id, &client.f_client_name, &client.f_host_name, &client.f_type,
                     &client.f_status},
                    membersOf(client, accountId, bindId), false, 0);
    for (const tqorm::tqRecord& row : rows) {
        tqClientInTreeForBind member;
        member.id = row.toInt64(0);
        member.name = row.toString(1);
        member.hostName = row.toString(2);
        member.type = row.toInt(3);
        member.status = row.toInt(4);
        members.push_back(member);
    }
}
