// The statements of the manager operations, built and run in one way: the
// one place for how rows are chosen and ordered, how a page is cut and its
// ties broken, how rows are counted, changed and deleted. The helpers fill
// the mapping layer's statements exactly as an operation would by hand, so
// the SQL text that reaches the server is the same.
//
// Which helper for what (start here before writing a statement): one entry
// per need, in the one form the managers use; the headers named give the
// contracts.
//
//   conditions
//     "column = number" (an id, a code) .... tqEquals(column, id); combine
//                                            conditions with && and ||
//     "column <> number", and the ranges
//     "<", "<=", ">", ">=" (a time, a key) . tqNotEquals, tqLess,
//                                            tqLessOrEqual, tqGreater,
//                                            tqGreaterOrEqual(column, value):
//                                            a number is never written as
//                                            text (String::toString, u"0")
//     "column in (a select)" ............... tqInSelect(column, select, type)
//     a host id list ....................... tqParseIdList / tqIdListText
//                                            (core/id_list.h), then tqIn
//     a condition kept in a variable, or
//     passed to or returned by a function .. a tqorm::tqRawExpr, rendered
//                                            from the whole expression that
//                                            builds it (the operators' results
//                                            point at their operands); never
//                                            its text as a String
//   building
//     the rows of a source matching a
//     condition, in an order ............... tqSelectOf(source, columns, where,
//                                            {tqAscending(c), tqDescending(d)})
//                                            (each a tqSortKey)
//     the same over a join ................. tqSelectOf({&a, &b}, columns,
//                                            where), the sources a tqSources:
//                                            the first is the one read, the
//                                            joining conditions go into where
//     sums and counts per group ............ tqGroupsOf({&a, &b}, {&key,
//                                            tqSumOf(c), tqCountOf(d)}, where,
//                                            {&key}, order): the columns are
//                                            tqGroupColumn, the order
//                                            tqGroupSortKey (tqDescending(
//                                            tqSumOf(c)))
//     an update or a delete to run with
//     more set on it ....................... tqUpdateOf(source or {&a, &b},
//                                            columns, where), tqDeleteOf(
//                                            source, where)
//     FOR UPDATE, byKey, forceIndex, limit,
//     an increment, a delete's order ....... set them on what tqSelectOf /
//                                            tqUpdateOf / tqDeleteOf built
//     an index named in a hint ............. the schema's declaration
//                                            (tqorm::kIxUserPage.name(),
//                                            schema/table_frame.h) or, for a
//                                            reference column's own index,
//                                            kelvo::schema::referenceIndex
//   reading
//     the rows ............................. tqSelectRows(db, select) -> tqRows
//                                            (core/rows.h): each row loads
//                                            into the members of the column
//                                            list; read them by name
//     one row, absent only for "no row" .... tqTryReadRow(db, select); give the
//                                            select limit 1 when it can match
//                                            several and the first is meant
//     one row, or the step's key ........... tqReadRow(db, select, key, cause);
//                                            by a table object's set members:
//                                            tqGetRow / tqFindRow(row, key,
//                                            cause) (core/row_reads.h);
//                                            tryGet / tryFind where only "no
//                                            row" is absent
//     the greatest value of some columns ... tqReadGreatest(db, columns,
//                                            increment, into)
//     ids, names or values of an id list ... tqSelectIds, tqJoinNamesOfIds,
//                                            tqJoinValuesOfIds, tqReadOwnedRows
//                                            (core/row_reads.h)
//     whole rows as table objects .......... tqLoadTables<T>(db, select)
//                                            (core/table_loading.h)
//     rows <-> records ..................... one mapper per entity beside its
//                                            area (e.g. history/execution_rows.h):
//                                            tqFillRow(row, info) sets what an
//                                            insert writes, tqFillInfo(info, row)
//                                            reads a loaded row (tqInfoOf)
//   counting and paging
//     how many rows ........................ tqCount(db, source, where), or
//                                            tqCount(db, select) for a join;
//                                            the total beside pages cut on an
//                                            index counts on that index:
//                                            tqCountOnIndex (core/paging.h)
//     one page of them ..................... tqPageOf(source, columns, where,
//                                            tqDescending(c), key, start, count):
//                                            the key breaks the ties of c;
//                                            ordered by the key itself, leave
//                                            the tie-breaker out. A list of
//                                            thousands of rows cuts the page's
//                                            keys on an index first:
//                                            tqPageByKeys(db, source, key,
//                                            columns, where, order, index,
//                                            start, count) (core/paging.h)
//   writing
//     a new row ............................ a table object made with the
//                                            database: set its members (or
//                                            tqFillRow), then row.insert()
//     change named columns ................. set the members' new values, then
//                                            tqUpdateWhere(db, source, {&m, ...},
//                                            where); over a join, run
//                                            tqUpdateOf({&a, &b}, ...)
//     delete by condition .................. tqDeleteWhere(db, source, where);
//                                            by a host id list: tqDeleteWhereIn
//                                            (core/row_reads.h)
//     several writes all or nothing ........ tqRunTransaction (core/transaction.h)
//     texts against their columns .......... tqRequireFits (the host's),
//                                            tqFitColumn (the library's own)
//                                            (core/column_text.h)
//     a name unique under the collation .... tqNameEqualsAny (core/names.h)
//   failures
//     a failure becomes the step's key ..... tqStep(key, tqCause::kept or
//                                            tqCause::dropped, [&] { ... })
//                                            (core/step_errors.h)
//     a failure the operation answers on
//     purpose (false, empty, 0) ............ tqIgnoringFailure<class>(answer,
//                                            [&] { ... }): only where the
//                                            operation documents it, the
//                                            class it names (a failing
//                                            statement: tqorm::tqORMException;
//                                            any failure: cpp::lang::Exception);
//                                            a lost lock conflict still
//                                            passes on
//     the layer's failure as the plain
//     exception the contract names ......... tqWithPlainErrors([&] { ... });
//                                            one already caught: throw
//                                            tqPlainError(e)
//
// Failures: unless a helper names a key, a failing statement raises the
// mapping layer's tqorm::tqORMException (the server's message and error
// number); where the step has a key, wrap the call in tqStep.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/rows.h"
#include "core/step_errors.h"
#include "corra/string.h"
#include "relmap/expr.h"
#include "relmap/field.h"
#include "relmap/sql.h"
#include "relmap/table.h"

