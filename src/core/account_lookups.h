// Lookups of an account by its name and of a console server by its MAC,
// for every area that knows them so: below the managers, so that each area
// reads them on its own connection without including the account manager.
#pragma once

#include <cstdint>

#include "corra/string.h"

namespace tqorm {
class tqDatabase;
class tqField;
class tqTable;
}

// The f_account_id of the account named `accountName` (compared as the
// server compares the column). No such account raises "IDS_FIND_ACCOUNT_ERROR"
// with error id 1; a failing query raises the same text with
// NO_MAPPED_ERROR_ID. Changes nothing.
int64_t tqGetAccountId(tqorm::tqDatabase* db, const cpp::lang::String& accountName);

// The f_account of the account `accountId`. No such account, or a failing
// lookup, raises "IDS_FIND_ACCOUNT_ERROR" (NO_MAPPED_ERROR_ID, no cause).
cpp::lang::String tqGetAccountName(tqorm::tqDatabase* db, int64_t accountId);

// The f_console_svr_id of the console server with MAC `mac`; 0 when there
// is none or the lookup fails in any way. Raises only a lost lock conflict
// of the caller's transaction.
int64_t findConsoleSvrIdByMac(tqorm::tqDatabase* db, const cpp::lang::String& mac);

// Whether a row of `source` has `id` in `idColumn` and `accountId` in
// `accountColumn` (both columns of `source`). An id of another account's
// row and an id that no row has answer false alike: the next row some
// account creates would take an unused id. One select, run in the caller's
// transaction when there is one, that share-locks the row found (LOCK IN
// SHARE MODE, through the key: core/row_locks.h) until that transaction
// ends, so that the row stays there, of the account, until the write the
// check guards commits; a failing one raises the mapping exception.
bool tqIsAccountRow(tqorm::tqDatabase* db, const tqorm::tqTable& source, tqorm::tqField& idColumn,
                    const tqorm::tqField& accountColumn, int64_t id, int64_t accountId);

// Raises the catalogue error `key` (NO_MAPPED_ERROR_ID, no cause) unless
// tqIsAccountRow; a failing select raises the same key, dropping the
// mapping exception. Run it in the transaction of the write it guards,
// before that write's first statement.
void tqRequireAccountRow(tqorm::tqDatabase* db, const tqorm::tqTable& source, tqorm::tqField& idColumn,
                         const tqorm::tqField& accountColumn, int64_t id, int64_t accountId,
                         const cpp::lang::String& key);
