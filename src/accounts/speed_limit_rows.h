// Speed windows and forbidden execution periods as rows (core/rows.h):
// t_speed <-> tqTimeSpeed, t_forbid_exec_period <-> tqForbidExecPeriod.
// The account of a row is the caller's.
#pragma once

#include "records/account_records.h"
#include "schema/account_tables.h"

// Begin and end (hour, minute) and the speed.
void tqFillRow(tqorm::tqTSpeed& row, const tqTimeSpeed& window);
void tqFillInfo(tqTimeSpeed& window, const tqorm::tqTSpeed& row);

// Begin and end (hour, minute).
void tqFillRow(tqorm::tqTForbidExecPeriod& row, const tqForbidExecPeriod& period);
void tqFillInfo(tqForbidExecPeriod& period, const tqorm::tqTForbidExecPeriod& row);
