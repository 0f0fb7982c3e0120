// Jobs: adding, editing and deleting them with everything that hangs off
// one job, and the name check that keeps a user's job names apart.
#include <cstdint>
#include <limits>
#include <vector>

#include "core/account_lookups.h"
#include "core/column_text.h"
#include "core/contract_ids.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/row_reads.h"
#include "core/transaction.h"
#include "corra/date.h"
#include "jobs/job_manager.h"
#include "jobs/job_rows.h"
#include "jobs/job_steps.h"
#include "jobs/rt_job_manager.h"
#include "records/media_records.h"
#include "relmap/relmap.h"
#include "schema/client_tables.h"
#include "schema/job_tables.h"
#include "schema/tape_job_tables.h"
#include "storage/media_svr_use.h"
#include "storage/tape_job_manager.h"

using cpp::lang::String;

String tqJobKindId(const String& category) { return tqContractId(String(u"/pluginCategory/") + category); }

bool tqIsJobKind(const String& jobType, const String& category) { return jobType == tqJobKindId(category); }

namespace {

bool isCdp(const String& jobType) { return tqIsJobKind(jobType, u"cdp"); }
bool isTape(const String& jobType) { return tqIsJobKind(jobType, u"tapebak"); }

// The user's groups of the kind a job's name is checked in: CDP groups for
// a CDP job, ordinary groups for every other kind. Read plainly, once per
// write: the caller locks the user's row first (tqLockUserRow), the owner
// of the user's job names and groups, so that two requests of one user
// queue there and no group is added meanwhile. A failing select raises
// "IDS_CHK_REPEAT_JOB_NAME_FAILED" with cause.
std::vector<int64_t> jobNameGroups(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, const String& jobType) {
    const tqJobGroupType kind = isCdp(jobType) ? JOB_GROUP_CDP : JOB_GROUP_NORMAL;
    return tqStep(u"IDS_CHK_REPEAT_JOB_NAME_FAILED", tqCause::kept, [&] {
        tqorm::tqTJobGroup group;
        return tqSelectIds(db, tqSelectOf(group, {&group.f_job_group_id},
                                          (tqEquals(group.f_account_id, accountId) && tqEquals(group.f_user_id, userId)) &&
                                              tqEquals(group.f_type, kind)));
    });
}

// The check that no job of `groups` (jobNameGroups) but the one written is
// named `name` (as the column's collation compares), the rows of `other`;
// deleted jobs count under their deletion names. Through the groups' own
// index (tqNameInGroups), under the user's row lock. Taken raises
// "IDS_JOB_NAME_HAS_REPEAT", a failing look "IDS_CHK_REPEAT_JOB_NAME_FAILED"
// with cause.
tqNameCheck jobNameFree(tqorm::tqTJob& other, const std::vector<int64_t>& groups, const String& name) {
    return tqNameInGroups(other, other.f_job_group_id, other.f_job_name, other.f_job_id, groups, name)
        .refusing(u"IDS_JOB_NAME_HAS_REPEAT")
        .failingAs(u"IDS_CHK_REPEAT_JOB_NAME_FAILED", tqCause::kept);
}

// Whether `groupId` is a group of that account and user. The group's row
// stays locked until the transaction ends, so that the group a job is
// written into is not deleted before the job commits (the delete locks it
// first too). A failing read raises its tqorm::tqORMException.
bool lockOwnGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, int64_t groupId) {
    tqorm::tqTJobGroup group;
    return tqTryLockWholeRow(db, group,
                             (tqEquals(group.f_job_group_id, groupId) && tqEquals(group.f_account_id, accountId)) &&
                                 tqEquals(group.f_user_id, userId));
}

// Raises "IDS_JOB_GROUP_NOT_EXITS" unless lockOwnGroup.
void requireOwnGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, int64_t groupId) {
    if (!lockOwnGroup(db, accountId, userId, groupId)) throw tqCatalogueError(u"IDS_JOB_GROUP_NOT_EXITS");
}

