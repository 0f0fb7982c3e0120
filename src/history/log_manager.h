// Console logs: the user, client, system, access, RAID and audit logs of
// every account, one t_log row per entry.
//
// f_log_type tells the logs apart (tqLogsType) and decides what f_belong_id
// holds: the user for user and audit logs, the client for client logs, 0
// for the others. Entries are inserted and deleted, never changed.
//
// Errors: "raises KEY" means the library's error for the key
// (tqCatalogueError: the catalogue text, NO_MAPPED_ERROR_ID, no cause; the
// mapping layer's exception is dropped, but for a lost lock conflict, which
// travels as the cause: core/step_errors.h, tqCause::dropped). "Passes on"
// means the mapping layer's tqorm::tqORMException reaches the caller as
// raised.
#pragma once

#include <cstdint>

#include "core/manager_frame.h"
#include "corra/string.h"
#include "history/retention.h"
#include "records/log_records.h"

// The codes of tqConsoleLogItem, stored as given and never checked.
// logType, the severity (f_info_type):
constexpr int32_t LOG_INFO_TYPE_INFO = 1;
constexpr int32_t LOG_INFO_TYPE_WARNING = 2;
constexpr int32_t LOG_INFO_TYPE_ERROR = 3;
// eventType, the activity (f_log_category):
constexpr int32_t LOG_CATEGORY_BACKUP = 1;
constexpr int32_t LOG_CATEGORY_RESTORE = 2;
constexpr int32_t LOG_CATEGORY_LOGIN = 3;
constexpr int32_t LOG_CATEGORY_INSTALL = 4;
constexpr int32_t LOG_CATEGORY_MANAGE = 5;

namespace tqorm {
class tqRawExpr;
}

class tqLogDBManager {
    TQ_MANAGER_FRAME(tqLogDBManager);

    // ------------------------------------------------------------- writing

    // Each call inserts one row for the item: its logType, eventType,
    // logSource and logDesc, f_has_expt 1 with errId and logAdd when hasExpt
    // is true, otherwise f_has_expt 0 and both error columns NULL whatever
    // the item holds there. The generated id is not returned and logId is
    // not changed; the only member written back is loggedTime:
    //  - "stamped now": loggedTime becomes the current time, in the row and
    //    in the item, whatever the item held;
    //  - "kept": a loggedTime of 0 becomes the current time (in the item
    //    too); any other value reaches the row unchanged.
    // The by-name forms look the names up first: an unknown account raises
    // as tqGetAccountId ("IDS_FIND_ACCOUNT_ERROR"), an unknown machine code
    // of the account as tqGetClientId ("IDS_FIND_CLIENT_ERROR"), an unknown
    // user of the account as tqGetUserId ("IDS_GET_USER_ID_ERROR"); then
    // nothing is written and the item is untouched. The by-id forms write
    // the ids as given, without checking that they exist: an entry records
    // what happened, to an owner that may be gone since, and every read,
    // deletion and clearing of an owner's logs takes the account with the
    // owner, so a user or client of another account that takes an unused id
    // never reaches the entry. A failing insert passes on (a stamped-now
    // item keeps its new time).

    // Client log of the client with that machine code; stamped now.
    void addClientLog(const cpp::lang::String& accountName, const cpp::lang::String& machineCode,
                      tqConsoleLogItem& item);
    void addClientLog(int64_t accountId, int64_t clientId, tqConsoleLogItem& item);  // stamped now
    // User log of the user with that name; stamped now.
    void addUserLog(const cpp::lang::String& accountName, const cpp::lang::String& userName,
                    tqConsoleLogItem& item);
    void addUserLog(int64_t accountId, int64_t userId, tqConsoleLogItem& item);  // stamped now
    void addSysLog(const cpp::lang::String& accountName, tqConsoleLogItem& item);  // kept
    void addSysLog(int64_t accountId, tqConsoleLogItem& item);                     // stamped now
    void addAuditLog(int64_t accountId, int64_t userId, tqConsoleLogItem& item);   // stamped now
    void addAccessLog(const cpp::lang::String& accountName, tqConsoleLogItem& item);  // kept
    void addRaidLog(const cpp::lang::String& accountName, tqConsoleLogItem& item);    // kept

