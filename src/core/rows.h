// The rows a select returned, read back through the column members that
// named its columns: value k of a row goes into member k of the select's
// column list (tqorm::tqLoadFields), so code reads `row.f_name`, never
// "column 3", and a column added to the list shifts nothing.
//
// Rows become records through one mapper per entity, declared beside its
// area (history/execution_rows.h is the model):
//     void tqFillRow(tqorm::tqTExecute& row, const tqExecHistoryInfo& info);   // the members an insert writes
//     void tqFillInfo(tqExecHistoryInfo& info, const tqorm::tqTExecute& row);  // a loaded row, read by member
//     std::vector<tqorm::tqField*> tqExecutionListColumns(tqorm::tqTExecute& row);  // a read's column list
// and a read of a list is then
//     tqorm::tqTExecute row;
//     const tqRows rows = tqSelectRows(db, tqSelectOf(row, tqExecutionListColumns(row), where));
//     std::vector<tqExecHistoryInfo> list = rows.map([&] { return tqInfoOf<tqExecHistoryInfo>(row); });
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

#include "relmap/database.h"
#include "relmap/field.h"

class tqRows {
public:
    tqRows() = default;
    // The rows of a select and its column list (tqSQL::fields). The members
    // are not owned: the table object they belong to must outlive every
    // load.
    tqRows(std::vector<tqorm::tqRecord> records, std::vector<tqorm::tqField*> members)
        : records_(std::move(records)), members_(std::move(members)) {}
    // The same from the select's result, each row loaded straight from it
    // (no record on the way).
    tqRows(tqorm::tqResult result, std::vector<tqorm::tqField*> members)
        : result_(std::move(result)), members_(std::move(members)) {}
    // The same with the result's rows in another order, or some of them:
    // row i is the result's row order[i].
    tqRows(tqorm::tqResult result, std::vector<tqorm::tqField*> members, std::vector<std::size_t> order)
        : result_(std::move(result)), order_(std::move(order)), ordered_(true), members_(std::move(members)) {}

    std::size_t size() const {
        return !records_.empty() ? records_.size() : ordered_ ? order_.size() : result_.size();
    }
    bool empty() const { return size() == 0; }

    // Loads row `i` into the members: each is then set, not changed, and
    // holds the row's value. A value that does not fit its member raises
    // tqorm::tqORMException and changes no member; an `i` not below size()
    // raises std::out_of_range.
    void load(std::size_t i) const;
    // Loads the first row: true; false, the members untouched, when there is
    // no row.
    bool loadFirst() const;

    // For each row in the database's order: loads it, then calls each().
    // A row that does not load raises, the rows before it handled.
    template <typename Each>
    void forEach(Each&& each) const {
        const std::size_t n = size();
        for (std::size_t i = 0; i < n; ++i) {
            load(i);
            each();
        }
    }

    // The same, collecting what map() returns for each row, in row order.
    template <typename Map>
    auto map(Map&& map) const -> std::vector<std::decay_t<decltype(map())>> {
        std::vector<std::decay_t<decltype(map())>> out;
        out.reserve(size());
        forEach([&] { out.push_back(map()); });
        return out;
    }

private:
    std::vector<tqorm::tqRecord> records_;
    tqorm::tqResult result_;
    std::vector<std::size_t> order_;
    bool ordered_ = false;  // the rows are result_'s rows order_
    std::vector<tqorm::tqField*> members_;
};

// The record of a loaded row through the entity's mapper: a default Info
// filled by tqFillInfo(info, row). A member the select did not list reads
// as unset (0, the empty text): fill such record members from what the
// condition fixes, or list the column.
template <typename Info, typename Table>
Info tqInfoOf(const Table& row) {
    Info info;
    tqFillInfo(info, row);
    return info;
}
