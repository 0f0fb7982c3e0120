#include "schema/update_tables.h"

#include "schema/table_names.h"

namespace tqorm {

TQ_DEFINE_DB_TABLE(tqTPackage, kTPackage, TQ_PACKAGE_COLUMNS)
TQ_DEFINE_DB_TABLE(tqTUpdateConfigure, kTUpdateConfigure, TQ_UPDATE_CONFIGURE_COLUMNS)
TQ_DEFINE_DB_TABLE(tqTUpdateLog, kTUpdateLog, TQ_UPDATE_LOG_COLUMNS)
// An account's log is paged and counted newest first: the entries of one
// account in key order, one per update event.
TQ_DEFINE_NAMED_INDEX(kIxUpdateLogByAccount, kTUpdateLog, f_account_id)

}  // namespace tqorm
