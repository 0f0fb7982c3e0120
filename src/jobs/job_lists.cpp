// Job lists (a user's groups with their jobs, the jobs of a strategy) and
// the shell job: one desktop-backup job per user whose data sources are
// added path by path.
#include <vector>

#include "core/column_text.h"
#include "core/helpers.h"
#include "core/library.h"
#include "core/row_reads.h"
#include "core/transaction.h"
#include "corra/date.h"
#include "jobs/job_manager.h"
#include "records/media_records.h"
#include "relmap/relmap.h"
#include "schema/job_source_tables.h"
#include "schema/job_tables.h"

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
    tqorm::tqSelect groupSelect;
    groupSelect.addSource(group);
    groupSelect.fields = {&group.f_job_group_id, &group.f_job_group};
    groupSelect.condition = tqorm::tqRawExpr(
        (group.f_account_id == String::toString(accountId) && group.f_user_id == String::toString(userId)) &&
        group.f_type == String::toString(static_cast<int32_t>(type)));
    groupSelect.orderBy.emplace_back(true, &group.f_job_group_id);
    std::vector<tqorm::tqRecord> groupRows;
    _database->execute(groupSelect, &groupRows);

    // Ordinary and tape jobs are scheduled: their lists show the times.
    const bool scheduled = type == JOB_GROUP_NORMAL || type == JOB_GROUP_TAPE;
    for (const tqorm::tqRecord& groupRow : groupRows) {
        tqJobGroupTree tree;
        tree.id = groupRow.toInt64(0);
        tree.name = groupRow.toString(1);

        tqorm::tqTJob job;
        tqorm::tqSelect jobSelect;
        jobSelect.addSource(job);
        jobSelect.fields = {&job.f_job_id, &job.f_job_name, &job.f_job_type};
        if (scheduled) {
            jobSelect.fields.insert(jobSelect.fields.end(),
                                    {&job.f_last_bak_time, &job.f_next_bak_time, &job.f_plan_status});
        }
        jobSelect.fields.push_back(&job.f_media_svr_id);
        const tqorm::tqRawExpr inGroup(job.f_job_group_id == String::toString(tree.id));
        jobSelect.condition = showDeleted ? inGroup : tqorm::tqRawExpr(inGroup && job.f_deleted == String(u"0"));
        jobSelect.orderBy.emplace_back(true, &job.f_job_id);
        std::vector<tqorm::tqRecord> jobRows;
        _database->execute(jobSelect, &jobRows);

        for (const tqorm::tqRecord& jobRow : jobRows) {
            tqJobTree member;
            member.id = jobRow.toInt64(0);
            member.name = jobRow.toString(1);
            member.jobType = jobRow.toString(2);
            std::size_t next = 3;
            if (scheduled) {
                member.lastBakTime = jobRow.toInt64(3);
                member.nextBakTime = jobRow.toInt64(4);
                member.planStatus = jobRow.toInt(5);
                next = 6;
            } else {
                member.lastBakTime = 0;
                member.nextBakTime = 0;
                member.planStatus = PLAN_STATUS_NONE;
            }
            member.mediaSvrId = jobRow.toInt64(next);
            tree.members.push_back(member);
        }
        groups.push_back(tree);
    }
}

void tqJobDBManager::getTacticJobAndUser(int64_t accountId, int64_t strategyId,
                                         std::vector<std::pair<int64_t, int64_t>>& jobs) {
    jobs.clear();
    tqorm::tqTJob job;
    tqorm::tqTJobGroup group;
    tqorm::tqSelect select;
    select.addSource(job);
    select.addSource(group);
    select.fields = {&group.f_user_id, &job.f_job_id};
    select.condition = tqorm::tqRawExpr(
        (group.f_account_id == String::toString(accountId) && group.f_job_group_id == job.f_job_group_id) &&
        job.f_strategy_id == String::toString(strategyId));
    select.orderBy.emplace_back(true, &job.f_job_id);
    std::vector<tqorm::tqRecord> rows;
    _database->execute(select, &rows);
    for (const tqorm::tqRecord& row : rows) jobs.emplace_back(row.toInt64(0), row.toInt64(1));
}

int64_t tqJobDBManager::getShellJob(int64_t accountId, int64_t userId) {
    const int64_t groupId = tqGetDefaultJobGroup(_database, accountId, userId, JOB_GROUP_NORMAL);
    try {
        tqorm::tqTJob row(_database);
        row.f_job_group_id.setValue(groupId);
        row.f_shell.setValue(1);
        if (row.tryFind()) {
            if (row.f_deleted.getValue().intValue != 0) {
                setShellDefaults(row);
                row.f_deleted.setValue(0);
                row.update();
            }
            return row.f_job_id.getValue().int64Value;
        }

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
    } catch (const tqorm::tqORMException& e) {
        throw tqCatalogueError(u"IDS_CREATE_SHELL_JOB_FAILED", e);
    }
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
        // The client must be one of the account that owns the job: a data
        // source on another account's machine is never added to a job.
        if (tqJobAccountClientMacs(_database, jobId, {clientId}).empty()) {
            throw tqorm::tqORMException(String::format(u"client %s is not one of the account of job %s",
                                                       String::toString(clientId), String::toString(jobId)),
                                        tqorm::TQ_ERR_NO_ROW);
        }
        for (const String& path : list) {
            try {
                tqorm::tqTDataSource source(_database);
                source.f_job_id.setValue(jobId);
                source.f_client_id.setValue(clientId);
                source.f_plugin_cid.setValue(desktop);
                source.f_full_path.setValue(path);
                if (source.tryFind()) continue;
                source.f_source.setValue(path);
                source.insert();
            } catch (const tqorm::tqORMException& e) {
                throw tqCatalogueError(u"IDS_SAVE_SHELL_JOB_DATA_SOURCE_FAILED", e, path);
            }
        }
        tqEnsureJobClient(_database, jobId, 0, clientId);
    });
}

int32_t tqJobDBManager::getJobIsSync(int64_t jobId) {
    tqorm::tqTJob row(_database);
    row.f_job_id.setValue(jobId);
    tqGetRow(row, u"IDS_SPECIAL_JOBID_NOT_EXIST");
    return row.f_remote_sync.getValue().intValue;
}
