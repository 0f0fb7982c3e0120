/*
 * Defines the five table classes the header declares, each bound to its table name, plus the
 * indexes by account name, setting type and console MAC. tqTCleanSetting gets the database form
 * only.
 */
#include "schema/account_tables.h"

#include "schema/table_names.h"

namespace tqorm {

TQ_DEFINE_TABLE(tqTAccount, kTAccount, TQ_ACCOUNT_COLUMNS)
TQ_DEFINE_NAMED_INDEX(kIxAccountByName, kTAccount, f_account)
TQ_DEFINE_DB_TABLE(tqTCleanSetting, kTCleanSetting, TQ_CLEAN_SETTING_COLUMNS)
TQ_DEFINE_NAMED_INDEX(kIxCleanSettingByType, kTCleanSetting, f_setting_type)
TQ_DEFINE_TABLE(tqTConsoleSvr, kTConsoleSvr, TQ_CONSOLE_SVR_COLUMNS)
TQ_DEFINE_NAMED_INDEX(kIxConsoleSvrByMac, kTConsoleSvr, f_console_svr_mac)
TQ_DEFINE_TABLE(tqTSpeed, kTSpeed, TQ_SPEED_COLUMNS)
TQ_DEFINE_TABLE(tqTForbidExecPeriod, kTForbidExecPeriod, TQ_FORBID_EXEC_PERIOD_COLUMNS)

}  // namespace tqorm