namespace tqorm {
class tqDatabase;
}

// ----------------------------------------------------------------- conditions

// `column` = value: the number written as a number on an integer column
// (an id, a code), as a quoted literal on a text column. Rendered now.
tqorm::tqRawExpr tqEquals(const tqorm::tqField& column, int64_t value);

// The other comparisons of a column with a number, written as tqEquals
// writes it and rendered now: `column` <> value, < value, <= value, > value,
// >= value (the mapping layer's operators !=, <, <=, >, >=).
tqorm::tqRawExpr tqNotEquals(const tqorm::tqField& column, int64_t value);
tqorm::tqRawExpr tqLess(const tqorm::tqField& column, int64_t value);
tqorm::tqRawExpr tqLessOrEqual(const tqorm::tqField& column, int64_t value);
tqorm::tqRawExpr tqGreater(const tqorm::tqField& column, int64_t value);
tqorm::tqRawExpr tqGreaterOrEqual(const tqorm::tqField& column, int64_t value);

// `column` IN (the rows of `select`, a select of one column), rendered now
// for `databaseType` (tqorm::tqDatabase::getType()): a set the server
// evaluates within the statement, so that no list of values is read into
// the library and sent back.
tqorm::tqRawExpr tqInSelect(const tqorm::tqField& column, const tqorm::tqSelect& select,
                            const cpp::lang::String& databaseType);

