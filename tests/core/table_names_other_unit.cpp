// A second unit's copies of the table name constants, for table_names_test.
#include <vector>

#include "schema/table_names.h"

std::vector<const cpp::lang::String*> otherUnitTableNames() {
#define FRAMETEST_ADDRESS(identifier, name) &identifier,
    return {KELVO_TABLE_NAMES(FRAMETEST_ADDRESS)};
#undef FRAMETEST_ADDRESS
}
