// Console log entries as rows (core/rows.h): t_log <-> tqConsoleLogItem.
// The account, the kind (f_log_type) and the owner (f_belong_id) of a row
// are the caller's.
#pragma once

#include "records/log_records.h"
#include "schema/user_tables.h"

// Severity, activity, source, time (loggedTime as it stands), text and the
// error: f_has_expt 1 with the error id and text when hasExpt is true,
// otherwise f_has_expt 0 and both error columns left NULL, whatever the
// item holds there.
void tqFillRow(tqorm::tqTLog& row, const tqConsoleLogItem& item);
// Every member of the entry; hasExpt is true exactly for a stored 1.
void tqFillInfo(tqConsoleLogItem& item, const tqorm::tqTLog& row);
