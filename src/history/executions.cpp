// Executions: saving them with their messages and body reports, the history
// filter, lists, counts, messages, reports and the three deletions.
#include <algorithm>
#include <vector>

#include "core/column_text.h"
#include "core/library.h"
#include "core/paging.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/row_reads.h"
#include "core/transaction.h"
#include "corra/date.h"
#include "history/exec_manager.h"
#include "history/execution_rows.h"
#include "history/retention.h"
#include "relmap/relmap.h"
#include "schema/execution_tables.h"

using cpp::lang::String;

namespace {

const char16_t* const kExecutionTextTooLong = u"IDS_EXECUTION_TEXT_TOO_LONG";

// The index the history's pages and totals are read on, newest id first.
// Without a period the user's entries of the account and user index, walked
// backwards in key order: a page reads the entries before it and its own
// rows. With a period (`from` not 0) the period's entries of the end-time
// index (left to itself the server walks the key backwards, expecting to
// meet the period's rows early, and reads every newer execution of every
// user when the period lies in the past): the keys of a page are then
// sorted by id from the period's index entries alone ("Using index; Using
// filesort" of entries, not rows), which no index can spare while the order
// is by id and the range is on the end time. Under a type, result or name
// filter the index does not hold the condition, and the rows are read to
// test it.
String pageIndex(int64_t from) { return (from != 0 ? tqorm::kIxExecuteByEndTime : tqorm::kIxExecuteByUser).name(); }

// The history filter over `execute`'s columns (getHistoryFilterCond).
tqorm::tqRawExpr historyFilter(const tqorm::tqTExecute& execute, int64_t accountId, int64_t userId, const String& type,
                               const String& name, tqExecResultType result, int64_t from, int64_t to) {
    // Built piece by piece: the condition so far becomes the left operand
    // of the next conjunction, so every piece adds one level of parentheses.
    tqorm::tqRawExpr condition(tqEquals(execute.f_account_id, accountId) && tqEquals(execute.f_user_id, userId));
    if (!type.isEmpty()) {
        condition = tqorm::tqRawExpr(condition && execute.f_type == type);
    }
    if (result != EXEC_RESULT_ANY) {
        condition = tqorm::tqRawExpr(condition && tqEquals(execute.f_result, result));
    }
    if (from != 0) {
        condition = tqorm::tqRawExpr(condition && (tqGreaterOrEqual(execute.f_end_time, from) &&
                                                   tqLessOrEqual(execute.f_end_time, to)));
    }
    if (!name.isEmpty()) {
        // The caller's text is the whole pattern: its "%" and "_" are
        // wildcards, its backslashes plain characters; quoting keeps it a
        // literal.
        condition = tqorm::tqRawExpr(condition && tqorm::tqLike(execute.f_name, tqorm::tqLikePattern(name)));
    }
    return condition;
}

// The records of listed rows of `execute` (tqExecutionListColumns); the
// filter fixes account and user, which are not selected.
std::vector<tqExecHistoryInfo> listedExecutions(const tqRows& rows, const tqorm::tqTExecute& execute,
                                                int64_t accountId, int64_t userId) {
    return rows.map([&] {
        tqExecHistoryInfo info = tqInfoOf<tqExecHistoryInfo>(execute);
        info.accountId = accountId;
        info.userId = userId;
        return info;
    });
}

// The export's pages are each one select, reading the index entries and the
// rows of the page alone, however many pages came before it.
//
// Without a period: the next `pageRows` executions under `filter` with an
// id below `before` (0: from the newest), whole rows read backwards along
// the user's index from where the last page ended.
std::vector<tqExecHistoryInfo> exportPage(tqorm::tqDatabase* db, const tqorm::tqRawExpr& filter, int64_t accountId,
                                          int64_t userId, int64_t before, int64_t pageRows) {
    tqorm::tqTExecute execute;
    const tqorm::tqRawExpr where(
        before == 0 ? filter : tqorm::tqRawExpr(filter && tqLess(execute.f_execute_id, before)));
    tqorm::tqSelect page = tqPageOf(execute, tqExecutionListColumns(execute), where,
                                    tqDescending(execute.f_execute_id), 0, pageRows);
    page.forceIndex = tqorm::kIxExecuteByUser.name();
    return listedExecutions(tqSelectRows(db, page), execute, accountId, userId);
}

// With a period the end-time index does not give the order by id: its
// entries for the period are sorted once, for every key of the export
// (entries, not rows), and each page then reads the rows of its keys by
// primary key, newest first.
std::vector<int64_t> periodKeys(tqorm::tqDatabase* db, const tqorm::tqRawExpr& filter) {
    tqorm::tqTExecute execute;
    tqorm::tqSelect keys = tqSelectOf(execute, {&execute.f_execute_id}, filter, {tqDescending(execute.f_execute_id)});
    keys.forceIndex = tqorm::kIxExecuteByEndTime.name();
    return tqSelectIds(db, keys);
}

std::vector<tqExecHistoryInfo> rowsOfKeys(tqorm::tqDatabase* db, const std::vector<int64_t>& keys,
                                          int64_t accountId, int64_t userId) {
    tqorm::tqTExecute execute;
    tqorm::tqSelect rows = tqSelectOf(execute, tqExecutionListColumns(execute),
                                      tqorm::tqIn(execute.f_execute_id, tqorm::tqFormatIdList(keys)),
                                      {tqDescending(execute.f_execute_id)});
    rows.byKey = true;
    return listedExecutions(tqSelectRows(db, rows), execute, accountId, userId);
}

}  // namespace

