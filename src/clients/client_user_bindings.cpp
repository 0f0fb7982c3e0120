// User bindings of clients: the user binding id a client carries, and the
// binding flag of a user's row of a client.
#include "clients/client_manager.h"
#include "core/queries.h"
#include "relmap/relmap.h"
#include "schema/client_tables.h"

namespace {

// Stores `userBindId` on the client `clientId`.
void setUserBindId(tqorm::tqDatabase* db, int64_t clientId, int64_t userBindId) {
    tqorm::tqTClient client;
    client.f_user_bind_id.setValue(userBindId);
    tqUpdateWhere(db, client, {&client.f_user_bind_id}, tqEquals(client.f_client_id, clientId));
}

}  // namespace

void tqClientDBManager::permitBind(int64_t userBindId, int64_t clientId) {
    setUserBindId(_database, clientId, userBindId);
}

void tqClientDBManager::delBind(int64_t /*userBindId*/, int64_t clientId) {
    setUserBindId(_database, clientId, 0);
}

void tqClientDBManager::updateBindStatus(int64_t userId, int64_t clientId) {
    tqorm::tqTUserClient link;
    link.f_bind.setValue(1);
    tqUpdateWhere(_database, link, {&link.f_bind},
                  tqEquals(link.f_user_id, userId) && tqEquals(link.f_client_id, clientId));
}

int64_t tqClientDBManager::getExsitALBind(int64_t clientId) {
    tqorm::tqTClient client(_database);
    client.f_client_id.setValue(clientId);
    client.get();
    return client.f_user_bind_id.getValue().int64Value;
}
