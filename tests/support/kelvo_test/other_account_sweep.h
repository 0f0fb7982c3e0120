// The sweep of the operations that are given an account: each is called
// under account A with the ids and names of account B, and must refuse with
// its not-found answer or answer with nothing of B, and leave every row of B
// (and every row it has no business with) as it was.
//
// A call tells what came back as marks, typed texts such as "client 12" or
// "name pc" (ids of different tables may be equal numbers, hence the type);
// no mark may be one of B's. A call that answers may write rows of A: the
// case names them, and only they are left out of the before-and-after
// comparison of every row of every table.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "corra/string.h"
#include "kelvo_test/database.h"
#include "kelvo_test/manager_db.h"
#include "kelvo_test/outcomes.h"
#include "kelvo_test/table_rows.h"

namespace kelvo {
namespace test {

using Marks = std::vector<std::string>;

inline std::string mark(const std::string& type, int64_t id) { return type + " " + std::to_string(id); }
inline std::string mark(const std::string& type, const std::string& text) { return type + " " + text; }
inline std::string mark(const std::string& type, const cpp::lang::String& text) {
    return mark(type, text.toUtf8());
}

// Rows of one table that a call may change: the caller's own, picked by an
// SQL condition over the table's columns.
using OwnRows = RowsWhere;

struct OtherAccountCase {
    const char* operation;
    // What the call does with B's ids: answers(), refusedWith(key) or
    // passesMappingError().
    Outcome outcome;
    std::function<Marks()> call;
    // Marks the answer must hold (A's own rows), so that an empty answer
    // does not pass for a clean one.
    Marks mustHold = {};
    std::vector<OwnRows> own = {};
};

// Runs each case: its outcome as expected, no mark of `theirs` in what came
// back, the marks it must hold there, and every row but its own unchanged.
inline void expectOtherAccountUntouched(const std::vector<OtherAccountCase>& cases,
                                        const std::set<std::string>& theirs) {
    for (const OtherAccountCase& c : cases) {
        SCOPED_TRACE(c.operation);
        const TableRows before = everyRow(c.own);
        Marks got;
        expectOutcome(c.outcome, [&] { got = c.call(); });
        for (const std::string& m : got) EXPECT_EQ(theirs.count(m), 0u) << "answered with " << m;
        const std::set<std::string> held(got.begin(), got.end());
        for (const std::string& m : c.mustHold) EXPECT_EQ(held.count(m), 1u) << "missing " << m;
        EXPECT_EQ(rowDifferences(before, everyRow(c.own)), "");
    }
}

}  // namespace test
}  // namespace kelvo
