// Client trees: an account's client groups as nodes with one page of its
// clients, for the console and for a user's home page.
#include <vector>

#include "clients/client_manager.h"
#include "core/paging.h"
#include "core/table_loading.h"
#include "corra/number.h"
#include "records/client_records.h"
#include "records/user_records.h"
#include "relmap/relmap.h"
#include "schema/client_tables.h"
#include "schema/user_tables.h"

using cpp::lang::String;

namespace {


// Reads the account's client groups in key order; a failing select gives
// none.
template <class Node, class MakeNode>
void loadGroupNodes(tqorm::tqDatabase* db, int64_t accountId, std::vector<Node>& nodes, MakeNode makeNode) {
    nodes.clear();
    tqorm::tqTClientGroup source;
    tqorm::tqSelect select;
    select.addSource(source);
    select.addFields(&source.fields);
    select.condition = tqorm::tqRawExpr(source.f_account_id == String::toString(accountId));
    select.orderBy.emplace_back(true, &source.f_client_group_id);
    std::vector<tqorm::tqRecord> rows;
    try {
        db->execute(select, &rows);
    } catch (const tqorm::tqORMException&) {
        return;
    }
    const tqLoadedTables<tqorm::tqTClientGroup> groups = tqLoadTables<tqorm::tqTClientGroup>(rows);
    for (const std::unique_ptr<tqorm::tqTClientGroup>& group : groups) nodes.push_back(makeNode(*group));
}

// The page select of a tree: the account's clients that are not deleted,
// `fields` first to last, at most one page from `position`, in name order
// with the key deciding between equal names, so that no client repeats or
// goes missing across pages.
std::vector<tqorm::tqRecord> readPage(tqorm::tqDatabase* db, int64_t accountId, int64_t position,
                                      tqorm::tqTClient& client, const std::vector<tqorm::tqField*>& fields) {
    tqorm::tqSelect select;
    select.addSource(client);
    select.fields = fields;
    select.condition = tqorm::tqRawExpr(client.f_account_id == String::toString(accountId) &&
                                        client.f_deleted == u"0");
    select.orderBy.emplace_back(true, &client.f_client_name);
    select.orderBy.emplace_back(true, &client.f_client_id);
    select.limit = kListPageSize;
    select.offset = position;
    std::vector<tqorm::tqRecord> rows;
    db->execute(select, &rows);
    return rows;
}

}  // namespace

void tqLoadClientGroupNodes(tqorm::tqDatabase* db, int64_t accountId, std::vector<tqClientGroupInTree>& nodes) {
    loadGroupNodes(db, accountId, nodes, [](const tqorm::tqTClientGroup& group) {
        tqClientGroupInTree node;
        node.id = group.f_client_group_id.getValue().int64Value;
        node.name = group.getFieldString2();
        return node;
    });
}

void tqLoadAuthenClientGroups(tqorm::tqDatabase* db, int64_t accountId, std::vector<tqAuthenClientGroup>& nodes) {
    loadGroupNodes(db, accountId, nodes, [](const tqorm::tqTClientGroup& group) {
        tqAuthenClientGroup node;
        node.id = String::toString(group.f_client_group_id.getValue().int64Value);
        node.name = group.getFieldString2();
        return node;
    });
}

tqClientGroupInTree* tqFindClientGroupNode(int64_t groupId, std::vector<tqClientGroupInTree>& nodes) {
    for (tqClientGroupInTree& node : nodes) {
        if (node.id == groupId) return &node;
    }
    return nodes.empty() ? nullptr : &nodes.front();
}

tqAuthenClientGroup* tqFindAuthenClientGroupNode(int64_t groupId, std::vector<tqAuthenClientGroup>& nodes) {
    const String id = String::toString(groupId);
    for (tqAuthenClientGroup& node : nodes) {
        if (node.id == id) return &node;
    }
    return nodes.empty() ? nullptr : &nodes.front();
}

bool tqIsClientBoundToUser(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, int64_t clientId) {
    tqorm::tqTUserClient link;
    tqorm::tqTUser user;
    tqorm::tqSelect select;
    select.addSource(link);
    select.addSource(user);
    select.fields.push_back(&link.f_user_client_id);
    // The user's account is part of the read: another account's user is
    // bound to none of this account's clients, whatever rows name it.
    select.condition = tqorm::tqRawExpr(
        ((link.f_user_id == String::toString(userId) && link.f_client_id == String::toString(clientId)) &&
         link.f_bind == u"1") &&
        (user.f_user_id == link.f_user_id && user.f_account_id == String::toString(accountId)));
    select.limit = 1;
    std::vector<tqorm::tqRecord> rows;
    try {
        db->execute(select, &rows);
    } catch (const tqorm::tqORMException&) {
        return false;
    }
    return !rows.empty();
}

int64_t tqClientDBManager::getClients(int64_t accountId, int64_t& position, std::vector<tqClientGroupInTree>& nodes) {
    nodes.clear();
    const int64_t total = tqGetClientCount(_database, accountId);
    tqLoadClientGroupNodes(_database, accountId, nodes);
    if (nodes.empty()) return total;

    tqorm::tqTClient client;
    const std::vector<tqorm::tqRecord> rows =
        readPage(_database, accountId, position, client,
                 {&client.f_client_group_id, &client.f_client_id, &client.f_client_name, &client.f_host_name,
                  &client.f_type, &client.f_status, &client.f_last_bak, &client.f_used_space});
    for (const tqorm::tqRecord& row : rows) {
        tqClientInTree member;
        member.id = row.toInt64(1);
        member.name = row.toString(2);
        member.hostName = row.toString(3);
        member.type = row.toInt(4);
        member.status = row.toInt(5);
        member.lastBak = row.toInt64(6);
        member.usedSpace = row.toInt64(7);
        tqFindClientGroupNode(row.toInt64(0), nodes)->members.push_back(member);
        ++position;
    }
    return total;
}

int64_t tqClientDBManager::getAllClientForHome(int64_t accountId, int64_t userId, int64_t& position,
                                               std::vector<tqAuthenClientGroup>& nodes) {
    nodes.clear();
    const int64_t total = tqGetClientCount(_database, accountId);
    tqLoadAuthenClientGroups(_database, accountId, nodes);
    if (nodes.empty()) return total;

    tqorm::tqTClient client;
    const std::vector<tqorm::tqRecord> rows =
        readPage(_database, accountId, position, client,
                 {&client.f_client_group_id, &client.f_client_id, &client.f_client_name, &client.f_type,
                  &client.f_status});
    for (const tqorm::tqRecord& row : rows) {
        tqAuthenClientInfo member;
        member.id = row.toString(1);
        member.name = row.toString(2);
        member.type = row.toInt(3);
        member.status = row.toInt(4);
        member.bindId = 0;
        member.isBind = 0;
        member.authenClient = 0;
        if (member.type == CLIENT_TYPE_BOUND) {
            const int64_t clientId = cpp::lang::Int64::getValue(member.id);
            member.authenClient = tqIsClientBoundToUser(_database, accountId, userId, clientId) ? 1 : 2;
        }
        tqFindAuthenClientGroupNode(row.toInt64(0), nodes)->members.push_back(member);
        ++position;
    }
    return total;
}
