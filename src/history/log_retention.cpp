// Console logs: the clean-up by age, in bounded chunks.
#include "core/queries.h"
#include "corra/date.h"
#include "history/log_manager.h"
#include "history/retention.h"
#include "relmap/relmap.h"
#include "schema/user_tables.h"

using cpp::lang::String;

namespace {

// DELETE of at most LOG_CLEAR_CHUNK_ROWS logs of `kind` stamped before
// `cutOff`, oldest first. The order is that of the (f_log_type, f_log_time)
// index, key last, so each chunk reads just the rows it deletes from the
// front of the index range, and a chunk is the same rows whichever way the
// server plans it. Only column names and numbers go into the text.
String chunkStatement(tqorm::tqDatabase* db, tqLogsType kind, int64_t cutOff) {
    const tqorm::tqTLog log;
    const tqorm::tqDelete statement =
        tqDeleteOf(log, tqEquals(log.f_log_type, kind) && log.f_log_time < String::toString(cutOff));
    return statement.toString(db->getType()) + String(u" ORDER BY ") + log.f_log_time.getFullName() +
           String(u" ASC, ") + log.f_log_id.getFullName() + String(u" ASC LIMIT ") +
           String::toString(LOG_CLEAR_CHUNK_ROWS);
}

}  // namespace

void tqLogDBManager::clearLogByTime(int32_t period, tqLogsType kind) {
    // One cut-off for every chunk: logs written while the clean-up runs are
    // newer than it and stay.
    const int64_t cutOff = tqRetentionCutOff(period, cpp::global::Date::getCurrentTime());
    tqStep(u"IDS_CLEAR_LOG_ERROR", tqCause::dropped, [&] {
        const String chunk = chunkStatement(_database, kind, cutOff);
        // Each chunk commits by itself (no transaction spans them): its
        // locks end with it.
        while (_database->execute(chunk, nullptr) >= LOG_CLEAR_CHUNK_ROWS) {
        }
    });
}

void tqLogDBManager::clearUserLogByTime(int32_t period) { clearLogByTime(period, LOGS_TYPE_USER); }

void tqLogDBManager::clearClientLogByTime(int32_t period) { clearLogByTime(period, LOGS_TYPE_CLIENT); }

void tqLogDBManager::clearSysLogByTime(int32_t period) { clearLogByTime(period, LOGS_TYPE_SYSTEM); }

void tqLogDBManager::clearAccessLogByTime(int32_t period) { clearLogByTime(period, LOGS_TYPE_ACCESS); }

void tqLogDBManager::clearRaidLogByTime(int32_t period) { clearLogByTime(period, LOGS_TYPE_RAID); }
