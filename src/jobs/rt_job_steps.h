// The real-time job manager's steps on exec bodies: what its own operations
// and the media synchronisation manager build their writes from, inside
// their transactions and after their checks. Only the library calls them,
// so this header is not installed; a host goes through tqRTJobDBManager
// (jobs/rt_job_manager.h), which checks what these take as given.
#pragma once

#include <cstdint>
#include <vector>

#include "corra/string.h"
#include "records/rt_job_records.h"

namespace tqorm {
class tqDatabase;
}

// Raises unless every body of `bodies` runs on a machine of account
// `accountId`, for a real-time job of kind `type`: for the media
// synchronisation kind (tqMediaSyncJobType(), compared exactly) the machine
// code of a media server the account may use (storage/media_svr_use.h),
// else "IDS_FIND_MEDIA_ERROR"; for every other kind (a CDP job's) the
// machine code of a client of the account, deleted ones included, else
// "IDS_FIND_CLIENT_ERROR". A machine only another account has, or none,
// is refused alike. Machine codes are compared as the database compares
// them. One select per body; run it in the transaction of the write it
// guards, before its first statement. A failing select raises its
// tqorm::tqORMException.
void tqRequireRTBodyMachines(tqorm::tqDatabase* db, int64_t accountId, const cpp::lang::String& type,
                             const std::vector<tqRTBodyInfo>& bodies);

// The bodies of real-time job `rtJobId` become exactly `bodies` (isNew: the
// job has none yet, so none is detached first): tqDetachRTBodys, then
// tqAttachRTBody for each, in the caller's transaction. The caller has
// checked, before its first write, what tqAttachRTBody asks of it.
void tqWriteRTBodys(tqorm::tqDatabase* db, int64_t rtJobId, const std::vector<tqRTBodyInfo>& bodies, bool isNew);

// tqWriteRTBodys for a real-time job whose row the caller's transaction has
// just inserted: none is detached (it has none), and each machine's body
// is looked for without a lock (tqAttachRTBody's `newJob`).
void tqWriteNewRTJobBodys(tqorm::tqDatabase* db, int64_t rtJobId, const std::vector<tqRTBodyInfo>& bodies);

// tqSaveRTBodys (jobs/rt_job_manager.h) for a real-time job whose row the
// caller's transaction has just inserted: the same checks, then
// tqWriteNewRTJobBodys.
void tqSaveNewRTJobBodys(tqorm::tqDatabase* db, int64_t rtJobId, const tqRTJobInfo& job);

// Marks every body of real-time job `rtJobId` deleted (a body that stays is
// written back undeleted by the caller, in the same transaction). A failing
// update raises its tqorm::tqORMException.
void tqDetachRTBodys(tqorm::tqDatabase* db, int64_t rtJobId);

// Puts the body of machine `mac` back on real-time job `rtJobId`: a stored
// body of that machine, looked for with a lock, is revived with the status
// it had, otherwise one is inserted with `status` and `statusDesc`. The
// caller has checked, before its first write, that the job exists (and
// holds its row locked, or made it, so that a machine's body is made once),
// that the machine is one of its account (tqRequireRTBodyMachines, or the
// media servers' own check) and that the texts fit their columns
// (tqRequireRTBodysFit for the host's). `newJob`: the job's row was
// inserted by the caller's transaction, so only that transaction can have
// given it a body, and the body is looked for plainly (a locking look would
// lock the index gap beside the newest job's bodies, where the bodies of
// every job added at the same moment go). A failing statement raises its
// tqorm::tqORMException.
void tqAttachRTBody(tqorm::tqDatabase* db, int64_t rtJobId, const cpp::lang::String& mac, int32_t status,
                    const cpp::lang::String& statusDesc, bool newJob = false);
