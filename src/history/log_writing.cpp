// Console logs: adding an entry of each kind, deleting one entry, clearing
// the entries of an owner or of an account.
#include <optional>

#include "accounts/account_manager.h"
#include "accounts/user_manager.h"
#include "clients/client_manager.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/row_reads.h"
#include "corra/date.h"
#include "history/log_manager.h"
#include "history/log_rows.h"
#include "relmap/relmap.h"
#include "schema/user_tables.h"

using cpp::lang::String;

namespace {

// How an add operation sets the entry's time.
enum class TimeRule {
    STAMP_NOW,  // always the current time
    KEEP_GIVEN  // the item's time, the current time only for 0
};

// The owner of an entry; system, access and RAID logs have none, their
// f_belong_id is left at its default.
using Owner = std::optional<int64_t>;
const Owner kNoOwner = std::nullopt;

// Inserts the row of one entry. The item's loggedTime is written back
// before the insert, so a failing insert leaves the new time in the item.
void insertLog(tqorm::tqDatabase* db, int64_t accountId, tqLogsType kind, const Owner& owner, TimeRule rule,
               tqConsoleLogItem& item) {
    tqorm::tqTLog row(db);
    row.f_account_id.setValue(accountId);
    row.f_log_type.setValue(static_cast<int32_t>(kind));
    if (owner) row.f_belong_id.setValue(*owner);
    if (rule == TimeRule::STAMP_NOW || item.loggedTime == 0) {
        item.loggedTime = cpp::global::Date::getCurrentTime();
    }
    tqFillRow(row, item);
    row.insert();
}

// Sets the columns that name the log `logId` of that kind of the account
// (and owner): what get matches.
void setDeletedLog(tqorm::tqTLog& row, int64_t accountId, tqLogsType kind, const Owner& owner, int64_t logId) {
    row.f_account_id.setValue(accountId);
    row.f_log_type.setValue(static_cast<int32_t>(kind));
    if (owner) row.f_belong_id.setValue(*owner);
    row.f_log_id.setValue(logId);
}

// Deletes the log after checking that it is the account's (and owner's)
// log of that kind: no such log, or a failing read, raises `notFoundKey`; a
// failing delete raises `deleteKey`. A log is never changed once written,
// so the key alone names the checked row when it is deleted.
void deleteOneLog(tqorm::tqDatabase* db, int64_t accountId, tqLogsType kind, const Owner& owner, int64_t logId,
                  const char16_t* notFoundKey, const char16_t* deleteKey) {
    tqorm::tqTLog row(db);
    setDeletedLog(row, accountId, kind, owner, logId);
    tqGetRow(row, notFoundKey, tqCause::dropped);
    tqStep(deleteKey, tqCause::dropped, [&] { row.del(); });
}

// The logs of t_log that `condition` selects, found plainly and deleted by
// key: a delete through the account's index of one kind of logs would lock
// the logs of every owner of the account beside them. A failure raises
// `key`.
void deleteWhere(tqorm::tqDatabase* db, const tqorm::tqRawExpr& condition, const char16_t* key) {
    tqorm::tqTLog log;
    tqStep(key, tqCause::dropped, [&] { tqDeleteFound(db, log, log.f_log_id, condition); });
}

}  // namespace

// ------------------------------------------------------------- adding

void tqLogDBManager::addClientLog(const String& accountName, const String& machineCode, tqConsoleLogItem& item) {
    const int64_t accountId = tqGetAccountId(_database, accountName);
    const int64_t clientId = tqGetClientId(_database, accountId, machineCode);
    insertLog(_database, accountId, LOGS_TYPE_CLIENT, clientId, TimeRule::STAMP_NOW, item);
}

void tqLogDBManager::addClientLog(int64_t accountId, int64_t clientId, tqConsoleLogItem& item) {
    insertLog(_database, accountId, LOGS_TYPE_CLIENT, clientId, TimeRule::STAMP_NOW, item);
}

void tqLogDBManager::addUserLog(const String& accountName, const String& userName, tqConsoleLogItem& item) {
    const int64_t accountId = tqGetAccountId(_database, accountName);
    const int64_t userId = tqGetUserId(_database, accountId, userName);
    insertLog(_database, accountId, LOGS_TYPE_USER, userId, TimeRule::STAMP_NOW, item);
}

void tqLogDBManager::addUserLog(int64_t accountId, int64_t userId, tqConsoleLogItem& item) {
    insertLog(_database, accountId, LOGS_TYPE_USER, userId, TimeRule::STAMP_NOW, item);
}

void tqLogDBManager::addSysLog(const String& accountName, tqConsoleLogItem& item) {
    const int64_t accountId = tqGetAccountId(_database, accountName);
    insertLog(_database, accountId, LOGS_TYPE_SYSTEM, kNoOwner, TimeRule::KEEP_GIVEN, item);
}