int64_t tqExecDBManager::saveExecution(const tqExecHistoryInfo& execution, std::vector<tqExecMessage> messages) {
    const tqorm::tqTExecute columns;
    tqRequireFits({{execution.type, columns.f_type}, {execution.name, columns.f_name}}, kExecutionTextTooLong);
    for (const tqExecMessage& message : messages) {
        const tqorm::tqTExecuteExport line;
        tqRequireFits({{message.execBody, line.f_exec_body}, {message.content.errorProvider, line.f_error_provider}},
                      kExecutionTextTooLong);
    }
    // The execution and its messages together or not at all: a half-saved
    // execution would be stored a second time when the host retries.
    return tqRunTransaction(_database, [&] {
        tqorm::tqTExecute row(_database);
        tqFillRow(row, execution);
        row.insert();
        const int64_t executeId = row.f_execute_id.getValue().int64Value;

        for (const tqExecMessage& message : messages) {
            tqorm::tqTExecuteExport line(_database);
            line.f_execute_id.setValue(executeId);
            tqFillRow(line, message);
            line.insert();
        }
        return executeId;
    });
}

void tqExecDBManager::saveExecReport(int64_t executeId, const String& bodyName, const tqExecBodyReport& report) {
    const tqorm::tqTExecReport columns;
    tqRequireFits({{bodyName, columns.f_exec_body_name}, {report.type, columns.f_type}}, kExecutionTextTooLong);
    tqRunTransaction(_database, [&] {
        // The report of an id that no execution has would be read as the
        // report of the execution saved next, whichever account's it is.
        tqorm::tqTExecute execution;
        if (!tqLockRow(_database, execution, execution.f_execute_id, executeId)) throw tqCatalogueError(u"IDS_SPECIAL_EXECUTE_NOT_EXIST");
        tqorm::tqTExecReport row(_database);
        row.f_execute_id.setValue(executeId);
        row.f_exec_body_name.setValue(bodyName);
        tqFillRow(row, report);
        row.insert();
    });
}

String tqExecDBManager::getHistoryFilterCond(int64_t accountId, int64_t userId, const String& type,
                                             const String& name, tqExecResultType result, int64_t from,
                                             int64_t to) {
    const tqorm::tqTExecute execute;
    return historyFilter(execute, accountId, userId, type, name, result, from, to).text;
}

int64_t tqExecDBManager::getExecutionsTotalNum(int64_t accountId, int64_t userId, const String& type,
                                               const String& name, tqExecResultType result, int64_t from,
                                               int64_t to) {
    const tqorm::tqTExecute execute;
    return tqCountOnIndex(_database, execute, historyFilter(execute, accountId, userId, type, name, result, from, to),
                          pageIndex(from));
}

void tqExecDBManager::getExecutionList(int64_t accountId, int64_t userId, const String& type, const String& name,
                                       tqExecResultType result, int64_t from, int64_t to, int64_t start,
                                       int64_t count, std::vector<tqExecHistoryInfo>& executions) {
    executions.clear();
    tqorm::tqTExecute execute;
    // Newest execution first: the key orders the list, so pages never
    // overlap. The rows skipped before `start` cost index entries only.
    const tqRows rows =
        tqPageByKeys(_database, execute, tqExecutionListColumns(execute),
                     historyFilter(execute, accountId, userId, type, name, result, from, to),
                     tqDescending(execute.f_execute_id), pageIndex(from), start, count);
    executions = listedExecutions(rows, execute, accountId, userId);
}

void tqExecDBManager::getExecutionList(int64_t accountId, int64_t userId, const String& type, const String& name,
                                       tqExecResultType result, int64_t from, int64_t to,
                                       std::vector<tqExecHistoryInfo>& executions) {
    getExecutionList(accountId, userId, type, name, result, from, to, 0, 0, executions);
}

