// Job queries for synchronisation, system backup and search: read-only
// selections of jobs the host picks out for work of its own.
#include <vector>

#include "core/queries.h"
#include "core/row_reads.h"
#include "jobs/job_manager.h"
#include "relmap/relmap.h"
#include "schema/job_tables.h"
#include "storage/media_manager.h"

using cpp::lang::String;

namespace {

// (group id, owner user id) of the account's ordinary and CDP groups, by
// group id.
std::vector<std::pair<int64_t, int64_t>> syncGroups(tqorm::tqDatabase* db, int64_t accountId) {
    // Only ordinary and CDP groups of the account are picked, in ascending group id, so callers
    // see jobs grouped in that order.
    tqorm::tqTJobGroup group;
    const tqRows rows = tqSelectRows(
        db, tqSelectOf(group, {&group.f_job_group_id, &group.f_user_id},
                       ((tqEquals(group.f_type, JOB_GROUP_NORMAL)) || (tqEquals(group.f_type, JOB_GROUP_CDP))) &&
                           (tqEquals(group.f_account_id, accountId)),
                       {tqAscending(group.f_job_group_id)}));
    // The lambda takes no row argument and reads the values from the fields of `group`, which the
    // selection fills for each row.
    return rows.map([&] {
        return std::make_pair(group.f_job_group_id.getValue().int64Value, group.f_user_id.getValue().int64Value);
    });
}

// Appends a record for each job of the account's ordinary and CDP groups
// that `jobCondition` (over the job's row, given the group's condition)
// selects.
template <typename Condition>
void appendGroupJobs(tqorm::tqDatabase* db, int64_t accountId, std::vector<tqBakJobInfo>& jobs,
                     Condition jobCondition) {
    // One job query runs per group. Records are appended to `jobs` without clearing it, group by
    // group and then by ascending job id, each carrying the group's owner user id.
    for (const auto& group : syncGroups(db, accountId)) {
        tqorm::tqTJob job;
        const tqorm::tqSelect select =
            tqSelectOf(job, {&job.f_job_id}, jobCondition(job, tqEquals(job.f_job_group_id, group.first)),
                       {tqAscending(job.f_job_id)});
        for (int64_t jobId : tqSelectIds(db, select)) jobs.push_back(tqBakJobInfo{accountId, group.second, jobId});
    }
}

}  // namespace

void tqJobDBManager::getJobsSync(int64_t accountId, std::vector<tqBakJobInfo>& jobs) {
    // A job counts as synchronised only when remote_sync is 1 and deleted is 0.
    appendGroupJobs(_database, accountId, jobs, [](const tqorm::tqTJob& job, const tqorm::tqRawExpr& inGroup) {
        return tqorm::tqRawExpr((inGroup && tqEquals(job.f_remote_sync, 1)) && tqEquals(job.f_deleted, 0));
    });
}

void tqJobDBManager::getJobsNotSync(int64_t accountId, std::vector<tqBakJobInfo>& jobs) {
    // This condition is not the exact negation of the synchronised one. A job with remote_sync 2
    // and deleted 0 matches neither, so it appears in neither list.
    appendGroupJobs(_database, accountId, jobs, [](const tqorm::tqTJob& job, const tqorm::tqRawExpr& inGroup) {
        return tqorm::tqRawExpr(inGroup &&
                                (tqEquals(job.f_remote_sync, 0) || tqEquals(job.f_deleted, 1)));
    });
}

void tqJobDBManager::getSysJobClientsInfos(int64_t accountId, int64_t userId, std::vector<tqJobClientsInfo>& infos) {
    std::vector<tqJobGroupTree> groups;
    // Only ordinary groups are read here, so system backup jobs in CDP groups are not reported.
    getJobList(accountId, userId, groups, true, JOB_GROUP_NORMAL);
    const String sysbak = tqJobKindId(u"sysbak");
    for (const tqJobGroupTree& group : groups) {
        for (const tqJobTree& member : group.members) {
            // Members whose media server id is -1 are skipped, so the media server lookup only
            // runs for other ids.
            if (!member.jobType.equals(sysbak) || member.mediaSvrId == -1) continue;
            tqJobClientsInfo info;
            info.jobId = member.id;
            info.mediaSvr = tqGetMediaSvrInfoById(_database, member.mediaSvrId);
            // The cache server depends only on the account, so every entry gets the same value,
            // though it is looked up once per job.
            info.cacheSvr = tqGetCacheSvrByAccount(_database, accountId);
            info.jobName = member.name;
            info.jobType = member.jobType;
            // The clients are filled before the push_back, so the stored copy includes them.
            getJobClients(accountId, info.jobId, info.clients);
            infos.push_back(info);
        }
    }
}

void tqJobDBManager::getSearchJobInfoList(int64_t accountId, int64_t userId, std::vector<tqJobInfo>& jobs) {
    const String kinds[] = {tqJobKindId(u"file"), tqJobKindId(u"sysbak"), tqJobKindId(u"cdp")};
    // Ordinary and CDP groups are listed by separate getJobList calls, and their jobs are appended
    // in that order.
    for (tqJobGroupType type : {JOB_GROUP_NORMAL, JOB_GROUP_CDP}) {
        std::vector<tqJobGroupTree> groups;
        getJobList(accountId, userId, groups, true, type);
        for (const tqJobGroupTree& group : groups) {
            for (const tqJobTree& member : group.members) {
                bool searched = false;
                // `searched` becomes true as soon as the member's type equals any of the three
                // kinds.
                for (const String& kind : kinds) searched = searched || member.jobType.equals(kind);
                if (!searched) continue;
                tqJobInfo job;
                // getJobInfo throws if the job's group or account has no row. The exception ends
                // the whole search, and the jobs pushed before it stay in `jobs`.
                getJobInfo(member.id, job);
                jobs.push_back(job);
            }
        }
    }
}
