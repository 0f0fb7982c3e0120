// Tape jobs: the tape half of a backup job of the tape-backup kind, one
// t_tape_job row naming the backup job, the tape set it writes to, a display
// name, a backup type, a soft-delete flag and a sources text.
//
// The job manager adds, edits, soft-deletes and deletes tape jobs along with
// their backup jobs, through the functions at the end of this header on its
// own connection (the singleton is the host's alone). The host calls the
// other operations.
//
// Unless an operation says otherwise, a tape job id without a row raises the
// mapping layer's "no row" and a failing statement its
// tqorm::tqORMException, unchanged.
#pragma once

#include <cstdint>
#include <vector>

#include "core/manager_frame.h"
#include "corra/string.h"
#include "records/tape_records.h"

class tqTapeJobDBManager {
    TQ_MANAGER_FRAME(tqTapeJobDBManager);

    // Tape jobs of backup jobs.

    // Adds a tape job for job.jobId on job.tapeSetId with the record's name
    // and backup type, soft-deleted when job.deleted says so (live
    // otherwise); the record's tapeJobId and sources are not used. Returns
    // the new tape job id. A jobId that no backup job has (a soft-deleted
    // job counts) raises "IDS_SPECIAL_JOBID_NOT_EXIST", checked in the
    // transaction that inserts: tape jobs are found by their job's id, so
    // the job added next would take it. The tape set is stored as given
    // (tape sets are no account's; a deleted set's jobs keep its id). A
    // failing check or insert raises "IDS_SAVE_JOB_INFO_FAILED" with the
    // mapping layer's exception as cause; a name longer than its column the
    // same key without one. Whatever fails, nothing is written.
    int64_t addTapeJob(const tqTapeJob& job);
    // Rewrites name, backup type and tape set (as given, as by addTapeJob)
    // of the tape job; its backup job, deleted flag and sources stay. A name
    // longer than its column raises "IDS_TAPE_JOB_TEXT_TOO_LONG" before
    // anything is read or written.
    void editTapeJob(const int64_t& tapeJobId, const tqTapeJob& job);
    // Fills every member of `job` from the tape job (tapeJobId = the
    // argument). No such tape job, or a failing read, raises the plain text
    // "not job exists" with the mapping layer's exception as cause.
    void getJobInfo(const int64_t& tapeJobId, tqTapeJob& job);
    // Renames the tape job and marks it soft-deleted; the row stays. A name
    // longer than its column raises "IDS_TAPE_JOB_TEXT_TOO_LONG" before
    // anything is read or written; no such tape job, or a failing
    // statement, raises the tqorm::tqORMException.
    void signedDelTapeJob(const int64_t& tapeJobId, const cpp::lang::String& name);
    // Deletes the tape job. No such tape job, or a failing statement, raises
    // a plain cpp::lang::Exception with the mapping layer's message and
    // error id.
    void delTapeJob(const int64_t& tapeJobId);
    // Stores the sources text of the tape job. A text longer than its
    // column (512 characters) raises "IDS_TAPE_JOB_TEXT_TOO_LONG" before
    // anything is read or written.
    void initTapeJobInfo(const int64_t& tapeJobId, const cpp::lang::String& sources);
    // Appends every tape job of the tape set, soft-deleted ones included, in
    // the database's order; `jobs` is not emptied first.
    void getTapeJobs(const int64_t& tapeSetId, std::vector<tqTapeJob>& jobs);

    // Media servers.

    // The media server that serves the tape set: the one whose machine code
    // is that of the storage device at the set's client address. A missing
    // set, device or server raises that lookup's "no row".
    int64_t getMediaSvrId(const int64_t& tapeSetId);
};

// addTapeJob, editTapeJob, signedDelTapeJob and delTapeJob on `db`, for the
// job manager: the same rows, checks and failures (tqAddTapeJob refuses a
// jobId that no job has; run in the caller's transaction, if any, it sees
// the job the caller has just added), except that the name of
// tqSignedDelTapeJob is the job manager's own deletion name, cut to the
// column rather than refused.
int64_t tqAddTapeJob(tqorm::tqDatabase* db, const tqTapeJob& job);
void tqEditTapeJob(tqorm::tqDatabase* db, int64_t tapeJobId, const tqTapeJob& job);
void tqSignedDelTapeJob(tqorm::tqDatabase* db, int64_t tapeJobId, const cpp::lang::String& name);
void tqDelTapeJob(tqorm::tqDatabase* db, int64_t tapeJobId);

// Adds the user's default tape job group (f_type JOB_GROUP_TAPE, f_default
// 1, name and description the catalogue texts of
// "IDS_USER_DEFAULT_TAPE_JOB_GROUP" and "IDS_USER_DEFAULT_TAPE_JOB_GROUP_DES"
// cut to their columns) and returns its id. An existing default group is not
// looked for: called twice, it adds two. A userId that is not a user of the
// account (a user of another account, or none) raises
// "IDS_JOB_USER_NOT_IN_ACCOUNT", checked in the transaction that writes the
// group, and nothing is written. A failing read or insert raises
// "IDS_CREATE_DEFAULT_TAPE_GROUP_FAILED" with the caught exception as cause.
// Runs in the caller's transaction, if any.
int64_t tqCreateDefaultTapeJobGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t userId);
