/*
 * Holds the shared reads and deletes for table objects and host id lists. The id-list functions
 * first parse the list with tqIdListText and, when it yields nothing, return an empty result
 * without a statement. Otherwise they build a select or delete on the table of the given column
 * and run it inside tqStep, so a failure becomes the error for the step's key. tqReadOwnedRows
 * returns the keys of an owner's rows so that tqDeleteWhereIn can then delete them by key.
 */
#include "core/row_reads.h"

#include <vector>

#include "core/id_list.h"
#include "core/library.h"
#include "core/queries.h"
#include "relmap/database.h"
#include "relmap/exception.h"
#include "relmap/expr.h"
#include "relmap/sql.h"

// The failure is not wrapped here. Each row's first column is read as an int64, so the select
// should name an integer column first.
std::vector<int64_t> tqSelectIds(tqorm::tqDatabase* db, const tqorm::tqSQL& select) {
    tqorm::tqResult rows;
    db->execute(select, rows);
    std::vector<int64_t> ids;
    ids.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) ids.push_back(rows.row(i).toInt64(0));
    return ids;
}

void tqGetRow(tqorm::tqTable& row, const cpp::lang::String& key, tqCause cause) {
    // get reads by key. tqFindRow below uses find, which matches the columns set on the row. In
    // both, any failure, "no row" included, goes through tqStep.
    tqStep(key, cause, [&] { row.get(); });
}

void tqFindRow(tqorm::tqTable& row, const cpp::lang::String& key, tqCause cause) {
    tqStep(key, cause, [&] { row.find(); });
}

cpp::lang::String tqJoinNamesOfIds(tqorm::tqDatabase* db, const tqorm::tqField& idColumn,
                                   tqorm::tqField& nameColumn, const cpp::lang::String& idList,
                                   const cpp::lang::String& key) {
    return tqJoinValuesOfIds(db, idColumn, nameColumn, idList, u", ", key);
}

cpp::lang::String tqJoinValuesOfIds(tqorm::tqDatabase* db, const tqorm::tqField& idColumn,
                                    tqorm::tqField& nameColumn, const cpp::lang::String& idList,
                                    const cpp::lang::String& separator, const cpp::lang::String& key) {
    // Only the parsed numbers reach the statement.
    const cpp::lang::String ids = tqIdListText(idList, key);
    if (ids.isEmpty()) return cpp::lang::String();
    const std::vector<tqorm::tqRecord> rows = tqStep(key, tqCause::dropped, [&] {
        tqorm::tqSelect select;
        // getFullName is called only so that it raises before `type` is used for a member bound to
        // no column.
        nameColumn.getFullName();  // raises for a member bound to no column
        // Only nameColumn's table is named as a source, so idColumn is expected to be a column of
        // that same table.
        select.sources.push_back(nameColumn.type->getTableName());
        select.fields.push_back(&nameColumn);
        select.condition = tqorm::tqRawExpr(tqorm::tqIn(idColumn, ids));
        std::vector<tqorm::tqRecord> found;
        db->execute(select, &found);
        return found;
    });
    cpp::lang::String names;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The separator goes before every entry but the first: rows "a", "b", "c" with ", " give
        // "a, b, c".
        if (i > 0) names += separator;
        names += rows[i].toString(0);
    }
    return names;
}

void tqDeleteWhereIn(tqorm::tqDatabase* db, const tqorm::tqField& column, const cpp::lang::String& idList,
                     const cpp::lang::String& key) {
    const cpp::lang::String ids = tqIdListText(idList, key);
    if (ids.isEmpty()) return;
    tqorm::tqDelete del;
    column.getFullName();  // raises for a member bound to no column
    // The key check runs before any statement is sent, so a wrong column raises a usage error
    // rather than the step's error.
    if (!column.type->isKey()) {
        throw tqorm::tqORMException(cpp::lang::String(u"a delete by key names a column that is not a key"),
                                    tqorm::TQ_ERR_USAGE);
    }
    del.sources.push_back(column.type->getTableName());
    del.condition = tqorm::tqRawExpr(tqorm::tqIn(column, ids));
    // Through the primary key alone: only the rows named are locked (on a
    // small table the server would rather scan, and lock, every row).
    del.byKey = true;
    // tqCause::dropped: the step's error carries no cause, apart from a lost lock conflict.
    tqStep(key, tqCause::dropped, [&] { db->execute(del); });
}

tqOwnedRows tqReadOwnedRows(tqorm::tqDatabase* db, tqorm::tqField& keyColumn, const tqorm::tqField& ownerColumn,
                            tqorm::tqField& valueColumn, const cpp::lang::String& idList,
                            const cpp::lang::String& key) {
    tqOwnedRows owned;
    // Only the parsed numbers reach the statement.
    const cpp::lang::String ids = tqIdListText(idList, key);
    if (ids.isEmpty()) return owned;
    const std::vector<tqorm::tqRecord> rows = tqStep(key, tqCause::dropped, [&] {
        tqorm::tqSelect select;
        keyColumn.getFullName();  // raises for a member bound to no column
        select.sources.push_back(keyColumn.type->getTableName());
        // The key is read first and the value second, which is why the loop reads index 0 as the
        // key and index 1 as the value.
        select.fields = {&keyColumn, &valueColumn};
        select.condition = tqorm::tqRawExpr(tqorm::tqIn(ownerColumn, ids));
        std::vector<tqorm::tqRecord> found;
        db->execute(select, &found);
        return found;
    });
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The commas are added to both lists together, so entry i of keys and entry i of values
        // come from the same row: rows (7, x) and (9, y) give keys "7,9" and values "x,y".
        if (i > 0) {
            owned.keys += u',';
            owned.values += u',';
        }
        owned.keys += rows[i].toString(0);
        owned.values += rows[i].toString(1);
    }
    return owned;
}