// Loads job `jobId` into `row` when it lies in group `groupId` of that
// account and user; else raises "IDS_SPECIAL_JOB_NOT_EXIST" as
// tqRequireJobInGroup. The job's row stays locked until the transaction
// ends, so that it is neither deleted nor moved to another group before the
// write this check guards commits (whoever deletes or moves it writes that
// row). The group's owner never changes and the group is not deleted while
// the job is in it, so the owner is read without a lock. A failing read
// raises its tqorm::tqORMException.
void lockJobInGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, int64_t jobId, int64_t groupId,
                    tqorm::tqTJob& row) {
    if (!tqTryLockWholeRow(db, row, tqEquals(row.f_job_id, jobId) && tqEquals(row.f_job_group_id, groupId))) {
        throw tqCatalogueError(u"IDS_SPECIAL_JOB_NOT_EXIST");
    }
    tqRequireJobInGroup(db, accountId, userId, jobId, groupId);
}

// Raises "IDS_SPECIAL_STRATEGY_NOT_EXIST" unless `strategyId` is 0 (no
// strategy) or a strategy of the account, which stays share-locked until
// the transaction ends (tqIsStrategyInAccount): a strategy deleted at the
// same moment either waits for the job or is gone for it, while the jobs of
// other users bound to it are written beside this one. A failing read
// raises its tqorm::tqORMException.
void requireOwnStrategy(tqorm::tqDatabase* db, int64_t accountId, int64_t strategyId) {
    if (strategyId == 0) return;
    if (!tqIsStrategyInAccount(db, accountId, strategyId, true)) {
        throw tqCatalogueError(u"IDS_SPECIAL_STRATEGY_NOT_EXIST");
    }
}

// Raises "IDS_ACCOUNT_CLIENT_BIND_NOT_EXITS" unless `bindId` is 0 or less
// (no binding) or a cluster binding of the account. A failing read raises
// its tqorm::tqORMException.
void requireOwnBinding(tqorm::tqDatabase* db, int64_t accountId, int64_t bindId) {
    if (bindId <= 0) return;
    tqorm::tqTClientClusterBind bind;
    if (!tqIsAccountRow(db, bind, bind.f_cluster_bind_id, bind.f_account_id, bindId, accountId)) {
        throw tqCatalogueError(u"IDS_ACCOUNT_CLIENT_BIND_NOT_EXITS");
    }
}

// Raises "IDS_JOB_MEDIA_SVR_NOT_EXIST" unless `mediaSvrId` is
// UNASSIGNED_MEDIA_SVR_ID (none yet) or a media server the account may use,
// by the rule that places jobs. A failing read raises its
// tqorm::tqORMException.
void requireUsableMediaSvr(tqorm::tqDatabase* db, int64_t accountId, int64_t mediaSvrId) {
    if (mediaSvrId == UNASSIGNED_MEDIA_SVR_ID) return;
    tqRequireUsableMediaSvrs(db, accountId, {mediaSvrId}, u"IDS_JOB_MEDIA_SVR_NOT_EXIST");
}

// The tape job of job `jobId` (its row names the job; the lowest id when
// there are several). None raises the mapping layer's "no row"; a failing
// read its tqorm::tqORMException.
int64_t tapeJobOf(tqorm::tqDatabase* db, int64_t jobId) {
    tqorm::tqTTapeJob tape;
    tqorm::tqSelect select =
        tqSelectOf(tape, {&tape.f_tape_job_id}, tqEquals(tape.f_job_id, jobId), {tqAscending(tape.f_tape_job_id)});
    select.limit = 1;
    if (!tqTryReadRow(db, select)) {
        throw tqorm::tqORMException(String::format(u"job %s has no tape job", String::toString(jobId)),
                                    tqorm::TQ_ERR_NO_ROW);
    }
    return tape.f_tape_job_id.getValue().int64Value;
}

// The first `count` characters of `text` (a surrogate pair is one).
String leadingChars(const String& text, std::size_t count) {
    const std::u16string& s = text.str();
    std::size_t i = 0;
    for (std::size_t n = 0; n < count && i < s.size(); ++n) {
        const bool pair = s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
                          s[i + 1] <= 0xDFFF;
        i += pair ? 2 : 1;
    }
    return text.substring(0, i);
}

