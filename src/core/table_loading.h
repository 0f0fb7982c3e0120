// Result rows to table objects, and back to nothing.
#pragma once

#include <memory>
#include <vector>

#include "relmap/database.h"
#include "relmap/sql.h"
#include "relmap/table.h"

// The table objects loaded from result rows, each owned by its entry: they
// go with the vector however the scope is left. The managers load into
// this; loadTables / deleteTables below are the raw-pointer form.
template <class T>
using tqLoadedTables = std::vector<std::unique_ptr<T>>;

// One default-form T (null database) per row, in row order, filled by
// loadRecord. When constructing or loading an object raises, every object
// made so far is released and the exception propagates.
template <class T>
tqLoadedTables<T> tqLoadTables(const std::vector<tqorm::tqRecord>& rows) {
    tqLoadedTables<T> tables;
    tables.reserve(rows.size());
    for (const tqorm::tqRecord& row : rows) {
        std::unique_ptr<T> table(new T());
        table->loadRecord(row);
        tables.push_back(std::move(table));
    }
    return tables;
}

// Runs `select`, a select of T's columns in T's column order (T's fields,
// or none for every column), and gives one default-form T (null database)
// per row, in row order: each object is filled straight from its row of the
// result, with no record on the way. A failing statement raises the mapping
// layer's exception; when constructing or loading an object raises, every
// object made so far is released and the exception propagates.
template <class T>
tqLoadedTables<T> tqLoadTables(tqorm::tqDatabase* db, const tqorm::tqSelect& select) {
    tqorm::tqResult result;
    db->execute(select, result);
    tqLoadedTables<T> tables;
    tables.reserve(result.size());
    for (std::size_t i = 0; i < result.size(); ++i) {
        std::unique_ptr<T> table(new T());
        table->loadRecord(result.row(i));
        tables.push_back(std::move(table));
    }
    return tables;
}

// Makes one default-form T (null database) per row, in row order, filled by
// loadRecord, and appends it to `out`, which is emptied first; the objects
// it held are not deleted (the caller still owns them). The new objects
// belong to the caller (deleteTables releases them).
//
// When constructing or loading an object raises, that object is released
// and the exception propagates; `out` then holds the objects of all rows
// before the failing one.
template <class T>
void loadTables(const std::vector<tqorm::tqRecord>& rows, std::vector<T*>& out) {
    out.clear();
    out.reserve(rows.size());
    for (const tqorm::tqRecord& row : rows) {
        std::unique_ptr<T> table(new T());
        table->loadRecord(row);
        out.push_back(table.release());
    }
}

// Deletes every object of `tables` from the first to the last, through its
// virtual destructor (null entries are skipped), and leaves the vector
// empty. Each pointer leaves the vector before its object is deleted.
template <class T>
void deleteTables(std::vector<T*>& tables) {
    // All pointers leave `tables` at once, before the first object goes:
    // erasing them one by one from the front would cost time quadratic in
    // the number of rows.
    std::vector<T*> doomed;
    doomed.swap(tables);
    for (T* table : doomed) {
        if (table != nullptr) delete table;
    }
}

namespace kelvo {
namespace core {
using ::deleteTables;
using ::loadTables;
using ::tqLoadTables;
}  // namespace core
}  // namespace kelvo
