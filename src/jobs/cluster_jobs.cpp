// Jobs made for a cluster binding: deleted with the binding.
#include "jobs/cluster_jobs.h"

#include <vector>

#include "core/queries.h"
#include "core/row_locks.h"
#include "core/transaction.h"
#include "jobs/job_manager.h"
#include "jobs/job_steps.h"
#include "relmap/relmap.h"
#include "schema/job_tables.h"

using cpp::lang::String;

void tqDelClusterJobs(tqorm::tqDatabase* db, int64_t clusterBindId) {
    tqorm::tqTJob job;
    tqorm::tqTJobGroup group;
    const tqorm::tqSelect select = tqSelectOf(
        {&job, &group},
        {&group.f_account_id, &group.f_user_id, &job.f_job_id, &job.f_job_group_id, &job.f_job_name, &job.f_job_type},
        tqEquals(job.f_cluster_bind_id, clusterBindId) && group.f_job_group_id == job.f_job_group_id,
        {tqAscending(job.f_job_id)});

    tqRunTransaction(db, [&] {
        // The jobs' rows are locked first, before they are read with their
        // owners: each is then deleted as it stands now, and a job moved to
        // another group at the same moment waits, or has moved.
        tqorm::tqTJob bound;
        tqLockOwnedRows(db, tqSelectOf(bound, {&bound.f_job_id}, tqEquals(bound.f_cluster_bind_id, clusterBindId)));
        const tqRows rows = tqSelectRows(db, select);
        rows.forEach([&] {
            tqJobInfo record;
            record.jobId = job.f_job_id.getValue().int64Value;
            record.groupId = job.f_job_group_id.getValue().int64Value;
            record.name = job.f_job_name.getValue().text;
            record.jobType = job.f_job_type.getValue().text;
            tqDeleteJobOrMarkDeleted(db, group.f_account_id.getValue().int64Value,
                                     group.f_user_id.getValue().int64Value, record);
        });
    });
}

void tqJobDBManager::delClusterJobs(int64_t clusterBindId) { tqDelClusterJobs(_database, clusterBindId); }
