/*
 * Defines the domain, function-code, user-group and mail-notification table classes, each with
 * default and database constructors.
 */
#include "schema/user_admin_tables.h"

#include "schema/table_names.h"

namespace tqorm {

// Each is registered with the schema generator; no secondary indexes are added here.
TQ_DEFINE_TABLE(tqTDomain, kTDomain, TQ_DOMAIN_COLUMNS)
TQ_DEFINE_TABLE(tqTFuncCode, kTFuncCode, TQ_FUNC_CODE_COLUMNS)
TQ_DEFINE_TABLE(tqTUserGroup, kTUserGroup, TQ_USER_GROUP_COLUMNS)
TQ_DEFINE_TABLE(tqTMailNotify, kTMailNotify, TQ_MAIL_NOTIFY_COLUMNS)

}  // namespace tqorm
