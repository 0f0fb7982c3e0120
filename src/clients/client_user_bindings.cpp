// User bindings of clients: the user binding id a client carries, and the
// binding flag of a user's row of a client.
#include "clients/client_manager.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/transaction.h"
#include "relmap/relmap.h"
#include "schema/client_tables.h"
#include "schema/user_tables.h"

int64_t tqLockUserAndClient(tqorm::tqDatabase* db, int64_t userId, int64_t clientId) {
    tqorm::tqTClient client;
    tqorm::tqTUser user;
    const tqorm::tqSelect pair =
        tqSelectOf({&client, &user}, {&client.f_account_id},
                   tqEquals(client.f_client_id, clientId) && tqEquals(user.f_user_id, userId) &&
                       client.f_account_id == user.f_account_id);
    // Both rows by their keys: those two rows are locked, nothing beside.
    if (tqTryLockByKey(db, pair)) return client.f_account_id.getValue().int64Value;
    // Refused: tell which row the pair lacks.
    if (tqCount(db, user, tqEquals(user.f_user_id, userId)) == 0) {
        throw tqCatalogueError(u"IDS_ACCOUNT_USER_NOT_EXITS");
    }
    throw tqCatalogueError(u"IDS_FIND_CLIENT_ERROR");
}

void tqClientDBManager::permitBind(int64_t userBindId, int64_t clientId) {
    tqRunTransaction(_database, [&] {
        tqLockUserAndClient(_database, userBindId, clientId);
        tqorm::tqTClient client;
        client.f_user_bind_id.setValue(userBindId);
        tqUpdateByKey(_database, tqUpdateOf(client, {&client.f_user_bind_id}, tqEquals(client.f_client_id, clientId)));
    });
}

void tqClientDBManager::delBind(int64_t userBindId, int64_t clientId) {
    // Only the binding named is released: a client bound to another user,
    // or to none, keeps its binding.
    tqorm::tqTClient client;
    client.f_user_bind_id.setValue(int64_t{0});
    tqUpdateByKey(_database, tqUpdateOf(client, {&client.f_user_bind_id},
                                        tqEquals(client.f_client_id, clientId) &&
                                            tqEquals(client.f_user_bind_id, userBindId)));
}

void tqClientDBManager::updateBindStatus(int64_t userId, int64_t clientId) {
    tqRunTransaction(_database, [&] {
        tqLockUserAndClient(_database, userId, clientId);
        tqorm::tqTUserClient link;
        link.f_bind.setValue(1);
        // Found plainly, changed by key: a change through the user's (or the
        // client's) index would lock all the user's rows.
        tqUpdateFound(_database, link, {&link.f_bind}, link.f_user_client_id,
                      tqEquals(link.f_user_id, userId) && tqEquals(link.f_client_id, clientId));
    });
}

int64_t tqClientDBManager::getExsitALBind(int64_t clientId) {
    tqorm::tqTClient client(_database);
    client.f_client_id.setValue(clientId);
    client.get();
    return client.f_user_bind_id.getValue().int64Value;
}
