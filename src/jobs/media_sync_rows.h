// Media synchronisation jobs as rows (core/rows.h): the real-time job row
// that names the job and its settings row (t_media_sync_job).
#pragma once

#include <vector>

#include "corra/string.h"
#include "records/rt_job_records.h"
#include "relmap/field.h"
#include "schema/rt_job_tables.h"

// The job's own members of its real-time job row: id, account, user, name
// and the deleted mark.
void tqFillInfo(tqMediaSyncJobInfo& job, const tqorm::tqTRtJob& row);
// The list of every account's jobs: id, account, user, name.
std::vector<tqorm::tqField*> tqMediaSyncListColumns(tqorm::tqTRtJob& row);

// Every settings column but the key and f_rt_job_id, with `sourceList` (the
// source list in its stored form) in place of the record's text.
void tqFillRow(tqorm::tqTMediaSyncJob& row, const tqMediaSyncJobInfo& job, const cpp::lang::String& sourceList);
// The settings: the row's id, the source list as stored, the destination,
// the retry count and interval, the replace rule and the keeping time.
void tqFillInfo(tqMediaSyncJobInfo& job, const tqorm::tqTMediaSyncJob& row);