    // ------------------------------------------------------------- deleting

    // Deletes the log `logId` when it is a log of that kind of the account
    // (and of that owner where one is given). A log that is not, a missing
    // one, or a failing read raises the first key; a failing delete the
    // second. delAuditLog passes both failures on instead (no row: the
    // layer's "no row", tqorm::tqIsNoRow).
    void delUserLog(int64_t accountId, int64_t userId, int64_t logId);
    // "IDS_USER_LOG_NOT_EXITS", "IDS_DEL_USER_LOG_ERROR"
    void delClientLog(int64_t accountId, int64_t clientId, int64_t logId);
    // "IDS_CLIENT_LOG_NOT_EXITS", "IDS_DEL_CLIENT_LOG_ERROR"
    void delSystemLog(int64_t accountId, int64_t logId);
    // "IDS_SYSTEM_LOG_NOT_EXITS", "IDS_DEL_SYSTEM_LOG_ERROR"
    void delAccessLog(int64_t accountId, int64_t logId);
    // "IDS_ACCESS_LOG_NOT_EXITS", "IDS_DEL_ACCESS_LOG_ERROR"
    void delRaidLog(int64_t accountId, int64_t logId);
    // "IDS_RAID_LOG_NOT_EXITS", "IDS_DEL_RAID_LOG_ERROR"
    void delAuditLog(int64_t accountId, int64_t userId, int64_t logId);

    // ------------------------------------------------------------- clearing

    // Deletes every log of that kind of the account (of that owner where one
    // is given) in one statement, so all or nothing. Nothing to clear is no
    // error. A failing statement raises the key beside each; clearAuditLogs
    // passes it on.
    void clearUserLogs(int64_t accountId, int64_t userId);      // "IDS_CLEAR_USER_LOG_ERROR"
    void clearClientLogs(int64_t accountId, int64_t clientId);  // "IDS_CLEAR_CLIENT_LOG_ERROR"
    void clearSystemLogs(int64_t accountId);                    // "IDS_CLEAR_SYS_LOG_ERROR"
    void clearAccessLogs(int64_t accountId);                    // "IDS_CLEAR_ACCESS_LOG_ERROR"
    void clearRaidLogs(int64_t accountId);                      // "IDS_CLEAR_RAID_LOG_ERROR"
    void clearAuditLogs(int64_t accountId, int64_t userId);

    // ------------------------------------------------------ clean-up by age

    // Deletes the logs of kind `kind`, of every account, stamped strictly
    // before the cut-off of the period code (history/retention.h), taken
    // once at the start of the call: 730, 365 or 183 days before now, or now
    // itself for any other code. Only that kind: the user logs' clean-up
    // leaves the audit logs alone (clearLogByTime with LOGS_TYPE_AUDIT
    // clears those).
    //
    // The rows go in chunks of at most LOG_CLEAR_CHUNK_ROWS, oldest first,
    // each chunk its own statement and its own transaction, each starting
    // just after the last log the one before it deleted, until none is left
    // (history/retention.h, tqDeleteOlderInChunks): the locks of one chunk
    // are released when it ends, so the host's other writes to the log wait
    // for one chunk at most, never for the whole clean-up. The call is
    // therefore not all or nothing, and need not be: every state it can stop
    // in holds only logs that another call would keep or delete the same
    // way, no row is half-deleted, and a repeated call finishes the work (a
    // log written during the call with a time before the chunks already done
    // stays for the next call). (Inside a transaction of the caller the
    // chunks join that transaction instead.) A failing chunk raises
    // "IDS_CLEAR_LOG_ERROR" (every kind and period), with the chunks before
    // it deleted.
    void clearLogByTime(int32_t period, tqLogsType kind);
    void clearUserLogByTime(int32_t period);    // LOGS_TYPE_USER
    void clearClientLogByTime(int32_t period);  // LOGS_TYPE_CLIENT
    void clearSysLogByTime(int32_t period);     // LOGS_TYPE_SYSTEM
    void clearAccessLogByTime(int32_t period);  // LOGS_TYPE_ACCESS
    void clearRaidLogByTime(int32_t period);    // LOGS_TYPE_RAID