// ---------------------------------------------------------------------- order

// One entry of an ORDER BY, as tqSelect::orderBy holds it: ascending, column.
using tqSortKey = std::pair<bool, tqorm::tqField*>;
inline tqSortKey tqAscending(tqorm::tqField& column) { return {true, &column}; }
inline tqSortKey tqDescending(tqorm::tqField& column) { return {false, &column}; }

// ------------------------------------------------------------------- building
//
// Sources are named by a table object of their class (either form); columns
// and sort keys are its members, referred to, not copied: the object must
// outlive the statement and the reading of its rows. Building runs nothing.

// SELECT columns FROM source WHERE where [ORDER BY order]. `columns` in the
// order the rows give them; "True" (the default) matches every row.
tqorm::tqSelect tqSelectOf(const tqorm::tqTable& source, std::vector<tqorm::tqField*> columns,
                           const tqorm::tqExpr& where = tqorm::tqRawExpr(), std::vector<tqSortKey> order = {});

// The page of such a select from position `start`, at most `count` rows (0:
// every row from `start`), ordered by `order` and then by `tieBreaker` in
// the same direction, so that rows of equal `order` keep one order from
// page to page and pages taken one after the other neither repeat nor miss
// a row. The tie-breaker is the source's key (a column of it, where the
// condition fixes the others); an order by that column itself adds it once.
// A tie-breaker that is not a key column raises tqorm::tqORMException
// (TQ_ERR_USAGE).
tqorm::tqSelect tqPageOf(const tqorm::tqTable& source, std::vector<tqorm::tqField*> columns,
                         const tqorm::tqExpr& where, tqSortKey order, tqorm::tqField& tieBreaker, int64_t start,
                         int64_t count);
// The same, ordered by the key alone (`byKey` is a key column).
tqorm::tqSelect tqPageOf(const tqorm::tqTable& source, std::vector<tqorm::tqField*> columns,
                         const tqorm::tqExpr& where, tqSortKey byKey, int64_t start, int64_t count);

// The sources of a join, in the order the statement names them: the first
// is the one whose rows it reads or changes (FOR UPDATE, byKey and
// forceIndex apply to it); the others are found by the conditions that join
// them, which go into `where` with the rest.
using tqSources = std::vector<const tqorm::tqTable*>;

// tqSelectOf over a join: SELECT columns FROM first, second, ... WHERE where
// [ORDER BY order]; columns and sort keys may be members of any source.
tqorm::tqSelect tqSelectOf(const tqSources& sources, std::vector<tqorm::tqField*> columns,
                           const tqorm::tqExpr& where = tqorm::tqRawExpr(), std::vector<tqSortKey> order = {});

// One entry of a grouped select's column list or order: a column's value
// (a column the rows are grouped by, the same over each group) or an
// aggregate over the rows of the group (tqSumOf, tqCountOf). A row loads
// each value into its column's member, an aggregate's as well: the sum of
// tqSumOf(media.f_free_size) is read from media.f_free_size.
struct tqGroupColumn {
    tqGroupColumn(tqorm::tqField* column) : aggregate(tqorm::TQ_COLUMN_VALUE), column(column) {}
    tqGroupColumn(tqorm::tqAggregate aggregate, tqorm::tqField& column) : aggregate(aggregate), column(&column) {}
    tqorm::tqAggregate aggregate;
    tqorm::tqField* column;
};
// SUM(column): NULL, read as 0, for a group without a value.
inline tqGroupColumn tqSumOf(tqorm::tqField& column) { return {tqorm::TQ_SUM, column}; }
// COUNT(column): the rows of the group whose column is not NULL.
inline tqGroupColumn tqCountOf(tqorm::tqField& column) { return {tqorm::TQ_COUNT, column}; }

