/*
 * Converts executions, their messages and their body reports to and from table rows, and gives
 * each table's read column list. Inserts in executions.cpp pair tqFillRow with ids they set
 * themselves; reads select a column list, then call tqFillInfo on each loaded row, so a list must
 * hold what tqFillInfo reads except members the caller fills afterwards.
 */
#include "history/execution_rows.h"

// f_execute_id stays unset: insert assigns it, and saveExecution reads it back from the row after
// inserting.
void tqFillRow(tqorm::tqTExecute& row, const tqExecHistoryInfo& info) {
    row.f_account_id.setValue(info.accountId);
    row.f_user_id.setValue(info.userId);
    row.f_type.setValue(info.type);
    row.f_result.setValue(info.result);
    row.f_name.setValue(info.name);
    row.f_begin_time.setValue(info.beginTime);
    row.f_end_time.setValue(info.endTime);
}

// listedExecutions overwrites accountId and userId after this call with the filter's values,
// because the list columns do not load them.
void tqFillInfo(tqExecHistoryInfo& info, const tqorm::tqTExecute& row) {
    info.id = row.f_execute_id.getValue().int64Value;
    info.accountId = row.f_account_id.getValue().int64Value;
    info.userId = row.f_user_id.getValue().int64Value;
    info.type = row.f_type.getValue().text;
    info.result = row.f_result.getValue().intValue;
    info.name = row.f_name.getValue().text;
    info.beginTime = row.f_begin_time.getValue().int64Value;
    info.endTime = row.f_end_time.getValue().int64Value;
}

std::vector<tqorm::tqField*> tqExecutionListColumns(tqorm::tqTExecute& row) {
    return {&row.f_execute_id, &row.f_type, &row.f_result, &row.f_name, &row.f_begin_time, &row.f_end_time};
}

// saveExecution sets f_execute_id before this call; the nested content record spreads over
// f_error_msg, f_error_provider, f_error_id and f_additional, and tqFillInfo reverses the same
// pairs.
void tqFillRow(tqorm::tqTExecuteExport& row, const tqExecMessage& message) {
    row.f_type.setValue(message.type);
    row.f_exec_body.setValue(message.execBody);
    row.f_text.setValue(message.text);
    row.f_error_msg.setValue(message.content.message);
    row.f_error_provider.setValue(message.content.errorProvider);
    row.f_error_id.setValue(message.content.errorId);
    row.f_additional.setValue(message.content.additionalText);
    row.f_time.setValue(message.time);
}

// Reads no id: the message record holds neither f_execute_id nor the key getExecutionMsgs orders
// by.
void tqFillInfo(tqExecMessage& message, const tqorm::tqTExecuteExport& row) {
    message.type = row.f_type.getValue().intValue;
    message.execBody = row.f_exec_body.getValue().text;
    message.text = row.f_text.getValue().text;
    message.content.message = row.f_error_msg.getValue().text;
    message.content.errorProvider = row.f_error_provider.getValue().text;
    message.content.errorId = row.f_error_id.getValue().intValue;
    message.content.additionalText = row.f_additional.getValue().text;
    message.time = row.f_time.getValue().int64Value;
}

std::vector<tqorm::tqField*> tqExecMessageColumns(tqorm::tqTExecuteExport& row) {
    return {&row.f_type,           &row.f_exec_body, &row.f_text,       &row.f_error_msg,
            &row.f_error_provider, &row.f_error_id,  &row.f_additional, &row.f_time};
}

// saveExecReport sets f_execute_id and f_exec_body_name itself, after checking that both texts fit
// and that the execution exists.
void tqFillRow(tqorm::tqTExecReport& row, const tqExecBodyReport& report) {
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
}

// getExecReport appends each result and takes its type as the report's execType, so the last row
// read decides it.
void tqFillInfo(tqExecBodyReportForDB& report, const tqorm::tqTExecReport& row) {
    report.clientName = row.f_exec_body_name.getValue().text;
    report.result = row.f_result.getValue().intValue;
    report.type = row.f_type.getValue().text;
    report.beginTime = row.f_begin_time.getValue().int64Value;
    report.endTime = row.f_end_time.getValue().int64Value;
    report.originalSize = row.f_original_size.getValue().int64Value;
    report.originalFileNum = row.f_original_file_num.getValue().int64Value;
    report.originalDirNum = row.f_original_dir_num.getValue().int64Value;
    report.finishSize = row.f_finish_size.getValue().int64Value;
    report.finishFileNum = row.f_finish_file_num.getValue().int64Value;
    report.finishDirNum = row.f_finish_dir_num.getValue().int64Value;
}

// Begins with the body name, which tqFillRow does not write, so a read returns what saveExecReport
// set beyond the figures.
std::vector<tqorm::tqField*> tqExecBodyColumns(tqorm::tqTExecReport& row) {
    return {&row.f_exec_body_name,    &row.f_result,           &row.f_type,
            &row.f_begin_time,        &row.f_end_time,         &row.f_original_size,
            &row.f_original_file_num, &row.f_original_dir_num, &row.f_finish_size,
            &row.f_finish_file_num,   &row.f_finish_dir_num};
}