    // ------------------------------------------------------------- pages

    // One page of the logs of that kind of the account (of that owner where
    // one is given), newest first (descending f_log_id, so consecutive pages
    // never overlap while no log is written): at most `count` rows (0: every
    // row) from position `start`. `filter` 0 lists every row; any other
    // value only rows whose severity (logType) equals it, on the audit page
    // rows whose activity (eventType) equals it. On success logNum holds the
    // number of rows the condition matches on every page together, start
    // holds `start`, items is replaced by the page (hasExpt true exactly for
    // a stored 1). Any failure passes on and leaves `info` as it was; a
    // negative start or count fails that way. System, access and RAID pages
    // list a row of their kind whatever owner it carries.
    void getUserLogs(int64_t accountId, int64_t userId, int32_t start, int32_t count, tqLogsInfo& info,
                     int32_t filter);
    void getClientLogs(int64_t accountId, int64_t clientId, int32_t start, int32_t count, tqLogsInfo& info,
                       int32_t filter);
    void getUserAuditLogs(int64_t accountId, int64_t userId, int32_t start, int32_t count, tqLogsInfo& info,
                          int32_t filter);
    void getSysLogs(int64_t accountId, int32_t start, int32_t count, tqLogsInfo& info, int32_t filter);
    void getAccessLogs(int64_t accountId, int32_t start, int32_t count, tqLogsInfo& info, int32_t filter);
    void getRaidLogs(int64_t accountId, int32_t start, int32_t count, tqLogsInfo& info, int32_t filter);

    // ------------------------------------------------------------- exports

    // Every log of the page's condition, in the pages' order; `filter` is
    // the severity for every kind, the audit logs included. Replaces items
    // only (empty when nothing matches); logNum and start keep what the
    // caller left there. A failure passes on and leaves `info` as it was.
    void exportUserLogs(int64_t accountId, int64_t userId, tqLogsInfo& info, int32_t filter);
    void exportClientLogs(int64_t accountId, int64_t clientId, tqLogsInfo& info, int32_t filter);
    void exportAuditLogs(int64_t accountId, int64_t userId, tqLogsInfo& info, int32_t filter);
    void exportSysLogs(int64_t accountId, tqLogsInfo& info, int32_t filter);
    void exportAccessLogs(int64_t accountId, tqLogsInfo& info, int32_t filter);
    void exportRaidLogs(int64_t accountId, tqLogsInfo& info, int32_t filter);

private:
    // The workers of the pages and exports; the public operations add the
    // kind. The owner forms match f_belong_id too; getAuditLogs filters by
    // f_log_category, the others by f_info_type.
    void getLogs(int64_t accountId, int64_t ownerId, int32_t start, int32_t count, tqLogsInfo& info,
                 tqLogsType kind, int32_t filter);
    void getAuditLogs(int64_t accountId, int64_t ownerId, int32_t start, int32_t count, tqLogsInfo& info,
                      tqLogsType kind, int32_t filter);
    void getLogs(int64_t accountId, int32_t start, int32_t count, tqLogsInfo& info, tqLogsType kind,
                 int32_t filter);
    void exportLogs(int64_t accountId, int64_t ownerId, tqLogsInfo& info, tqLogsType kind, int32_t filter);
    void exportLogs(int64_t accountId, tqLogsInfo& info, tqLogsType kind, int32_t filter);

    // The condition of the logs of `kind` of the account, and of the owner
    // in the first form, rendered: ((account) and (owner)) and (kind), or
    // (account) and (kind).
    static tqorm::tqRawExpr logsCondition(int64_t accountId, int64_t ownerId, tqLogsType kind);
    static tqorm::tqRawExpr logsCondition(int64_t accountId, tqLogsType kind);
};