// One entry of a grouped select's order: tqAscending / tqDescending of a
// column (a tqSortKey) or of an aggregate.
struct tqGroupSortKey {
    tqGroupSortKey(tqSortKey key) : ascending(key.first), column(key.second) {}
    tqGroupSortKey(bool ascending, tqGroupColumn column) : ascending(ascending), column(column) {}
    bool ascending;
    tqGroupColumn column;
};
inline tqGroupSortKey tqAscending(const tqGroupColumn& column) { return {true, column}; }
inline tqGroupSortKey tqDescending(const tqGroupColumn& column) { return {false, column}; }

// SELECT columns FROM sources WHERE where GROUP BY groupBy [ORDER BY order]:
// one row per group of matching rows that agree on the `groupBy` columns;
// no matching row, no group and no row.
tqorm::tqSelect tqGroupsOf(const tqSources& sources, std::vector<tqGroupColumn> columns, const tqorm::tqExpr& where,
                           std::vector<tqorm::tqField*> groupBy, std::vector<tqGroupSortKey> order = {});

// UPDATE source SET column = its member's value, ... WHERE where. Set the
// members' values first (setValue, setNull); only the listed columns are
// written.
tqorm::tqUpdate tqUpdateOf(const tqorm::tqTable& source, std::vector<tqorm::tqField*> columns,
                           const tqorm::tqExpr& where);
// The same over a join (UPDATE first, second, ... SET ... WHERE where): the
// columns written are the first source's; the others' rows only decide,
// through `where`, which of its rows change.
tqorm::tqUpdate tqUpdateOf(const tqSources& sources, std::vector<tqorm::tqField*> columns,
                           const tqorm::tqExpr& where);

// DELETE FROM source WHERE where.
tqorm::tqDelete tqDeleteOf(const tqorm::tqTable& source, const tqorm::tqExpr& where);

// -------------------------------------------------------------------- running
//
// Each raises the mapping layer's exception when the statement fails.

// Runs `select`; its rows, read through its column list (core/rows.h).
tqRows tqSelectRows(tqorm::tqDatabase* db, const tqorm::tqSelect& select);

// Runs `select` and loads its first row into the members of its column
// list: true; false, the members as they were, when it gives no row. Only
// "no row" is false: a failing statement raises, so a failed lookup is never
// taken for an absent row.
bool tqTryReadRow(tqorm::tqDatabase* db, const tqorm::tqSelect& select);

// The same for a row the step needs: no row raises the error for `key`
// (tqCatalogueError, no cause), a failing statement tqStepError(key, cause,
// the failure).
void tqReadRow(tqorm::tqDatabase* db, const tqorm::tqSelect& select, const cpp::lang::String& key,
               tqCause cause);

// The greatest value any of the integer columns `columns` holds over every
// row of their tables, plus `increment` (tqorm::tqSelectGreatest: the server
// adds it), loaded into `into` (an integer member): true; false, `into` as
// it was, when no row holds a value.
bool tqReadGreatest(tqorm::tqDatabase* db, std::vector<const tqorm::tqField*> columns, int64_t increment,
                    tqorm::tqField& into);

// SELECT COUNT(*) FROM source WHERE where: the number of matching rows.
int64_t tqCount(tqorm::tqDatabase* db, const tqorm::tqTable& source, const tqorm::tqExpr& where);
// The number of rows `select` matches (run as a counting select: its
// columns, order, limit and offset do not apply; its sources, condition
// and FOR UPDATE do).
int64_t tqCount(tqorm::tqDatabase* db, tqorm::tqSelect select);

// tqUpdateOf run; the number of rows it changed.
int64_t tqUpdateWhere(tqorm::tqDatabase* db, const tqorm::tqTable& source, std::vector<tqorm::tqField*> columns,
                      const tqorm::tqExpr& where);

// tqDeleteOf run; the number of rows it deleted.
int64_t tqDeleteWhere(tqorm::tqDatabase* db, const tqorm::tqTable& source, const tqorm::tqExpr& where);
