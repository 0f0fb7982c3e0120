// Job data sources: what a job backs up on which client (t_data_source),
// with the job clients and, for a job that runs as a real-time job, the
// execution bodies that follow from them.
#include <map>
#include <set>
#include <vector>

#include "core/column_text.h"
#include "core/library.h"
#include "core/transaction.h"
#include "jobs/job_manager.h"
#include "jobs/rt_job_manager.h"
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
    tqorm::tqSelect select;
    select.addSource(client);
    select.addSource(job);
    select.addSource(group);
    select.fields = {&client.f_client_id, &client.f_machine_code};
    select.condition = tqorm::tqRawExpr(
        ((job.f_job_id == String::toString(jobId) && group.f_job_group_id == job.f_job_group_id) &&
         client.f_account_id == group.f_account_id) &&
        tqorm::tqIn(client.f_client_id, tqorm::tqFormatIdList(std::vector<int64_t>(ids.begin(), ids.end()))));
    std::vector<tqorm::tqRecord> rows;
    db->execute(select, &rows);
    for (const tqorm::tqRecord& row : rows) macs[row.toInt64(0)] = row.toString(1);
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
    tqorm::tqTDataSource source;
    tqorm::tqDelete del;
    del.addSource(source);
    del.condition = tqorm::tqRawExpr(source.f_job_id == String::toString(jobId));
    db->execute(del);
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
            row.f_client_id.setValue(info.clientId);
            row.f_source.setValue(info.source);
            row.f_plugin_cid.setValue(info.pluginCid);
            row.f_full_path.setValue(info.fullPath);
            row.insert();

            // A job made for a cluster binding has one job client and one body:
            // those of its first data source.
            if (job.clusterBindId > 0) {
                if (clusterClientDone) continue;
                clusterClientDone = true;
            }
            tqEnsureJobClient(db, jobId, job.clusterBindId, info.clientId);
            if (job.rtJobId > 0) {
                const String& mac = macs.at(info.clientId);
                if (!hasBodyFor(record, mac)) record.bodies.push_back(newBody(mac, info.clientName, isNew));
            }
        }
        if (job.rtJobId > 0) {
            // Exactly the listed machines keep live bodies, also when none is
            // listed.
            tqSaveRTBodys(db, job.rtJobId, record, false);
        }
    });
}

void tqLoadJobDataSources(tqorm::tqDatabase* db, tqJobInfo& job) {
    tqorm::tqTDataSource source;
    tqorm::tqTJob jobRow;
    tqorm::tqTClient client;
    tqorm::tqSelect select;
    select.addSource(source);
    select.addSource(jobRow);
    select.addSource(client);
    select.fields = {&source.f_client_id,   &source.f_source,      &source.f_plugin_cid,   &source.f_full_path,
                     &client.f_client_name, &client.f_host_name, &client.f_machine_code};
    select.condition = tqorm::tqRawExpr(
        (source.f_client_id == client.f_client_id && source.f_job_id == jobRow.f_job_id) &&
        jobRow.f_job_id == String::toString(job.jobId));
    select.orderBy.emplace_back(true, &source.f_source_id);
    std::vector<tqorm::tqRecord> rows;
    db->execute(select, &rows);
    for (const tqorm::tqRecord& row : rows) {
        tqDataSourceInfo info;
        info.clientId = row.toInt64(0);
        info.source = row.toString(1);
        info.pluginCid = row.toString(2);
        info.fullPath = row.toString(3);
        info.clientName = row.toString(4);
        info.hostName = row.toString(5);
        info.machineCode = row.toString(6);
        job.dataSources.push_back(info);
    }
}
