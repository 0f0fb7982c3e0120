// Executions: saving them with their messages and body reports, the history
// filter, lists, counts, messages, reports and the three deletions.
#include <utility>
#include <vector>

#include "core/column_text.h"
#include "core/library.h"
#include "core/transaction.h"
#include "corra/date.h"
#include "history/exec_manager.h"
#include "history/retention.h"
#include "relmap/relmap.h"
#include "schema/execution_tables.h"

using cpp::lang::String;

namespace {

const char16_t* const kExecutionTextTooLong = u"IDS_EXECUTION_TEXT_TOO_LONG";

// The select list of the execution lists, in the order the rows are read.
void selectListColumns(tqorm::tqSelect& select, tqorm::tqTExecute& execute) {
    select.addSource(execute);
    for (tqorm::tqField* f : {&execute.f_execute_id, &execute.f_type, &execute.f_result, &execute.f_name,
                              &execute.f_begin_time, &execute.f_end_time}) {
        select.fields.push_back(f);
    }
    // Flag false: newest execution first; the key keeps pages apart.
    select.orderBy.emplace_back(false, &execute.f_execute_id);
}

tqExecHistoryInfo listedExecution(const tqorm::tqRecord& row, int64_t accountId, int64_t userId) {
    tqExecHistoryInfo info;
    info.id = row.toInt64(0);
    info.type = row.toString(1);
    info.result = row.toInt(2);
    info.name = row.toString(3);
    info.beginTime = row.toInt64(4);
    info.endTime = row.toInt64(5);
    info.accountId = accountId;
    info.userId = userId;
    return info;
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
        row.f_account_id.setValue(execution.accountId);
        row.f_user_id.setValue(execution.userId);
        row.f_type.setValue(execution.type);
        row.f_result.setValue(execution.result);
        row.f_name.setValue(execution.name);
        row.f_begin_time.setValue(execution.beginTime);
        row.f_end_time.setValue(execution.endTime);
        row.insert();
        const int64_t executeId = row.f_execute_id.getValue().int64Value;

        for (const tqExecMessage& message : messages) {
            tqorm::tqTExecuteExport line(_database);
            line.f_execute_id.setValue(executeId);
            line.f_type.setValue(message.type);
            line.f_exec_body.setValue(message.execBody);
            line.f_text.setValue(message.text);
            line.f_error_msg.setValue(message.content.message);
            line.f_error_provider.setValue(message.content.errorProvider);
            line.f_error_id.setValue(message.content.errorId);
            line.f_additional.setValue(message.content.additionalText);
            line.f_time.setValue(message.time);
            line.insert();
        }
        return executeId;
    });
}

void tqExecDBManager::saveExecReport(int64_t executeId, const String& bodyName, const tqExecBodyReport& report) {
    tqorm::tqTExecReport row(_database);
    tqRequireFits({{bodyName, row.f_exec_body_name}, {report.type, row.f_type}}, kExecutionTextTooLong);
    row.f_execute_id.setValue(executeId);
    row.f_exec_body_name.setValue(bodyName);
    row.f_result.setValue(report.result);
    row.f_type.setValue(report.type);
    row.f_begin_time.setValue(report.beginTime);
    row.f_end_time.setValue(report.endTime);
    row.f_original_size.setValue(report.originalSize);
    row.f_original_file_num.setValue(report.originalFileNum);
    row.f_original_dir_num.setValue(report.originalDirNum);
    row.f_finish_size.setValue(report.finishSize);
    row.f_finish_file_num.setValue(report.finishFileNum);
    row.f_finish_dir_num.setValue(report.finishDirNum);
    row.insert();
}

String tqExecDBManager::getHistoryFilterCond(int64_t accountId, int64_t userId, const String& type,
                                             const String& name, tqExecResultType result, int64_t from,
                                             int64_t to) {
    // Built piece by piece: the text so far becomes the left operand of the
    // next conjunction, so every piece adds one level of parentheses.
    tqorm::tqTExecute execute;
    tqorm::tqRawExpr condition(execute.f_account_id == String::toString(accountId) &&
                               execute.f_user_id == String::toString(userId));
    if (!type.isEmpty()) {
        condition = tqorm::tqRawExpr(condition && execute.f_type == type);
    }
    if (result != EXEC_RESULT_ANY) {
        condition = tqorm::tqRawExpr(condition && execute.f_result == String::toString(static_cast<int32_t>(result)));
    }
    if (from != 0) {
        condition = tqorm::tqRawExpr(condition && (execute.f_end_time >= String::toString(from) &&
                                                   execute.f_end_time <= String::toString(to)));
    }
    if (!name.isEmpty()) {
        // The caller's text is the whole pattern: its "%" and "_" are
        // wildcards, its backslashes plain characters; quoting keeps it a
        // literal.
        condition = tqorm::tqRawExpr(condition && tqorm::tqLike(execute.f_name, tqorm::tqLikePattern(name)));
    }
    return condition.text;
}

int64_t tqExecDBManager::getExecutionsTotalNum(int64_t accountId, int64_t userId, const String& type,
                                               const String& name, tqExecResultType result, int64_t from,
                                               int64_t to) {
    tqorm::tqTExecute execute;
    tqorm::tqSelect select;
    select.addSource(execute);
    select.countOnly = true;
    select.condition = tqorm::tqRawExpr(getHistoryFilterCond(accountId, userId, type, name, result, from, to));
    std::vector<tqorm::tqRecord> rows;
    _database->execute(select, &rows);
    return rows.at(0).toInt64(0);
}

