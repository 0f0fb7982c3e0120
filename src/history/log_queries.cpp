// Console logs: the pages of the host's log views and the exports.
#include <utility>
#include <vector>

#include "core/paging.h"
#include "core/queries.h"
#include "history/log_manager.h"
#include "history/log_rows.h"
#include "relmap/relmap.h"
#include "schema/user_tables.h"

using cpp::lang::String;

namespace {

// The index a page, count or export reads (schema/user_tables.h): the
// one of `unfiltered` for filter 0, else the one of `filtered`. Each holds
// every column of its condition, so that a page's keys and the count are
// cut on index entries alone, in f_log_id order (the server appends the key
// to every index).
String indexFor(int32_t filter, const kelvo::schema::IndexRegistration& unfiltered,
                const kelvo::schema::IndexRegistration& filtered) {
    return (filter == 0 ? unfiltered : filtered).name();
}

// `condition`, narrowed to rows whose `column` equals `filter` unless the
// filter is 0.
tqorm::tqRawExpr filtered(const tqorm::tqRawExpr& condition, const tqorm::tqField& column, int32_t filter) {
    if (filter == 0) return condition;
    return tqorm::tqRawExpr(condition && tqEquals(column, filter));
}

// The entries of the selected rows (every column of t_log), in row order.
std::vector<tqConsoleLogItem> toItems(const tqRows& rows, const tqorm::tqTLog& log) {
    return rows.map([&] { return tqInfoOf<tqConsoleLogItem>(log); });
}

// One page and the count of every matching row, newest first: the key
// orders the rows, so pages taken one after the other never overlap. The
// page's keys and the count are read on `index` alone, whole rows only for
// the page's keys. `info` changes only once both statements have run and
// every row is converted.
void readPage(tqorm::tqDatabase* db, const tqorm::tqRawExpr& where, int32_t start, int32_t count, tqLogsInfo& info,
              const String& index) {
    tqorm::tqTLog log;
    const tqRows rows = tqPageByKeys(db, log, log.fields, where, tqDescending(log.f_log_id), index, start, count);
    const int64_t logNum = tqCountOnIndex(db, log, where, index);

    std::vector<tqConsoleLogItem> items = toItems(rows, log);
    info.logNum = logNum;
    info.start = start;
    info.items = std::move(items);
}

// Every matching row, in the pages' order, read through `index` in its
// order (nothing sorted); only `items` changes, once all rows are converted.
void readAll(tqorm::tqDatabase* db, const tqorm::tqRawExpr& where, tqLogsInfo& info, const String& index) {
    tqorm::tqTLog log;
    tqorm::tqSelect all = tqSelectOf(log, log.fields, where, {tqDescending(log.f_log_id)});
    all.forceIndex = index;
    const tqRows rows = tqSelectRows(db, all);
    info.items = toItems(rows, log);
}

}  // namespace

// ------------------------------------------------------------- workers

void tqLogDBManager::getLogs(int64_t accountId, int64_t ownerId, int32_t start, int32_t count, tqLogsInfo& info,
                             tqLogsType kind, int32_t filter) {
    tqorm::tqTLog log;
    readPage(_database, filtered(logsCondition(accountId, ownerId, kind), log.f_info_type, filter), start, count,
             info, indexFor(filter, tqorm::kIxLogByOwner, tqorm::kIxLogByOwnerSeverity));
}

void tqLogDBManager::getAuditLogs(int64_t accountId, int64_t ownerId, int32_t start, int32_t count,
                                  tqLogsInfo& info, tqLogsType kind, int32_t filter) {
    tqorm::tqTLog log;
    readPage(_database, filtered(logsCondition(accountId, ownerId, kind), log.f_log_category, filter), start,
             count, info, indexFor(filter, tqorm::kIxLogByOwner, tqorm::kIxLogByOwnerActivity));
}

