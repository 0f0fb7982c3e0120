// The 37 table classes of the job, strategy, real-time, execution, media,
// restore-server and tape tables as their column tables describe them,
// written out independently of the classes' own column lists, with a way to
// make objects of each class.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "relmap/field.h"
#include "relmap/table.h"

namespace tqorm {
class tqDatabase;
}

namespace catalogue2 {

struct ExpectedColumn {
    const char* name;
    int32_t length;
    const char* defaultText;  // "" when the column has none
    int32_t code;
};

struct ExpectedClass {
    const char* table;
    std::vector<ExpectedColumn> columns;  // in column order
    // A default-form object; empty for a class with the database form only.
    std::function<std::unique_ptr<tqorm::tqTable>()> makeDefault;
    std::function<std::unique_ptr<tqorm::tqTable>(tqorm::tqDatabase*)> makeDb;
    // The addresses of the column members of an object of this class, in
    // the order of `columns`.
    std::function<std::vector<const tqorm::tqField*>(const tqorm::tqTable&)> members;
};

const std::vector<ExpectedClass>& expectedClasses();

// The class of `table`, and the position of `column` in it; both throw
// std::out_of_range for a name that is not there.
const ExpectedClass& expectedClass(const std::string& table);
std::size_t columnIndex(const ExpectedClass& tableClass, const std::string& column);

}  // namespace catalogue2
