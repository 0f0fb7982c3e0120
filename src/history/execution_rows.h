// Executions, their messages and their body reports as rows: one mapper per
// entity between its record and its table object (core/rows.h). tqFillRow
// sets the members an insert writes (the keys and the ids of the owning
// rows are the caller's); tqFillInfo reads a loaded row by member; the
// columns functions give the column list of the reads, in select order.
#pragma once

#include <vector>

#include "records/exec_records.h"
#include "relmap/field.h"
#include "schema/execution_tables.h"

// t_execute: account, user, type, result, name, begin and end time.
void tqFillRow(tqorm::tqTExecute& row, const tqExecHistoryInfo& info);
// Every member of the record. The lists do not select the account and the
// user (their condition fixes both): those read as 0 there.
void tqFillInfo(tqExecHistoryInfo& info, const tqorm::tqTExecute& row);
// The execution lists: id, type, result, name, begin and end time.
std::vector<tqorm::tqField*> tqExecutionListColumns(tqorm::tqTExecute& row);

// t_execute_export: every column of a message but its key and f_execute_id.
void tqFillRow(tqorm::tqTExecuteExport& row, const tqExecMessage& message);
void tqFillInfo(tqExecMessage& message, const tqorm::tqTExecuteExport& row);
// The same columns: type, body, text, error message, provider, error id,
// additional text, time.
std::vector<tqorm::tqField*> tqExecMessageColumns(tqorm::tqTExecuteExport& row);

// t_exec_report: the figures of a body report (result, type, times and
// sizes); f_execute_id and the body's name are the caller's.
void tqFillRow(tqorm::tqTExecReport& row, const tqExecBodyReport& report);
// The body's name (as clientName) and its figures.
void tqFillInfo(tqExecBodyReportForDB& report, const tqorm::tqTExecReport& row);
// The same columns: body name, result, type, begin and end time, the six
// figures.
std::vector<tqorm::tqField*> tqExecBodyColumns(tqorm::tqTExecReport& row);
