#include "schema/user_tables.h"

#include "schema/table_names.h"

namespace tqorm {

TQ_DEFINE_TABLE(tqTUser, kTUser, TQ_USER_COLUMNS)
TQ_DEFINE_TABLE(tqTLog, kTLog, TQ_LOG_COLUMNS)

}  // namespace tqorm
