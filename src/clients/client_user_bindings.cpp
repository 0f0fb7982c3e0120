// User bindings of clients: the user binding id a client carries, and the
// binding flag of a user's row of a client.
#include "clients/client_manager.h"
#include "relmap/relmap.h"
#include "schema/client_tables.h"

using cpp::lang::String;

namespace {

// Stores `userBindId` on the client `clientId`.
void setUserBindId(tqorm::tqDatabase* db, int64_t clientId, int64_t userBindId) {
    tqorm::tqTClient client;
    tqorm::tqUpdate update;
    update.addSource(client);
    client.f_user_bind_id.setValue(userBindId);
    update.fields.push_back(&client.f_user_bind_id);
    update.condition = tqorm::tqRawExpr(client.f_client_id == String::toString(clientId));
    db->execute(update);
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
    tqorm::tqUpdate update;
    update.addSource(link);
    link.f_bind.setValue(1);
    update.fields.push_back(&link.f_bind);
    update.condition = tqorm::tqRawExpr(link.f_user_id == String::toString(userId) &&
                                        link.f_client_id == String::toString(clientId));
    _database->execute(update);
}

int64_t tqClientDBManager::getExsitALBind(int64_t clientId) {
    tqorm::tqTClient client(_database);
    client.f_client_id.setValue(clientId);
    client.get();
    return client.f_user_bind_id.getValue().int64Value;
}
