// Records found again by id: for a list read in two steps (the groups, then
// every group's members in one statement), the ids of the first step for
// the second's IN list, and where each record stands to share the members
// out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

struct tqIdIndex {
    std::vector<int64_t> ids;              // the records' ids, in list order
    std::map<int64_t, std::size_t> at;     // id -> position in the list
};

// The index of `records` by their member `id`.
template <class Record>
tqIdIndex tqIndexById(const std::vector<Record>& records) {
    tqIdIndex index;
    for (std::size_t i = 0; i < records.size(); ++i) {
        index.ids.push_back(records[i].id);
        index.at[records[i].id] = i;
    }
    return index;
}
