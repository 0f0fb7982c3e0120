// Strategy deletion: the jobs bound to a strategy keep its settings as
// their own, then the strategy goes with its grants, plans and filters.
#include <vector>

#include "core/queries.h"
#include "core/row_locks.h"
#include "core/row_reads.h"
#include "core/transaction.h"
#include "jobs/job_manager.h"
#include "jobs/job_steps.h"
#include "relmap/relmap.h"
#include "schema/job_tables.h"
#include "schema/strategy_tables.h"

using cpp::lang::String;

namespace {

// The jobs of the account bound to the strategy, soft-deleted ones too, by
// id. Read after the strategy's row is locked: a job is bound to a strategy
// only under that lock (addJob), so none is bound that this read misses.
std::vector<int64_t> boundJobs(tqorm::tqDatabase* db, int64_t accountId, int64_t strategyId) {
    tqorm::tqTJob job;
    tqorm::tqTJobGroup group;
    const tqorm::tqSelect select = tqSelectOf({&job, &group}, {&job.f_job_id},
                                              tqEquals(job.f_strategy_id, strategyId) &&
                                                  job.f_job_group_id == group.f_job_group_id &&
                                                  tqEquals(group.f_account_id, accountId),
                                              {tqAscending(job.f_job_id)});
    return tqSelectIds(db, select);
}

// Stores what the job had through its strategy (`job` as getJobInfo read
// it) as the job's own settings and unbinds it.
void keepStrategySettings(tqorm::tqDatabase* db, tqJobInfo& job) {
    // The record does not carry the option row of a job that follows a
    // strategy; it is read so that rewriting the filters keeps it.
    if (tqIsJobKind(job.jobType, u"oracle")) {
        tqLoadJobOracle(db, job);
    } else if (tqIsJobKind(job.jobType, u"cdp")) {
        tqLoadJobCdp(db, job);
    }
    tqSaveJobFilters(db, job.jobId, job, false);

    tqorm::tqTJob row(db);
    row.f_job_id.setValue(job.jobId);
    row.get();
    row.f_compress.setValue(job.compress);
    row.f_max_connect.setValue(job.maxConnect);
    row.f_ent_duplicates.setValue(job.entDuplicates);
    row.f_bak_dest.setValue(job.bakDest);
    row.f_strategy_id.setValue(static_cast<int64_t>(0));
    row.update();
}

}  // namespace

void tqJobDBManager::delStrategy(int64_t accountId, tqStrategyInfo& strategy) {
    tqRunTransaction(_database, [&] {
        // The strategy is locked before anything that names it is read or
        // cleared: a job bound to it or a grant of it at the same moment
        // (each locks it too) either commits first, and is cleared with the
        // rest, or waits and finds it gone.
        tqorm::tqTStrategy locked;
        tqLockRow(_database, locked, locked.f_strategy_id, strategy.strategyId);
        if (!tqIsStrategyNameUsed(_database, accountId, strategy)) return;
        // The name test alone would let the id of another account's strategy
        // through.
        if (!tqIsStrategyInAccount(_database, accountId, strategy.strategyId)) return;

        for (int64_t jobId : boundJobs(_database, accountId, strategy.strategyId)) {
            tqJobInfo job;
            getJobInfo(jobId, job);
            keepStrategySettings(_database, job);
        }

        const tqorm::tqTUserStrategy grant;
        tqDeleteWhere(_database, grant, tqEquals(grant.f_strategy_id, strategy.strategyId));

        tqDeleteStrategyPlans(_database, strategy.strategyId);
        tqDeleteStrategyFilters(_database, strategy);
        tqorm::tqTStrategy row(_database);
        row.f_strategy_id.setValue(strategy.strategyId);
        row.del();
    });
}
