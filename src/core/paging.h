// Pages: the page size of the paged user and client lists, and pages cut
// on an index for lists of thousands of rows.
#pragma once

#include <cstdint>
#include <vector>

#include "core/queries.h"
#include "core/rows.h"
#include "corra/string.h"
#include "relmap/expr.h"
#include "relmap/field.h"
#include "relmap/table.h"

namespace tqorm {
class tqDatabase;
}

// Rows in one page of the paged user and client lists: a page holds at most
// this many rows from the caller's position, whatever the caller asks. The
// other paged reads take the caller's count.
constexpr int64_t kListPageSize = 50;

// One page of the rows of `source` that `where` picks (a condition on
// `source` alone), as tqPageOf gives it (`order`, then `key` in the same
// direction; `count` rows from `start`, 0: every row from `start`), read so
// that the rows skipped cost index entries only: the page's keys are cut on
// the index `index`, which must hold every column of the condition and of
// the order (the key follows in every secondary index); then the whole rows
// of those keys alone are read through the primary key and put back in
// page order (from position 0 too: the index need not give the order).
// `key` is the source's one key column and must be among `columns` (else
// tqorm::tqORMException, TQ_ERR_USAGE). A row still has to match `where`
// when it is read: a row that left the condition between the two reads is
// left out. A failing select raises the mapping layer's exception.
tqRows tqPageByKeys(tqorm::tqDatabase* db, const tqorm::tqTable& source, tqorm::tqField& key,
                    std::vector<tqorm::tqField*> columns, const tqorm::tqExpr& where, tqSortKey order,
                    const cpp::lang::String& index, int64_t start, int64_t count);
// The same, ordered by the key alone (`byKey` is `key`, either direction).
tqRows tqPageByKeys(tqorm::tqDatabase* db, const tqorm::tqTable& source, std::vector<tqorm::tqField*> columns,
                    const tqorm::tqExpr& where, tqSortKey byKey, const cpp::lang::String& index, int64_t start,
                    int64_t count);

// The number of rows of `source` that `where` picks, counted on the index
// `index` (its entries alone, when it holds every column of the condition):
// the total beside the pages cut on that index. A failing select raises the
// mapping layer's exception.
int64_t tqCountOnIndex(tqorm::tqDatabase* db, const tqorm::tqTable& source, const tqorm::tqExpr& where,
                       const cpp::lang::String& index);
