// Lock forms of rows found by another column than their key.
#include "core/found_rows.h"

#include <algorithm>
#include <utility>

#include "core/key_locks.h"
#include "core/queries.h"
#include "core/row_reads.h"
#include "relmap/relmap.h"

namespace {

// The key the first field of a select read.
int64_t keyRead(const tqorm::tqSelect& select) { return select.fields.at(0)->getValue().int64Value; }

}  // namespace

bool tqTryLockFoundRow(tqorm::tqDatabase* db, tqorm::tqTable& row, tqorm::tqField& keyColumn, tqorm::tqSelect find) {
    find.limit = 1;
    if (!tqTryReadRow(db, find)) return false;
    return tqTryLockWholeRow(db, row, tqEquals(keyColumn, keyRead(find)));
}

bool tqTryReadRowOrLockGap(tqorm::tqDatabase* db, tqorm::tqSelect select) {
    if (tqTryReadRow(db, select)) return true;
    select.forUpdate = true;
    return tqTryReadRow(db, select);
}

std::vector<int64_t> tqLockOwnedRows(tqorm::tqDatabase* db, tqorm::tqSelect select) {
    select.forUpdate = true;
    return tqSelectIds(db, select);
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
