// What the tests of the paged client views share: clients with names that
// repeat, and a walk through every page of a view from position 0.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kelvo_test/manager_db.h"

namespace clienttest {

// How the names of a set of clients repeat.
enum class Names { Distinct, AllEqual, Mixed };

inline const char* namesLabel(Names names) {
    switch (names) {
        case Names::Distinct: return "distinct names";
        case Names::AllEqual: return "one name for all";
        case Names::Mixed: return "every third name shared";
    }
    return "";
}

// The name of client i of a set (lower-case ASCII, so that the server's
// collation and byte order agree).
inline std::string clientName(Names names, int i) {
    char number[16];
    std::snprintf(number, sizeof number, "%04d", i);
    switch (names) {
        case Names::Distinct: return std::string("pc-") + number;
        case Names::AllEqual: return "pc";
        case Names::Mixed: return i % 3 == 0 ? "pc" : std::string("pc-") + number;
    }
    return "";
}

// One client of a page as its node holds it.
struct Placed {
    std::string name;
    int64_t id;
};

// One call of a paged view: fills the members of each node (outer vector:
// nodes in order) and returns the view's total.
using PageCall = std::function<int64_t(int64_t& position, std::vector<std::vector<Placed>>& nodes)>;

// Pages through a view of 120 clients from position 0: pages of 50, 50 and
// 20 clients leave the position at 50, 100 and 120 and each returns 120; a
// fourth call places nothing and keeps 120. Every client of `expected`
// comes exactly once, and within a node the clients are in name order,
// equal names in key order.
inline void expectPagesOf120(const PageCall& page, const std::vector<int64_t>& expected) {
    ASSERT_EQ(expected.size(), 120u);
    std::map<int64_t, int> seen;
    int64_t position = 0;
    const struct {
        std::size_t placed;
        int64_t position;
    } steps[] = {{50, 50}, {50, 100}, {20, 120}, {0, 120}};
    for (const auto& step : steps) {
        std::vector<std::vector<Placed>> nodes;
        EXPECT_EQ(page(position, nodes), 120);
        std::size_t placed = 0;
        for (const auto& node : nodes) {
            placed += node.size();
            for (std::size_t i = 0; i < node.size(); ++i) {
                ++seen[node[i].id];
                if (i > 0) {
                    EXPECT_TRUE(std::make_pair(node[i - 1].name, node[i - 1].id) <
                                std::make_pair(node[i].name, node[i].id))
                        << node[i - 1].name << "/" << node[i - 1].id << " before " << node[i].name << "/"
                        << node[i].id;
                }
            }
        }
        EXPECT_EQ(placed, step.placed);
        EXPECT_EQ(position, step.position);
    }
    EXPECT_EQ(seen.size(), expected.size());
    for (int64_t id : expected) EXPECT_EQ(seen[id], 1) << "client " << id;
}

}  // namespace clienttest
