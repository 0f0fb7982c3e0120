// Console logs: the pages of the host's log views and the exports.
#include <utility>
#include <vector>

#include "core/table_loading.h"
#include "history/log_manager.h"
#include "relmap/relmap.h"
#include "schema/user_tables.h"

using cpp::lang::String;

namespace {

// `condition`, narrowed to rows whose `column` equals `filter` unless the
// filter is 0.
String filtered(const String& condition, const tqorm::tqField& column, int32_t filter) {
    if (filter == 0) return condition;
    const tqorm::tqRawExpr base(condition);
    return tqorm::tqRawExpr(base && column == String::toString(filter)).text;
}

// The select of every column of the matching logs, newest first: the key
// orders the rows, so pages taken one after the other never overlap.
void selectLogs(tqorm::tqSelect& select, tqorm::tqTLog& log, const String& condition) {
    select.addSource(log);
    select.addFields(&log.fields);
    select.condition = tqorm::tqRawExpr(condition);
    select.orderBy.emplace_back(false, &log.f_log_id);
}

// The entries of the selected rows, in row order.
std::vector<tqConsoleLogItem> toItems(const std::vector<tqorm::tqRecord>& records) {
    const tqLoadedTables<tqorm::tqTLog> rows = tqLoadTables<tqorm::tqTLog>(records);
    std::vector<tqConsoleLogItem> items;
    items.reserve(rows.size());
    for (const std::unique_ptr<tqorm::tqTLog>& row : rows) {
        tqConsoleLogItem item;
        item.logId = row->f_log_id.getValue().int64Value;
        item.logType = row->f_info_type.getValue().intValue;
        item.eventType = row->f_log_category.getValue().intValue;
        item.logSource = row->f_log_source.getValue().intValue;
        item.loggedTime = row->f_log_time.getValue().int64Value;
        item.logDesc = row->f_log_desc.getValue().text;
        item.hasExpt = row->f_has_expt.getValue().intValue == 1;
        item.errId = row->f_error_id.getValue().int64Value;
        item.logAdd = row->f_error_add.getValue().text;
        items.push_back(std::move(item));
    }
    return items;
}

// One page and the count of every matching row. `info` changes only once
// both statements have run and every row is converted.
void readPage(tqorm::tqDatabase* db, const String& condition, int32_t start, int32_t count, tqLogsInfo& info) {
    tqorm::tqTLog log(db);
    tqorm::tqSelect page;
    selectLogs(page, log, condition);
    page.limit = count;
    page.offset = start;
    std::vector<tqorm::tqRecord> records;
    db->execute(page, &records);

    tqorm::tqSelect total;
    total.addSource(log);
    total.countOnly = true;
    total.condition = tqorm::tqRawExpr(condition);
    std::vector<tqorm::tqRecord> counted;
    db->execute(total, &counted);
    const int64_t logNum = counted.at(0).toInt64(0);

    std::vector<tqConsoleLogItem> items = toItems(records);
    info.logNum = logNum;
    info.start = start;
    info.items = std::move(items);
}

// Every matching row; only `items` changes, once all rows are converted.
void readAll(tqorm::tqDatabase* db, const String& condition, tqLogsInfo& info) {
    tqorm::tqTLog log(db);
    tqorm::tqSelect select;
    selectLogs(select, log, condition);
    std::vector<tqorm::tqRecord> records;
    db->execute(select, &records);
    info.items = toItems(records);
}

}  // namespace

// ------------------------------------------------------------- workers

void tqLogDBManager::getLogs(int64_t accountId, int64_t ownerId, int32_t start, int32_t count, tqLogsInfo& info,
                             tqLogsType kind, int32_t filter) {
    tqorm::tqTLog log;
    readPage(_database, filtered(logsCondition(accountId, ownerId, kind), log.f_info_type, filter), start, count,
             info);
}

void tqLogDBManager::getAuditLogs(int64_t accountId, int64_t ownerId, int32_t start, int32_t count,
                                  tqLogsInfo& info, tqLogsType kind, int32_t filter) {
    tqorm::tqTLog log;
    readPage(_database, filtered(logsCondition(accountId, ownerId, kind), log.f_log_category, filter), start,
             count, info);
}

void tqLogDBManager::getLogs(int64_t accountId, int32_t start, int32_t count, tqLogsInfo& info, tqLogsType kind,
                             int32_t filter) {
    tqorm::tqTLog log;
    readPage(_database, filtered(logsCondition(accountId, kind), log.f_info_type, filter), start, count, info);
}

void tqLogDBManager::exportLogs(int64_t accountId, int64_t ownerId, tqLogsInfo& info, tqLogsType kind,
                                int32_t filter) {
    tqorm::tqTLog log;
    readAll(_database, filtered(logsCondition(accountId, ownerId, kind), log.f_info_type, filter), info);
}

void tqLogDBManager::exportLogs(int64_t accountId, tqLogsInfo& info, tqLogsType kind, int32_t filter) {
    tqorm::tqTLog log;
    readAll(_database, filtered(logsCondition(accountId, kind), log.f_info_type, filter), info);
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
