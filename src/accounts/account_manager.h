// Tenant accounts and console servers.
#pragma once

#include <cstdint>

#include "core/manager_frame.h"
#include "corra/string.h"

class tqAccountMgrDBManager {
    TQ_MANAGER_FRAME(tqAccountMgrDBManager);
};

// Lookups between account names and ids, for every manager that knows an
// account by its name.

// The f_account_id of the account named `accountName` (compared as the
// server compares the column). No such account raises "IDS_FIND_ACCOUNT_ERROR"
// with error id 1; a failing query raises the same text with
// NO_MAPPED_ERROR_ID. Changes nothing.
int64_t tqGetAccountId(tqorm::tqDatabase* db, const cpp::lang::String& accountName);

// The f_account of the account `accountId`. No such account, or a failing
// lookup, raises "IDS_FIND_ACCOUNT_ERROR" (NO_MAPPED_ERROR_ID, no cause).
cpp::lang::String tqGetAccountName(tqorm::tqDatabase* db, int64_t accountId);
