// Reading a job whole: its row, tape job, data sources, event plans, owner,
// and either its own filters and options or those of its strategy.
#include <vector>

#include "core/library.h"
#include "core/queries.h"
#include "core/row_reads.h"
#include "jobs/job_manager.h"
#include "jobs/job_rows.h"
#include "jobs/job_steps.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"
#include "schema/job_tables.h"
#include "schema/tape_job_tables.h"

using cpp::lang::String;

namespace {

void readJobRow(tqorm::tqDatabase* db, int64_t jobId, tqJobInfo& job) {
    tqorm::tqTJob row(db);
    row.f_job_id.setValue(jobId);
    tqGetRow(row, u"IDS_SPECIAL_JOBID_NOT_EXIST", tqCause::kept);
    tqFillInfo(job, row);
}

void readTapeJob(tqorm::tqDatabase* db, tqJobInfo& job) {
    tqorm::tqTTapeJob row(db);
    row.f_job_id.setValue(job.jobId);
    tqFindRow(row, u"IDS_SPECIAL_TAPE_JOBID_NOT_EXIST", tqCause::kept);
    job.tapeSetId = row.f_tape_set_id.getValue().int64Value;
    job.tapeBakType = row.f_tape_job_baktype.getValue().intValue;
    job.tapeJobId = row.f_tape_job_id.getValue().int64Value;
}

// The account and user of the job's group, and the account's name. A job
// whose group or account has no row cannot be told whose it is.
void readOwner(tqorm::tqDatabase* db, tqJobInfo& job) {
    tqorm::tqTJobGroup group;
    tqorm::tqTAccount account;
    tqorm::tqSelect select =
        tqSelectOf({&group, &account}, {&group.f_account_id, &group.f_user_id, &account.f_account},
                   tqEquals(group.f_job_group_id, job.groupId) && group.f_account_id == account.f_account_id);
    select.limit = 1;
    if (!tqTryReadRow(db, select)) throw tqCatalogueError(u"IDS_SPECIAL_JOBID_NOT_EXIST");
    job.accountId = group.f_account_id.getValue().int64Value;
    job.userId = group.f_user_id.getValue().int64Value;
    job.accountName = account.f_account.getValue().text;
}

}  // namespace

void tqJobDBManager::getJobInfo(int64_t jobId, tqJobInfo& job) {
    readJobRow(_database, jobId, job);
    if (tqIsJobKind(job.jobType, u"tapebak")) readTapeJob(_database, job);
    tqLoadJobDataSources(_database, job);
    if (!tqIsJobKind(job.jobType, u"cdp")) tqLoadJobEventPlans(_database, job);
    readOwner(_database, job);

    if (job.strategyId != 0) {
        // The job follows its strategy; a strategy that cannot be read, or
        // is gone, leaves the job's own values (those copied so far stay).
        tqIgnoringFailure<cpp::lang::Exception>([&] {
            tqStrategyInfo strategy;
            strategy.strategyId = job.strategyId;
            getStrategyInfo(job.accountId, strategy);
            job.compress = strategy.compress;
            job.maxConnect = strategy.maxConnect;
            job.entDuplicates = strategy.entDuplicates;
            job.bakDest = strategy.useMedia ? 0 : -1;
            job.strategyName = strategy.name;
            for (const tqFilterInfo& filter : strategy.filters) job.filters.push_back(filter);
        });
        return;
    }
    tqLoadJobFilters(_database, job);
    if (tqIsJobKind(job.jobType, u"oracle")) {
        tqLoadJobOracle(_database, job);
    } else if (tqIsJobKind(job.jobType, u"cdp")) {
        tqLoadJobCdp(_database, job);
    }
}
