// Console logs: the clean-up by age, in bounded chunks.
#include "core/queries.h"
#include "corra/date.h"
#include "history/log_manager.h"
#include "history/retention.h"
#include "relmap/relmap.h"
#include "schema/user_tables.h"

using cpp::lang::String;

namespace {

// The delete of at most LOG_CLEAR_CHUNK_ROWS logs of `kind` stamped before
// `cutOff`, oldest first. The order is that of the (f_log_type, f_log_time)
// index, key last, so each chunk reads just the rows it deletes from the
// front of the index range, and a chunk is the same rows whichever way the
// server plans it. `log` is the statement's source and must outlive it.
tqorm::tqDelete chunkStatement(tqorm::tqTLog& log, tqLogsType kind, int64_t cutOff) {
    tqorm::tqDelete statement =
        tqDeleteOf(log, tqEquals(log.f_log_type, kind) && log.f_log_time < String::toString(cutOff));
    statement.orderBy.emplace_back(true, &log.f_log_time);
    statement.orderBy.emplace_back(true, &log.f_log_id);
    statement.limit = LOG_CLEAR_CHUNK_ROWS;
    return statement;
}

}  // namespace

void tqLogDBManager::clearLogByTime(int32_t period, tqLogsType kind) {
    // One cut-off for every chunk: logs written while the clean-up runs are
    // newer than it and stay.
    const int64_t cutOff = tqRetentionCutOff(period, cpp::global::Date::getCurrentTime());
    tqStep(u"IDS_CLEAR_LOG_ERROR", tqCause::dropped, [&] {
        tqorm::tqTLog log;
        const tqorm::tqDelete chunk = chunkStatement(log, kind, cutOff);
        // Each chunk commits by itself (no transaction spans them): its
        // locks end with it.
        while (_database->execute(chunk) >= LOG_CLEAR_CHUNK_ROWS) {
        }
    });
}

void tqLogDBManager::clearUserLogByTime(int32_t period) { clearLogByTime(period, LOGS_TYPE_USER); }

void tqLogDBManager::clearClientLogByTime(int32_t period) { clearLogByTime(period, LOGS_TYPE_CLIENT); }

void tqLogDBManager::clearSysLogByTime(int32_t period) { clearLogByTime(period, LOGS_TYPE_SYSTEM); }

void tqLogDBManager::clearAccessLogByTime(int32_t period) { clearLogByTime(period, LOGS_TYPE_ACCESS); }

void tqLogDBManager::clearRaidLogByTime(int32_t period) { clearLogByTime(period, LOGS_TYPE_RAID); }
