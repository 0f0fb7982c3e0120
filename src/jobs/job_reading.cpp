// Reading a job whole: its row, tape job, data sources, event plans, owner,
// and either its own filters and options or those of its strategy.
#include <vector>

#include "core/library.h"
#include "jobs/job_manager.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"
#include "schema/job_tables.h"
#include "schema/tape_job_tables.h"

using cpp::lang::String;

namespace {

void readJobRow(tqorm::tqDatabase* db, int64_t jobId, tqJobInfo& job) {
    tqorm::tqTJob row(db);
    row.f_job_id.setValue(jobId);
    try {
        row.get();
    } catch (const tqorm::tqORMException& e) {
        throw tqCatalogueError(u"IDS_SPECIAL_JOBID_NOT_EXIST", e);
    }
    job.jobId = jobId;
    job.groupId = row.f_job_group_id.getValue().int64Value;
    job.strategyId = row.f_strategy_id.getValue().int64Value;
    job.name = row.f_job_name.getValue().text;
    job.jobType = row.f_job_type.getValue().text;
    job.createTime = row.f_create_time.getValue().int64Value;
    job.encrypt = row.f_encrypt.getValue().intValue;
    job.compress = row.f_compress.getValue().intValue;
    job.maxConnect = row.f_max_connect.getValue().intValue;
    job.entDuplicates = row.f_ent_duplicates.getValue().intValue;
    job.cluster = row.f_cluster.getValue().intValue;
    job.planStatus = row.f_plan_status.getValue().intValue;
    job.clusterBindId = row.f_cluster_bind_id.getValue().int64Value;
    job.deleted = row.f_deleted.getValue().intValue;
    job.mediaSvrId = row.f_media_svr_id.getValue().int64Value;
    job.rtJobId = row.f_rt_job_id.getValue().int64Value;
    job.bakDest = row.f_bak_dest.getValue().intValue;
    job.shell = row.f_shell.getValue().intValue;
    job.remoteSync = row.f_remote_sync.getValue().intValue;
}

void readTapeJob(tqorm::tqDatabase* db, tqJobInfo& job) {
    tqorm::tqTTapeJob row(db);
    row.f_job_id.setValue(job.jobId);
    try {
        row.find();
    } catch (const tqorm::tqORMException& e) {
        throw tqCatalogueError(u"IDS_SPECIAL_TAPE_JOBID_NOT_EXIST", e);
    }
    job.tapeSetId = row.f_tape_set_id.getValue().int64Value;
    job.tapeBakType = row.f_tape_job_baktype.getValue().intValue;
    job.tapeJobId = row.f_tape_job_id.getValue().int64Value;
}

// The account and user of the job's group, and the account's name. A job
// whose group or account has no row cannot be told whose it is.
void readOwner(tqorm::tqDatabase* db, tqJobInfo& job) {
    tqorm::tqTJobGroup group;
    tqorm::tqTAccount account;
    tqorm::tqSelect select;
    select.addSource(group);
    select.addSource(account);
    select.fields = {&group.f_account_id, &group.f_user_id, &account.f_account};
    select.condition = tqorm::tqRawExpr(group.f_job_group_id == String::toString(job.groupId) &&
                                        group.f_account_id == account.f_account_id);
    select.limit = 1;
    std::vector<tqorm::tqRecord> rows;
    db->execute(select, &rows);
    if (rows.empty()) throw tqCatalogueError(u"IDS_SPECIAL_JOBID_NOT_EXIST");
    job.accountId = rows[0].toInt64(0);
    job.userId = rows[0].toInt64(1);
    job.accountName = rows[0].toString(2);
}

}  // namespace

void tqJobDBManager::getJobInfo(int64_t jobId, tqJobInfo& job) {
    readJobRow(_database, jobId, job);
    if (tqIsJobKind(job.jobType, u"tapebak")) readTapeJob(_database, job);
    tqLoadJobDataSources(_database, job);
    if (!tqIsJobKind(job.jobType, u"cdp")) tqLoadJobEventPlans(_database, job);
    readOwner(_database, job);

    if (job.strategyId != 0) {
        // The job follows its strategy; a strategy that cannot be read
        // leaves the job's own values (those copied so far stay).
        try {
            tqStrategyInfo strategy;
            strategy.strategyId = job.strategyId;
            getStrategyInfo(job.accountId, strategy);
            job.compress = strategy.compress;
            job.maxConnect = strategy.maxConnect;
            job.entDuplicates = strategy.entDuplicates;
            job.bakDest = strategy.useMedia ? 0 : -1;
            job.strategyName = strategy.name;
            for (const tqFilterInfo& filter : strategy.filters) job.filters.push_back(filter);
        } catch (const cpp::lang::Exception&) {
        }
        return;
    }
    tqLoadJobFilters(_database, job);
    if (tqIsJobKind(job.jobType, u"oracle")) {
        tqLoadJobOracle(_database, job);
    } else if (tqIsJobKind(job.jobType, u"cdp")) {
        tqLoadJobCdp(_database, job);
    }
}
