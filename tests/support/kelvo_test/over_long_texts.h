// What the tests of host texts longer than their columns share: texts made
// to a length, and the check that each call of a table is refused with its
// key before anything is written.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "corra/string.h"
#include "kelvo_test/manager_db.h"
#include "kelvo_test/table_rows.h"

namespace kelvo {
namespace test {

// `count` times `character` (UTF-8). "é" takes two bytes each, so the
// server's limit in characters, not bytes, is what is tested.
inline cpp::lang::String text(std::size_t count, const char* character = "x") {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += character;
    return cpp::lang::String::fromUtf8(out);
}

// One call with a text too long for its column, and the key of the
// library's error that refuses it.
struct OverLongCase {
    const char* operation;
    std::function<void()> call;
    const char16_t* key;
};

// Each call refused with its key, and the rows `rows` reads (the tables the
// calls write) after each refusal as they were before the first.
inline void expectOverLongTextsRefused(const std::vector<OverLongCase>& cases,
                                       const std::function<TableRows()>& rows) {
    const TableRows before = rows();
    for (const OverLongCase& c : cases) {
        SCOPED_TRACE(c.operation);
        expectCatalogueError(c.call, c.key);
        EXPECT_EQ(rowDifferences(before, rows()), "");
    }
}

}  // namespace test
}  // namespace kelvo