int64_t tqExecDBManager::exportExecutions(int64_t accountId, int64_t userId, const String& type, const String& name,
                                          tqExecResultType result, int64_t from, int64_t to, tqExecExportForm form,
                                          cpp::io::StreamWriter* writer, int64_t pageRows) {
    if (pageRows < 1) pageRows = EXEC_EXPORT_PAGE_ROWS;
    const tqorm::tqTExecute columns;
    const tqorm::tqRawExpr filter = historyFilter(columns, accountId, userId, type, name, result, from, to);
    const bool xml = form == EXEC_EXPORT_XML;
    // One snapshot for the count and the pages (the server's repeatable
    // read: the first read of the transaction fixes it), so the total
    // matches the rows and a page neither repeats nor misses an execution
    // that another connection saves or deletes meanwhile. A plain
    // transaction, not tqRunTransaction: a run again after a lost lock
    // conflict would write the pages twice, and the consistent reads take no
    // locks to lose.
    tqorm::tqTransaction snapshot(_database);
    if (xml) {
        tqExecHistoryForExport::serializeXmlHead(
            writer, getExecutionsTotalNum(accountId, userId, type, name, result, from, to));
    }
    int64_t written = 0;
    const auto write = [&](const std::vector<tqExecHistoryInfo>& page) {
        for (const tqExecHistoryInfo& execution : page) {
            if (xml) {
                execution.serializeToXml(writer);
            } else {
                execution.serializeToFile(writer);
            }
        }
        written += static_cast<int64_t>(page.size());
    };
    if (from != 0) {
        const std::vector<int64_t> keys = periodKeys(_database, filter);
        for (std::size_t first = 0; first < keys.size(); first += static_cast<std::size_t>(pageRows)) {
            const std::size_t last = std::min(keys.size(), first + static_cast<std::size_t>(pageRows));
            write(rowsOfKeys(_database, std::vector<int64_t>(keys.begin() + first, keys.begin() + last), accountId,
                             userId));
        }
    } else {
        for (int64_t before = 0;;) {
            const std::vector<tqExecHistoryInfo> page = exportPage(_database, filter, accountId, userId, before, pageRows);
            write(page);
            if (static_cast<int64_t>(page.size()) < pageRows) break;
            before = page.back().id;
        }
    }
    if (xml) tqExecHistoryForExport::serializeXmlTail(writer);
    snapshot.commit();
    return written;
}

void tqExecDBManager::getExecutionMsgs(int64_t executeId, std::vector<tqExecMessage>& messages) {
    messages.clear();
    tqorm::tqTExecuteExport line;
    // The order they were saved in.
    const tqRows rows =
        tqSelectRows(_database, tqSelectOf(line, tqExecMessageColumns(line), tqEquals(line.f_execute_id, executeId),
                                           {tqAscending(line.f_execute_export_id)}));
    messages = rows.map([&] { return tqInfoOf<tqExecMessage>(line); });
}

void tqExecDBManager::getExecReport(int64_t executeId, tqExecReportForDB& report) {
    tqorm::tqTExecute execute(_database);
    execute.f_execute_id.setValue(executeId);
    tqGetRow(execute, u"IDS_SPECIAL_EXECUTE_NOT_EXIST", tqCause::dropped);
    report.executeId = executeId;
    report.beginTime = execute.f_begin_time.getValue().int64Value;
    report.endTime = execute.f_end_time.getValue().int64Value;
    report.execType = execute.f_type.getValue().text;

    tqorm::tqTExecReport body;
    // The order they were saved in, so "the last body's type" is well defined.
    const tqRows rows =
        tqSelectRows(_database, tqSelectOf(body, tqExecBodyColumns(body), tqEquals(body.f_execute_id, executeId),
                                           {tqAscending(body.f_exec_report_id)}));
    rows.forEach([&] {
        report.results.push_back(tqInfoOf<tqExecBodyReportForDB>(body));
        report.execType = report.results.back().type;
    });
}

void tqExecDBManager::deleteExecution(int64_t executeId) {
    tqorm::tqTExecute execute(_database);
    execute.f_execute_id.setValue(executeId);
    execute.del();
}

void tqExecDBManager::deleteAll(int64_t accountId, int64_t userId, String type, String name,
                                tqExecResultType result, int64_t from, int64_t to) {
    // Found plainly, deleted by key: the filter's time range would otherwise
    // be read, and locked, over every account's executions.
    tqorm::tqTExecute execute;
    tqDeleteFound(_database, execute, execute.f_execute_id,
                  historyFilter(execute, accountId, userId, type, name, result, from, to));
}

void tqExecDBManager::clearExecByTime(int32_t period) {
    // One cut-off for every chunk: executions that end while the clean-up
    // runs are newer than it and stay.
    const int64_t cutOff = tqRetentionCutOff(period, cpp::global::Date::getCurrentTime());
    tqorm::tqTExecute execute;
    // Oldest first in the order of the f_end_time index, key last.
    tqDeleteOlderInChunks(_database, execute, std::nullopt, execute.f_end_time, execute.f_execute_id, cutOff);
}
