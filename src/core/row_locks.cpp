// Row locks for checks that guard a write.
#include "core/row_locks.h"

#include <algorithm>
#include <utility>

#include "core/library.h"
#include "core/queries.h"
#include "core/row_reads.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"
#include "schema/schema_generator.h"
#include "schema/user_tables.h"

bool tqLockRow(tqorm::tqDatabase* db, const tqorm::tqTable& source, tqorm::tqField& keyColumn, int64_t key,
               bool shared) {
    tqorm::tqSelect select = tqSelectOf(source, {&keyColumn}, tqEquals(keyColumn, key));
    select.byKey = true;
    select.forUpdate = !shared;
    select.forShare = shared;
    return tqTryReadRow(db, select);
}

tqRows tqLockRowsByKey(tqorm::tqDatabase* db, tqorm::tqSelect select, bool shared) {
    select.byKey = true;
    select.forUpdate = !shared;
    select.forShare = shared;
    return tqSelectRows(db, select);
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

bool tqTryReadNameLocked(tqorm::tqDatabase* db, tqorm::tqSelect select, const cpp::lang::String& index) {
    select.forceIndex = index;
    return tqTryReadRowLocked(db, std::move(select));
}

int64_t tqCountName(tqorm::tqDatabase* db, const tqorm::tqTable& source, const tqorm::tqExpr& where,
                    const cpp::lang::String& index, bool locked) {
    tqorm::tqSelect select = tqSelectOf(source, {}, where);
    if (locked) {
        select.forceIndex = index;
        select.forUpdate = true;
    }
    return tqCount(db, select);
}

int64_t tqCountAccountName(tqorm::tqDatabase* db, const tqorm::tqTable& source, const tqorm::tqField& accountColumn,
                           const tqorm::tqField& nameColumn, const tqorm::tqField& keyColumn, int64_t accountId,
                           const cpp::lang::String& name, int64_t exceptKey, bool locked) {
    return tqCountName(db, source,
                       (tqEquals(accountColumn, accountId) && nameColumn == name) && tqNotEquals(keyColumn, exceptKey),
                       kelvo::schema::referenceIndex(accountColumn), locked);
}

bool tqNameInGroups(tqorm::tqDatabase* db, const tqorm::tqTable& source, const tqorm::tqField& groupColumn,
                    const tqorm::tqField& nameColumn, tqorm::tqField& keyColumn, const std::vector<int64_t>& groupIds,
                    const cpp::lang::String& name, int64_t exceptKey, bool locked) {
    if (groupIds.empty()) return false;
    tqorm::tqSelect select = tqSelectOf(
        source, {&keyColumn},
        (tqorm::tqIn(groupColumn, tqorm::tqFormatIdList(groupIds)) && nameColumn == name) &&
            tqNotEquals(keyColumn, exceptKey));
    select.limit = 1;
    return locked ? tqTryReadNameLocked(db, select, kelvo::schema::referenceIndex(groupColumn))
                  : tqTryReadRow(db, select);
}

namespace {

// The key the first field of a select read.
int64_t keyRead(const tqorm::tqSelect& select) { return select.fields.at(0)->getValue().int64Value; }

}  // namespace

bool tqTryLockFoundRow(tqorm::tqDatabase* db, tqorm::tqTable& row, tqorm::tqField& keyColumn, tqorm::tqSelect find) {
    find.limit = 1;
    if (!tqTryReadRow(db, find)) return false;
    return tqTryLockWholeRow(db, row, tqEquals(keyColumn, keyRead(find)));
}

int64_t tqRegisterRow(tqorm::tqDatabase* db, tqorm::tqTable& row, tqorm::tqField& keyColumn,
                      const std::function<tqorm::tqSelect(int64_t exceptKey)>& named, const cpp::lang::String& index,
                      const std::function<int64_t()>& insert) {
    if (tqTryLockFoundRow(db, row, keyColumn, named(0))) return 0;
    const int64_t created = insert();
    tqorm::tqSelect others = named(created);
    others.limit = 1;
    if (!tqTryReadNameLocked(db, others, index)) return created;
    if (!tqTryLockWholeRow(db, row, tqEquals(keyColumn, keyRead(others)))) return created;
    tqDeleteWhere(db, row, tqEquals(keyColumn, created));
    return 0;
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

int64_t tqUpdateByKey(tqorm::tqDatabase* db, tqorm::tqUpdate update) {
    update.byKey = true;
    return db->execute(update);
}

namespace {

// Keys per statement of a write of found rows: few enough that a slice's
// locks are held for a moment, enough that a whole table takes few round
// trips.
constexpr std::size_t kKeysPerWrite = 100;

// The keys of the rows of `source` that `where` selects, plainly, in key
// order.
std::vector<int64_t> foundKeys(tqorm::tqDatabase* db, const tqorm::tqTable& source, tqorm::tqField& keyColumn,
                               const tqorm::tqExpr& where) {
    return tqSelectIds(db, tqSelectOf(source, {&keyColumn}, where, {tqAscending(keyColumn)}));
}

// Calls write(condition) for the keys in slices of at most kKeysPerWrite,
// each condition naming its slice by key and `where` again; gives the sum.
template <typename Write>
int64_t writeByKeys(const std::vector<int64_t>& keys, const tqorm::tqField& keyColumn, const tqorm::tqExpr& where,
                    Write write) {
    int64_t changed = 0;
    for (std::size_t first = 0; first < keys.size(); first += kKeysPerWrite) {
        const std::vector<int64_t> slice(keys.begin() + first,
                                         keys.begin() + std::min(keys.size(), first + kKeysPerWrite));
        changed += write(tqorm::tqRawExpr(tqorm::tqIn(keyColumn, tqorm::tqFormatIdList(slice)) && where));
    }
    return changed;
}

}  // namespace

int64_t tqUpdateFound(tqorm::tqDatabase* db, const tqorm::tqTable& row, std::vector<tqorm::tqField*> columns,
                      tqorm::tqField& keyColumn, const tqorm::tqExpr& where) {
    return writeByKeys(foundKeys(db, row, keyColumn, where), keyColumn, where,
                       [&](const tqorm::tqRawExpr& condition) {
                           return tqUpdateByKey(db, tqUpdateOf(row, columns, condition));
                       });
}

int64_t tqDeleteFound(tqorm::tqDatabase* db, const tqorm::tqTable& source, tqorm::tqField& keyColumn,
                      const tqorm::tqExpr& where) {
    return writeByKeys(foundKeys(db, source, keyColumn, where), keyColumn, where,
                       [&](const tqorm::tqRawExpr& condition) {
                           tqorm::tqDelete del = tqDeleteOf(source, condition);
                           del.byKey = true;
                           return db->execute(del);
                       });
}
