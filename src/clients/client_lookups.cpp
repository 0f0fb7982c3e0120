// Single-row reads of a client or a client group.
#include "clients/client_manager.h"
#include "clients/client_rows.h"
#include "core/row_reads.h"
#include "records/client_records.h"
#include "records/job_records.h"
#include "schema/client_tables.h"

// Reads one row of t_client or its group table and returns a single column, or fills an info
// record from it. Each method sets the key columns on a fresh row object, reads it, then takes the
// field, so nothing is shared between calls and no order is needed. Where an account id is given
// it is set with the id, so a row of another account is not matched. Reads go through tqFindRow or
// tqGetRow with a catalogue key, except three that call get() directly.
int64_t tqGetClientId(tqorm::tqDatabase* db, int64_t accountId, const cpp::lang::String& machineCode) {
    tqorm::tqTClient client(db);
    client.f_machine_code.setValue(machineCode);
    client.f_account_id.setValue(accountId);
    tqFindRow(client, u"IDS_FIND_CLIENT_ERROR", tqCause::dropped);
    return client.f_client_id.getValue().int64Value;
}

// Both the client id and the account id are set before the find, so a client id that exists only
// under another account is not matched.
cpp::lang::String tqGetClientName(tqorm::tqDatabase* db, int64_t accountId, int64_t clientId) {
    tqorm::tqTClient client(db);
    client.f_client_id.setValue(clientId);
    client.f_account_id.setValue(accountId);
    tqFindRow(client, u"IDS_FIND_CLIENT_ERROR", tqCause::dropped);
    return client.f_client_name.getValue().text;
}

// Keyed by the client id alone: any account's client is read.
int32_t tqClientDBManager::getClientType(int64_t clientId) {
    tqorm::tqTClient client(_database);
    client.f_client_id.setValue(clientId);
    tqGetRow(client, u"IDS_FIND_CLIENT_ERROR", tqCause::dropped);
    return client.f_type.getValue().intValue;
}

int64_t tqClientDBManager::getClientId(int64_t accountId, const cpp::lang::String& machineCode) {
    return tqGetClientId(_database, accountId, machineCode);
}

cpp::lang::String tqClientDBManager::getClientName(int64_t accountId, int64_t clientId) {
    return tqGetClientName(_database, accountId, clientId);
}

// Returns the same column as getClientMac, but reads through get() with no catalogue key, so a
// missing row or failing read is not turned into "IDS_FIND_CLIENT_ERROR".
cpp::lang::String tqClientDBManager::getMachineCodeByClientId(int64_t clientId) {
    tqorm::tqTClient client(_database);
    client.f_client_id.setValue(clientId);
    client.get();
    return client.f_machine_code.getValue().text;
}

cpp::lang::String tqClientDBManager::getClientMac(int64_t clientId) {
    tqorm::tqTClient client(_database);
    client.f_client_id.setValue(clientId);
    tqGetRow(client, u"IDS_FIND_CLIENT_ERROR", tqCause::dropped);
    return client.f_machine_code.getValue().text;
}

int32_t tqClientDBManager::getClientPriority(int64_t accountId, int64_t clientId) {
    tqorm::tqTClient client(_database);
    client.f_account_id.setValue(accountId);
    client.f_client_id.setValue(clientId);
    tqGetRow(client, u"IDS_FIND_CLIENT_ERROR", tqCause::dropped);
    return client.f_priority.getValue().intValue;
}

int32_t tqClientDBManager::getClientOsType(int64_t clientId) {
    tqorm::tqTClient client(_database);
    client.f_client_id.setValue(clientId);
    tqGetRow(client, u"IDS_FIND_CLIENT_ERROR", tqCause::dropped);
    return client.f_os_type.getValue().intValue;
}

cpp::lang::String tqClientDBManager::getClientVer(int64_t clientId) {
    tqorm::tqTClient client(_database);
    client.f_client_id.setValue(clientId);
    tqGetRow(client, u"IDS_FIND_CLIENT_ERROR", tqCause::dropped);
    return client.f_ver.getValue().text;
}

// Read by get() directly, without a catalogue key; the account id is part of the key as in
// getClientPriority.
int64_t tqClientDBManager::getClientBindId(int64_t accountId, int64_t clientId) {
    tqorm::tqTClient client(_database);
    client.f_account_id.setValue(accountId);
    client.f_client_id.setValue(clientId);
    client.get();
    return client.f_cluster_bind_id.getValue().int64Value;
}

// The account id narrows the key, so another account's group is not matched; read by get() without
// a catalogue key.
cpp::lang::String tqClientDBManager::getGroupName(int64_t accountId, int64_t groupId) {
    tqorm::tqTClientGroup group(_database);
    group.f_account_id.setValue(accountId);
    group.f_client_group_id.setValue(groupId);
    group.get();
    return group.f_group.getValue().text;
}

// The two getClientInfo overloads read the same row the same way and differ only in which
// tqFillInfo overload fills `info`.
void tqClientDBManager::getClientInfo(int64_t accountId, int64_t clientId, tqClientInfoForDB& info) {
    tqorm::tqTClient client(_database);
    client.f_account_id.setValue(accountId);
    client.f_client_id.setValue(clientId);
    tqGetRow(client, u"IDS_GET_CLIENT_INFO_ERROR", tqCause::dropped);
    tqFillInfo(info, client);
}

void tqClientDBManager::getClientInfo(int64_t accountId, int64_t clientId, tqClientInfo& info) {
    tqorm::tqTClient client(_database);
    client.f_account_id.setValue(accountId);
    client.f_client_id.setValue(clientId);
    tqGetRow(client, u"IDS_GET_CLIENT_INFO_ERROR", tqCause::dropped);
    tqFillInfo(info, client);
}
