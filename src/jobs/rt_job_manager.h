// Real-time jobs (the continuous part of CDP jobs, and media synchronisation
// jobs), their exec bodies, pause periods and execution lists.
#pragma once

#include <cstdint>
#include <vector>

#include "core/manager_frame.h"
#include "corra/string.h"
#include "records/rt_job_records.h"

// The execution-queue item contract ID of the real-time part of a CDP job,
// the type its t_rt_job row carries: "@", the vendor domain
// (tqVendorDomain()), then "/execqueueitem/cdpbak;1".
cpp::lang::String tqCdpRTJobType();

class tqRTJobDBManager {
    TQ_MANAGER_FRAME(tqRTJobDBManager);

    // Real-time jobs.
    //
    // A name given here is stored whole: one longer than
    // t_rt_job.f_rt_job_name (50 characters) is refused before anything is
    // read or written. Only the job manager's own names for its CDP jobs
    // are cut to the column (tqSignedDelRTJob, tqEditRTJobName).

    // Inserts the job row (owner, name, type, status, keep time and deleted
    // flag of the record; its rtJobId and pause periods are not used) and
    // saves its bodies as saveRTBodys(id, job, true) does; returns the new id.
    // While t_rt_job has no row at all the id is chosen above every real-time
    // job id still referenced (by t_job, bodies, pause periods and media
    // synchronisation settings), so a removed job's id is not handed out
    // while rows of it remain; with nothing referenced, or once t_rt_job has
    // rows, the database generates it. All or nothing: a failing read or
    // insert raises "IDS_SAVE_RT_JOB_INFO_FAILED" with the caught exception
    // as cause, a name or type longer than its column the same key without
    // one, before anything is read; a body's text longer than its column
    // raises "IDS_RT_BODY_TEXT_TOO_LONG", also before anything is read; a
    // userId that is not a user of accountId raises
    // "IDS_JOB_USER_NOT_IN_ACCOUNT", and a body on a machine that is not
    // one of accountId's raises "IDS_FIND_CLIENT_ERROR" (for the media
    // synchronisation kind "IDS_FIND_MEDIA_ERROR"), as saveRTBodys says;
    // both are checked in the transaction that writes, before the first
    // write. A failure storing the bodies passes on unchanged.
    int64_t addRTJob(const tqRTJobInfo& job);
    // Soft delete: the name becomes `name` and f_deleted 1; bodies and pause
    // periods stay. A name longer than its column raises
    // "IDS_SAVE_RT_JOB_INFO_FAILED" before anything is read or written. No
    // such job, or a failing statement, raises the tqorm::tqORMException.
    void signedDelRTJob(int64_t rtJobId, const cpp::lang::String& name);
    // Removes the job row; its bodies and pause periods stay. No such job does
    // nothing; a failing read or delete raises its tqorm::tqORMException.
    void delRTJob(int64_t rtJobId);
    // Renames the job. Raises as signedDelRTJob.
    void editRTJobName(int64_t rtJobId, const cpp::lang::String& name);
    // Sets f_status / f_msgs_save_time. No such job, or a failing read, raises
    // "IDS_RT_JOB_IS_NOT_EXIST" with the caught exception as cause; a failing
    // update raises its tqorm::tqORMException.
    void changeRTJobStatus(int64_t rtJobId, tqRTStatusType status);
    void setSaveTime(int64_t rtJobId, int64_t saveTime);
    // f_msgs_save_time, f_status, f_rt_job_name of the job. No such job, or a
    // failing read, raises "IDS_RT_JOB_IS_NOT_EXIST" with the cause.
    int64_t getSaveTime(int64_t rtJobId);
    int32_t getRTJobStatus(int64_t rtJobId);
    cpp::lang::String getRTJobName(int64_t rtJobId);
    // Appends every real-time job (both kinds, soft-deleted ones included) of
    // the accounts the console server with machine code `consoleMac` serves,
    // by id, each with its pause periods and no bodies. An unknown machine
    // code leaves `jobs` as it was. A failing select raises its
    // tqorm::tqORMException, a failing pause-period read
    // "IDS_GET_RT_PAUSE_PERIOD_FAILED"; `jobs` is then as it was.
    void getRTJobs(const cpp::lang::String& consoleMac, std::vector<tqRTJobInfo>& jobs);

    // Exec bodies: one row per (job, machine code), soft-deleted rather than
    // removed when a machine leaves the job.

