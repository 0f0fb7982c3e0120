// Jobs made for a cluster binding: deleted with the binding.
#include "jobs/cluster_jobs.h"

#include <vector>

#include "core/transaction.h"
#include "jobs/job_manager.h"
#include "relmap/relmap.h"
#include "schema/job_tables.h"

using cpp::lang::String;

void tqDelClusterJobs(tqorm::tqDatabase* db, int64_t clusterBindId) {
    tqorm::tqTJob job;
    tqorm::tqTJobGroup group;
    tqorm::tqSelect select;
    select.addSource(job);
    select.addSource(group);
    select.fields = {&group.f_account_id, &group.f_user_id,   &job.f_job_id,
                     &job.f_job_group_id, &job.f_job_name, &job.f_job_type};
    select.condition = tqorm::tqRawExpr(job.f_cluster_bind_id == String::toString(clusterBindId) &&
                                        group.f_job_group_id == job.f_job_group_id);
    select.orderBy.emplace_back(true, &job.f_job_id);

    tqRunTransaction(db, [&] {
        std::vector<tqorm::tqRecord> rows;
        db->execute(select, &rows);
        for (const tqorm::tqRecord& found : rows) {
            tqJobInfo record;
            record.jobId = found.toInt64(2);
            record.groupId = found.toInt64(3);
            record.name = found.toString(4);
            record.jobType = found.toString(5);
            tqSignedDelJob(db, found.toInt64(0), found.toInt64(1), record);
        }
    });
}

void tqJobDBManager::delClusterJobs(int64_t clusterBindId) { tqDelClusterJobs(_database, clusterBindId); }
