// Job data sources: what a job backs up on which client (t_data_source),
// with the job clients and, for a job that runs as a real-time job, the
// execution bodies that follow from them.
#include <map>
#include <set>
#include <vector>

#include "core/column_text.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/transaction.h"
#include "jobs/job_manager.h"
#include "jobs/job_rows.h"
#include "jobs/job_steps.h"
#include "jobs/rt_job_manager.h"
#include "jobs/rt_job_steps.h"
#include "relmap/relmap.h"
#include "schema/client_tables.h"
#include "schema/job_source_tables.h"
#include "schema/job_tables.h"
#include "schema/rt_job_tables.h"

using cpp::lang::String;

std::map<int64_t, String> tqJobAccountClientMacs(tqorm::tqDatabase* db, int64_t jobId,
                                                 const std::set<int64_t>& ids) {
    std::map<int64_t, String> macs;
    if (ids.empty()) return macs;
    tqorm::tqTClient client;
    tqorm::tqTJob job;
    tqorm::tqTJobGroup group;
    const tqorm::tqSelect select = tqSelectOf(
        {&client, &job, &group}, {&client.f_client_id, &client.f_machine_code},
        ((tqEquals(job.f_job_id, jobId) && group.f_job_group_id == job.f_job_group_id) &&
         client.f_account_id == group.f_account_id) &&
            tqorm::tqIn(client.f_client_id, tqorm::tqFormatIdList(std::vector<int64_t>(ids.begin(), ids.end()))));
    tqSelectRows(db, select).forEach(
        [&] { macs[client.f_client_id.getValue().int64Value] = client.f_machine_code.getValue().text; });
    return macs;
}

namespace {

// The body of a real-time job for one client machine, new as a data source
// of a new or of an edited job.
tqRTBodyInfo newBody(const String& mac, const String& sourceName, bool isNew) {
    tqorm::tqTRtBody columns;
    tqRTBodyInfo body;
    body.deleted = false;
    body.status = RT_STATUS_INITIAL;
    body.statusDesc = tqFitColumn(tqLoadString(isNew ? u"IDS_BODY_STATUS_DESC_NEW_DATA_SOURCE"
                                                     : u"IDS_BODY_STATUS_DESC_EDIT_DATA_SOURCE"),
                                  columns.f_status_desc);
    body.sourceName = sourceName;
    body.execBodyMac = mac;
    return body;
}

bool hasBodyFor(const tqRTJobInfo& record, const String& mac) {
    for (const tqRTBodyInfo& body : record.bodies) {
        if (body.execBodyMac.getLength() == mac.getLength() && body.execBodyMac.compare(mac) == 0) return true;
    }
    return false;
}

}  // namespace

void tqDeleteJobDataSources(tqorm::tqDatabase* db, int64_t jobId) {
    const tqorm::tqTDataSource source;
    tqDeleteWhere(db, source, tqEquals(source.f_job_id, jobId));
}

void tqSaveJobDataSources(tqorm::tqDatabase* db, int64_t jobId, const tqJobInfo& job, bool isNew) {
    // Every client is checked before anything is written.
    std::set<int64_t> ids;
    for (const tqDataSourceInfo& info : job.dataSources) ids.insert(info.clientId);
    const std::map<int64_t, String> macs = tqJobAccountClientMacs(db, jobId, ids);
    if (macs.size() != ids.size()) throw tqCatalogueError(u"IDS_FIND_CLIENT_ERROR");

    tqRunTransaction(db, [&] {
        if (!isNew) tqDeleteJobDataSources(db, jobId);
        tqRTJobInfo record;
        bool clusterClientDone = false;
        for (const tqDataSourceInfo& info : job.dataSources) {
            tqorm::tqTDataSource row(db);
            row.f_job_id.setValue(jobId);
            tqFillRow(row, info);
            row.insert();

            // A job made for a cluster binding has one job client and one body:
            // those of its first data source.
            if (job.clusterBindId > 0) {
                if (clusterClientDone) continue;
                clusterClientDone = true;
            }
            tqEnsureJobClient(db, jobId, job.clusterBindId, info.clientId, isNew);
            if (job.rtJobId > 0) {
                const String& mac = macs.at(info.clientId);
                if (!hasBodyFor(record, mac)) record.bodies.push_back(newBody(mac, info.clientName, isNew));
            }
        }
        if (job.rtJobId > 0) {
            // Exactly the listed machines keep live bodies, also when none is
            // listed.
            if (isNew) {
                tqSaveNewRTJobBodys(db, job.rtJobId, record);
            } else {
                tqSaveRTBodys(db, job.rtJobId, record, false);
            }
        }
    });
}

void tqLoadJobDataSources(tqorm::tqDatabase* db, tqJobInfo& job) {
    tqorm::tqTDataSource source;
    tqorm::tqTJob jobRow;
    tqorm::tqTClient client;
    const tqorm::tqSelect select =
        tqSelectOf({&source, &jobRow, &client}, tqDataSourceColumns(source, client),
                   (source.f_client_id == client.f_client_id && source.f_job_id == jobRow.f_job_id) &&
                       tqEquals(jobRow.f_job_id, job.jobId),
                   {tqAscending(source.f_source_id)});
    tqSelectRows(db, select).forEach([&] {
        tqDataSourceInfo info;
        tqFillInfo(info, source, client);
        job.dataSources.push_back(info);
    });
}