void tqLogDBManager::addSysLog(int64_t accountId, tqConsoleLogItem& item) {
    insertLog(_database, accountId, LOGS_TYPE_SYSTEM, kNoOwner, TimeRule::STAMP_NOW, item);
}

void tqLogDBManager::addAuditLog(int64_t accountId, int64_t userId, tqConsoleLogItem& item) {
    insertLog(_database, accountId, LOGS_TYPE_AUDIT, userId, TimeRule::STAMP_NOW, item);
}

void tqLogDBManager::addAccessLog(const String& accountName, tqConsoleLogItem& item) {
    const int64_t accountId = tqGetAccountId(_database, accountName);
    insertLog(_database, accountId, LOGS_TYPE_ACCESS, kNoOwner, TimeRule::KEEP_GIVEN, item);
}

void tqLogDBManager::addRaidLog(const String& accountName, tqConsoleLogItem& item) {
    const int64_t accountId = tqGetAccountId(_database, accountName);
    insertLog(_database, accountId, LOGS_TYPE_RAID, kNoOwner, TimeRule::KEEP_GIVEN, item);
}

// ------------------------------------------------------------- deleting

void tqLogDBManager::delUserLog(int64_t accountId, int64_t userId, int64_t logId) {
    deleteOneLog(_database, accountId, LOGS_TYPE_USER, userId, logId, u"IDS_USER_LOG_NOT_EXITS",
                 u"IDS_DEL_USER_LOG_ERROR");
}

void tqLogDBManager::delClientLog(int64_t accountId, int64_t clientId, int64_t logId) {
    deleteOneLog(_database, accountId, LOGS_TYPE_CLIENT, clientId, logId, u"IDS_CLIENT_LOG_NOT_EXITS",
                 u"IDS_DEL_CLIENT_LOG_ERROR");
}

void tqLogDBManager::delSystemLog(int64_t accountId, int64_t logId) {
    deleteOneLog(_database, accountId, LOGS_TYPE_SYSTEM, kNoOwner, logId, u"IDS_SYSTEM_LOG_NOT_EXITS",
                 u"IDS_DEL_SYSTEM_LOG_ERROR");
}

void tqLogDBManager::delAccessLog(int64_t accountId, int64_t logId) {
    deleteOneLog(_database, accountId, LOGS_TYPE_ACCESS, kNoOwner, logId, u"IDS_ACCESS_LOG_NOT_EXITS",
                 u"IDS_DEL_ACCESS_LOG_ERROR");
}

void tqLogDBManager::delRaidLog(int64_t accountId, int64_t logId) {
    deleteOneLog(_database, accountId, LOGS_TYPE_RAID, kNoOwner, logId, u"IDS_RAID_LOG_NOT_EXITS",
                 u"IDS_DEL_RAID_LOG_ERROR");
}

void tqLogDBManager::delAuditLog(int64_t accountId, int64_t userId, int64_t logId) {
    tqorm::tqTLog row(_database);
    setDeletedLog(row, accountId, LOGS_TYPE_AUDIT, userId, logId);
    row.get();
    row.del();
}

// ------------------------------------------------------------- clearing

void tqLogDBManager::clearUserLogs(int64_t accountId, int64_t userId) {
    deleteWhere(_database, logsCondition(accountId, userId, LOGS_TYPE_USER), u"IDS_CLEAR_USER_LOG_ERROR");
}

void tqLogDBManager::clearClientLogs(int64_t accountId, int64_t clientId) {
    deleteWhere(_database, logsCondition(accountId, clientId, LOGS_TYPE_CLIENT), u"IDS_CLEAR_CLIENT_LOG_ERROR");
}

void tqLogDBManager::clearSystemLogs(int64_t accountId) {
    deleteWhere(_database, logsCondition(accountId, LOGS_TYPE_SYSTEM), u"IDS_CLEAR_SYS_LOG_ERROR");
}

void tqLogDBManager::clearAccessLogs(int64_t accountId) {
    deleteWhere(_database, logsCondition(accountId, LOGS_TYPE_ACCESS), u"IDS_CLEAR_ACCESS_LOG_ERROR");
}

void tqLogDBManager::clearRaidLogs(int64_t accountId) {
    deleteWhere(_database, logsCondition(accountId, LOGS_TYPE_RAID), u"IDS_CLEAR_RAID_LOG_ERROR");
}

void tqLogDBManager::clearAuditLogs(int64_t accountId, int64_t userId) {
    tqorm::tqTLog log;
    tqDeleteFound(_database, log, log.f_log_id, logsCondition(accountId, userId, LOGS_TYPE_AUDIT));
}
