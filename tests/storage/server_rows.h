// Rows the tests of placement, removal, cache servers and lists stand on:
// servers with their kind, status and cache flag, media with free space,
// job groups and jobs placed or not, strategies, synchronisation jobs.
#pragma once

#include <cstdint>
#include <string>

#include "kelvo_test/database.h"
#include "kelvo_test/manager_db.h"
#include "media_fixture.h"
#include "storage/media_manager.h"

namespace server_rows {

namespace kt = kelvo::test;

// Widens an int64_t to long long. Every id and size handed to insertRow in this header goes
// through it, so those row values are always long long.
inline long long n(int64_t v) { return static_cast<long long>(v); }

// One gibibyte in bytes: 1 shifted left 30 places is 1073741824. Sizes for addMedium can be
// written as multiples, such as 5 * kGiB.
constexpr int64_t kGiB = int64_t{1} << 30;

// The columns of a t_media_svr row that tests vary. By default a server is in account 1, online,
// of the backup kind and not a cache; addServer fixes every other column.
struct Server {
    int64_t accountId = 1;
    std::string hostName;
    std::string machineCode;
    int status = SVR_STATUS_ONLINE;
    int type = MEDIA_SVR_TYPE_BACKUP;
    int isCache = 0;
};

// Every server gets the same LAN and WAN addresses, ports, OS type and version, so only the
// account, host name, machine code, status, kind and cache flag tell two servers apart. The result
// of insertRow is returned, and callers use it as the server id.
inline int64_t addServer(const Server& s) {
    return kt::insertRow("t_media_svr", {{"f_account_id", n(s.accountId)},
                                         {"f_host_name", s.hostName},
                                         {"f_machine_code", s.machineCode},
                                         {"f_lan_ip", "10.0.0.1"},
                                         {"f_wan_ip", "203.0.113.1"},
                                         {"f_opt_port", 9901},
                                         {"f_svr_port", 9902},
                                         {"f_os_type", 3},
                                         {"f_status", s.status},
                                         {"f_version", "5.1"},
                                         {"f_default", 0},
                                         {"f_is_cache", s.isCache},
                                         {"f_type", s.type}});
}

// Disk size and free size are both set to freeSize, so a new medium starts empty. The storage path
// comes from the name: "m1" gives "/data/m1".
inline int64_t addMedium(int64_t mediaSvrId, const std::string& name, int64_t freeSize) {
    return kt::insertRow("t_media", {{"f_media_svr_id", n(mediaSvrId)},
                                     {"f_name", name},
                                     {"f_storage_path", "/data/" + name},
                                     {"f_disk_size", n(freeSize)},
                                     {"f_free_size", n(freeSize)}});
}

// The group is named after its account, so account 7 gives "jobs of 7". It always belongs to user
// 1 and has an empty description.
inline int64_t addJobGroup(int64_t accountId) {
    return kt::insertRow("t_job_group", {{"f_account_id", n(accountId)},
                                         {"f_user_id", 1},
                                         {"f_job_group", "jobs of " + std::to_string(accountId)},
                                         {"f_description", ""}});
}

// By default the job is live (deleted 0) and placed on no server (UNASSIGNED_MEDIA_SVR_ID).
// Passing a server id creates an already placed job.
inline int64_t addJob(int64_t groupId, int64_t mediaSvrId = UNASSIGNED_MEDIA_SVR_ID, int deleted = 0) {
    return kt::insertRow("t_job", {{"f_job_group_id", n(groupId)},
                                   {"f_strategy_id", 0},
                                   {"f_job_name", "job"},
                                   {"f_job_type", "file"},
                                   {"f_media_svr_id", n(mediaSvrId)},
                                   {"f_deleted", deleted}});
}

// The strategy always lands in strategy group 1, tied to the given server.
inline int64_t addStrategyOn(int64_t mediaSvrId) {
    return kt::insertRow("t_strategy", {{"f_strategy_group_id", 1},
                                        {"f_strategy_name", "strategy"},
                                        {"f_media_svr_id", n(mediaSvrId)}});
}

// A media synchronisation job with its real-time job named `name`.
inline int64_t addSyncJob(const std::string& name, const std::string& sources, int64_t destination) {
    // The real-time job is inserted first because the synchronisation row stores its id. It is
    // always in account 1 with type "mediasync".
    const int64_t rtJob = kt::insertRow("t_rt_job", {{"f_account_id", 1},
                                                     {"f_user_id", 1},
                                                     {"f_rt_job_name", name},
                                                     {"f_rt_job_type", "mediasync"}});
    // `sources` is stored as one text value exactly as given. The function returns the real-time
    // job's id, not the id of this row.
    kt::insertRow("t_media_sync_job", {{"f_rt_job_id", n(rtJob)},
                                       {"f_source_media_svr_ids", sources},
                                       {"f_dest_media_svr_id", n(destination)}});
    return rtJob;
}

// Binds a server to an account in t_buffer_svr. The same pair can be inserted more than once,
// since nothing here checks for it.
inline int64_t addBinding(int64_t mediaSvrId, int64_t accountId) {
    return kt::insertRow("t_buffer_svr", {{"f_media_svr_id", n(mediaSvrId)}, {"f_account_id", n(accountId)}});
}

// Reads the job's f_media_svr_id back as text and parses it. std::stoll throws
// std::invalid_argument if the text does not start with a number.
inline int64_t jobServer(int64_t jobId) {
    return std::stoll(media_test::columnOf("t_job", "f_job_id", jobId, "f_media_svr_id"));
}
// kt::count as a number.
inline int64_t rowCount(const std::string& table, const std::string& where = "TRUE") {
    // The where text is passed on unchanged. The default "TRUE" counts every row of the table.
    return std::stoll(kt::count(table, where));
}

}  // namespace server_rows
