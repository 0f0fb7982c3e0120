// The clients a user sees: its bound clients, or the account's present
// clients for a role.
#include "clients/visible_clients.h"

#include <vector>

#include "core/library.h"
#include "core/queries.h"
#include "core/row_reads.h"
#include "records/client_records.h"
#include "relmap/relmap.h"
#include "schema/client_tables.h"
#include "schema/user_tables.h"

using cpp::lang::String;

namespace {

// The ids of a one-column select joined by ","; a failure raises
// "IDS_GET_ALL_CLIENTS_FOR_USER".
String idsOf(tqorm::tqDatabase* db, const tqorm::tqSelect& select) {
    return tqorm::tqFormatIdList(
        tqStep(u"IDS_GET_ALL_CLIENTS_FOR_USER", tqCause::dropped, [&] { return tqSelectIds(db, select); }));
}

// The bound clients of the account's user: a user id of another account
// gives none.
String boundClients(tqorm::tqDatabase* db, int64_t accountId, int64_t userId) {
    tqorm::tqTUserClient link;
    tqorm::tqTUser user;
    const tqorm::tqRawExpr bound(tqEquals(link.f_user_id, userId) && tqEquals(link.f_bind, 1));
    const tqorm::tqSelect select =
        tqSelectOf({&link, &user}, {&link.f_client_id},
                   bound && user.f_user_id == link.f_user_id && tqEquals(user.f_account_id, accountId),
                   {tqAscending(link.f_user_client_id)});
    return idsOf(db, select);
}

// The select of the bound clients' ids, unordered, for a condition or a
// probe.
tqorm::tqSelect boundSelect(tqorm::tqTUserClient& link, tqorm::tqTUser& user, int64_t accountId, int64_t userId) {
    const tqorm::tqRawExpr bound(tqEquals(link.f_user_id, userId) && tqEquals(link.f_bind, 1));
    tqorm::tqSelect select =
        tqSelectOf({&link, &user}, {&link.f_client_id},
                   bound && user.f_user_id == link.f_user_id && tqEquals(user.f_account_id, accountId));
    return select;
}

// The account's present clients of a type other than 2.
tqorm::tqRawExpr presentUnbound(const tqorm::tqTClient& client) {
    return tqorm::tqRawExpr(tqEquals(client.f_deleted, 0) && tqNotEquals(client.f_type, CLIENT_TYPE_BOUND));
}

String accountClients(tqorm::tqDatabase* db, int64_t accountId, bool withoutBoundType) {
    tqorm::tqTClient client;
    const tqorm::tqRawExpr present(tqEquals(client.f_account_id, accountId) && tqEquals(client.f_deleted, 0));
    const tqorm::tqRawExpr where = withoutBoundType
                                       ? tqorm::tqRawExpr(present && tqNotEquals(client.f_type, CLIENT_TYPE_BOUND))
                                       : present;
    return idsOf(db, tqSelectOf(client, {&client.f_client_id}, where, {tqAscending(client.f_client_id)}));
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

tqorm::tqRawExpr tqVisibleToUser(tqorm::tqDatabase* db, const tqorm::tqTClient& client, DEV_USER_TYPE type,
                                 int64_t accountId, int64_t userId) {
    tqorm::tqTUserClient link;
    tqorm::tqTUser user;
    const tqorm::tqRawExpr bound =
        tqInSelect(client.f_client_id, boundSelect(link, user, accountId, userId), db->getType());
    if (type == DEV_USER_NORMAL) return bound;
    // The plain test first: the bound rows are looked at only for a client
    // it leaves out.
    return tqorm::tqRawExpr(presentUnbound(client) || bound);
}

bool tqSeesNoClient(tqorm::tqDatabase* db, DEV_USER_TYPE type, int64_t accountId, int64_t userId) {
    return tqStep(u"IDS_GET_ALL_CLIENTS_FOR_USER", tqCause::dropped, [&] {
        tqorm::tqTUserClient link;
        tqorm::tqTUser user;
        tqorm::tqSelect bound = boundSelect(link, user, accountId, userId);
        bound.limit = 1;
        if (tqTryReadRow(db, bound)) return false;
        if (type == DEV_USER_NORMAL) return true;
        tqorm::tqTClient client;
        tqorm::tqSelect present =
            tqSelectOf(client, {&client.f_client_id}, tqEquals(client.f_account_id, accountId) && presentUnbound(client));
        present.limit = 1;
        return !tqTryReadRow(db, present);
    });
}
