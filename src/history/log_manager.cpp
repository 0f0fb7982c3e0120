// The console log manager's frame and the conditions its files share.
#include "history/log_manager.h"

#include "relmap/relmap.h"
#include "schema/user_tables.h"

using cpp::lang::String;

TQ_MANAGER_FRAME_DEFINE(tqLogDBManager)

String tqLogDBManager::logsCondition(int64_t accountId, int64_t ownerId, tqLogsType kind) {
    tqorm::tqTLog log;
    return tqorm::tqRawExpr((log.f_account_id == String::toString(accountId) &&
                             log.f_belong_id == String::toString(ownerId)) &&
                            log.f_log_type == String::toString(static_cast<int32_t>(kind)))
        .text;
}

String tqLogDBManager::logsCondition(int64_t accountId, tqLogsType kind) {
    tqorm::tqTLog log;
    return tqorm::tqRawExpr(log.f_account_id == String::toString(accountId) &&
                            log.f_log_type == String::toString(static_cast<int32_t>(kind)))
        .text;
}
