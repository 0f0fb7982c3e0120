// Lock forms of rows named by their key.
#include "core/key_locks.h"

#include <utility>

#include "core/library.h"
#include "core/queries.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"
#include "schema/user_tables.h"

bool tqLockRow(tqorm::tqDatabase* db, const tqorm::tqTable& source, tqorm::tqField& keyColumn, int64_t key,
               bool shared) {
    // Reads only the key column, under a condition of key equality, which is enough to take the
    // lock.
    tqorm::tqSelect select = tqSelectOf(source, {&keyColumn}, tqEquals(keyColumn, key));
    select.byKey = true;
    // Exactly one of the two lock modes is set, chosen by shared.
    select.forUpdate = !shared;
    select.forShare = shared;
    return tqTryReadRow(db, select);
}

// select is taken by value, so the lock flags never reach the caller's copy.
tqRows tqLockRowsByKey(tqorm::tqDatabase* db, tqorm::tqSelect select, bool shared) {
    select.byKey = true;
    select.forUpdate = !shared;
    select.forShare = shared;
    return tqSelectRows(db, select);
}

bool tqLockAccountRow(tqorm::tqDatabase* db, int64_t accountId) {
    tqorm::tqTAccount account;
    // A local table object that serves only to name the table and its key column for tqLockRow.
    return tqLockRow(db, account, account.f_account_id, accountId);
}

bool tqLockUserRow(tqorm::tqDatabase* db, int64_t userId) {
    tqorm::tqTUser user;
    return tqLockRow(db, user, user.f_user_id, userId);
}

bool tqTryLockByKey(tqorm::tqDatabase* db, tqorm::tqSelect select) {
    select.byKey = true;
    // Always an exclusive lock, whatever the caller set.
    select.forUpdate = true;
    return tqTryReadRow(db, select);
}

bool tqTryLockWholeRow(tqorm::tqDatabase* db, tqorm::tqTable& row, const tqorm::tqExpr& where) {
    // Selecting every field of row loads the whole locked row into its members.
    return tqTryLockByKey(db, tqSelectOf(row, row.fields, where));
}

void tqLockWholeRow(tqorm::tqDatabase* db, tqorm::tqTable& row, const tqorm::tqExpr& where,
                    const cpp::lang::String& errorKey) {
    // A select that fails raises the error for errorKey with no cause attached. A missing row is
    // reported as false and handled on the next line.
    const bool found = tqStep(errorKey, tqCause::dropped, [&] { return tqTryLockWholeRow(db, row, where); });
    if (!found) throw tqCatalogueError(errorKey);
}

void tqReadAccountRowLocked(tqorm::tqTable& row, tqorm::tqField& keyColumn, const tqorm::tqField& accountColumn,
                            int64_t key, int64_t accountId, const cpp::lang::String& errorKey) {
    // Uses the connection row was made with. A row with the key but owned by another account reads
    // as not found and raises the error for errorKey.
    tqLockWholeRow(row.database, row, tqEquals(keyColumn, key) && tqEquals(accountColumn, accountId), errorKey);
}

int64_t tqUpdateByKey(tqorm::tqDatabase* db, tqorm::tqUpdate update) {
    // Makes the statement find and lock its rows through the primary key only.
    update.byKey = true;
    return db->execute(update);
}
