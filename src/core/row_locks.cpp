// Row locks for checks that guard a write.
#include "core/row_locks.h"

#include <utility>

#include "core/library.h"
#include "core/queries.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"
#include "schema/schema_generator.h"
#include "schema/user_tables.h"

bool tqLockRow(tqorm::tqDatabase* db, const tqorm::tqTable& source, tqorm::tqField& keyColumn, int64_t key) {
    tqorm::tqSelect select = tqSelectOf(source, {&keyColumn}, tqEquals(keyColumn, key));
    select.byKey = true;
    select.forUpdate = true;
    return tqTryReadRow(db, select);
}

bool tqLockAccountRow(tqorm::tqDatabase* db, int64_t accountId) {
    tqorm::tqTAccount account;
    return tqLockRow(db, account, account.f_account_id, accountId);
}

bool tqLockUserRow(tqorm::tqDatabase* db, int64_t userId) {
    tqorm::tqTUser user;
    return tqLockRow(db, user, user.f_user_id, userId);
}

int64_t tqCountLocked(tqorm::tqDatabase* db, const tqorm::tqTable& source, const tqorm::tqExpr& where) {
    tqorm::tqSelect select = tqSelectOf(source, {}, where);
    select.forUpdate = true;
    return tqCount(db, select);
}

bool tqTryReadRowLocked(tqorm::tqDatabase* db, tqorm::tqSelect select) {
    select.forUpdate = true;
    return tqTryReadRow(db, select);
}

bool tqTryReadNameLocked(tqorm::tqDatabase* db, tqorm::tqSelect select, const kelvo::schema::IndexRegistration& index) {
    select.forceIndex = index.name();
    return tqTryReadRowLocked(db, std::move(select));
}

bool tqTryLockWholeRow(tqorm::tqDatabase* db, tqorm::tqTable& row, const tqorm::tqExpr& where) {
    tqorm::tqSelect select = tqSelectOf(row, row.fields, where);
    select.byKey = true;
    select.forUpdate = true;
    return tqTryReadRow(db, select);
}

void tqLockWholeRow(tqorm::tqDatabase* db, tqorm::tqTable& row, const tqorm::tqExpr& where,
                    const cpp::lang::String& errorKey) {
    const bool found = tqStep(errorKey, tqCause::dropped, [&] { return tqTryLockWholeRow(db, row, where); });
    if (!found) throw tqCatalogueError(errorKey);
}

void tqReadAccountRowLocked(tqorm::tqTable& row, tqorm::tqField& keyColumn, const tqorm::tqField& accountColumn,
                            int64_t key, int64_t accountId, const cpp::lang::String& errorKey) {
    tqLockWholeRow(row.database, row, tqEquals(keyColumn, key) && tqEquals(accountColumn, accountId), errorKey);
}
