// Client trees: an account's client groups as nodes with one page of its
// clients, for the console and for a user's home page.
#include <utility>
#include <vector>

#include "clients/client_manager.h"
#include "clients/client_pages.h"
#include "clients/client_rows.h"
#include "core/paging.h"
#include "core/queries.h"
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
template <class Node>
void loadGroupNodes(tqorm::tqDatabase* db, int64_t accountId, std::vector<Node>& nodes) {
    nodes.clear();
    tqorm::tqTClientGroup source;
    const tqorm::tqSelect select = tqSelectOf(source, source.fields, tqEquals(source.f_account_id, accountId),
                                              {tqAscending(source.f_client_group_id)});
    const tqLoadedTables<tqorm::tqTClientGroup> groups =
        tqIgnoringFailure<tqorm::tqORMException>(tqLoadedTables<tqorm::tqTClientGroup>(), [&] {
            return tqLoadTables<tqorm::tqTClientGroup>(db, select);
        });
    for (const auto& group : groups) nodes.push_back(tqInfoOf<Node>(*group));
}

// The page of a tree: the account's clients that are not deleted,
// `columns` first to last, at most one page from `position`, in name order
// with the key deciding between equal names, so that no client repeats or
// goes missing across pages.
tqRows treePage(tqorm::tqDatabase* db, tqorm::tqTClient& client, std::vector<tqorm::tqField*> columns,
                int64_t accountId, int64_t position) {
    return tqClientPageByName(db, client, std::move(columns),
                              tqEquals(client.f_account_id, accountId) && tqEquals(client.f_deleted, 0),
                              tqorm::kIxClientTree.name(), position, kListPageSize);
}

}  // namespace

void tqLoadClientGroupNodes(tqorm::tqDatabase* db, int64_t accountId, std::vector<tqClientGroupInTree>& nodes) {
    loadGroupNodes(db, accountId, nodes);
}

void tqLoadAuthenClientGroups(tqorm::tqDatabase* db, int64_t accountId, std::vector<tqAuthenClientGroup>& nodes) {
    loadGroupNodes(db, accountId, nodes);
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
    // The user's account is part of the read: another account's user is
    // bound to none of this account's clients, whatever rows name it.
    tqorm::tqSelect select = tqSelectOf(
        {&link, &user}, {&link.f_user_client_id},
        ((tqEquals(link.f_user_id, userId) && tqEquals(link.f_client_id, clientId)) && tqEquals(link.f_bind, 1)) &&
            (user.f_user_id == link.f_user_id && tqEquals(user.f_account_id, accountId)));
    select.limit = 1;
    // A row that cannot be read binds nothing.
    return tqIgnoringFailure<tqorm::tqORMException>(false, [&] { return tqTryReadRow(db, select); });
}

int64_t tqClientDBManager::getClients(int64_t accountId, int64_t& position, std::vector<tqClientGroupInTree>& nodes) {
    nodes.clear();
    const int64_t total = tqGetClientCount(_database, accountId);
    tqLoadClientGroupNodes(_database, accountId, nodes);
    if (nodes.empty()) return total;

    tqorm::tqTClient client;
    const tqRows rows = treePage(_database, client, tqClientTreeColumns(client), accountId, position);
    rows.forEach([&] {
        tqFindClientGroupNode(client.f_client_group_id.getValue().int64Value, nodes)
            ->members.push_back(tqInfoOf<tqClientInTree>(client));
        ++position;
    });
    return total;
}

int64_t tqClientDBManager::getAllClientForHome(int64_t accountId, int64_t userId, int64_t& position,
                                               std::vector<tqAuthenClientGroup>& nodes) {
    nodes.clear();
    const int64_t total = tqGetClientCount(_database, accountId);
    tqLoadAuthenClientGroups(_database, accountId, nodes);
    if (nodes.empty()) return total;

    tqorm::tqTClient client;
    const tqRows rows = treePage(_database, client, tqHomeTreeColumns(client), accountId, position);
    rows.forEach([&] {
        tqAuthenClientInfo member = tqInfoOf<tqAuthenClientInfo>(client);
        if (member.type == CLIENT_TYPE_BOUND) {
            const int64_t clientId = cpp::lang::Int64::getValue(member.id);
            member.authenClient = tqIsClientBoundToUser(_database, accountId, userId, clientId) ? 1 : 2;
        }
        tqFindAuthenClientGroupNode(client.f_client_group_id.getValue().int64Value, nodes)->members.push_back(member);
        ++position;
    });
    return total;
}