    // Stores the bodies of `job` under rtJobId. For an existing job (isNew
    // false) every body of the job is first marked deleted. Each body of the
    // record revives the job's row of its machine code (f_deleted 0; status
    // and text kept) or is inserted with its status and text. A body names
    // a machine of the stored job's account (the record's accountId is not
    // read): for a media synchronisation job the machine code of a media
    // server the account may use, else "IDS_FIND_MEDIA_ERROR"; for a job of
    // any other kind, a CDP job's, the machine code of a client of the
    // account (a deleted client's too: its row stays the account's), else
    // "IDS_FIND_CLIENT_ERROR"; a machine that only another account has, or
    // none, is refused alike. With bodies to store, no real-time job
    // rtJobId raises "IDS_RT_JOB_IS_NOT_EXIST"; an empty list only marks
    // (isNew false) and reads no job. Those checks run in the transaction
    // that writes, before its first write. All or nothing; a failing
    // statement raises its tqorm::tqORMException. A machine code or status
    // text of a body longer than its column raises
    // "IDS_RT_BODY_TEXT_TOO_LONG" before anything is read or written
    // (tqRequireRTBodysFit).
    void saveRTBodys(int64_t rtJobId, const tqRTJobInfo& job, bool isNew);
    // Removes the job's body of that machine; none does nothing. A failing
    // read or delete raises its tqorm::tqORMException.
    void delRTBody(int64_t rtJobId, const cpp::lang::String& execBodyMac);
    // Sets status and status text of the job's body of that machine. No such
    // body raises the tqorm::tqORMException "no row" (TQ_ERR_NO_ROW) and
    // writes nothing; a failing statement raises its tqorm::tqORMException.
    // A status text longer than its column raises
    // "IDS_RT_BODY_TEXT_TOO_LONG" before anything is read or written.
    void changeRTExecBodyStatus(int64_t rtJobId, const cpp::lang::String& execBodyMac, tqRTStatusType status,
                                const cpp::lang::String& statusDesc);
    // Appends the job's bodies (soft-deleted ones included, sourceName
    // empty) in the order they were stored. A failing select raises its
    // tqorm::tqORMException.
    void getRTBodys(int64_t rtJobId, std::vector<tqRTBodyInfo>& bodies);
    // For a removed client machine: appends to rtJobIds the ids of the CDP
    // real-time jobs with a body on that machine, then marks deleted the body
    // on that machine of every job in rtJobIds (also those the caller put
    // there). When the search fails nothing is appended or marked and no
    // error is raised; a failing mark raises its tqorm::tqORMException.
    void onClientDeleted(const cpp::lang::String& mac, std::vector<int64_t>& rtJobIds);

    // Pause periods.

    // Replaces the job's pause periods by `periods`, all or nothing. With
    // periods to store, no real-time job rtJobId raises
    // "IDS_RT_JOB_IS_NOT_EXIST" before anything is written (checked in the
    // transaction that writes); an empty list only deletes. A failing
    // statement raises "IDS_SAVE_RT_PAUSE_PERIOD_FAILED" with the cause.
    void setPausePeriods(int64_t rtJobId, const std::vector<tqPausePeriod>& periods);
    // Appends the job's pause periods in the order they were stored; a
    // failing select raises "IDS_GET_RT_PAUSE_PERIOD_FAILED" with the cause.
    void getPausePeriods(int64_t rtJobId, std::vector<tqPausePeriod>& periods);

    // Execution lists of one account user's real-time jobs.

    // The condition text over t_rt_job: the owner, then the kind unless
    // `type` is empty, then the status unless it is RT_STATUS_ANY.
    cpp::lang::String getFilterCond(int64_t accountId, int64_t userId, const cpp::lang::String& type,
                                    tqRTStatusType status);
    // The number of jobs the filter matches that are not soft-deleted.
    // Note that the list below also returns soft-deleted jobs, so the count
    // can be smaller than the list. A failing select raises its
    // tqorm::tqORMException.
    int64_t getExecutionTotalNum(int64_t accountId, int64_t userId, const cpp::lang::String& type,
                                 tqRTStatusType status);
    // Replaces `jobs` by the jobs the filter matches, soft-deleted ones
    // included (deleted true), newest id first: `count` of them from the
    // 0-based `position`, or all of them when count is 0. Each carries id,
    // owner, name, type, status and deleted flag; the keep time is the
    // record's default and the lists are empty. A failing select raises its
    // tqorm::tqORMException (jobs is then empty).
    void getExecutionList(int64_t accountId, int64_t userId, const cpp::lang::String& type, tqRTStatusType status,
                          int64_t position, int64_t count, std::vector<tqRTJobInfo>& jobs);
};

// addRTJob, signedDelRTJob, editRTJobName and saveRTBodys on `db`, for the
// job manager, which keeps a CDP job's real-time job in step with the job:
// the same checks (the owner, the bodies' machines), rows and failures,
// except that the names of
// tqSignedDelRTJob and tqEditRTJobName are the job manager's own (a
// deletion name built from the job's name; the job's name, checked with
// tqRequireRTJobNameFits when the job takes it, or as stored) and are cut
// to t_rt_job.f_rt_job_name rather than refused.
int64_t tqAddRTJob(tqorm::tqDatabase* db, const tqRTJobInfo& job);
void tqSignedDelRTJob(tqorm::tqDatabase* db, int64_t rtJobId, const cpp::lang::String& name);
void tqEditRTJobName(tqorm::tqDatabase* db, int64_t rtJobId, const cpp::lang::String& name);
void tqSaveRTBodys(tqorm::tqDatabase* db, int64_t rtJobId, const tqRTJobInfo& job, bool isNew);

// Raises the library's error for `key` when `name` is longer than a real-time
// job's name column (t_rt_job.f_rt_job_name); otherwise does nothing.
void tqRequireRTJobNameFits(const cpp::lang::String& name, const cpp::lang::String& key);

// Appends the bodies of real-time job `rtJobId` (soft-deleted ones included,
// sourceName empty) in the order they were stored. A failing select raises
// its tqorm::tqORMException.
void tqReadRTBodys(tqorm::tqDatabase* db, int64_t rtJobId, std::vector<tqRTBodyInfo>& bodies);

// Raises "IDS_RT_BODY_TEXT_TOO_LONG" when the machine code or the status
// text of a body of `job` is longer than its column; otherwise does
// nothing. Every body is checked, revived or new.
void tqRequireRTBodysFit(const tqRTJobInfo& job);
