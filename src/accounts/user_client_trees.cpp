// What a user sees of the account's clients: the pick trees, the home tree
// and the flat lists (the visible set is in clients/visible_clients.h).
#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "accounts/user_client_rows.h"
#include "accounts/user_manager.h"
#include "accounts/user_steps.h"
#include "clients/visible_clients.h"
#include "core/id_list.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/row_reads.h"
#include "corra/number.h"
#include "records/client_records.h"
#include "relmap/relmap.h"
#include "schema/client_tables.h"
#include "schema/schema_generator.h"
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

// The clients the user holds a t_user_client row for, bound or not, as a
// condition on `client` that the server evaluates: no id is read here.
tqorm::tqRawExpr heldBy(tqorm::tqDatabase* db, const tqorm::tqTClient& client, int64_t userId) {
    tqorm::tqTUserClient link;
    return tqInSelect(client.f_client_id, tqSelectOf(link, {&link.f_client_id}, tqEquals(link.f_user_id, userId)),
                      db->getType());
}

// Whether the user holds no t_user_client row, read with one one-row
// select. A failing select raises "IDS_GET_AUTHEN_CLIENTS_ERROR".
bool holdsNoClient(tqorm::tqDatabase* db, int64_t userId) {
    tqorm::tqTUserClient link;
    tqorm::tqSelect any = tqSelectOf(link, {&link.f_client_id}, tqEquals(link.f_user_id, userId));
    any.limit = 1;
    return !tqStep(u"IDS_GET_AUTHEN_CLIENTS_ERROR", tqCause::dropped, [&] { return tqTryReadRow(db, any); });
}

// The tree rows of `select`, whose condition names the user's rows when
// `userId` is not 0. A failure raises "IDS_GET_CLIENTS_INFO_ERROR", unless
// the user's rows themselves cannot be read ("IDS_GET_AUTHEN_CLIENTS_ERROR")
// or, for a tree of the held clients alone (`heldOnly`), the user holds none:
// then no client is listed, as when the user's rows were read first.
tqRows heldTreeRows(tqorm::tqDatabase* db, const tqorm::tqSelect& select, int64_t userId, bool heldOnly) {
    try {
        return tqSelectRows(db, select);
    } catch (const tqorm::tqORMException& e) {
        if (userId != 0 && holdsNoClient(db, userId) && heldOnly) return tqRows();
        throw tqStepError(u"IDS_GET_CLIENTS_INFO_ERROR", tqCause::dropped, e);
    }
}

// The nodes of a tree of client groups (ids as decimal text), named from
// the t_client_group rows of the listed clients' groups, all read in one
// select; a node already in `groups` is found by its id, a new one is
// appended in order of first appearance.
template <class Node>
class GroupNodes {
public:
    GroupNodes(tqorm::tqDatabase* db, std::vector<Node>& groups) : db_(db), groups_(groups) {
        for (std::size_t i = 0; i < groups_.size(); ++i) {
            at_.emplace(cpp::lang::Int64::getValue(groups_[i].id), i);
        }
    }

    // Reads the group rows named by the clients that `listed` (a condition
    // on t_client) picks, of any account, as a look-up of each by its key
    // finds them. A failing select raises "IDS_GET_CLIENT_GROUP_INFO_ERROR".
    void readGroupsOf(const tqorm::tqExpr& listed) {
        tqorm::tqTClient client;
        const tqorm::tqSelect named = tqSelectOf(client, {&client.f_client_group_id}, listed);
        tqorm::tqTClientGroup group;
        const tqorm::tqRawExpr ofListed = tqInSelect(group.f_client_group_id, named, db_->getType());
        const tqRows rows = tqStep(u"IDS_GET_CLIENT_GROUP_INFO_ERROR", tqCause::dropped, [&] {
            return tqSelectRows(db_, tqSelectOf(group, {&group.f_client_group_id, &group.f_group}, ofListed));
        });
        rows.forEach([&] { names_[group.f_client_group_id.getValue().int64Value] = group.f_group.getValue().text; });
    }

    // The node of the group; a group the read did not find (one made since)
    // is read on its own, and a missing one raises
    // "IDS_GET_CLIENT_GROUP_INFO_ERROR".
    Node& of(int64_t clientGroupId) {
        const auto found = at_.find(clientGroupId);
        if (found != at_.end()) return groups_[found->second];
        Node node;
        node.id = String::toString(clientGroupId);
        node.name = nameOf(clientGroupId);
        at_.emplace(clientGroupId, groups_.size());
        groups_.push_back(node);
        return groups_.back();
    }

private:
    String nameOf(int64_t clientGroupId) {
        const auto named = names_.find(clientGroupId);
        if (named != names_.end()) return named->second;
        tqorm::tqTClientGroup row(db_);
        row.f_client_group_id.setValue(clientGroupId);
        tqGetRow(row, u"IDS_GET_CLIENT_GROUP_INFO_ERROR", tqCause::dropped);
        return row.f_group.getValue().text;
    }

