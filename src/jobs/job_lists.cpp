// Job lists (a user's groups with their jobs, the jobs of a strategy) and
// the shell job: one desktop-backup job per user whose data sources are
// added path by path.
#include <cstddef>
#include <map>
#include <vector>

#include "core/column_text.h"
#include "core/contract_ids.h"
#include "core/library.h"
#include "core/id_index.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/row_reads.h"
#include "core/transaction.h"
#include "corra/date.h"
#include "jobs/job_manager.h"
#include "jobs/job_rows.h"
#include "jobs/job_steps.h"
#include "records/media_records.h"
#include "relmap/relmap.h"
#include "schema/job_source_tables.h"
#include "schema/job_tables.h"
#include "schema/schema_generator.h"

using cpp::lang::String;

namespace {

// The contract ID of the shell job's data sources.
String desktopSourceId() { return tqContractId(u"/datasource/desktop;1"); }

// The columns a new or revived shell job gets besides its group, kind and
// the columns left to their defaults.
void setShellDefaults(tqorm::tqTJob& row) {
    row.f_job_name.setValue(tqFitColumn(tqLoadString(u"IDS_SHELL_JOB_DEFAULT_NAME"), row.f_job_name));
    row.f_compress.setValue(1);
    row.f_encrypt.setValue(0);
    row.f_max_connect.setValue(4);
    row.f_create_time.setValue(cpp::global::Date::getCurrentTime());
    row.f_ent_duplicates.setValue(0);
}

}  // namespace

void tqJobDBManager::getJobList(int64_t accountId, int64_t userId, std::vector<tqJobGroupTree>& groups,
                                bool showDeleted, tqJobGroupType type) {
    groups.clear();
    tqorm::tqTJobGroup group;
    const tqRows groupRows = tqSelectRows(
        _database, tqSelectOf(group, tqJobGroupListColumns(group),
                              (tqEquals(group.f_account_id, accountId) && tqEquals(group.f_user_id, userId)) &&
                                  tqEquals(group.f_type, type),
                              {tqAscending(group.f_job_group_id)}));
    std::vector<tqJobGroupTree> trees = groupRows.map([&] { return tqInfoOf<tqJobGroupTree>(group); });
    if (trees.empty()) return;

    // The jobs of every group in one statement, group by group, each
    // group's in id order: the order of the group's index, so the server
    // sorts nothing. The trees are handed over only once all are read.
    const tqIdIndex treeOf = tqIndexById(trees);
    // Ordinary and tape jobs are scheduled: their lists show the times;
    // the others read as no backup and PLAN_STATUS_NONE.
    const bool scheduled = type == JOB_GROUP_NORMAL || type == JOB_GROUP_TAPE;
    tqorm::tqTJob job;
    std::vector<tqorm::tqField*> columns{&job.f_job_group_id};
    for (tqorm::tqField* column : tqJobListColumns(job, scheduled)) columns.push_back(column);
    const tqorm::tqRawExpr inGroups(tqorm::tqIn(job.f_job_group_id, tqorm::tqFormatIdList(treeOf.ids)));
    tqorm::tqSelect select =
        tqSelectOf(job, columns, showDeleted ? inGroups : tqorm::tqRawExpr(inGroups && tqEquals(job.f_deleted, 0)),
                   {tqAscending(job.f_job_group_id), tqAscending(job.f_job_id)});
    // Named, as the server would not: when the groups hold most jobs it
    // reads the whole table and sorts it instead.
    select.forceIndex = kelvo::schema::referenceIndex(job.f_job_group_id);
    const tqRows jobRows = tqSelectRows(_database, select);
    jobRows.forEach([&] {
        trees[treeOf.at.at(job.f_job_group_id.getValue().int64Value)].members.push_back(tqInfoOf<tqJobTree>(job));
    });
    groups.swap(trees);
}

void tqJobDBManager::getTacticJobAndUser(int64_t accountId, int64_t strategyId,
                                         std::vector<std::pair<int64_t, int64_t>>& jobs) {
    jobs.clear();
    tqorm::tqTJob job;
    tqorm::tqTJobGroup group;
    const tqorm::tqSelect select = tqSelectOf(
        {&job, &group}, {&group.f_user_id, &job.f_job_id},
        (tqEquals(group.f_account_id, accountId) && group.f_job_group_id == job.f_job_group_id) &&
            tqEquals(job.f_strategy_id, strategyId),
        {tqAscending(job.f_job_id)});
    tqSelectRows(_database, select).forEach([&] {
        jobs.emplace_back(group.f_user_id.getValue().int64Value, job.f_job_id.getValue().int64Value);
    });
}

