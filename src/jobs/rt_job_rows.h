// Real-time jobs, their bodies and pause periods as rows (core/rows.h):
// one mapper per entity between its record and its table object. tqFillRow
// sets the members an insert writes (the key and the owning job's id are
// the caller's); tqFillInfo reads a loaded row by member; the columns
// functions give the column lists of the partial reads, in select order.
#pragma once

#include <vector>

#include "records/rt_job_records.h"
#include "relmap/field.h"
#include "schema/rt_job_tables.h"

// t_rt_job: account, user, name, type, status, message keeping time and
// the deleted mark. The caller has checked that name and type fit their
// columns.
void tqFillRow(tqorm::tqTRtJob& row, const tqRTJobInfo& info);
// Every column of the row; bodies and pause periods are not touched.
void tqFillInfo(tqRTJobInfo& info, const tqorm::tqTRtJob& row);
// The execution lists: id, name, type, status, deleted mark (their
// condition fixes the account and the user).
std::vector<tqorm::tqField*> tqRTJobListColumns(tqorm::tqTRtJob& row);
// The record of a row read through those columns: the members they give,
// every other member as a default record has it.
tqRTJobInfo tqRTJobListInfo(const tqorm::tqTRtJob& row);

// t_rt_body: status, status text, machine code and the deleted mark; the
// source name is not stored.
void tqFillInfo(tqRTBodyInfo& body, const tqorm::tqTRtBody& row);
// The same columns, in that order.
std::vector<tqorm::tqField*> tqRTBodyColumns(tqorm::tqTRtBody& row);

// t_rt_pause_period: begin and end time, type (stored as int64), week days
// and month days.
void tqFillRow(tqorm::tqTRtPausePeriod& row, const tqPausePeriod& period);
void tqFillInfo(tqPausePeriod& period, const tqorm::tqTRtPausePeriod& row);
// The same columns, in that order.
std::vector<tqorm::tqField*> tqPausePeriodColumns(tqorm::tqTRtPausePeriod& row);
