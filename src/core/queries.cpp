/*
 * Builds select, update and delete statements over mapping-layer tables, and runs them through
 * tqDatabase. Each builder fills a fresh statement from its sources, columns, a condition stored
 * as a raw expression and an order, and holds no state between calls. Page selects first check
 * that the tie-breaker is a key column, then append it to the order and set limit and offset. The
 * readers execute a statement and wrap its result in tqRows bound to the select's fields, so
 * loading a row fills those fields.
 */
#include "core/queries.h"

#include "core/library.h"
#include "relmap/database.h"
#include "relmap/exception.h"

using cpp::lang::String;

namespace {

// Raises unless `column` is a key column of its table: the order that makes
// a page deterministic ends in one.
void requireKeyColumn(const tqorm::tqField& column) {
    // A column without a type counts as no key, and the check raises before any statement is
    // built.
    if (column.type == nullptr || !column.type->isKey()) {
        throw tqorm::tqORMException(String(u"a page is ordered last by a key column"), tqorm::TQ_ERR_USAGE);
    }
}

// The select comes by value, so the caller's copy keeps no limit or offset; `count` and `start`
// are stored as given.
tqorm::tqSelect pageOf(tqorm::tqSelect select, int64_t start, int64_t count) {
    select.limit = count;
    select.offset = start;
    return select;
}

}  // namespace

// The value is compared as its decimal text: 42 gives the condition column = "42".
tqorm::tqRawExpr tqEquals(const tqorm::tqField& column, int64_t value) {
    return tqorm::tqRawExpr(column == String::toString(value));
}

tqorm::tqRawExpr tqNotEquals(const tqorm::tqField& column, int64_t value) {
    return tqorm::tqRawExpr(column != String::toString(value));
}

tqorm::tqRawExpr tqLess(const tqorm::tqField& column, int64_t value) {
    return tqorm::tqRawExpr(column < String::toString(value));
}

tqorm::tqRawExpr tqLessOrEqual(const tqorm::tqField& column, int64_t value) {
    return tqorm::tqRawExpr(column <= String::toString(value));
}

tqorm::tqRawExpr tqGreater(const tqorm::tqField& column, int64_t value) {
    return tqorm::tqRawExpr(column > String::toString(value));
}

tqorm::tqRawExpr tqGreaterOrEqual(const tqorm::tqField& column, int64_t value) {
    return tqorm::tqRawExpr(column >= String::toString(value));
}

tqorm::tqRawExpr tqInSelect(const tqorm::tqField& column, const tqorm::tqSelect& select, const String& databaseType) {
    // The select is rendered as SQL text for `databaseType` and embedded as a subquery, giving
    // "column in (…)".
    return tqorm::tqRawExpr(column.getFullName() + u" in (" + select.toString(databaseType) + u")");
}

tqorm::tqSelect tqSelectOf(const tqorm::tqTable& source, std::vector<tqorm::tqField*> columns,
                           const tqorm::tqExpr& where, std::vector<tqSortKey> order) {
    return tqSelectOf(tqSources{&source}, std::move(columns), where, std::move(order));
}

tqorm::tqSelect tqSelectOf(const tqSources& sources, std::vector<tqorm::tqField*> columns,
                           const tqorm::tqExpr& where, std::vector<tqSortKey> order) {
    tqorm::tqSelect select;
    // Sources are added in the list's order.
    for (const tqorm::tqTable* source : sources) select.addSource(*source);
    select.fields = std::move(columns);
    select.condition = tqorm::tqRawExpr(where);
    select.orderBy = std::move(order);
    return select;
}

tqorm::tqSelect tqGroupsOf(const tqSources& sources, std::vector<tqGroupColumn> columns, const tqorm::tqExpr& where,
                           std::vector<tqorm::tqField*> groupBy, std::vector<tqGroupSortKey> order) {
    // The select starts with no plain columns; each aggregate is added after it.
    tqorm::tqSelect select = tqSelectOf(sources, {}, where);
    for (const tqGroupColumn& column : columns) select.addAggregate(column.aggregate, *column.column);
    select.groupBy = std::move(groupBy);
    for (const tqGroupSortKey& key : order) {
        select.orderByAggregate(key.column.aggregate, key.ascending, *key.column.column);
    }
    return select;
}

