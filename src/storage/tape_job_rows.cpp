/*
 * Copies tape-job values between the tqTapeJob record and its row. tqFillRow writes only name,
 * backup type and tape set, and tqFillInfo reads every member back.
 */
#include "storage/tape_job_rows.h"

void tqFillRow(tqorm::tqTTapeJob& row, const tqTapeJob& job) {
    row.f_tape_job_name.setValue(job.name);
    row.f_tape_job_baktype.setValue(job.backupType);
    row.f_tape_set_id.setValue(job.tapeSetId);
}

void tqFillInfo(tqTapeJob& job, const tqorm::tqTTapeJob& row) {
    job.tapeJobId = row.f_tape_job_id.getValue().int64Value;
    job.jobId = row.f_job_id.getValue().int64Value;
    job.tapeSetId = row.f_tape_set_id.getValue().int64Value;
    job.name = row.f_tape_job_name.getValue().text;
    job.sources = row.f_sources.getValue().text;
    job.backupType = row.f_tape_job_baktype.getValue().intValue;
    // A null flag reads as live. Only a stored 0 marks the job deleted, the value
    // storedDeleted(true) writes.
    job.deleted = !row.f_tape_job_deleted.isNull() && row.f_tape_job_deleted.getValue().intValue == 0;
}
