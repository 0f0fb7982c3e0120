// Console logs: the clean-up by age, in bounded chunks.
#include "core/queries.h"
#include "corra/date.h"
#include "history/log_manager.h"
#include "history/retention.h"
#include "relmap/relmap.h"
#include "schema/user_tables.h"

void tqLogDBManager::clearLogByTime(int32_t period, tqLogsType kind) {
    // One cut-off for every chunk: logs written while the clean-up runs are
    // newer than it and stay.
    const int64_t cutOff = tqRetentionCutOff(period, cpp::global::Date::getCurrentTime());
    tqStep(u"IDS_CLEAR_LOG_ERROR", tqCause::dropped, [&] {
        tqorm::tqTLog log;
        // Oldest first in the order of the (f_log_type, f_log_time) index,
        // key last: each chunk reads just the rows it deletes, and a chunk
        // is the same rows whichever way the server plans it.
        tqDeleteOlderInChunks(_database, log, tqEquals(log.f_log_type, kind), log.f_log_time, log.f_log_id, cutOff);
    });
}

void tqLogDBManager::clearUserLogByTime(int32_t period) { clearLogByTime(period, LOGS_TYPE_USER); }

void tqLogDBManager::clearClientLogByTime(int32_t period) { clearLogByTime(period, LOGS_TYPE_CLIENT); }

void tqLogDBManager::clearSysLogByTime(int32_t period) { clearLogByTime(period, LOGS_TYPE_SYSTEM); }

void tqLogDBManager::clearAccessLogByTime(int32_t period) { clearLogByTime(period, LOGS_TYPE_ACCESS); }

void tqLogDBManager::clearRaidLogByTime(int32_t period) { clearLogByTime(period, LOGS_TYPE_RAID); }