    tqorm::tqDatabase* db_;
    std::vector<Node>& groups_;
    std::unordered_map<int64_t, std::size_t> at_;
    std::unordered_map<int64_t, String> names_;
};

// The account's type-2 clients whose binding the user's own row holds: the
// user's rows for them in one select, the first row of a client deciding,
// as a look-up of the user's row finds it. A failing select raises the
// mapping layer's exception.
std::unordered_set<int64_t> boundByUser(tqorm::tqDatabase* db, int64_t accountId, int64_t userId) {
    tqorm::tqTUserClient link;
    tqorm::tqTClient client;
    tqorm::tqSelect select = tqSelectOf(
        {&link, &client}, {&link.f_client_id, &link.f_bind},
        tqEquals(link.f_user_id, userId) && client.f_client_id == link.f_client_id &&
            tqEquals(client.f_account_id, accountId) && tqEquals(client.f_type, CLIENT_TYPE_BOUND),
        {tqAscending(link.f_user_client_id)});
    // The user's rows in key order, whatever share of the table they are.
    select.forceIndex = kelvo::schema::referenceIndex(link.f_user_id);
    std::unordered_set<int64_t> seen, bound;
    tqSelectRows(db, select).forEach([&] {
        const int64_t clientId = link.f_client_id.getValue().int64Value;
        if (seen.insert(clientId).second && link.f_bind.getValue().intValue != 0) bound.insert(clientId);
    });
    return bound;
}

}  // namespace

void tqAddClientToGroupNode(tqorm::tqDatabase* db, int64_t clientGroupId, const tqMemberInfo& member,
                            std::vector<tqGroupInfo>& groups) {
    GroupNodes<tqGroupInfo>(db, groups).of(clientGroupId).members.push_back(member);
}

void tqAddAuthenClientToGroupNode(tqorm::tqDatabase* db, int64_t clientGroupId, const tqAuthenClientInfo& info,
                                  std::vector<tqAuthenClientGroup>& groups) {
    GroupNodes<tqAuthenClientGroup>(db, groups).of(clientGroupId).members.push_back(info);
}

namespace {

// Which of the account's clients a tree lists: those `held` names
// (authorised), or the undeleted ones it does not name; `heldByUser`, when
// not 0, is the user whose rows `held` reads, so that a failing read can
// tell the user's rows from the clients (heldTreeRows).
struct TreeClients {
    tqorm::tqRawExpr held;
    bool anyHeld = false;  // false: nothing held, `held` unused
    int64_t heldByUser = 0;
    bool authorised = true;

