// The tests that every uniqueness check compares names the way the database
// does: names the test database takes as equal to a stored "Nightly" (the
// schema's utf8mb4 default collation folds letter case and accents and
// ignores trailing blanks), and a table-driven check that each writer
// refuses them and writes nothing.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "corra/string.h"
#include "kelvo_test/manager_db.h"
#include "kelvo_test/outcomes.h"
#include "kelvo_test/table_rows.h"

namespace kelvo {
namespace test {

// The name each test stores before it tries the variants.
inline const char* const kStoredName = "Nightly";

struct NameVariant {
    const char* how;
    const char16_t* name;
};

// "Nightly" as the database sees it, written otherwise.
inline const std::vector<NameVariant>& storedNameVariants() {
    static const std::vector<NameVariant> variants = {
        {"trailing blank", u"Nightly "},
        {"letter case", u"NIGHTLY"},
        {"accent", u"N\u00efghtly"},
    };
    return variants;
}

// One writer that guards a name: `write` tries to store the given name
// where kStoredName is already stored (the test has stored it), `expectRefused`
// checks the writer's own refusal (for most writers refusedWith(key), the
// library's error for the key), and the rows of `tables` must be the same
// after the refusal as before.
struct NameClash {
    const char* writer;
    std::function<void(const cpp::lang::String& name)> write;
    std::function<void(const std::function<void()>& call)> expectRefused;
    std::vector<std::string> tables;
};

// Each writer with each variant of kStoredName: refused, nothing written.
inline void expectNameClashesRefused(const std::vector<NameClash>& clashes) {
    for (const NameClash& clash : clashes) {
        for (const NameVariant& variant : storedNameVariants()) {
            SCOPED_TRACE(std::string(clash.writer) + ", " + variant.how);
            const TableRows before = tableRows(clash.tables);
            clash.expectRefused([&] { clash.write(cpp::lang::String(variant.name)); });
            EXPECT_EQ(rowDifferences(before, tableRows(clash.tables)), "");
        }
    }
}

}  // namespace test
}  // namespace kelvo
