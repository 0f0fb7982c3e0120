/*
 * Defines the frame test tables and the counters their column lines call, showing when each column
 * definition gets built.
 */
#include "frame_tables.h"

#include "schema/table_names.h"

namespace frametest {

int builds[3] = {0, 0, 0};
int32_t middleCode = 0x00;

int counted(int column, int length) {
    ++builds[column];
    return length;
}

TQ_DEFINE_TABLE(tqTTestGroup, kTClientGroup, FRAMETEST_GROUP_COLUMNS)
TQ_DEFINE_DB_TABLE(tqTTestBind, kTUserClient, FRAMETEST_BIND_COLUMNS)
TQ_DEFINE_TABLE(tqTTestBuild, kTLog, FRAMETEST_BUILD_COLUMNS)

}  // namespace frametest
