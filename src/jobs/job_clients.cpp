// Job clients: the client machines a job has backed up, one t_job_clients
// row per machine code, and the views the console reads of them.
#include <vector>

#include "core/library.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/row_reads.h"
#include "jobs/job_manager.h"
#include "jobs/job_steps.h"
#include "records/client_records.h"
#include "relmap/relmap.h"
#include "schema/client_tables.h"
#include "schema/job_tables.h"

using cpp::lang::String;

void tqEnsureJobClient(tqorm::tqDatabase* db, int64_t jobId, int64_t clusterBindId, int64_t clientId, bool newJob) {
    tqorm::tqTClient client(db);
    client.f_client_id.setValue(clientId);
    client.get();
    const String mac = client.f_machine_code.getValue().text;

    // The callers hold the job's row (or inserted it), so that two writes of
    // one job's data sources queue there. The machine's row is added unless
    // the job has one (tqInsertUnlessNamed), looked for through the index
    // that leads with the job and machine; a row that another write
    // committed after this one's plain look is kept in place of this one's.
    tqorm::tqTJobClients existing;
    const tqNameCheck ofMachine =
        tqNameRow(existing, tqEquals(existing.f_job_id, jobId) && existing.f_client_mac == mac,
                  existing.f_job_clients_id, tqorm::kIxJobClientByMac.name());
    tqorm::tqTJobClients row(db);
    const auto insert = [&] {
        String name = client.f_client_name.getValue().text;
        if (clusterBindId > 0) {
            // Only a binding of the client's own account names the row; any
            // other binding id counts as absent.
            tqorm::tqTClientClusterBind bind(db);
            bind.f_cluster_bind_id.setValue(clusterBindId);
            bind.f_account_id.setValue(client.f_account_id.getValue().int64Value);
            if (bind.tryGet()) name = bind.f_bind_name.getValue().text;
        }
        row.f_job_id.setValue(jobId);
        row.f_client_mac.setValue(mac);
        row.f_client_name.setValue(name);
        row.insert();
        return row.f_job_clients_id.getValue().int64Value;
    };
    tqInsertUnlessNamed(db, ofMachine, insert, [&] { row.del(); },
                        newJob ? tqOwnerRow::inserted : tqOwnerRow::locked);
}

namespace {

// The job's client rows (machine code as mac, name) by row id, when the
// job is one of the account's (its group is); empty for a job of another
// account, an unknown job, and when the select fails, which is not
// reported.
std::vector<tqClientInfo> jobClientRows(tqorm::tqDatabase* db, int64_t accountId, int64_t jobId) {
    return tqIgnoringFailure<tqorm::tqORMException>(std::vector<tqClientInfo>(), [&] {
        tqorm::tqTJobClients jobClient;
        tqorm::tqTJob job;
        tqorm::tqTJobGroup group;
        const tqorm::tqSelect select =
            tqSelectOf({&jobClient, &job, &group}, {&jobClient.f_client_mac, &jobClient.f_client_name},
                       ((tqEquals(jobClient.f_job_id, jobId) && job.f_job_id == jobClient.f_job_id) &&
                        group.f_job_group_id == job.f_job_group_id) &&
                           tqEquals(group.f_account_id, accountId),
                       {tqAscending(jobClient.f_job_clients_id)});
        return tqSelectRows(db, select).map([&] {
            tqClientInfo info;
            info.mac = jobClient.f_client_mac.getValue().text;
            info.name = jobClient.f_client_name.getValue().text;
            return info;
        });
    });
}

// The account's client with that machine code into `client`; false when
// there is none or the lookup fails.
bool findAccountClient(tqorm::tqTClient& client, int64_t accountId, const String& mac) {
    client.f_machine_code.setValue(mac);
    client.f_account_id.setValue(accountId);
    return tqIgnoringFailure<tqorm::tqORMException>(false, [&] { return client.tryFind(); });
}

// Whether the user holds the client bound (t_user_client.f_bind 1); a
// failing select counts as not bound.
bool isBoundToUser(tqorm::tqDatabase* db, int64_t userId, int64_t clientId) {
    tqorm::tqTUserClient userClient;
    tqorm::tqSelect select = tqSelectOf(
        userClient, {&userClient.f_client_id},
        (tqEquals(userClient.f_client_id, clientId) && tqEquals(userClient.f_user_id, userId)) &&
            tqEquals(userClient.f_bind, 1));
    select.limit = 1;
    return tqIgnoringFailure<tqorm::tqORMException>(false, [&] { return tqTryReadRow(db, select); });
}

}  // namespace

String tqJobDBManager::getJobClusterMac(int64_t jobId) {
    tqorm::tqTJobClients jobClient;
    tqorm::tqSelect select = tqSelectOf(jobClient, {&jobClient.f_client_mac}, tqEquals(jobClient.f_job_id, jobId),
                                        {tqAscending(jobClient.f_job_clients_id)});
    select.limit = 1;
    tqReadRow(_database, select, u"IDS_CAN_NOT_FIND_JOB_CLUSTER_MAC", tqCause::dropped);
    return jobClient.f_client_mac.getValue().text;
}

String tqJobDBManager::getJobClusterName(int64_t jobId) {
    tqorm::tqTJob job(_database);
    job.f_job_id.setValue(jobId);
    tqGetRow(job, u"IDS_SPECIAL_JOBID_NOT_EXIST", tqCause::kept);
    tqorm::tqTClientClusterBind bind(_database);
    bind.f_cluster_bind_id.setValue(job.f_cluster_bind_id.getValue().int64Value);
    tqGetRow(bind, u"IDS_SPECIAL_CLUSTER_BIND_ID_NOT_EXIST", tqCause::kept);
    return bind.f_bind_name.getValue().text;
}

void tqJobDBManager::getJobClients(int64_t accountId, int64_t jobId, std::vector<tqClientInfo>& clients) {
    for (tqClientInfo info : jobClientRows(_database, accountId, jobId)) {
        tqorm::tqTClient client(_database);
        if (findAccountClient(client, accountId, info.mac)) info.id = client.f_client_id.getValue().int64Value;
        clients.push_back(info);
    }
}

void tqJobDBManager::getJobClientsForAudit(int64_t accountId, int64_t userId, int64_t jobId,
                                           std::vector<tqClientInfoForAudit>& clients) {
    for (const tqClientInfo& row : jobClientRows(_database, accountId, jobId)) {
        tqClientInfoForAudit info;
        info.mac = row.mac;
        info.name = row.name;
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
