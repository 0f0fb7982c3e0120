#include "schema/update_tables.h"

#include "schema/table_names.h"

namespace tqorm {

TQ_DEFINE_DB_TABLE(tqTPackage, kTPackage, TQ_PACKAGE_COLUMNS)
TQ_DEFINE_DB_TABLE(tqTUpdateConfigure, kTUpdateConfigure, TQ_UPDATE_CONFIGURE_COLUMNS)
TQ_DEFINE_DB_TABLE(tqTUpdateLog, kTUpdateLog, TQ_UPDATE_LOG_COLUMNS)

}  // namespace tqorm
