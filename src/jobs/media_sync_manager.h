// Media synchronisation jobs: a real-time job of the media-sync kind
// (tqMediaSyncJobType()) with one settings row (t_media_sync_job) and one
// exec body per source media server, identified by the server's machine
// code. The real-time job's id is the job's identity in every operation.
// The manager writes those rows itself and never deletes any; a job whose
// real-time row is soft-deleted leaves the name check, the count and the
// lists, while the by-id operations still reach it.
//
// A source list is a host id list of media-server ids ("3,5"); it is stored
// as decimal ids joined by "," without blanks, at most 100 characters.
#pragma once

#include <cstdint>
#include <vector>

#include "core/manager_frame.h"
#include "corra/string.h"
#include "records/rt_job_records.h"

class tqMediaSyncDBManager {
    TQ_MANAGER_FRAME(tqMediaSyncDBManager);

    // Writing jobs. Each write is all or nothing, inside the caller's
    // transaction when there is one.

    // Creates a job from `job` (accountId, userId, name, sourceMediaSvrIds,
    // destMediaSvrId, retryNum, retryInterval, replaceRule, grayObjKeepTime)
    // and returns its real-time job id: the real-time row (status 3,
    // messages kept seven days), one new body per listed source (status 3)
    // and the settings row. Raises, before anything is written:
    // "IDS_MEDIA_SYNC_JOB_NAME_TOO_LONG" for a name longer than 50
    // characters, "IDS_MEDIA_SYNC_SOURCE_LIST_INVALID" for a source list
    // that is not a list of decimal ids or exceeds 100 characters,
    // "IDS_JOB_USER_NOT_IN_ACCOUNT" when job.userId is not a user of
    // job.accountId, "IDS_FIND_MEDIA_ERROR" when a source or the destination
    // is not a media server the account may use (the rule that places jobs,
    // storage/media_svr_use.h; an id without a media server alike),
    // "IDS_JOB_NAME_HAS_REPEAT" when a live media-sync job of that account
    // and user bears the name ("IDS_CHK_REPEAT_JOB_NAME_FAILED" with cause
    // when the check fails). Owner and servers are checked in the
    // transaction that writes. A failing statement raises its
    // tqorm::tqORMException.
    int64_t addMediaSyncJob(tqMediaSyncJobInfo& job);
    // Rewrites the name, the bodies and the settings of job `rtJobId` of
    // owner job.accountId / job.userId (a soft-deleted one too); the name
    // check runs only when the name changes (exact comparison). Errors as
    // for addMediaSyncJob (the servers are checked against the owner's
    // account); no such job of that owner, or no settings row, raises the
    // mapping layer's "no row" (tqorm::tqORMException, TQ_ERR_NO_ROW). A
    // refused edit changes nothing.
    void editMediaSyncJob(int64_t rtJobId, const tqMediaSyncJobInfo& job);
    // Brings the bodies of job `rtJobId` in line with job.sourceMediaSvrIds
    // (the record's other members are not read): with isNew false every
    // body is marked deleted first; each listed server's body (by machine
    // code) is revived unchanged otherwise, or inserted in status 3 with the
    // catalogue text "IDS_BODY_STATUS_DESC_NEW_DATA_SOURCE" (cut to its
    // column). An id listed twice gives one body. Every listed server must
    // be one the account of the stored real-time job may use, else
    // "IDS_FIND_MEDIA_ERROR"; no media synchronisation job `rtJobId` raises
    // the mapping layer's "no row" (a real-time job of another kind, such as
    // a CDP job, whose bodies name clients, counts as absent); a source list
    // that is not one raises "IDS_MEDIA_SYNC_SOURCE_LIST_INVALID". A refusal
    // writes nothing.
    void saveMediaSyncBodys(int64_t rtJobId, const tqMediaSyncJobInfo& job, bool isNew);

    // Reading jobs.

    // Replaces job.bodies by every body of the job (deleted ones too), by
    // row id; sourceName is the host name of the media server with the
    // body's machine code, empty when no server has it any more. A failing
    // select raises its tqorm::tqORMException.
    void getMediaSyncBodys(int64_t rtJobId, tqMediaSyncJobInfo& job);
    // Fills `job` with job `rtJobId` (its kind is not checked): owner, name,
    // deleted flag, settings, bodies, the source servers' host names joined
    // by "," (an empty name for a source server that no longer exists) and
    // the destination's host name. No real-time row or no settings row
    // raises the mapping layer's "no row" (tqorm::tqORMException,
    // TQ_ERR_NO_ROW); a destination without a media server
    // "IDS_FIND_MEDIA_ERROR"; other failures their exception. What was
    // filled before a failure stays.
    void getSyncJobInfo(int64_t rtJobId, tqMediaSyncJobInfo& job);
    // Empties `jobs`, then appends one page of the live media-sync jobs of
    // every account (limit 0: no limit; position: rows skipped), by
    // real-time job id, each with its settings and server names as in
    // getSyncJobInfo and without bodies; a job without a settings row is
    // left out. Returns the number of live media-sync jobs of every account
    // (a failing count raises "IDS_GET_ACCOUNTS_COUNT_ERROR" after the page
    // is built). Other failures raise as in getSyncJobInfo.
    int64_t getMediaSyncJobs(int64_t limit, int64_t position, std::vector<tqMediaSyncJobInfo>& jobs);
    // Appends {job, source, destination} for every source of every live
    // media-sync job of the account, by job id and in list order; a job
    // without a settings row adds nothing. A failing select raises its
    // tqorm::tqORMException; the paths appended before it stay.
    void getAllSyncPath(int64_t accountId, std::vector<tqSyncPath>& paths);
    // The destination media server of job `rtJobId`. No settings row raises
    // the mapping layer's "no row" (tqorm::tqORMException, TQ_ERR_NO_ROW).
    int64_t getDestId(int64_t rtJobId);
};