int64_t tqJobDBManager::getShellJob(int64_t accountId, int64_t userId) {
    // The user's row owns the shell job: a user's first calls at once queue
    // on it, and each after the first finds the job the first made. The
    // default group is never deleted (delGroup refuses it), so it is read
    // without a lock. The shell job is found as a registration is
    // (tqRegisterRow): looked for plainly, then locked by its key; a new one
    // is inserted, then looked for again with a lock beside it, so that no
    // locking read of the group's
    // jobs comes before the insert: it would lock the gap after a new
    // user's empty group, where the shell jobs of the users beside it go.
    return tqRunTransaction(_database, [&] {
        tqStep(u"IDS_CREATE_SHELL_JOB_FAILED", tqCause::kept, [&] { tqLockUserRow(_database, userId); });
        const int64_t groupId = tqGetDefaultJobGroup(_database, accountId, userId, JOB_GROUP_NORMAL);
        return tqStep(u"IDS_CREATE_SHELL_JOB_FAILED", tqCause::kept, [&] {
            tqorm::tqTJob row(_database), found;
            const auto shells = [&](int64_t exceptId) {
                return tqSelectOf(found, {&found.f_job_id},
                                  (tqEquals(found.f_job_group_id, groupId) && tqEquals(found.f_shell, 1)) &&
                                      tqNotEquals(found.f_job_id, exceptId),
                                  {tqAscending(found.f_job_id)});
            };
            const auto revived = [&](tqorm::tqTJob& row) {
                if (row.f_deleted.getValue().intValue != 0) {
                    setShellDefaults(row);
                    row.f_deleted.setValue(0);
                    row.update();
                }
                return row.f_job_id.getValue().int64Value;
            };
            const int64_t created = tqRegisterRow(
                _database, row, row.f_job_id, shells, kelvo::schema::referenceIndex(found.f_job_group_id), [&] {
                    tqorm::tqTJob shell(_database);
                    shell.f_job_group_id.setValue(groupId);
                    shell.f_strategy_id.setValue(static_cast<int64_t>(0));
                    shell.f_job_type.setValue(tqJobKindId(u"file"));
                    setShellDefaults(shell);
                    shell.f_cluster.setValue(0);
                    shell.f_cluster_bind_id.setValue(static_cast<int64_t>(0));
                    shell.f_media_svr_id.setValue(UNASSIGNED_MEDIA_SVR_ID);
                    shell.f_rt_job_id.setValue(static_cast<int64_t>(0));
                    shell.f_shell.setValue(1);
                    shell.f_bak_dest.setValue(-1);
                    shell.insert();
                    return shell.f_job_id.getValue().int64Value;
                });
            return created != 0 ? created : revived(row);
        });
    });
}

void tqJobDBManager::saveShellDataSource(int64_t jobId, int64_t clientId, const String& paths) {
    const std::vector<String> list = paths.split(String(u"|"), true);
    if (jobId == 0) throw tqCatalogueError(u"IDS_CREATE_SHELL_JOB_FAILED");
    {
        tqorm::tqTDataSource columns;
        for (const String& path : list) {
            if (!tqFitsColumn(path, columns.f_source) || !tqFitsColumn(path, columns.f_full_path)) {
                throw tqCatalogueError(u"IDS_SAVE_SHELL_JOB_DATA_SOURCE_FAILED", path);
            }
        }
    }

    const String desktop = desktopSourceId();
    tqRunTransaction(_database, [&] {
        // The job is locked first: its deletion waits for the data sources,
        // or they find it gone; and two calls for one job at once queue here,
        // so a path is added once.
        tqorm::tqTJob locked;
        tqLockRow(_database, locked, locked.f_job_id, jobId);
        // The client must be one of the account that owns the job: a data
        // source on another account's machine is never added to a job.
        if (tqJobAccountClientMacs(_database, jobId, {clientId}).empty()) {
            throw tqorm::tqORMException(String::format(u"client %s is not one of the account of job %s",
                                                       String::toString(clientId), String::toString(jobId)),
                                        tqorm::TQ_ERR_NO_ROW);
        }
        // A path is added unless the job has it (tqInsertUnlessNamed),
        // looked for through the job's index, under the job's lock (a row
        // another call committed after this one's plain look is kept in
        // place of this one's): the client's index would read the data
        // sources of every job on the machine.
        for (const String& path : list) {
            tqorm::tqTDataSource source(_database);
            const auto insert = [&] {
                source.f_job_id.setValue(jobId);
                source.f_client_id.setValue(clientId);
                source.f_plugin_cid.setValue(desktop);
                source.f_full_path.setValue(path);
                source.f_source.setValue(path);
                source.insert();
                return source.f_source_id.getValue().int64Value;
            };
            tqStep(u"IDS_SAVE_SHELL_JOB_DATA_SOURCE_FAILED", path, tqCause::kept, [&] {
                tqorm::tqTDataSource found;
                const tqNameCheck samePath =
                    tqOwnedNameRow(found,
                                   ((tqEquals(found.f_job_id, jobId) && tqEquals(found.f_client_id, clientId)) &&
                                    found.f_plugin_cid == desktop) &&
                                       found.f_full_path == path,
                                   found.f_source_id, kelvo::schema::referenceIndex(found.f_job_id));
                tqInsertUnlessNamed(_database, samePath, insert, [&] { source.del(); });
            });
        }
        tqEnsureJobClient(_database, jobId, 0, clientId);
    });
}

int32_t tqJobDBManager::getJobIsSync(int64_t jobId) {
    tqorm::tqTJob row(_database);
    row.f_job_id.setValue(jobId);
    tqGetRow(row, u"IDS_SPECIAL_JOBID_NOT_EXIST", tqCause::dropped);
    return row.f_remote_sync.getValue().intValue;
}
