// The clients a user may choose as backup sources, grouped.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "accounts/user_client_rows.h"
#include "accounts/user_manager.h"
#include "accounts/user_steps.h"
#include "clients/visible_clients.h"
#include "core/contract_ids.h"
#include "core/queries.h"
#include "core/table_loading.h"
#include "relmap/relmap.h"
#include "schema/client_tables.h"

using cpp::lang::String;

namespace {

bool byBinding(int32_t type) { return type == 1 || type == 2; }

// The rows of one table read once by key, for the names of the groups (or
// bindings) that a list of clients falls into: at the first look-up the
// account's rows in one select, then a key outside them read on its own. A
// failing select of the account's rows leaves every key to be read on its
// own.
template <class Table>
class RowsByKey {
public:
    RowsByKey(tqorm::tqDatabase* db, int64_t accountId, tqorm::tqField Table::*key)
        : db_(db), accountId_(accountId), key_(key) {}

    // The row of `id`; a key the account's rows lack is read with get, which
    // raises as get does.
    const Table& get(int64_t id) {
        if (!loaded_) loadAccountRows();
        const auto found = byKey_.find(id);
        if (found != byKey_.end()) return *found->second;
        typename tqLoadedTables<Table>::value_type row(new Table(db_));
        (*row.*key_).setValue(id);
        row->get();
        Table* kept = row.get();
        rows_.push_back(std::move(row));
        byKey_.emplace(id, kept);
        return *kept;
    }

private:
    void loadAccountRows() {
        loaded_ = true;
        Table source;
        // Rows that cannot be read here are each read on their own by get,
        // which fails as the operation's steps say.
        rows_ = tqIgnoringFailure<tqorm::tqORMException>(tqLoadedTables<Table>(), [&] {
            return tqLoadTables<Table>(db_,
                                       tqSelectOf(source, source.fields, tqEquals(source.f_account_id, accountId_)));
        });
        for (const auto& row : rows_) byKey_.emplace((*row.*key_).getValue().int64Value, row.get());
    }

    tqorm::tqDatabase* db_;
    int64_t accountId_;
    tqorm::tqField Table::*key_;
    bool loaded_ = false;
    tqLoadedTables<Table> rows_;
    std::unordered_map<int64_t, const Table*> byKey_;
};

// The rows of `select` (in key order) ordered by `group`, a column it lists,
// the key order kept within a group: what ordering by the group and then
// the key gives, without the server sorting every row the select reads.
tqRows inGroupOrder(tqorm::tqDatabase* db, const tqorm::tqSelect& select, const tqorm::tqField& group) {
    std::vector<tqorm::tqRecord> records;
    db->execute(select, &records);
    const std::size_t column = static_cast<std::size_t>(
        std::find(select.fields.begin(), select.fields.end(), &group) - select.fields.begin());
    std::vector<std::pair<int64_t, std::size_t>> order;
    order.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) order.emplace_back(records[i].toInt64(column), i);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<tqorm::tqRecord> sorted;
    sorted.reserve(records.size());
    for (const auto& entry : order) sorted.push_back(std::move(records[entry.second]));
    return tqRows(std::move(sorted), select.fields);
}

}  // namespace

void tqUserDBManager::getBackupClients(int64_t accountId, int64_t userId, const String& category, int32_t type,
                                       std::vector<tqSourceClientGroup>& groups) {
    const DEV_USER_TYPE role = tqGetUserRole(_database, accountId, userId);
    const int32_t filter = tqGetPluginCategoryFlag(category);

    tqorm::tqTClient client;
    std::vector<tqorm::tqField*> columns = tqClientNameColumns(client);
    columns.insert(columns.end(), {&client.f_status, &client.f_agent_kinds, &client.f_client_group_id,
                                   &client.f_cluster_bind_id});
    // The server picks the clients the user sees; a bound row may name
    // another account's client: only the account's. Rows of one group come
    // together; the client id keeps the order fixed.
    tqorm::tqField& groupColumn = byBinding(type) ? client.f_cluster_bind_id : client.f_client_group_id;
    tqRows rows;
    try {
        rows = inGroupOrder(_database,
                            tqSelectOf(client, columns,
                                       tqEquals(client.f_account_id, accountId) &&
                                           tqVisibleToUser(_database, client, role, accountId, userId),
                                       {tqAscending(client.f_client_id)}),
                            groupColumn);
    } catch (const tqorm::tqORMException&) {
        // A failure of the part that decides what the user sees is that
        // part's error; a user who sees nothing reads no client.
        if (tqSeesNoClient(_database, role, accountId, userId)) return;
        throw;
    }
    // A user who sees no client at all gets nothing, not an empty group.
    if (rows.empty() && tqSeesNoClient(_database, role, accountId, userId)) return;

    RowsByKey<tqorm::tqTClientClusterBind> binds(_database, accountId, &tqorm::tqTClientClusterBind::f_cluster_bind_id);
    RowsByKey<tqorm::tqTClientGroup> clientGroups(_database, accountId, &tqorm::tqTClientGroup::f_client_group_id);
    tqSourceClientGroup current;
    rows.forEach([&] {
        if (!tqHasFlag(client.f_agent_kinds.getValue().intValue, filter)) return;
        int64_t key = client.f_client_group_id.getValue().int64Value;
        if (byBinding(type)) {
            key = client.f_cluster_bind_id.getValue().int64Value;
            if (key < 1) return;
            // A binding that is gone, or cannot be read, lists none of its
            // clients.
            const bool ofType = tqIgnoringFailure<cpp::lang::Exception>(
                false, [&] { return binds.get(key).f_bind_type.getValue().intValue == type; });
            if (!ofType) return;
        }
        if (key != current.id) {
            // Clients of no client group (key 0) form a group of their own.
            if (current.id != 0 || !current.members.empty()) groups.push_back(current);
            current = tqSourceClientGroup();
            if (byBinding(type)) {
                const tqorm::tqTClientClusterBind& bind = binds.get(key);
                current.id = bind.f_cluster_bind_id.getValue().int64Value;
                current.name = bind.f_bind_name.getValue().text;
            } else {
                const tqorm::tqTClientGroup& group = clientGroups.get(key);
                current.id = group.f_client_group_id.getValue().int64Value;
                current.name = group.f_group.getValue().text;
            }
        }
        current.members.push_back(tqInfoOf<tqSourceClientMember>(client));
    });
    groups.push_back(current);
}