    // The condition on `client`.
    tqorm::tqRawExpr where(const tqorm::tqTClient& client, int64_t accountId) const {
        const tqorm::tqRawExpr ofAccount(tqEquals(client.f_account_id, accountId));
        if (authorised) return tqorm::tqRawExpr(ofAccount && held);
        if (!anyHeld) return tqorm::tqRawExpr(ofAccount && tqEquals(client.f_deleted, 0));
        return tqorm::tqRawExpr(ofAccount && tqEquals(client.f_deleted, 0) && !held);
    }
};

// The clients of a host id list (already checked), as TreeClients.
TreeClients listedClients(const tqorm::tqTClient& client, const String& ids, bool authorised) {
    TreeClients clients;
    if (!ids.isEmpty()) {
        clients.held = tqorm::tqRawExpr(tqorm::tqIn(client.f_client_id, ids));
        clients.anyHeld = true;
    }
    clients.authorised = authorised;
    return clients;
}

// The clients the user holds a row for, as TreeClients.
TreeClients clientsHeldBy(tqorm::tqDatabase* db, const tqorm::tqTClient& client, int64_t userId, bool authorised) {
    TreeClients clients;
    clients.held = heldBy(db, client, userId);
    clients.anyHeld = true;
    clients.heldByUser = userId;
    clients.authorised = authorised;
    return clients;
}

void loadClientTree(tqorm::tqDatabase* db, int64_t accountId, tqorm::tqTClient& client, const TreeClients& clients,
                    std::vector<tqGroupInfo>& groups) {
    const tqorm::tqRawExpr where = clients.where(client, accountId);
    std::vector<tqorm::tqField*> columns = tqClientNameColumns(client);
    columns.push_back(&client.f_client_group_id);
    const tqRows rows = heldTreeRows(db, tqSelectOf(client, columns, where, {tqAscending(client.f_client_id)}),
                                     clients.heldByUser, clients.authorised);
    if (rows.empty()) return;
    GroupNodes<tqGroupInfo> nodes(db, groups);
    nodes.readGroupsOf(where);
    rows.forEach([&] { nodes.of(client.f_client_group_id.getValue().int64Value).members.push_back(memberOf(client)); });
}

void loadAuthenClientTree(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, tqorm::tqTClient& client,
                          const TreeClients& clients, std::vector<tqAuthenClientGroup>& groups) {
    const tqorm::tqRawExpr where = clients.where(client, accountId);
    const tqRows rows =
        heldTreeRows(db, tqSelectOf(client, tqAuthenClientColumns(client), where, {tqAscending(client.f_client_id)}),
                     clients.heldByUser, true);
    if (rows.empty()) return;
    bool anyBoundType = false;
    rows.forEach([&] { anyBoundType = anyBoundType || client.f_type.getValue().intValue == CLIENT_TYPE_BOUND; });
    // Only a type-2 client asks whether the user's own row binds it.
    const std::unordered_set<int64_t> bound =
        anyBoundType ? boundByUser(db, accountId, userId) : std::unordered_set<int64_t>();
    GroupNodes<tqAuthenClientGroup> nodes(db, groups);
    nodes.readGroupsOf(where);
    rows.forEach([&] {
        tqAuthenClientInfo info = tqInfoOf<tqAuthenClientInfo>(client);
        const bool boundType = info.type == CLIENT_TYPE_BOUND;
        const bool userBound = boundType && bound.count(client.f_client_id.getValue().int64Value) != 0;
        // A binding to another user, or to this one without its bound row
        // for a type-2 client, is no binding of this user's.
        info.isBind = info.bindId != 0 && info.bindId == userId && (!boundType || userBound) ? 1 : 0;
        info.authenClient = boundType ? (userBound ? 1 : 2) : 0;
        nodes.of(client.f_client_group_id.getValue().int64Value).members.push_back(info);
    });
}

}  // namespace

void tqLoadClientTree(tqorm::tqDatabase* db, int64_t accountId, const String& clientIdList,
                      std::vector<tqGroupInfo>& groups, bool authorised) {
    if (authorised && clientIdList.isEmpty()) return;
    const String ids = tqIdListText(clientIdList, u"IDS_GET_CLIENTS_INFO_ERROR");
    tqorm::tqTClient client;
    loadClientTree(db, accountId, client, listedClients(client, ids, authorised), groups);
}

void tqLoadAuthenClientTree(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, const String& clientIdList,
                            std::vector<tqAuthenClientGroup>& groups) {
    if (clientIdList.isEmpty()) return;
    const String ids = tqIdListText(clientIdList, u"IDS_GET_CLIENTS_INFO_ERROR");
    tqorm::tqTClient client;
    loadAuthenClientTree(db, accountId, userId, client, listedClients(client, ids, true), groups);
}

int64_t tqUserDBManager::getAuthenClients(int64_t accountId, int64_t userId, int64_t /*unused*/,
                                          std::vector<tqGroupInfo>& groups) {
    groups.clear();
    // The server picks the user's clients: no id list goes back and forth.
    tqorm::tqTClient client;
    loadClientTree(_database, accountId, client, clientsHeldBy(_database, client, userId, true), groups);
    return 0;
}

int64_t tqUserDBManager::getUnauthenClients(int64_t accountId, bool isGroup, int64_t userId, int64_t /*unused*/,
                                            std::vector<tqGroupInfo>& groups) {
    groups.clear();
    tqorm::tqTClient client;
    // A group holds no client rows: it is offered every undeleted client.
    loadClientTree(_database, accountId, client,
                   isGroup ? listedClients(client, String(), false) : clientsHeldBy(_database, client, userId, false), groups);
    return 0;
}

int64_t tqUserDBManager::getAuthenClientsForHome(int64_t accountId, int64_t userId, int64_t /*unused*/,
                                                 std::vector<tqAuthenClientGroup>& groups) {
    groups.clear();
    tqorm::tqTClient client;
    loadAuthenClientTree(_database, accountId, userId, client, clientsHeldBy(_database, client, userId, true), groups);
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
                                               tqVisibleToUser(db, client, role, accountId, userId),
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
