// Pages cut on an index: the page's keys first, from the index alone, then
// the rows of those keys.
#include "core/paging.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <utility>

#include "core/row_reads.h"
#include "relmap/relmap.h"

using cpp::lang::String;

namespace {

// The position of `key` among `columns`; a key that is not among them
// raises (TQ_ERR_USAGE): the rows could not be put back in page order.
std::size_t keyColumnOf(const std::vector<tqorm::tqField*>& columns, const tqorm::tqField& key) {
    const auto at = std::find(columns.begin(), columns.end(), &key);
    if (at == columns.end()) {
        throw tqorm::tqORMException(String(u"a page read by its keys selects its key column"), tqorm::TQ_ERR_USAGE);
    }
    return static_cast<std::size_t>(at - columns.begin());
}

// The page `keys` (a page select of the key alone) cuts on `index`, then
// the rows of those keys through the primary key, in the keys' order. From
// position 0 too the keys come first: the index holds the condition's
// columns but need not give the order (a range on one column, ordered by
// the key), and a select of whole rows would then read and sort every
// matching row for its first page.
tqRows pageOf(tqorm::tqDatabase* db, const tqorm::tqTable& source, tqorm::tqField& key,
              std::vector<tqorm::tqField*> columns, const tqorm::tqExpr& where, tqorm::tqSelect keys,
              const String& index) {
    const std::size_t keyColumn = keyColumnOf(columns, key);
    keys.forceIndex = index;
    const std::vector<int64_t> ids = tqSelectIds(db, keys);
    if (ids.empty()) return tqRows(tqorm::tqResult(), std::move(columns));

    tqorm::tqSelect rows = tqSelectOf(source, columns, tqorm::tqIn(key, tqorm::tqFormatIdList(ids)) && where);
    rows.byKey = true;
    tqorm::tqResult found;
    db->execute(rows, found);

    // The result's row of each key, in the keys' order; a key whose row
    // left the condition has none.
    std::unordered_map<int64_t, std::size_t> place;
    for (std::size_t i = 0; i < ids.size(); ++i) place.emplace(ids[i], i);
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> rowOfKey(ids.size(), kNone);
    for (std::size_t r = 0; r < found.size(); ++r) rowOfKey[place.at(found.row(r).toInt64(keyColumn))] = r;
    std::vector<std::size_t> order;
    order.reserve(found.size());
    for (const std::size_t r : rowOfKey) {
        if (r != kNone) order.push_back(r);
    }
    return tqRows(std::move(found), std::move(columns), std::move(order));
}

}  // namespace

tqRows tqPageByKeys(tqorm::tqDatabase* db, const tqorm::tqTable& source, tqorm::tqField& key,
                    std::vector<tqorm::tqField*> columns, const tqorm::tqExpr& where, tqSortKey order,
                    const String& index, int64_t start, int64_t count) {
    // An OFFSET over whole rows reads every row it skips; over the index's
    // entries it reads no row at all.
    return pageOf(db, source, key, std::move(columns), where, tqPageOf(source, {&key}, where, order, key, start, count),
                  index);
}

tqRows tqPageByKeys(tqorm::tqDatabase* db, const tqorm::tqTable& source, std::vector<tqorm::tqField*> columns,
                    const tqorm::tqExpr& where, tqSortKey byKey, const String& index, int64_t start, int64_t count) {
    return pageOf(db, source, *byKey.second, std::move(columns), where,
                  tqPageOf(source, {byKey.second}, where, byKey, start, count), index);
}

int64_t tqCountOnIndex(tqorm::tqDatabase* db, const tqorm::tqTable& source, const tqorm::tqExpr& where,
                       const String& index) {
    tqorm::tqSelect matching = tqSelectOf(source, {}, where);
    matching.forceIndex = index;
    return tqCount(db, matching);
}
