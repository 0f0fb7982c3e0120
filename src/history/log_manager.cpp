// The console log manager's frame and the conditions its files share.
#include "history/log_manager.h"

#include "core/queries.h"
#include "relmap/relmap.h"
#include "schema/user_tables.h"

using cpp::lang::String;

TQ_MANAGER_FRAME_DEFINE(tqLogDBManager)

tqorm::tqRawExpr tqLogDBManager::logsCondition(int64_t accountId, int64_t ownerId, tqLogsType kind) {
    // The row object only names the t_log columns that the condition tests.
    const tqorm::tqTLog log;
    // For account 7 and owner 3, a row of owner 3 in account 8 does not match.
    return tqorm::tqRawExpr((tqEquals(log.f_account_id, accountId) && tqEquals(log.f_belong_id, ownerId)) &&
                            tqEquals(log.f_log_type, kind));
}

tqorm::tqRawExpr tqLogDBManager::logsCondition(int64_t accountId, tqLogsType kind) {
    const tqorm::tqTLog log;
    // There is no f_belong_id test, so a row of the kind matches whatever owner it carries.
    return tqorm::tqRawExpr(tqEquals(log.f_account_id, accountId) && tqEquals(log.f_log_type, kind));
}
