// What the job tests share: row builders for jobs, groups and real-time
// rows, and the check of an error that carries its cause.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/library.h"
#include "corra/exception.h"
#include "kelvo_test/manager_db.h"
#include "kelvo_test/table_rows.h"
#include "relmap/exception.h"

namespace jobs_testing {

namespace kt = kelvo::test;
using kt::count;
using kt::s;
using Rows = std::vector<std::vector<std::string>>;

// Casts an id to long long, so every id column value in the builders below is given as long long
// whether int64_t is long or long long on the platform.
inline long long n(int64_t v) { return static_cast<long long>(v); }

// Inserts a job group row for the account and user and returns the id that kt::insertRow gives
// back. The description is derived from the name, so the name "files" gives "files jobs".
// isDefault defaults to 0.
inline int64_t addGroup(int64_t accountId, int64_t userId, const std::string& name, int type, int isDefault = 0) {
    return kt::insertRow("t_job_group", {{"f_account_id", n(accountId)},
                                         {"f_user_id", n(userId)},
                                         {"f_job_group", name},
                                         {"f_default", isDefault},
                                         {"f_description", name + " jobs"},
                                         {"f_type", type}});
}

// Inserts a t_job row of job type "file" under groupId, with strategy id 0. rtJobId and deleted
// default to 0 and are otherwise written as given, so a test can link a real-time row or make a
// soft-deleted job.
inline int64_t addJob(int64_t groupId, const std::string& name, int64_t rtJobId = 0, int deleted = 0) {
    return kt::insertRow("t_job", {{"f_job_group_id", n(groupId)},
                                   {"f_strategy_id", 0},
                                   {"f_job_name", name},
                                   {"f_job_type", "file"},
                                   {"f_rt_job_id", n(rtJobId)},
                                   {"f_deleted", deleted}});
}

// Inserts a real-time job row. The type string is stored as given, so a test can pass the media
// synchronisation type or the CDP type to put the row inside or outside a query's filter. status
// defaults to 3, the same value the media sync tests expect from a freshly added job.
inline int64_t addRTJob(int64_t accountId, int64_t userId, const std::string& name, const std::string& type,
                        int status = 3, int deleted = 0) {
    return kt::insertRow("t_rt_job", {{"f_account_id", n(accountId)},
                                      {"f_user_id", n(userId)},
                                      {"f_rt_job_name", name},
                                      {"f_rt_job_type", type},
                                      {"f_status", status},
                                      {"f_deleted", deleted}});
}

// Inserts one body row of a real-time job for the client with that MAC. Status, description text
// and deleted flag default to 3, empty and 0.
inline int64_t addBody(int64_t rtJobId, const std::string& mac, int status = 3, const std::string& text = "",
                       int deleted = 0) {
    return kt::insertRow("t_rt_body", {{"f_rt_job_id", n(rtJobId)},
                                       {"f_status", status},
                                       {"f_status_desc", text},
                                       {"f_execbody_mac", mac},
                                       {"f_deleted", deleted}});
}

// Inserts a client cluster bind row with bind type 1 for the account.
inline int64_t addBind(int64_t accountId, const std::string& name) {
    return kt::insertRow("t_client_cluster_bind",
                         {{"f_account_id", n(accountId)}, {"f_bind_name", name}, {"f_bind_type", 1}});
}

// Inserts a data source row of the job and client. The plugin id is fixed, and the full path is
// the source with a leading slash, so the source "db" gives "/db".
inline int64_t addDataSource(int64_t jobId, int64_t clientId, const std::string& source) {
    return kt::insertRow("t_data_source", {{"f_job_id", n(jobId)},
                                           {"f_client_id", n(clientId)},
                                           {"f_source", source},
                                           {"f_plugin_cid", "plugin"},
                                           {"f_full_path", "/" + source}});
}

// Inserts a row that links a client, given by MAC and name, to the job.
inline int64_t addJobClient(int64_t jobId, const std::string& mac, const std::string& name) {
    return kt::insertRow("t_job_clients", {{"f_job_id", n(jobId)}, {"f_client_mac", mac}, {"f_client_name", name}});
}

// Inserts an event plan row of the job. execNum and backupType default to 0.
inline int64_t addEventPlan(int64_t jobId, int eventType, int totalNum, int execNum = 0, int backupType = 0) {
    return kt::insertRow("t_event_plan", {{"f_job_id", n(jobId)},
                                          {"f_event_type", eventType},
                                          {"f_total_num", totalNum},
                                          {"f_exec_num", execNum},
                                          {"f_backup_type", backupType}});
}

// Runs f and checks that the mapping layer's own exception with `errorId`
// reached the caller unchanged.
inline void expectORMError(const std::function<void()>& f, int errorId) {
    // The mapping layer's exception is caught before the general base type, so if it derives from
    // that type it still reaches the error-number check.
    try {
        f();
        // Reached only if f returned normally. The failure is recorded without ending the test, so
        // the caller's later checks still run.
        ADD_FAILURE() << "no exception; expected the mapping layer's error " << errorId;
    } catch (const tqorm::tqORMException& e) {
        // The message is printed only on a mismatch, to show which error was raised instead.
        EXPECT_EQ(e.getErrorId(), errorId) << e.toString().toUtf8();
    } catch (const cpp::lang::Exception& e) {
        // Any other exception of the common base type counts as a failure. An exception of neither
        // kind leaves this function and fails the test through gtest's handling of uncaught
        // exceptions.
        ADD_FAILURE() << "not the mapping layer's error: " << e.toString().toUtf8();
    }
}

// The error number a FailingStatement trigger makes the server raise.
constexpr int kSignalled = kt::FailingStatement::kSignalled;

}  // namespace jobs_testing
