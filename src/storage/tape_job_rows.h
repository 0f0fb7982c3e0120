// Tape jobs as rows: the mapper between tqTapeJob and t_tape_job
// (core/rows.h). tqFillRow sets the members that both the insert and the
// edit of a tape job write; tqFillInfo reads a loaded row by member.
#pragma once

#include "records/tape_records.h"
#include "schema/tape_job_tables.h"

// name, backup type and tape set. The backup job, the deleted flag and the
// sources are the caller's.
void tqFillRow(tqorm::tqTTapeJob& row, const tqTapeJob& job);
// Every member of the record: deleted is f_tape_job_deleted exactly 0 (a
// live job holds 1), the sources are empty until first stored (NULL).
void tqFillInfo(tqTapeJob& job, const tqorm::tqTTapeJob& row);
