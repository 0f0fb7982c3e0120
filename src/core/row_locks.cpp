// Being replaced by the steps of core/name_locks.h and core/found_rows.h.
#include "core/row_locks.h"

#include <utility>

#include "core/queries.h"
#include "relmap/relmap.h"
#include "schema/schema_generator.h"

// Takes the select by value, so setting FOR UPDATE here leaves the caller's select unchanged; true
// when a row was loaded into its column list, false when none matched, and whatever row it read
// stays locked until the caller's transaction ends.
bool tqTryReadRowLocked(tqorm::tqDatabase* db, tqorm::tqSelect select) {
    select.forUpdate = true;
    return tqTryReadRow(db, select);
}

// The forced index is the one the locking look goes through, so it decides which index entries and
// gaps the lock covers.
bool tqTryReadNameLocked(tqorm::tqDatabase* db, tqorm::tqSelect select, const cpp::lang::String& index) {
    select.forceIndex = index;
    return tqTryReadRowLocked(db, std::move(select));
}

// The select has no columns because tqCount ignores them; without `locked` it counts plainly, with
// neither hint nor lock, reading the transaction's snapshot.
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
    // The key condition leaves out the row being written itself (exceptKey), so renaming a row to
    // its own name counts zero; the lock goes through the account column's reference index.
    return tqCountName(db, source,
                       (tqEquals(accountColumn, accountId) && nameColumn == name) && tqNotEquals(keyColumn, exceptKey),
                       kelvo::schema::referenceIndex(accountColumn), locked);
}

bool tqNameInGroups(tqorm::tqDatabase* db, const tqorm::tqTable& source, const tqorm::tqField& groupColumn,
                    const tqorm::tqField& nameColumn, tqorm::tqField& keyColumn, const std::vector<int64_t>& groupIds,
                    const cpp::lang::String& name, int64_t exceptKey, bool locked) {
    // An empty group list can hold no name, so false comes back without sending a statement.
    if (groupIds.empty()) return false;
    tqorm::tqSelect select = tqSelectOf(
        source, {&keyColumn},
        (tqorm::tqIn(groupColumn, tqorm::tqFormatIdList(groupIds)) && nameColumn == name) &&
            tqNotEquals(keyColumn, exceptKey));
    // Only whether some row exists matters, so one row is enough; its key is loaded into
    // keyColumn.
    select.limit = 1;
    return locked ? tqTryReadNameLocked(db, select, kelvo::schema::referenceIndex(groupColumn))
                  : tqTryReadRow(db, select);
}
