#include "storage/tape_job_manager.h"

#include <vector>

#include "core/column_text.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/row_reads.h"
#include "core/table_loading.h"
#include "core/transaction.h"
#include "relmap/relmap.h"
#include "schema/device_tables.h"
#include "schema/job_tables.h"
#include "schema/media_tables.h"
#include "schema/tape_job_tables.h"
#include "schema/tape_tables.h"
#include "storage/tape_job_rows.h"

using cpp::lang::String;

TQ_MANAGER_FRAME_DEFINE(tqTapeJobDBManager)

namespace {

// f_tape_job_deleted holds 0 for a soft-deleted tape job, 1 for a live one.
int32_t storedDeleted(bool deleted) { return deleted ? 0 : 1; }

const char16_t* const kTextTooLong = u"IDS_TAPE_JOB_TEXT_TOO_LONG";

void loadTapeJob(tqorm::tqTTapeJob& row, int64_t tapeJobId) {
    row.f_tape_job_id.setValue(tapeJobId);
    row.get();
}

// Renames the tape job to `name`, which fits the column, and marks it
// soft-deleted.
void markDeleted(tqorm::tqDatabase* db, int64_t tapeJobId, const String& name) {
    tqorm::tqTTapeJob row(db);
    loadTapeJob(row, tapeJobId);
    row.f_tape_job_name.setValue(name);
    row.f_tape_job_deleted.setValue(storedDeleted(true));
    row.update();
}

}  // namespace

int64_t tqAddTapeJob(tqorm::tqDatabase* db, const tqTapeJob& job) {
    const tqorm::tqTTapeJob columns;
    tqRequireFits(job.name, columns.f_tape_job_name, u"IDS_SAVE_JOB_INFO_FAILED");
    return tqRunTransaction(db, [&] {
        // Tape jobs are found by their backup job's id: one of an id that no
        // job has would be the tape job of the job added next, whichever
        // account's it is.
        tqorm::tqTJob backup;
        if (!tqStep(u"IDS_SAVE_JOB_INFO_FAILED", tqCause::kept,
                    [&] { return tqLockRow(db, backup, backup.f_job_id, job.jobId); })) {
            throw tqCatalogueError(u"IDS_SPECIAL_JOBID_NOT_EXIST");
        }
        tqorm::tqTTapeJob row(db);
        row.f_job_id.setValue(job.jobId);
        tqFillRow(row, job);
        row.f_tape_job_deleted.setValue(storedDeleted(job.deleted));
        tqStep(u"IDS_SAVE_JOB_INFO_FAILED", tqCause::kept, [&] { row.insert(); });
        return row.f_tape_job_id.getValue().int64Value;
    });
}

int64_t tqTapeJobDBManager::addTapeJob(const tqTapeJob& job) { return tqAddTapeJob(_database, job); }

void tqEditTapeJob(tqorm::tqDatabase* db, int64_t tapeJobId, const tqTapeJob& job) {
    tqorm::tqTTapeJob row(db);
    tqRequireFits(job.name, row.f_tape_job_name, kTextTooLong);
    loadTapeJob(row, tapeJobId);
    tqFillRow(row, job);
    row.update();
}

void tqTapeJobDBManager::editTapeJob(const int64_t& tapeJobId, const tqTapeJob& job) {
    tqEditTapeJob(_database, tapeJobId, job);
}

void tqTapeJobDBManager::getJobInfo(const int64_t& tapeJobId, tqTapeJob& job) {
    tqorm::tqTTapeJob row(_database);
    try {
        loadTapeJob(row, tapeJobId);
    } catch (const tqorm::tqORMException& e) {
        // A plain text of its own, not a catalogue key, as its callers
        // expect it.
        throw cpp::lang::Exception(u"not job exists", e);
    }
    tqFillInfo(job, row);
    job.tapeJobId = tapeJobId;
}

void tqSignedDelTapeJob(tqorm::tqDatabase* db, int64_t tapeJobId, const String& name) {
    // The name is the one the job manager gives the deleted backup job; cut
    // to the column, so the soft delete cannot fail on its length.
    const tqorm::tqTTapeJob columns;
    markDeleted(db, tapeJobId, tqFitColumn(name, columns.f_tape_job_name));
}

void tqTapeJobDBManager::signedDelTapeJob(const int64_t& tapeJobId, const String& name) {
    const tqorm::tqTTapeJob columns;
    tqRequireFits(name, columns.f_tape_job_name, kTextTooLong);
    markDeleted(_database, tapeJobId, name);
}

void tqDelTapeJob(tqorm::tqDatabase* db, int64_t tapeJobId) {
    // The job manager's callers catch the library's plain exception.
    tqWithPlainErrors([&] {
        tqorm::tqTTapeJob row(db);
        loadTapeJob(row, tapeJobId);
        row.del();
    });
}

void tqTapeJobDBManager::delTapeJob(const int64_t& tapeJobId) { tqDelTapeJob(_database, tapeJobId); }

void tqTapeJobDBManager::initTapeJobInfo(const int64_t& tapeJobId, const String& sources) {
    tqorm::tqTTapeJob row(_database);
    tqRequireFits(sources, row.f_sources, kTextTooLong);
    loadTapeJob(row, tapeJobId);
    row.f_sources.setValue(sources);
    row.update();
}

void tqTapeJobDBManager::getTapeJobs(const int64_t& tapeSetId, std::vector<tqTapeJob>& jobs) {
    tqorm::tqTTapeJob source;
    const tqorm::tqSelect select = tqSelectOf(source, source.fields, tqEquals(source.f_tape_set_id, tapeSetId));
    const tqLoadedTables<tqorm::tqTTapeJob> rows = tqLoadTables<tqorm::tqTTapeJob>(_database, select);
    for (const auto& row : rows) {
        tqTapeJob job = tqInfoOf<tqTapeJob>(*row);
        job.tapeSetId = tapeSetId;
        jobs.push_back(job);
    }
}

int64_t tqTapeJobDBManager::getMediaSvrId(const int64_t& tapeSetId) {
    tqorm::tqTTapeSet set(_database);
    set.f_set_id.setValue(tapeSetId);
    set.find();
    tqorm::tqTNasDevice device(_database);
    device.f_ip.setValue(set.f_client_ip.getValue().text);
    device.find();
    tqorm::tqTMediaSvr server(_database);
    server.f_machine_code.setValue(device.f_machine_code.getValue().text);
    server.find();
    return server.f_media_svr_id.getValue().int64Value;
}
