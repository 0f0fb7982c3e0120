// Backup clients, client groups and users' clients.
#pragma once

#include <cstdint>

#include "core/manager_frame.h"
#include "corra/string.h"

class tqClientDBManager {
    TQ_MANAGER_FRAME(tqClientDBManager);

    // Client lookups. None of them tests f_deleted: a deleted client is found
    // like a live one.

    // The f_type of the client `clientId`. No such client, or a failing read,
    // raises "IDS_FIND_CLIENT_ERROR".
    int32_t getClientType(int64_t clientId);
};

// The f_client_id of the client of account `accountId` with machine code
// `machineCode` (a deleted client included). No such client, or a failing
// read, raises "IDS_FIND_CLIENT_ERROR" (NO_MAPPED_ERROR_ID, no cause).
int64_t tqGetClientId(tqorm::tqDatabase* db, int64_t accountId, const cpp::lang::String& machineCode);

// The f_client_name of the client `clientId` of account `accountId` (a
// deleted client's name as stored). A client of another account counts as
// absent. Raises as tqGetClientId.
cpp::lang::String tqGetClientName(tqorm::tqDatabase* db, int64_t accountId, int64_t clientId);

// Client counts and names.

// The number of the account's clients that are not deleted. A failing count
// raises "IDS_GET_CLIENT_COUNT_ERROR".
int64_t tqGetClientCount(tqorm::tqDatabase* db, int64_t accountId);

// The number of t_user_client rows of the user, bound or not; the account id
// takes no part. A failing count raises "IDS_GET_CLIENT_COUNT_ERROR".
int64_t tqGetUserClientCount(tqorm::tqDatabase* db, int64_t accountId, int64_t userId);

// The names of the clients of a host id list ("3,5"), joined by ", " in the
// order the database returns them, each client once, any account, deleted
// ones included; empty for an empty list (nothing is read). A list that is
// not decimal ids, or a failing select, raises "IDS_GET_CLIENT_NAME_ERROR".
cpp::lang::String tqGetClientNames(tqorm::tqDatabase* db, const cpp::lang::String& clientIdList);