void tqLogDBManager::getLogs(int64_t accountId, int32_t start, int32_t count, tqLogsInfo& info, tqLogsType kind,
                             int32_t filter) {
    tqorm::tqTLog log;
    readPage(_database, filtered(logsCondition(accountId, kind), log.f_info_type, filter), start, count, info,
             indexFor(filter, tqorm::kIxLogByKind, tqorm::kIxLogByKindSeverity));
}

void tqLogDBManager::exportLogs(int64_t accountId, int64_t ownerId, tqLogsInfo& info, tqLogsType kind,
                                int32_t filter) {
    tqorm::tqTLog log;
    readAll(_database, filtered(logsCondition(accountId, ownerId, kind), log.f_info_type, filter), info,
            indexFor(filter, tqorm::kIxLogByOwner, tqorm::kIxLogByOwnerSeverity));
}

void tqLogDBManager::exportLogs(int64_t accountId, tqLogsInfo& info, tqLogsType kind, int32_t filter) {
    tqorm::tqTLog log;
    readAll(_database, filtered(logsCondition(accountId, kind), log.f_info_type, filter), info,
            indexFor(filter, tqorm::kIxLogByKind, tqorm::kIxLogByKindSeverity));
}

// ------------------------------------------------------------- pages

void tqLogDBManager::getUserLogs(int64_t accountId, int64_t userId, int32_t start, int32_t count,
                                 tqLogsInfo& info, int32_t filter) {
    getLogs(accountId, userId, start, count, info, LOGS_TYPE_USER, filter);
}

void tqLogDBManager::getClientLogs(int64_t accountId, int64_t clientId, int32_t start, int32_t count,
                                   tqLogsInfo& info, int32_t filter) {
    getLogs(accountId, clientId, start, count, info, LOGS_TYPE_CLIENT, filter);
}

void tqLogDBManager::getUserAuditLogs(int64_t accountId, int64_t userId, int32_t start, int32_t count,
                                      tqLogsInfo& info, int32_t filter) {
    getAuditLogs(accountId, userId, start, count, info, LOGS_TYPE_AUDIT, filter);
}

void tqLogDBManager::getSysLogs(int64_t accountId, int32_t start, int32_t count, tqLogsInfo& info,
                                int32_t filter) {
    getLogs(accountId, start, count, info, LOGS_TYPE_SYSTEM, filter);
}

void tqLogDBManager::getAccessLogs(int64_t accountId, int32_t start, int32_t count, tqLogsInfo& info,
                                   int32_t filter) {
    getLogs(accountId, start, count, info, LOGS_TYPE_ACCESS, filter);
}

void tqLogDBManager::getRaidLogs(int64_t accountId, int32_t start, int32_t count, tqLogsInfo& info,
                                 int32_t filter) {
    getLogs(accountId, start, count, info, LOGS_TYPE_RAID, filter);
}

// ------------------------------------------------------------- exports

void tqLogDBManager::exportUserLogs(int64_t accountId, int64_t userId, tqLogsInfo& info, int32_t filter) {
    exportLogs(accountId, userId, info, LOGS_TYPE_USER, filter);
}

void tqLogDBManager::exportClientLogs(int64_t accountId, int64_t clientId, tqLogsInfo& info, int32_t filter) {
    exportLogs(accountId, clientId, info, LOGS_TYPE_CLIENT, filter);
}

void tqLogDBManager::exportAuditLogs(int64_t accountId, int64_t userId, tqLogsInfo& info, int32_t filter) {
    exportLogs(accountId, userId, info, LOGS_TYPE_AUDIT, filter);
}

void tqLogDBManager::exportSysLogs(int64_t accountId, tqLogsInfo& info, int32_t filter) {
    exportLogs(accountId, info, LOGS_TYPE_SYSTEM, filter);
}

void tqLogDBManager::exportAccessLogs(int64_t accountId, tqLogsInfo& info, int32_t filter) {
    exportLogs(accountId, info, LOGS_TYPE_ACCESS, filter);
}

void tqLogDBManager::exportRaidLogs(int64_t accountId, tqLogsInfo& info, int32_t filter) {
    exportLogs(accountId, info, LOGS_TYPE_RAID, filter);
}