void tqExecDBManager::getExecutionList(int64_t accountId, int64_t userId, const String& type, const String& name,
                                       tqExecResultType result, int64_t from, int64_t to, int64_t start,
                                       int64_t count, std::vector<tqExecHistoryInfo>& executions) {
    executions.clear();
    tqorm::tqTExecute execute;
    tqorm::tqSelect select;
    selectListColumns(select, execute);
    select.condition = tqorm::tqRawExpr(getHistoryFilterCond(accountId, userId, type, name, result, from, to));
    select.limit = count;
    select.offset = start;
    std::vector<tqorm::tqRecord> rows;
    _database->execute(select, &rows);
    executions.reserve(rows.size());
    for (const tqorm::tqRecord& row : rows) executions.push_back(listedExecution(row, accountId, userId));
}

void tqExecDBManager::getExecutionList(int64_t accountId, int64_t userId, const String& type, const String& name,
                                       tqExecResultType result, int64_t from, int64_t to,
                                       std::vector<tqExecHistoryInfo>& executions) {
    getExecutionList(accountId, userId, type, name, result, from, to, 0, 0, executions);
}

void tqExecDBManager::getExecutionMsgs(int64_t executeId, std::vector<tqExecMessage>& messages) {
    messages.clear();
    tqorm::tqTExecuteExport line;
    tqorm::tqSelect select;
    select.addSource(line);
    for (tqorm::tqField* f : {&line.f_type, &line.f_exec_body, &line.f_text, &line.f_error_msg,
                              &line.f_error_provider, &line.f_error_id, &line.f_additional, &line.f_time}) {
        select.fields.push_back(f);
    }
    select.condition = tqorm::tqRawExpr(line.f_execute_id == String::toString(executeId));
    // The order they were saved in.
    select.orderBy.emplace_back(true, &line.f_execute_export_id);
    std::vector<tqorm::tqRecord> rows;
    _database->execute(select, &rows);
    messages.reserve(rows.size());
    for (const tqorm::tqRecord& row : rows) {
        tqExecMessage message;
        message.type = row.toInt(0);
        message.execBody = row.toString(1);
        message.text = row.toString(2);
        message.content.message = row.toString(3);
        message.content.errorProvider = row.toString(4);
        message.content.errorId = row.toInt(5);
        message.content.additionalText = row.toString(6);
        message.time = row.toInt64(7);
        messages.push_back(std::move(message));
    }
}

void tqExecDBManager::getExecReport(int64_t executeId, tqExecReportForDB& report) {
    tqorm::tqTExecute execute(_database);
    execute.f_execute_id.setValue(executeId);
    try {
        execute.get();
    } catch (const cpp::lang::Exception&) {
        throw tqCatalogueError(u"IDS_SPECIAL_EXECUTE_NOT_EXIST");
    }
    report.executeId = executeId;
    report.beginTime = execute.f_begin_time.getValue().int64Value;
    report.endTime = execute.f_end_time.getValue().int64Value;
    report.execType = execute.f_type.getValue().text;

    tqorm::tqTExecReport body;
    tqorm::tqSelect select;
    select.addSource(body);
    for (tqorm::tqField* f : {&body.f_exec_body_name, &body.f_result, &body.f_type, &body.f_begin_time,
                              &body.f_end_time, &body.f_original_size, &body.f_original_file_num,
                              &body.f_original_dir_num, &body.f_finish_size, &body.f_finish_file_num,
                              &body.f_finish_dir_num}) {
        select.fields.push_back(f);
    }
    select.condition = tqorm::tqRawExpr(body.f_execute_id == String::toString(executeId));
    // The order they were saved in, so "the last body's type" is well defined.
    select.orderBy.emplace_back(true, &body.f_exec_report_id);
    std::vector<tqorm::tqRecord> rows;
    _database->execute(select, &rows);
    for (const tqorm::tqRecord& row : rows) {
        tqExecBodyReportForDB entry;
        entry.clientName = row.toString(0);
        entry.result = row.toInt(1);
        entry.type = row.toString(2);
        entry.beginTime = row.toInt64(3);
        entry.endTime = row.toInt64(4);
        entry.originalSize = row.toInt64(5);
        entry.originalFileNum = row.toInt64(6);
        entry.originalDirNum = row.toInt64(7);
        entry.finishSize = row.toInt64(8);
        entry.finishFileNum = row.toInt64(9);
        entry.finishDirNum = row.toInt64(10);
        report.execType = entry.type;
        report.results.push_back(std::move(entry));
    }
}

void tqExecDBManager::deleteExecution(int64_t executeId) {
    tqorm::tqTExecute execute(_database);
    execute.f_execute_id.setValue(executeId);
    execute.del();
}

void tqExecDBManager::deleteAll(int64_t accountId, int64_t userId, String type, String name,
                                tqExecResultType result, int64_t from, int64_t to) {
    tqorm::tqTExecute execute;
    tqorm::tqDelete statement;
    statement.addSource(execute);
    statement.condition = tqorm::tqRawExpr(getHistoryFilterCond(accountId, userId, type, name, result, from, to));
    _database->execute(statement);
}

void tqExecDBManager::clearExecByTime(int32_t period) {
    const int64_t cutOff = tqRetentionCutOff(period, cpp::global::Date::getCurrentTime());
    tqorm::tqTExecute execute;
    tqorm::tqDelete statement;
    statement.addSource(execute);
    statement.condition = tqorm::tqRawExpr(execute.f_end_time < String::toString(cutOff));
    _database->execute(statement);
}
