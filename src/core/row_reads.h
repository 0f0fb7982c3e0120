// Reads the managers share: one row by its key or by the columns set on it,
// and the names of the rows an id list names. Each maps a failure to the
// library's error for the step's key (tqCatalogueError: catalogue text,
// NO_MAPPED_ERROR_ID; no cause unless the call keeps it, and a lost lock
// conflict always as the cause: core/step_errors.h). The statements of an
// operation are built and run with core/queries.h.
#pragma once

#include <cstdint>
#include <vector>

#include "core/step_errors.h"
#include "corra/string.h"
#include "relmap/table.h"

namespace tqorm {
class tqDatabase;
class tqField;
class tqSelect;
class tqSQL;
}  // namespace tqorm

// The first column of a select's rows as ids, in the rows' order. A failing
// statement raises the mapping layer's exception, for the caller to map.
std::vector<int64_t> tqSelectIds(tqorm::tqDatabase* db, const tqorm::tqSQL& select);

// get / find on a table object bound to a database. Any failure, no
// matching row included, raises tqStepError(key, cause, the failure): with
// tqCause::kept its cause is the layer's exception, "no row" included. For a
// read whose absence leads to a write, use tqTable::tryGet / tryFind
// instead: there only "no row" means absent.
void tqGetRow(tqorm::tqTable& row, const cpp::lang::String& key, tqCause cause);
void tqFindRow(tqorm::tqTable& row, const cpp::lang::String& key, tqCause cause);

// The `nameColumn` values of the rows of `nameColumn`'s table whose
// `idColumn` is one of the ids of `idList` (a host id list, tqParseIdList),
// joined by ", " in the order the database returns them; each row once, an
// id without a row adds nothing. An empty list gives the empty text without
// a statement. A list that is not a list of decimal ids, or a failing
// select, raises the error for `key`.
cpp::lang::String tqJoinNamesOfIds(tqorm::tqDatabase* db, const tqorm::tqField& idColumn,
                                   tqorm::tqField& nameColumn, const cpp::lang::String& idList,
                                   const cpp::lang::String& key);

// The same select with the values joined by `separator`: one entry per row
// (a value that several rows hold comes once per row), e.g. the client ids
// of the t_user_client rows of a list of users joined by ",".
cpp::lang::String tqJoinValuesOfIds(tqorm::tqDatabase* db, const tqorm::tqField& idColumn,
                                    tqorm::tqField& valueColumn, const cpp::lang::String& idList,
                                    const cpp::lang::String& separator, const cpp::lang::String& key);

// Deletes the rows of `column`'s table whose `column`, the table's key, is
// one of the ids of `idList` (a host id list; nothing for an empty one),
// found and locked through the primary key alone. A bad list or a failing
// delete raises the error for `key`; a column that is not the key raises
// tqorm::tqORMException (TQ_ERR_USAGE).
void tqDeleteWhereIn(tqorm::tqDatabase* db, const tqorm::tqField& column, const cpp::lang::String& idList,
                     const cpp::lang::String& key);

// The rows of `ownerColumn`'s table whose `ownerColumn` is one of the ids of
// `idList` (a host id list), as two "," lists in the database's order, one
// entry per row: their keys (`keyColumn`) and their `valueColumn` values,
// the latter as tqJoinValuesOfIds gives them. For a step that replaces the
// owners' rows: it deletes them by key (tqDeleteWhereIn on `keyColumn`),
// which locks those rows alone, where a delete over the owners' range
// would lock the index gaps beside them too, and deadlock with other
// owners' inserts. An empty list gives two empty lists without a
// statement; a bad list or a failing select raises the error for `key`.
struct tqOwnedRows {
    cpp::lang::String keys;
    cpp::lang::String values;
};
tqOwnedRows tqReadOwnedRows(tqorm::tqDatabase* db, tqorm::tqField& keyColumn, const tqorm::tqField& ownerColumn,
                            tqorm::tqField& valueColumn, const cpp::lang::String& idList,
                            const cpp::lang::String& key);
