// The rows a select returned, read back through the column members that
// named its columns: value k of a row goes into member k of the select's
// column list (tqorm::tqLoadFields), so code reads `row.f_name`, never
// "column 3", and a column added to the list shifts nothing.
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

    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }

    // Loads row `i` (below size()) into the members: each is then set, not
    // changed, and holds the row's value. A value that does not fit its
    // member raises tqorm::tqORMException and changes no member.
    void load(std::size_t i) const;
    // Loads the first row: true; false, the members untouched, when there is
    // no row.
    bool loadFirst() const;

    // For each row in the database's order: loads it, then calls each().
    // A row that does not load raises, the rows before it handled.
    template <typename Each>
    void forEach(Each&& each) const {
        for (std::size_t i = 0; i < records_.size(); ++i) {
            load(i);
            each();
        }
    }

    // The same, collecting what map() returns for each row, in row order.
    template <typename Map>
    auto map(Map&& map) const -> std::vector<std::decay_t<decltype(map())>> {
        std::vector<std::decay_t<decltype(map())>> out;
        out.reserve(records_.size());
        forEach([&] { out.push_back(map()); });
        return out;
    }

private:
    std::vector<tqorm::tqRecord> records_;
    std::vector<tqorm::tqField*> members_;
};