// The name a deleted job bears: the catalogue template of
// "IDS_JOB_NAME_DELETED" with the old name and the deletion time. When the
// whole does not fit the name column, the old name is shortened rather than
// the time cut off, so the deletion name never equals a live job's name.
String deletedName(const String& oldName, const tqorm::tqField& column) {
    const String pattern = tqLoadString(u"IDS_JOB_NAME_DELETED");
    const String when = cpp::global::Date(cpp::global::Date::getCurrentTime()).toString(cpp::global::FULL_DATE_DEFAULT);
    String name = String::format(pattern, oldName, when);
    const std::size_t length = static_cast<std::size_t>(column.type->getLength());
    const std::size_t count = tqCharCount(name);
    if (count > length) {
        const std::size_t excess = count - length;
        const std::size_t keep = tqCharCount(oldName) > excess ? tqCharCount(oldName) - excess : 0;
        name = String::format(pattern, leadingChars(oldName, keep), when);
    }
    return tqFitColumn(name, column);
}

// Sets the record's rtJobId back to the host's value unless `done` says
// the record keeps the one the operation set.
struct RestoreRtJobId {
    tqJobInfo& job;
    int64_t saved;
    bool done = false;
    ~RestoreRtJobId() {
        if (!done) job.rtJobId = saved;
    }
};

}  // namespace

int64_t tqJobDBManager::addJob(int64_t accountId, int64_t userId, tqJobInfo& job) {
    {
        const tqorm::tqTJob columns;
        tqRequireFits(job.name, columns.f_job_name, u"IDS_SAVE_JOB_INFO_FAILED");
        tqRequireFits(job.jobType, columns.f_job_type, u"IDS_SAVE_JOB_INFO_FAILED");
    }

    const bool cdp = isCdp(job.jobType);
    // A CDP job's real-time job bears its name too, in a shorter column.
    if (cdp) tqRequireRTJobNameFits(job.name, u"IDS_SAVE_JOB_INFO_FAILED");
    const bool tape = isTape(job.jobType);
    RestoreRtJobId restore{job, job.rtJobId};
    int64_t tapeJobId = 0;
    const int64_t added = tqRunTransaction(_database, [&] {
        // The group, strategy, binding and media server are checked in the
        // transaction that writes the job, so they are the account's when it
        // is stored; they stay locked until it commits (the group for
        // writing, the rows other users' jobs name too shared). The user's
        // row, locked first, holds the user's job names, checked around the
        // job's insert.
        tqLockUserRow(_database, userId);
        requireOwnGroup(_database, accountId, userId, job.groupId);
        requireOwnStrategy(_database, accountId, job.strategyId);
        requireOwnBinding(_database, accountId, job.clusterBindId);
        requireUsableMediaSvr(_database, accountId, job.mediaSvrId);
        tqorm::tqTJob other;
        const tqNameCheck nameFree =
            jobNameFree(other, jobNameGroups(_database, accountId, userId, job.jobType), job.name);
        tqorm::tqTJob row(_database);
        const int64_t jobId = tqInsertUniqueName(_database, {nameFree}, [&] {
            // Only a CDP job owns a real-time job, the one made here; a job of
            // any other kind has none, whatever the record names, so its data
            // sources never reach the bodies of someone else's real-time job.
            job.rtJobId = 0;
            if (cdp) {
                tqRTJobInfo rtJob;
                rtJob.accountId = accountId;
                rtJob.userId = userId;
                rtJob.name = job.name;
                rtJob.type = tqCdpRTJobType();
                // The data sources below give the real-time job its bodies.
                job.rtJobId = tqAddRTJob(_database, rtJob);
            }
            tqFillRow(row, job);
            row.f_create_time.setValue(cpp::global::Date::getCurrentTime());
            tqStep(u"IDS_SAVE_JOB_INFO_FAILED", tqCause::kept, [&] { row.insert(); });
            return row.f_job_id.getValue().int64Value;
        });

        // The job's row, and its real-time job's, are new: the rows under
        // them are written without looking for any but this transaction's.
        tqSaveJobDataSources(_database, jobId, job, true);
        tapeJobId = 0;  // a run again makes its own
        if (tape) {
            tqTapeJob tapeJob;
            tapeJob.name = job.name;
            tapeJob.tapeSetId = job.tapeSetId;
            tapeJob.jobId = jobId;
            tapeJob.backupType = job.tapeBakType;
            tapeJobId = tqAddTapeJob(_database, tapeJob);
            // f_reserved is 32 bits wide: an id beyond it is found by the
            // job's id alone.
            if (tapeJobId >= std::numeric_limits<int32_t>::min() && tapeJobId <= std::numeric_limits<int32_t>::max()) {
                row.f_reserved.setValue(static_cast<int32_t>(tapeJobId));
                row.update();
            }
        }
        tqSaveNewJobFilters(_database, jobId, job);
        if (!cdp) tqSaveJobEventPlans(_database, jobId, job, true);
        return jobId;
    });

    // The record takes the new real-time job's id; a job of another kind
    // leaves the record's id as the host gave it.
    restore.done = cdp;
    if (tape) job.tapeJobId = tapeJobId;
    return added;
}

void tqRequireJobInGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, int64_t jobId, int64_t groupId) {
    tqorm::tqTJobGroup group;
    tqorm::tqTJob job;
    const tqorm::tqSelect select = tqSelectOf(
        {&group, &job}, {},
        (((tqEquals(group.f_account_id, accountId) && tqEquals(group.f_user_id, userId)) &&
          tqEquals(group.f_job_group_id, groupId)) &&
         group.f_job_group_id == job.f_job_group_id) &&
            tqEquals(job.f_job_id, jobId));
    if (tqCount(db, select) == 0) throw tqCatalogueError(u"IDS_SPECIAL_JOB_NOT_EXIST");
}

void tqJobDBManager::hasJobExist(int64_t accountId, int64_t userId, int64_t jobId, int64_t groupId) {
    tqRequireJobInGroup(_database, accountId, userId, jobId, groupId);
}

void tqJobDBManager::editJob(int64_t accountId, int64_t userId, int64_t groupId, const tqJobInfo& job) {
    // The job and both groups are checked in the transaction that writes,
    // and stay locked until it commits: the user's row (the owner of the
    // name), the group the job goes into, then the job, the order in which
    // a group's deletion and the job's own writers lock them. A new name is
    // checked around the job's writes.
    tqRunTransaction(_database, [&] {
        tqLockUserRow(_database, userId);
        const bool ownTarget = lockOwnGroup(_database, accountId, userId, job.groupId);
        tqorm::tqTJob row(_database);
        lockJobInGroup(_database, accountId, userId, job.jobId, groupId, row);
        tqRequireFits(job.name, row.f_job_name, u"IDS_SAVE_JOB_INFO_FAILED");
        if (!ownTarget) throw tqCatalogueError(u"IDS_JOB_GROUP_NOT_EXITS");

        // What the job is comes from its row, not from the host's record;
        // only a CDP job has a real-time job to follow its data sources.
        tqJobInfo stored(job);
        stored.jobType = row.f_job_type.getValue().text;
        const bool cdp = isCdp(stored.jobType);
        stored.rtJobId = cdp ? row.f_rt_job_id.getValue().int64Value : 0;
        stored.clusterBindId = row.f_cluster_bind_id.getValue().int64Value;
        const auto write = [&] {
            tqSaveJobFilters(_database, job.jobId, stored, false);
            tqSaveJobDataSources(_database, job.jobId, stored, false);
            if (!cdp) tqSaveJobEventPlans(_database, job.jobId, stored, false);

            row.f_job_group_id.setValue(job.groupId);
            row.f_job_name.setValue(job.name);
            row.f_bak_dest.setValue(job.bakDest);
            row.f_compress.setValue(job.compress);
            row.f_encrypt.setValue(job.encrypt);
            if (!cdp) {
                row.f_cluster.setValue(job.cluster);
                row.f_max_connect.setValue(job.maxConnect);
                row.f_ent_duplicates.setValue(job.entDuplicates);
                row.f_remote_sync.setValue(job.remoteSync);
            }
            row.update();
        };
        if (row.f_job_name.getValue().text.equals(job.name)) {
            write();
        } else {
            // A new name must fit the real-time job's shorter column too; an
            // unchanged one is mirrored as it was.
            if (cdp) tqRequireRTJobNameFits(job.name, u"IDS_SAVE_JOB_INFO_FAILED");
            tqorm::tqTJob other;
            const tqNameCheck nameFree =
                jobNameFree(other, jobNameGroups(_database, accountId, userId, stored.jobType), job.name);
            tqRenameUniqueName(_database, {nameFree}, job.jobId, write);
        }

        if (cdp) tqEditRTJobName(_database, stored.rtJobId, job.name);
        if (isTape(stored.jobType)) {
            tqTapeJob tapeJob;
            tapeJob.name = job.name;
            tapeJob.tapeSetId = job.tapeSetId;
            tapeJob.backupType = job.tapeBakType;
            tqEditTapeJob(_database, tapeJobOf(_database, job.jobId), tapeJob);
        }
    });
}

