// Table classes declared with the table frame, for the tests of this folder.
// They live in a namespace of their own so that they never meet the
// library's table classes.
#pragma once

#include <cstdint>

#include "schema/table_frame.h"

namespace frametest {

// Default form, with an AUTO_INCREMENT key and one column with a default.
#define FRAMETEST_GROUP_COLUMNS(COLUMN)         \
    COLUMN(f_client_group_id, "", 20, 0xA2)     \
    COLUMN(f_account_id, "", 20, 0x02)          \
    COLUMN(f_group, "", 50, 0x03)               \
    COLUMN(f_description, "", 0, 0x03)          \
    COLUMN(f_default, "0", 4, 0x11)
TQ_DECLARE_TABLE(tqTTestGroup, FRAMETEST_GROUP_COLUMNS)

// Database form only, with a two-column key.
#define FRAMETEST_BIND_COLUMNS(COLUMN)          \
    COLUMN(f_user_id, "", 20, 0x82)             \
    COLUMN(f_client_id, "", 20, 0x82)           \
    COLUMN(f_note, "none", 30, 0x53)
TQ_DECLARE_DB_TABLE(tqTTestBind, FRAMETEST_BIND_COLUMNS)

// Observes when definitions are built: the length and code of a column line
// are evaluated only while its definition is being built. builds[k] counts
// the attempts for column k; middleCode is the middle column's type code,
// invalid (0) until a test makes it valid.
extern int builds[3];
extern int32_t middleCode;
int counted(int column, int length);

#define FRAMETEST_BUILD_COLUMNS(COLUMN)                 \
    COLUMN(f_first, "", counted(0, 20), 0x02)           \
    COLUMN(f_middle, "", counted(1, 10), middleCode)    \
    COLUMN(f_last, "x", counted(2, 10), 0x13)
TQ_DECLARE_TABLE(tqTTestBuild, FRAMETEST_BUILD_COLUMNS)

}  // namespace frametest
