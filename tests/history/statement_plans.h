// What the server planned for the statements a call sent: the general log
// of the library's own connections, each statement explained again, so that
// a test can tell an index read from a scan or a sort on a small data set
// (the library names the indexes, which makes these plans the same on any
// data).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kelvo_test/manager_db.h"
#include "kelvo_test/statement_plans.h"

namespace kelvo {
namespace test {

// The selects on `table` that the library's connections sent while `call`
// ran (kelvo_test/statement_plans.h), as "statement -> type / key / Extra"
// of their EXPLAIN line for `table`.
inline std::vector<std::string> planLinesOf(const std::string& table, const std::function<void()>& call) {
    std::vector<std::string> plans;
    for (const StatementPlan& p : plansOf(table, call)) {
        plans.push_back(p.statement + " -> " + p.type + " / " + p.key + " / " + p.extra);
    }
    return plans;
}

// The plans (planLinesOf) of a page far from the start cut on `index`: the
// count and the page's keys (the select with an OFFSET) read the index's
// entries alone, the page's rows are read through the primary key, and no
// statement scans or sorts the table.
inline void expectDeepPageOnIndex(const std::vector<std::string>& plans, const std::string& index) {
    ASSERT_EQ(plans.size(), 3u);  // the count, the page's keys, their rows
    for (const std::string& plan : plans) {
        SCOPED_TRACE(plan);
        EXPECT_EQ(plan.find("filesort"), std::string::npos);
        EXPECT_EQ(plan.find(" -> ALL "), std::string::npos);
        const bool entriesOnly = plan.find("COUNT(") != std::string::npos || plan.find("OFFSET") != std::string::npos;
        EXPECT_NE(plan.find(" / " + (entriesOnly ? index : std::string("PRIMARY")) + " / "), std::string::npos);
        if (entriesOnly) {
            EXPECT_NE(plan.find("Using index"), std::string::npos);
        }
    }
}

}  // namespace test
}  // namespace kelvo
