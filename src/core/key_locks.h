// Lock forms of rows named by their key (core/row_locks.h gives the order
// they are taken in and where requests meet): an owner's row, a row read
// whole before it is written, the rows a write names, a write by key.
//
// Each step reads, or writes, through the primary key alone: only the rows
// of the keys given are locked (a key with no row locks the gap where it
// would stand, and nothing else). Two requests meet only on a row both
// name: the one that comes second waits until the first commits and then
// reads what it committed, or finds the row gone. Two requests that lock
// rows of overlapping key lists in one statement queue in key order. Each
// is one statement in the caller's transaction (outside one, its lock lasts
// for the statement alone); a failing one raises the mapping layer's
// exception, a lost lock conflict included, unless the step names a key.
#pragma once

#include <cstdint>

#include "core/rows.h"
#include "corra/string.h"
#include "relmap/expr.h"
#include "relmap/field.h"
#include "relmap/sql.h"
#include "relmap/table.h"

namespace tqorm {
class tqDatabase;
}

// Locks the row of `source` whose key column `keyColumn` holds `key`, found
// through the primary key alone (only that row is locked): true; false when
// no row has that key (nothing is locked but the key's gap). `shared`: a
// share lock (LOCK IN SHARE MODE), for a row that several writes only name
// (they run side by side) while its deletion, which locks it for writing,
// waits for them.
bool tqLockRow(tqorm::tqDatabase* db, const tqorm::tqTable& source, tqorm::tqField& keyColumn, int64_t key,
               bool shared = false);

// Locks the account `accountId`'s row, the owner of the account's names
// (its domains, groups, bindings, strategy names): true; false when there
// is no such account. Requests of one account that take it queue on it.
bool tqLockAccountRow(tqorm::tqDatabase* db, int64_t accountId);

// Locks the user `userId`'s row, the owner of a user's own names (job
// groups, job names, the shell job): true; false when there is no such
// user. Requests of one user that take it queue on it.
bool tqLockUserRow(tqorm::tqDatabase* db, int64_t userId);

// The rows `select` names by key (its condition an IN list of its single
// source's key column, with conditions on the row itself, such as its
// account), read through the primary key alone, hence in key order, and
// locked for writing or, `shared`, for sharing (LOCK IN SHARE MODE) until
// the caller's transaction ends; gives them (tqSelectRows, core/rows.h): a
// key with no row, or whose row fails the other conditions, gives none. Two
// such locks of overlapping rows queue in key order instead of each holding
// a row the other waits for. For the rows a write names (the clients or
// strategies a grant names, the media servers a job names, the users an
// edit rewrites): shared where several writes only name them, while a
// deletion, locking for writing, waits for them.
tqRows tqLockRowsByKey(tqorm::tqDatabase* db, tqorm::tqSelect select, bool shared);

// tqTryReadRow (core/queries.h) of `select`, whose condition names its rows
// by key (the key column equal to a key, with conditions on the row itself
// or, over a join, the other sources' rows named by their keys too), read
// through the primary keys alone and locked for writing until the caller's
// transaction ends: true; false for no row (only the keys' gaps are then
// locked). For a row checked present before a write (an account still due
// for deletion, a user and a client of one account).
bool tqTryLockByKey(tqorm::tqDatabase* db, tqorm::tqSelect select);

// Loads into every member of `row` the row of its table that `where` names
// by its key (a condition on the key column, with others the row must also
// meet), found through the primary key alone and locked for writing until
// the caller's transaction ends (tqTryLockByKey): true; false when there is
// none (only "no row": a failing select raises the mapping exception). For
// a row a write reads and then changes, or keeps while it writes rows that
// name it.
bool tqTryLockWholeRow(tqorm::tqDatabase* db, tqorm::tqTable& row, const tqorm::tqExpr& where);

// The same for a row the step needs: none raises the catalogue error for
// `errorKey` (no cause); a failing select raises it too, dropping the
// mapping exception.
void tqLockWholeRow(tqorm::tqDatabase* db, tqorm::tqTable& row, const tqorm::tqExpr& where,
                    const cpp::lang::String& errorKey);

// tqLockWholeRow of the row of the account `accountId` whose key column
// `keyColumn` holds `key`, into `row` (made with the database): a write the
// read decides then commits before a deletion of the row, or the deletion
// first and the row is not found (the error for `errorKey`).
void tqReadAccountRowLocked(tqorm::tqTable& row, tqorm::tqField& keyColumn, const tqorm::tqField& accountColumn,
                            int64_t key, int64_t accountId, const cpp::lang::String& errorKey);

// Runs `update`, whose condition names the rows of its first source by key
// (the key column equal to a key, or in a list, with conditions on the row
// itself or on rows of the other sources it joins), finding them, and
// locking them, through the primary key alone: an index that another of
// its conditions could use (an owner's column, a second reference) would
// lock every row of it that the scan passes, and meet every request that
// writes one of them. Gives the number of rows changed; a failing statement
// raises the mapping layer's exception.
int64_t tqUpdateByKey(tqorm::tqDatabase* db, tqorm::tqUpdate update);
