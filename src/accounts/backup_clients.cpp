// The clients a user may choose as backup sources, grouped.
#include <vector>

#include "accounts/user_client_rows.h"
#include "accounts/user_manager.h"
#include "core/helpers.h"
#include "core/id_list.h"
#include "core/queries.h"
#include "relmap/relmap.h"
#include "schema/client_tables.h"

using cpp::lang::String;

namespace {

bool byBinding(int32_t type) { return type == 1 || type == 2; }

}  // namespace

void tqUserDBManager::getBackupClients(int64_t accountId, int64_t userId, const String& category, int32_t type,
                                       std::vector<tqSourceClientGroup>& groups) {
    const DEV_USER_TYPE role = tqGetUserRole(_database, accountId, userId);
    const String ids = tqIdListText(::getAllClientsForUser(_database, role, accountId, userId), u"");
    if (ids.isEmpty()) return;
    const int32_t filter = tqGetPluginCategoryFlag(category);

    tqorm::tqTClient client;
    std::vector<tqorm::tqField*> columns = tqClientNameColumns(client);
    columns.insert(columns.end(), {&client.f_status, &client.f_agent_kinds, &client.f_client_group_id,
                                   &client.f_cluster_bind_id});
    // A bound row may name another account's client: only the account's.
    // Rows of one group come together; the client id keeps the order fixed.
    const tqRows rows = tqSelectRows(
        _database,
        tqSelectOf(client, columns,
                   tqEquals(client.f_account_id, accountId) && tqorm::tqRawExpr(tqorm::tqIn(client.f_client_id, ids)),
                   {tqAscending(byBinding(type) ? client.f_cluster_bind_id : client.f_client_group_id),
                    tqAscending(client.f_client_id)}));

    tqSourceClientGroup current;
    rows.forEach([&] {
        if (!tqHasFlag(client.f_agent_kinds.getValue().intValue, filter)) return;
        int64_t key = client.f_client_group_id.getValue().int64Value;
        if (byBinding(type)) {
            key = client.f_cluster_bind_id.getValue().int64Value;
            if (key < 1) return;
            tqorm::tqTClientClusterBind bind(_database);
            bind.f_cluster_bind_id.setValue(key);
            try {
                bind.get();
            } catch (const cpp::lang::Exception&) {
                // A binding that is gone, or cannot be read, lists none of
                // its clients.
                return;
            }
            if (bind.f_bind_type.getValue().intValue != type) return;
        }
        if (key != current.id) {
            // Clients of no client group (key 0) form a group of their own.
            if (current.id != 0 || !current.members.empty()) groups.push_back(current);
            current = tqSourceClientGroup();
            if (byBinding(type)) {
                tqorm::tqTClientClusterBind bind(_database);
                bind.f_cluster_bind_id.setValue(key);
                bind.get();
                current.id = bind.f_cluster_bind_id.getValue().int64Value;
                current.name = bind.f_bind_name.getValue().text;
            } else {
                tqorm::tqTClientGroup group(_database);
                group.f_client_group_id.setValue(key);
                group.get();
                current.id = group.f_client_group_id.getValue().int64Value;
                current.name = group.f_group.getValue().text;
            }
        }
        current.members.push_back(tqInfoOf<tqSourceClientMember>(client));
    });
    groups.push_back(current);
}
