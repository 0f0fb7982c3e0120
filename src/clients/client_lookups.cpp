// Single-row reads of a client.
#include "clients/client_manager.h"
#include "core/row_reads.h"
#include "schema/client_tables.h"

int64_t tqGetClientId(tqorm::tqDatabase* db, int64_t accountId, const cpp::lang::String& machineCode) {
    tqorm::tqTClient client(db);
    client.f_machine_code.setValue(machineCode);
    client.f_account_id.setValue(accountId);
    tqFindRow(client, u"IDS_FIND_CLIENT_ERROR");
    return client.f_client_id.getValue().int64Value;
}

cpp::lang::String tqGetClientName(tqorm::tqDatabase* db, int64_t accountId, int64_t clientId) {
    tqorm::tqTClient client(db);
    client.f_client_id.setValue(clientId);
    client.f_account_id.setValue(accountId);
    tqFindRow(client, u"IDS_FIND_CLIENT_ERROR");
    return client.f_client_name.getValue().text;
}

int32_t tqClientDBManager::getClientType(int64_t clientId) {
    tqorm::tqTClient client(_database);
    client.f_client_id.setValue(clientId);
    tqGetRow(client, u"IDS_FIND_CLIENT_ERROR");
    return client.f_type.getValue().intValue;
}
