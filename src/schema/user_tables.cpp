#include "schema/user_tables.h"

#include "schema/table_names.h"

namespace tqorm {

TQ_DEFINE_TABLE(tqTUser, kTUser, TQ_USER_COLUMNS)
// A user is looked up by its account and login name.
TQ_DEFINE_INDEX(kTUser, f_account_id, f_user)
TQ_DEFINE_TABLE(tqTLog, kTLog, TQ_LOG_COLUMNS)

}  // namespace tqorm