tqorm::tqSelect tqPageOf(const tqorm::tqTable& source, std::vector<tqorm::tqField*> columns,
                         const tqorm::tqExpr& where, tqSortKey order, tqorm::tqField& tieBreaker, int64_t start,
                         int64_t count) {
    requireKeyColumn(tieBreaker);
    std::vector<tqSortKey> sortKeys{order};
    // A second key is added only when the order is not already on the tie-breaker, and it takes
    // the order's direction. For example, (descending, created) with tie-breaker id orders by
    // created descending, then id descending, so rows with equal created values keep one fixed
    // order across pages.
    if (order.second != &tieBreaker) sortKeys.emplace_back(order.first, &tieBreaker);
    return pageOf(tqSelectOf(source, std::move(columns), where, std::move(sortKeys)), start, count);
}

tqorm::tqSelect tqPageOf(const tqorm::tqTable& source, std::vector<tqorm::tqField*> columns,
                         const tqorm::tqExpr& where, tqSortKey byKey, int64_t start, int64_t count) {
    // The key column is its own tie-breaker, so the page has one sort key, and requireKeyColumn
    // raises unless it is a key.
    return tqPageOf(source, std::move(columns), where, byKey, *byKey.second, start, count);
}

tqorm::tqUpdate tqUpdateOf(const tqorm::tqTable& source, std::vector<tqorm::tqField*> columns,
                           const tqorm::tqExpr& where) {
    return tqUpdateOf(tqSources{&source}, std::move(columns), where);
}

tqorm::tqUpdate tqUpdateOf(const tqSources& sources, std::vector<tqorm::tqField*> columns,
                           const tqorm::tqExpr& where) {
    tqorm::tqUpdate update;
    for (const tqorm::tqTable* source : sources) update.addSource(*source);
    update.fields = std::move(columns);
    update.condition = tqorm::tqRawExpr(where);
    return update;
}

tqorm::tqDelete tqDeleteOf(const tqorm::tqTable& source, const tqorm::tqExpr& where) {
    tqorm::tqDelete remove;
    remove.addSource(source);
    remove.condition = tqorm::tqRawExpr(where);
    return remove;
}

tqRows tqSelectRows(tqorm::tqDatabase* db, const tqorm::tqSelect& select) {
    tqorm::tqResult result;
    db->execute(select, result);
    // The rows are bound to the select's field list, so a load fills those same field objects.
    return tqRows(std::move(result), select.fields);
}

bool tqTryReadRow(tqorm::tqDatabase* db, const tqorm::tqSelect& select) {
    // Only the first row is loaded into the select's fields; the result is false when the select
    // finds none.
    return tqSelectRows(db, select).loadFirst();
}

void tqReadRow(tqorm::tqDatabase* db, const tqorm::tqSelect& select, const String& key, tqCause cause) {
    tqStep(key, cause, [&] {
        // The missing-row error is raised inside tqStep with `key` and `cause`, as is any failure
        // of the select itself.
        if (!tqTryReadRow(db, select)) throw tqCatalogueError(key);
    });
}

bool tqReadGreatest(tqorm::tqDatabase* db, std::vector<const tqorm::tqField*> columns, int64_t increment,
                    tqorm::tqField& into) {
    const tqorm::tqSelectGreatest greatest(std::move(columns), increment);
    std::vector<tqorm::tqRecord> records;
    db->execute(greatest, &records);
    // One row of one value, NULL when no row holds one: loaded into a copy,
    // so that `into` keeps its value then.
    tqorm::tqField value(into);
    // The result is false both when no row comes back and when the single value is NULL; in either
    // case `into` keeps its old value.
    if (!tqRows(std::move(records), {&value}).loadFirst() || value.isNull()) return false;
    into = value;
    return true;
}

int64_t tqCount(tqorm::tqDatabase* db, const tqorm::tqTable& source, const tqorm::tqExpr& where) {
    return tqCount(db, tqSelectOf(source, {}, where));
}

int64_t tqCount(tqorm::tqDatabase* db, tqorm::tqSelect select) {
    // Only the local copy of the select is changed: its columns do not matter once it counts.
    select.countOnly = true;
    tqorm::tqResult rows;
    db->execute(select, rows);
    // No row at all gives 0; otherwise the count is the first column of the first row.
    return rows.empty() ? 0 : rows.row(0).toInt64(0);
}

int64_t tqUpdateWhere(tqorm::tqDatabase* db, const tqorm::tqTable& source, std::vector<tqorm::tqField*> columns,
                      const tqorm::tqExpr& where) {
    // The result is whatever execute gives for the update, and likewise for the delete below.
    return db->execute(tqUpdateOf(source, std::move(columns), where));
}

int64_t tqDeleteWhere(tqorm::tqDatabase* db, const tqorm::tqTable& source, const tqorm::tqExpr& where) {
    return db->execute(tqDeleteOf(source, where));
}
