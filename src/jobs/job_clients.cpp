// Job clients: the client machines a job has backed up, one t_job_clients
// row per machine code, and the views the console reads of them.
#include <vector>

#include "core/library.h"
#include "jobs/job_manager.h"
#include "records/client_records.h"
#include "relmap/relmap.h"
#include "schema/client_tables.h"
#include "schema/job_tables.h"

using cpp::lang::String;

void tqEnsureJobClient(tqorm::tqDatabase* db, int64_t jobId, int64_t clusterBindId, int64_t clientId) {
    tqorm::tqTClient client(db);
    client.f_client_id.setValue(clientId);
    client.get();
    const String mac = client.f_machine_code.getValue().text;

    tqorm::tqTJobClients existing(db);
    existing.f_job_id.setValue(jobId);
    existing.f_client_mac.setValue(mac);
    if (existing.tryFind()) return;

    String name = client.f_client_name.getValue().text;
    if (clusterBindId > 0) {
        // Only a binding of the client's own account names the row; any
        // other binding id counts as absent.
        tqorm::tqTClientClusterBind bind(db);
        bind.f_cluster_bind_id.setValue(clusterBindId);
        bind.f_account_id.setValue(client.f_account_id.getValue().int64Value);
        if (bind.tryGet()) name = bind.f_bind_name.getValue().text;
    }
    tqorm::tqTJobClients row(db);
    row.f_job_id.setValue(jobId);
    row.f_client_mac.setValue(mac);
    row.f_client_name.setValue(name);
    row.insert();
}

namespace {

// The job's client rows (machine code, name) by row id, when the job is
// one of the account's (its group is); empty for a job of another account,
// an unknown job, and when the select fails, which is not reported.
std::vector<tqorm::tqRecord> jobClientRows(tqorm::tqDatabase* db, int64_t accountId, int64_t jobId) {
    std::vector<tqorm::tqRecord> rows;
    try {
        tqorm::tqTJobClients jobClient;
        tqorm::tqTJob job;
        tqorm::tqTJobGroup group;
        tqorm::tqSelect select;
        select.addSource(jobClient);
        select.addSource(job);
        select.addSource(group);
        select.fields = {&jobClient.f_client_mac, &jobClient.f_client_name};
        select.condition = tqorm::tqRawExpr(
            ((jobClient.f_job_id == String::toString(jobId) && job.f_job_id == jobClient.f_job_id) &&
             group.f_job_group_id == job.f_job_group_id) &&
            group.f_account_id == String::toString(accountId));
        select.orderBy.emplace_back(true, &jobClient.f_job_clients_id);
        db->execute(select, &rows);
    } catch (const tqorm::tqORMException&) {
        rows.clear();
    }
    return rows;
}

// The account's client with that machine code into `client`; false when
// there is none or the lookup fails.
bool findAccountClient(tqorm::tqTClient& client, int64_t accountId, const String& mac) {
    client.f_machine_code.setValue(mac);
    client.f_account_id.setValue(accountId);
    try {
        client.find();
        return true;
    } catch (const tqorm::tqORMException&) {
        return false;
    }
}

// Whether the user holds the client bound (t_user_client.f_bind 1); a
// failing select counts as not bound.
bool isBoundToUser(tqorm::tqDatabase* db, int64_t userId, int64_t clientId) {
    try {
        tqorm::tqTUserClient userClient;
        tqorm::tqSelect select;
        select.addSource(userClient);
        select.fields.push_back(&userClient.f_client_id);
        select.condition = tqorm::tqRawExpr(
            (userClient.f_client_id == String::toString(clientId) && userClient.f_user_id == String::toString(userId)) &&
            userClient.f_bind == String(u"1"));
        select.limit = 1;
        std::vector<tqorm::tqRecord> rows;
        db->execute(select, &rows);
        return !rows.empty();
    } catch (const tqorm::tqORMException&) {
        return false;
    }
}

}  // namespace

String tqJobDBManager::getJobClusterMac(int64_t jobId) {
    std::vector<tqorm::tqRecord> rows;
    try {
        tqorm::tqTJobClients jobClient;
        tqorm::tqSelect select;
        select.addSource(jobClient);
        select.fields.push_back(&jobClient.f_client_mac);
        select.condition = tqorm::tqRawExpr(jobClient.f_job_id == String::toString(jobId));
        select.orderBy.emplace_back(true, &jobClient.f_job_clients_id);
        select.limit = 1;
        _database->execute(select, &rows);
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(u"IDS_CAN_NOT_FIND_JOB_CLUSTER_MAC");
    }
    if (rows.empty()) throw tqCatalogueError(u"IDS_CAN_NOT_FIND_JOB_CLUSTER_MAC");
    return rows.front().toString(0);
}

String tqJobDBManager::getJobClusterName(int64_t jobId) {
    tqorm::tqTJob job(_database);
    job.f_job_id.setValue(jobId);
    try {
        job.get();
    } catch (const tqorm::tqORMException& e) {
        throw tqCatalogueError(u"IDS_SPECIAL_JOBID_NOT_EXIST", e);
    }
    tqorm::tqTClientClusterBind bind(_database);
    bind.f_cluster_bind_id.setValue(job.f_cluster_bind_id.getValue().int64Value);
    try {
        bind.get();
    } catch (const tqorm::tqORMException& e) {
        throw tqCatalogueError(u"IDS_SPECIAL_CLUSTER_BIND_ID_NOT_EXIST", e);
    }
    return bind.f_bind_name.getValue().text;
}

void tqJobDBManager::getJobClients(int64_t accountId, int64_t jobId, std::vector<tqClientInfo>& clients) {
    for (const tqorm::tqRecord& row : jobClientRows(_database, accountId, jobId)) {
        tqClientInfo info;
        info.mac = row.toString(0);
        info.name = row.toString(1);
        tqorm::tqTClient client(_database);
        if (findAccountClient(client, accountId, info.mac)) info.id = client.f_client_id.getValue().int64Value;
        clients.push_back(info);
    }
}

void tqJobDBManager::getJobClientsForAudit(int64_t accountId, int64_t userId, int64_t jobId,
                                           std::vector<tqClientInfoForAudit>& clients) {
    for (const tqorm::tqRecord& row : jobClientRows(_database, accountId, jobId)) {
        tqClientInfoForAudit info;
        info.mac = row.toString(0);
        info.name = row.toString(1);
        tqorm::tqTClient client(_database);
        if (findAccountClient(client, accountId, info.mac)) {
            info.id = client.f_client_id.getValue().int64Value;
            info.type = client.f_type.getValue().intValue;
        }
        // Only clients of type 2 need the user's binding.
        info.isBind = (info.type != CLIENT_TYPE_BOUND || isBoundToUser(_database, userId, info.id)) ? 1 : 0;
        clients.push_back(info);
    }
}
