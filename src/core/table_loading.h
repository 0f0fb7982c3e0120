// Result rows to table objects, and back to nothing.
#pragma once

#include <memory>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "relmap/database.h"
#include "relmap/sql.h"
#include "relmap/table.h"

// Whether the loaders keep T's dropped objects whole for the thread's next
// rows of T: T is a class of the table frame itself, not one derived from
// it (whose own members the frame cannot make new again).
template <class T, class = void>
struct tqReusable : std::false_type {};
template <class T>
struct tqReusable<T, std::void_t<typename T::tqFrameClass>> : std::is_same<T, typename T::tqFrameClass> {};

// The calling thread's kept objects of T, or null when T's are not kept;
// looked up once for the rows of a page.
template <class T>
tqorm::tqReusedTables* tqReusedOf() noexcept {
    if constexpr (tqReusable<T>::value) {
        return &T::reusedTables();
    } else {
        return nullptr;
    }
}

// A new default-form T (null database): one the thread dropped earlier,
// made new again, where `reused` (tqReusedOf<T>, of this thread) keeps one.
template <class T>
T* tqNewTable(tqorm::tqReusedTables* reused) {
    if (reused != nullptr) {
        if (tqorm::tqTable* table = reused->take()) return static_cast<T*>(table);
    }
    return new T();
}

// Drops a loaded object: kept for the thread's next rows of its class when
// it is of exactly that class and the thread has room, deleted otherwise.
struct tqDropTable {
    template <class T>
    void operator()(T* table) const noexcept {
        if constexpr (tqReusable<T>::value) {
            if (table != nullptr && typeid(*table) == typeid(T)) {
                tqorm::tqReusedTables& reused = T::reusedTables();
                if (reused.hasRoom() && table->resetForReuse()) {
                    reused.keep(table);
                    return;
                }
            }
        }
        delete table;
    }
};

// One new default-form T (as tqNewTable) filled from `row` by loadRecord;
// released again when loading raises.
template <class T, class Row>
std::unique_ptr<T, tqDropTable> tqLoadTable(tqorm::tqReusedTables* reused, const Row& row) {
    std::unique_ptr<T, tqDropTable> table(tqNewTable<T>(reused));
    table->loadRecord(row);
    return table;
}

// The table objects loaded from result rows, each owned by its entry: they
// go with the vector however the scope is left (dropped by tqDropTable).
// The managers load into this; loadTables / deleteTables below are the
// raw-pointer form.
template <class T>
using tqLoadedTables = std::vector<std::unique_ptr<T, tqDropTable>>;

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
    tqorm::tqReusedTables* const reused = tqReusedOf<T>();
    for (std::size_t i = 0; i < result.size(); ++i) tables.push_back(tqLoadTable<T>(reused, result.row(i)));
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
    tqorm::tqReusedTables* const reused = tqReusedOf<T>();
    for (const tqorm::tqRecord& row : rows) out.push_back(tqLoadTable<T>(reused, row).release());
}

// Drops every object of `tables` from the first to the last, as
// tqDropTable does (deleted through its virtual destructor, or kept whole
// for the thread's next rows of its class; null entries are skipped), and
// leaves the vector empty. Each pointer leaves the vector before its object
// is dropped.
template <class T>
void deleteTables(std::vector<T*>& tables) {
    // All pointers leave `tables` at once, before the first object goes:
    // erasing them one by one from the front would cost time quadratic in
    // the number of rows.
    std::vector<T*> doomed;
    doomed.swap(tables);
    for (T* table : doomed) tqDropTable()(table);  // null entries included
}

namespace kelvo {
namespace core {
using ::deleteTables;
using ::loadTables;
using ::tqLoadTables;
}  // namespace core
}  // namespace kelvo