void tqJobDBManager::editJobOption(int64_t accountId, int64_t userId, const tqJobInfo& job) {
    tqRunTransaction(_database, [&] {
        tqorm::tqTJob row(_database);
        lockJobInGroup(_database, accountId, userId, job.jobId, job.groupId, row);
        // The option row follows the stored kind.
        tqJobInfo stored(job);
        stored.jobType = row.f_job_type.getValue().text;

        tqSaveJobFilters(_database, job.jobId, stored, false);
        row.f_compress.setValue(job.compress);
        row.f_encrypt.setValue(job.encrypt);
        row.f_cluster.setValue(job.cluster);
        row.f_max_connect.setValue(job.maxConnect);
        row.f_remote_sync.setValue(job.remoteSync);
        row.update();
    });
}

void tqDeleteJobOrMarkDeleted(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, const tqJobInfo& job) {
    tqRunTransaction(db, [&] {
        // The job is locked before its satellites go: a write naming it
        // waits for the deletion, or the deletion for the write.
        tqorm::tqTJob row(db);
        lockJobInGroup(db, accountId, userId, job.jobId, job.groupId, row);
        const String kind = row.f_job_type.getValue().text;
        const bool cdp = isCdp(kind);

        tqDeleteJobFilters(db, job.jobId, job);
        tqDeleteJobDataSources(db, job.jobId);
        tqClearJobEventPlan(db, job.jobId);

        if (row.f_media_svr_id.getValue().int64Value == UNASSIGNED_MEDIA_SVR_ID && !cdp) {
            tqDelJob(db, job.jobId);
            return;
        }

        const String name = deletedName(row.f_job_name.getValue().text, row.f_job_name);
        row.f_job_name.setValue(name);
        row.f_deleted.setValue(1);
        row.update();
        if (cdp) tqSignedDelRTJob(db, row.f_rt_job_id.getValue().int64Value, name);
        if (isTape(kind)) tqSignedDelTapeJob(db, tapeJobOf(db, job.jobId), name);
    });
}

void tqJobDBManager::signedDelJob(int64_t accountId, int64_t userId, const tqJobInfo& job) {
    tqDeleteJobOrMarkDeleted(_database, accountId, userId, job);
}

void tqDelJob(tqorm::tqDatabase* db, int64_t jobId) {
    tqRunTransaction(db, [&] {
        // The job is locked before its job clients and tape job go: a write
        // naming it waits for the deletion, or the deletion for the write.
        // No such job raises below, when the row is read.
        tqorm::tqTJob locked;
        tqLockRow(db, locked, locked.f_job_id, jobId);
        const tqorm::tqTJobClients clients;
        tqDeleteWhere(db, clients, tqEquals(clients.f_job_id, jobId));

        tqorm::tqTJob row(db);
        row.f_job_id.setValue(jobId);
        row.get();
        if (isTape(row.f_job_type.getValue().text)) tqDelTapeJob(db, tapeJobOf(db, jobId));
        row.del();
    });
}

void tqJobDBManager::delJob(int64_t jobId) { tqDelJob(_database, jobId); }

int64_t tqJobDBManager::getJobId(int64_t rtJobId) {
    tqorm::tqTJob row(_database);
    row.f_rt_job_id.setValue(rtJobId);
    row.find();
    return row.f_job_id.getValue().int64Value;
}
