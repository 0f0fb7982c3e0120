// Names compared the way the database compares them. A uniqueness or
// reserved-name check has to agree with the lookups it guards, and those
// compare under the column's collation (utf8mb4's default one folds letter
// case and accents and ignores trailing blanks; a deployment may choose
// another). So such a check asks the database and never compares in C++.
#pragma once

#include <vector>

#include "corra/string.h"

namespace tqorm {
class tqDatabase;
class tqField;
}  // namespace tqorm

// Whether the database takes `name` as equal to one of `names` when it
// compares them as values of the text column `column` (what a lookup
// `column` = name would find, had the table a row holding that name). One
// statement, which reads no row of the table (none for no names: false); a
// failing one raises the mapping layer's exception, for the caller to map.
bool tqNameEqualsAny(tqorm::tqDatabase* db, const tqorm::tqField& column, const cpp::lang::String& name,
                     const std::vector<cpp::lang::String>& names);
