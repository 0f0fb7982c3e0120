// The clients a user sees: its bound clients, or the account's present
// clients for a role.
#include "clients/visible_clients.h"

#include <vector>

#include "core/library.h"
#include "records/client_records.h"
#include "relmap/relmap.h"
#include "schema/client_tables.h"
#include "schema/user_tables.h"

using cpp::lang::String;

namespace {


// The ids of a one-column select joined by ","; a failure raises
// "IDS_GET_ALL_CLIENTS_FOR_USER".
String idsOf(tqorm::tqDatabase* db, const tqorm::tqSelect& select) {
    std::vector<tqorm::tqRecord> rows;
    try {
        db->execute(select, &rows);
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(u"IDS_GET_ALL_CLIENTS_FOR_USER");
    }
    String ids;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) ids += u',';
        ids += rows[i].toString(0);
    }
    return ids;
}

// The bound clients of the account's user: a user id of another account
// gives none.
String boundClients(tqorm::tqDatabase* db, int64_t accountId, int64_t userId) {
    tqorm::tqTUserClient link;
    tqorm::tqTUser user;
    tqorm::tqSelect select;
    select.addSource(link);
    select.addSource(user);
    select.fields.push_back(&link.f_client_id);
    const tqorm::tqRawExpr bound(link.f_user_id == String::toString(userId) && link.f_bind == u"1");
    select.condition = tqorm::tqRawExpr(bound && user.f_user_id == link.f_user_id &&
                                        user.f_account_id == String::toString(accountId));
    select.orderBy.emplace_back(true, &link.f_user_client_id);
    return idsOf(db, select);
}

String accountClients(tqorm::tqDatabase* db, int64_t accountId, bool withoutBoundType) {
    tqorm::tqTClient client;
    tqorm::tqSelect select;
    select.addSource(client);
    select.fields.push_back(&client.f_client_id);
    const tqorm::tqRawExpr present(client.f_account_id == String::toString(accountId) && client.f_deleted == u"0");
    select.condition = withoutBoundType
                           ? tqorm::tqRawExpr(present && client.f_type != String::toString(CLIENT_TYPE_BOUND))
                           : present;
    select.orderBy.emplace_back(true, &client.f_client_id);
    return idsOf(db, select);
}

}  // namespace

String getAllClientsForUser(tqorm::tqDatabase* db, DEV_USER_TYPE type, int64_t accountId, int64_t userId) {
    String list = boundClients(db, accountId, userId);
    if (type != DEV_USER_NORMAL) {
        const String more = accountClients(db, accountId, true);
        if (!more.isEmpty() && !list.isEmpty()) list += u',';
        list += more;
    }
    return list;
}

String getAllClientsForAllUser(tqorm::tqDatabase* db, DEV_USER_TYPE type, int64_t accountId, int64_t userId) {
    return type == DEV_USER_NORMAL ? boundClients(db, accountId, userId) : accountClients(db, accountId, false);
}
