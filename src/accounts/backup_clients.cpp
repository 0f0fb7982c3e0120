// The clients a user may choose as backup sources, grouped.
#include <vector>

#include "accounts/user_manager.h"
#include "core/helpers.h"
#include "core/id_list.h"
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
    tqorm::tqSelect select;
    select.addSource(client);
    select.fields = {&client.f_client_id,  &client.f_client_name,     &client.f_host_name,
                     &client.f_status,     &client.f_agent_kinds,     &client.f_client_group_id,
                     &client.f_cluster_bind_id};
    // A bound row may name another account's client: only the account's.
    select.condition = tqorm::tqRawExpr(client.f_account_id == String::toString(accountId) &&
                                        tqorm::tqRawExpr(tqorm::tqIn(client.f_client_id, ids)));
    // Rows of one group come together; the client id keeps the order fixed.
    select.orderBy.emplace_back(true, byBinding(type) ? &client.f_cluster_bind_id : &client.f_client_group_id);
    select.orderBy.emplace_back(true, &client.f_client_id);
    std::vector<tqorm::tqRecord> rows;
    _database->execute(select, &rows);

    tqSourceClientGroup current;
    for (const tqorm::tqRecord& row : rows) {
        if (!tqHasFlag(row.toInt(4), filter)) continue;
        int64_t key = row.toInt64(5);
        if (byBinding(type)) {
            key = row.toInt64(6);
            if (key < 1) continue;
            tqorm::tqTClientClusterBind bind(_database);
            bind.f_cluster_bind_id.setValue(key);
            try {
                bind.get();
            } catch (const cpp::lang::Exception&) {
                continue;
            }
            if (bind.f_bind_type.getValue().intValue != type) continue;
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
        tqSourceClientMember member;
        member.id = row.toInt64(0);
        member.status = row.toInt(3);
        member.name = String::format(u"%s (%s)", row.toString(1), row.toString(2));
        current.members.push_back(member);
    }
    groups.push_back(current);
}
