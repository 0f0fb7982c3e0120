// The console's requests at two data sizes: how each one's time and number
// of statements grow with the data, and which of its statements the server
// answers with a full scan or a sort of a large table.
//
//   scale_bench --size F [--repeat N] --out FILE   measures at size F
//   scale_bench --report FILE... [--answers FILE]   prints the table
//   scale_bench --record FILE ANSWERS               records FILE's answers
//
// Size F holds, in a database of its own (kelvo_scale_xF): 1,000 x F clients
// of one account in 10 client groups (one in a hundred deleted), 20 x F
// users of that account, 10,000 x F console logs and 10,000 x F executions
// over ten accounts (each account's executions are its administrator's),
// 5 x F media servers with two media each, and F strategy groups and F job
// groups of ten members each. The listed account's first ordinary user
// holds rows for a tenth of its clients, over all its groups (deleted ones
// among them), a quarter of those bound to it and a quarter bound to a
// user who holds no row for them. Every row is made by the server from its
// sequence tables (INSERT ... SELECT), as the library itself would write it,
// and the times are fixed (not taken from the clock), so that two builds
// see the same data and must give the same answers: the report compares
// each answer's digest at the smallest size with a file of recorded ones.
//
// Beside the history export stands its floor, timed the same way: the
// reads it cannot do without (its count and one select of the same rows
// through the same index) sent by hand through Connector/C, so that the
// export's time can be set against it at each size.
//
// Each request runs once to warm the server, then N times; its time is the
// median. Its statements are counted, and explained, in one further run
// with the server's general log on (the log is off while timing).
//
// Last, a probe of the clean-ups by age: while each one deletes about half
// as many rows as the size's executions (old executions, then old user and
// client logs written before the fill's logs for it), a writer on another
// pooled connection keeps writing what the system writes meanwhile, and
// the latency of each of its writes is set beside the same writer's with no
// clean-up running, and beside what a writer can wait for meanwhile: the
// server's row lock waits, its waits for a free page of the buffer pool
// and how close its redo log comes to forcing every write to wait for the
// flushing of pages. The probe leaves rows behind that the next run's fill
// puts right.
#include <mysql.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "accounts/user_manager.h"
#include "bench_library.h"
#include "clients/client_manager.h"
#include "core/library.h"
#include "corra/date.h"
#include "corra/io.h"
#include "corra/system.h"
#include "corra/xml.h"
#include "history/exec_manager.h"
#include "history/log_manager.h"
#include "jobs/job_manager.h"
#include "relmap/database.h"
#include "schema/schema_generator.h"
#include "storage/media_manager.h"

namespace {

using cpp::lang::String;

// ------------------------------------------------------------------ settings

std::string env(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr) throw std::runtime_error(std::string(name) + " is not set; run it as scripts/bench.sh does");
    return v;
}

// ---------------------------------------------------------- raw connection

MYSQL* connectRaw(const std::string& database) {
    MYSQL* c = mysql_init(nullptr);
    mysql_optionsv(c, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (mysql_real_connect(c, "127.0.0.1", env("KELVO_DB_USER").c_str(), env("KELVO_DB_PASSWORD").c_str(),
                           database.empty() ? nullptr : database.c_str(),
                           static_cast<unsigned>(std::stoul(env("KELVO_DB_PORT"))), nullptr, 0) == nullptr) {
        throw std::runtime_error(mysql_error(c));
    }
    return c;
}

using Rows = std::vector<std::vector<std::string>>;

Rows query(MYSQL* c, const std::string& sql) {
    if (mysql_real_query(c, sql.data(), sql.size()) != 0) {
        throw std::runtime_error(std::string(mysql_error(c)) + " in: " + sql.substr(0, 200));
    }
    Rows rows;
    MYSQL_RES* res = mysql_store_result(c);
    if (res == nullptr) return rows;
    const unsigned n = mysql_num_fields(res);
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long* lengths = mysql_fetch_lengths(res);
        std::vector<std::string> values;
        for (unsigned i = 0; i < n; ++i) values.emplace_back(row[i] ? std::string(row[i], lengths[i]) : "NULL");
        rows.push_back(std::move(values));
    }
    mysql_free_result(res);
    return rows;
}

void run(MYSQL* c, const std::string& sql) { query(c, sql); }

int64_t scalar(MYSQL* c, const std::string& sql) { return std::stoll(query(c, sql).at(0).at(0)); }

// ---------------------------------------------------------------- the data

constexpr int64_t kAccounts = 10;
constexpr int64_t kListedAccount = 1;
constexpr int64_t kClientGroups = 10;
constexpr int64_t kDay = cpp::global::Date::ticksPerDay;
// The data's "now": 2026-12-01 00:00 UTC in ticks (microseconds since
// 1970). Every time in the data is this or before it.
constexpr int64_t kAnchor = 1796083200LL * cpp::global::Date::ticksPerSecond;

// The administrator of account a is user a; "system" and "audit" users
// follow, then the listed account's ordinary users.
int64_t adminOf(int64_t account) { return account; }

// The listed account's first ordinary user (the one after the 30 above),
// who holds rows for a tenth of the account's clients, and the next one.
constexpr int64_t kTreeUser = 31;
constexpr int64_t kOtherUser = 32;

std::string n(int64_t v) { return std::to_string(v); }

// Says on the standard error which step of size `size` begins: at the
// larger sizes a fill or a clean-up runs for a minute or more without any
// other line.
void step(int64_t size, const std::string& what) {
    std::fprintf(stderr, "x%lld %s ...\n", static_cast<long long>(size), what.c_str());
}

// The rows of a table are inserted 100,000 at a time; when there are more,
// each such step says which rows it adds.
constexpr int64_t kChunk = 100000;
void chunkStep(int64_t size, int64_t first, int64_t count, int64_t rows) {
    if (rows > kChunk) step(size, "  rows " + n(first + 1) + " to " + n(first + count) + " of " + n(rows));
}

// seq_0_to_{count-1}, as the sequence engine names it.
std::string seq(int64_t count) { return "seq_0_to_" + n(count - 1); }

// A marker row says the data of this size is complete, and of which version
// of the fill; a fill stopped half way starts again.
bool filled(MYSQL* c, int64_t size) {
    run(c, "CREATE TABLE IF NOT EXISTS bench_filled (size BIGINT NOT NULL, part VARCHAR(20) NOT NULL)");
    return scalar(c, "SELECT COUNT(*) FROM bench_filled WHERE size = " + n(size) + " AND part = 'v3'") == 1;
}

void fillExecutions(MYSQL* c, int64_t size) {
    step(size, "filling: " + n(10000 * size) + " executions");
    run(c, "TRUNCATE TABLE t_execute");
    run(c, "TRUNCATE TABLE t_execute_export");  // the messages the probe's writer saved
    const int64_t rows = 10000 * size;
    // Ended within the 730 days before the anchor, newest ids latest; one
    // in ten accounts each, executed by the account's administrator.
    for (int64_t first = 0; first < rows; first += kChunk) {
        const int64_t count = std::min<int64_t>(kChunk, rows - first);
        chunkStep(size, first, count, rows);
        run(c, "INSERT INTO t_execute (f_account_id, f_user_id, f_type, f_result, f_name, f_begin_time, "
               "f_end_time) SELECT s % 10 + 1, s % 10 + 1, ELT(1 + (s DIV 10) % 4, 'backup', 'restore', "
               "'sysbak', 'file'), 1 + (s DIV 3) % 4, CONCAT('execution ', s), e - 3600000000, e FROM (SELECT seq + " +
                   n(first) + " AS s, " + n(kAnchor) + " - CAST(" + n(rows - 1 - first) + " - seq AS SIGNED) * " +
                   n(730 * kDay / rows) + " AS e FROM " + seq(count) + ") AS g");
    }
    run(c, "ANALYZE TABLE t_execute");
}

// Console logs of kind `kind` (every kind in turn when negative): `rows`
// of them, over the ten accounts, the last at `last` and `gap` ticks apart;
// the owner of a user or audit log is the account's administrator, of a
// client log the account's first client; severities and activities in turn.
void insertLogs(MYSQL* c, int64_t size, int64_t rows, int64_t kind, int64_t last, int64_t gap) {
    const std::string type = kind < 0 ? "(s DIV 10) % 6" : n(kind);
    for (int64_t first = 0; first < rows; first += kChunk) {
        const int64_t count = std::min<int64_t>(kChunk, rows - first);
        chunkStep(size, first, count, rows);
        run(c, "INSERT INTO t_log (f_account_id, f_log_type, f_belong_id, f_info_type, f_log_category, "
               "f_log_source, f_log_time, f_log_desc) SELECT s % 10 + 1, " + type + ", CASE " + type +
                   " WHEN 0 THEN s % 10 + 1 WHEN 5 THEN s % 10 + 1 WHEN 1 THEN 1 ELSE 0 END, 1 + (s DIV 60) % 3, "
                   "1 + s % 5, 1, " + n(last) + " - CAST(" + n(rows - 1) + " - s AS SIGNED) * " + n(gap) +
                   ", CONCAT('log entry ', s) FROM (SELECT CAST(seq + " + n(first) + " AS SIGNED) AS s FROM " +
                   seq(count) + ") AS g");
    }
}

// The console logs of size `size`: 10,000 x size of every kind in turn,
// within the 730 days before the anchor. With a kind, 5,000 x size logs of
// that kind come first, older than every other log and than every cut-off
// from the anchor on (a year of them, ending a day before the others): the
// oldest logs are the first written, as in a live system.
void fillLogs(MYSQL* c, int64_t size, int64_t oldKind = -1) {
    step(size, "filling: " + n(oldKind >= 0 ? 15000 * size : 10000 * size) + " console logs");
    run(c, "TRUNCATE TABLE t_log");
    if (oldKind >= 0) insertLogs(c, size, 5000 * size, oldKind, kAnchor - 731 * kDay, 365 * kDay / (5000 * size));
    const int64_t rows = 10000 * size;
    insertLogs(c, size, rows, -1, kAnchor, 730 * kDay / rows);
    run(c, "ANALYZE TABLE t_log");
}

// Whether `table` holds `rows` rows, none of them after the anchor (the
// probe's writer adds rows stamped with the clock).
bool intact(MYSQL* c, const char* table, const char* time, int64_t rows) {
    return scalar(c, std::string("SELECT COUNT(*) FROM ") + table) == rows &&
           scalar(c, std::string("SELECT COUNT(*) FROM ") + table + " WHERE " + time + " > " + n(kAnchor)) == 0;
}

void fill(MYSQL* c, int64_t size) {
    if (filled(c, size)) {
        // The clean-ups and the probe of the last run deleted and added
        // executions and logs.
        if (!intact(c, "t_execute", "f_end_time", 10000 * size)) fillExecutions(c, size);
        if (!intact(c, "t_log", "f_log_time", 10000 * size)) fillLogs(c, size);
        return;
    }
    step(size, "filling: accounts, users, client groups and clients");
    for (const char* table : {"t_account", "t_user_group", "t_user", "t_client_group", "t_client", "t_log",
                              "t_user_client", "t_media_svr", "t_media", "t_strategy_group", "t_strategy", "t_job_group",
                              "t_job"}) {
        run(c, std::string("TRUNCATE TABLE ") + table);
    }
    run(c, "INSERT INTO t_account (f_account_id, f_account, f_create_time) SELECT seq, CONCAT('tenant ', seq), " +
               n(kAnchor) + " FROM seq_1_to_" + n(kAccounts));
    run(c, "INSERT INTO t_user_group (f_user_group_id, f_account_id, f_group, f_default) SELECT seq, seq, "
           "'users', 1 FROM seq_1_to_" + n(kAccounts));
    // Users 1-10 "admin", 11-20 "system", 21-30 "audit" (of accounts 1-10),
    // then the listed account's ordinary users with permuted names.
    run(c, "INSERT INTO t_user (f_user_id, f_account_id, f_user, f_user_group_id, f_create_time) SELECT seq, "
           "(seq - 1) % 10 + 1, ELT(1 + (seq - 1) DIV 10, 'admin', 'system', 'audit'), (seq - 1) % 10 + 1, " +
               n(kAnchor) + " FROM seq_1_to_30");
    const int64_t users = 20 * size;
    run(c, "INSERT INTO t_user (f_account_id, f_user, f_user_group_id, f_create_time) SELECT 1, CONCAT('user ', "
           "100000 + (seq * 7919) % " + n(users) + "), 1, " + n(kAnchor) + " FROM " + seq(users));
    // Client groups 1-10 of the listed account, then one of each other one.
    run(c, "INSERT INTO t_client_group (f_client_group_id, f_account_id, f_group, f_default) SELECT seq, 1, "
           "CONCAT('group ', seq), seq = 1 FROM seq_1_to_" + n(kClientGroups));
    run(c, "INSERT INTO t_client_group (f_account_id, f_group, f_default) SELECT seq, 'group', 1 FROM seq_2_to_" +
               n(kAccounts));
    // The listed account's clients (names a permutation of numbered names,
    // so that name order is not key order), then ten of each other account.
    // Those with seq % 100 of 90 or more are the tree user's: a quarter of
    // them bound to it, a quarter to the next user.
    const int64_t clients = 1000 * size;
    run(c, "INSERT INTO t_client (f_account_id, f_machine_code, f_host_name, f_client_ip, f_client_group_id, "
           "f_type, f_status, f_client_name, f_last_bak, f_used_space, f_agent_kinds, f_deleted, "
           "f_user_bind_id) SELECT 1, CONCAT('MC-1-', seq), CONCAT('host-', 100000 + (seq * 7919) % " +
               n(clients) + "), '10.0.0.1', seq % 10 + 1, seq % 3, seq % 2, CONCAT('client ', 100000 + (seq * "
               "7919) % " + n(clients) + "), " + n(kAnchor) + " - (seq % 365) * " + n(kDay) +
               ", seq * 1048576, 1, seq % 100 = 99, CASE WHEN seq % 100 < 90 THEN 0 WHEN seq % 4 = 0 THEN " +
               n(kTreeUser) + " WHEN seq % 4 = 1 THEN " + n(kOtherUser) + " ELSE 0 END FROM " + seq(clients));
    // The tree user's rows, as the library writes them: bound (f_bind 1)
    // but for half of the clients of type 2.
    run(c, "INSERT INTO t_user_client (f_user_id, f_client_id, f_bind) SELECT " + n(kTreeUser) +
           ", c.f_client_id, IF(c.f_type = 2, s.seq % 2, 1) FROM " + seq(clients) + " AS s JOIN t_client AS c "
           "ON c.f_account_id = 1 AND c.f_machine_code = CONCAT('MC-1-', s.seq) WHERE s.seq % 100 >= 90");
    run(c, "INSERT INTO t_client (f_account_id, f_machine_code, f_host_name, f_client_ip, f_client_group_id, "
           "f_client_name) SELECT a.seq, CONCAT('MC-', a.seq, '-', b.seq), CONCAT('host-', b.seq), '10.0.0.2', "
           "g.f_client_group_id, CONCAT('client ', b.seq) FROM seq_2_to_" + n(kAccounts) +
               " AS a JOIN seq_0_to_9 AS b JOIN t_client_group AS g ON g.f_account_id = a.seq");
    fillLogs(c, size);
    step(size, "filling: media servers, strategies and jobs");
    // Ordinary media servers of the listed account, two media each.
    const int64_t servers = 5 * size;
    run(c, "INSERT INTO t_media_svr (f_account_id, f_host_name, f_machine_code, f_lan_ip, f_wan_ip, f_opt_port, "
           "f_svr_port, f_status, f_version, f_default) SELECT 1, CONCAT('media-', seq), CONCAT('MS-', seq), "
           "'10.1.0.1', '10.1.0.2', 9000, 9001, seq % 2, '1.0', seq = 0 FROM " + seq(servers));
    run(c, "INSERT INTO t_media (f_name, f_storage_path, f_media_svr_id, f_disk_size, f_free_size) SELECT "
           "CONCAT('medium ', s.f_media_svr_id, '-', b.seq), CONCAT('/data/', b.seq), s.f_media_svr_id, "
           "1099511627776, 549755813888 FROM t_media_svr AS s JOIN seq_0_to_1 AS b");
    // Strategy and job groups of the listed account (its administrator's),
    // ten members each; the first of each is the default.
    run(c, "INSERT INTO t_strategy_group (f_account_id, f_strategy_group, f_default) SELECT 1, CONCAT("
           "'strategies ', seq), seq = 0 FROM " + seq(size));
    run(c, "INSERT INTO t_strategy (f_strategy_group_id, f_media_svr_id, f_strategy_name, f_strategy_type) "
           "SELECT g.f_strategy_group_id, 1, CONCAT('strategy ', g.f_strategy_group_id, '-', b.seq), 'file' FROM "
           "t_strategy_group AS g JOIN seq_0_to_9 AS b");
    run(c, "INSERT INTO t_job_group (f_account_id, f_user_id, f_job_group, f_default, f_type) SELECT 1, 1, "
           "CONCAT('jobs ', seq), seq = 0, 0 FROM " + seq(size));
    run(c, "INSERT INTO t_job (f_job_group_id, f_strategy_id, f_job_name, f_job_type, f_create_time) SELECT "
           "g.f_job_group_id, 1, CONCAT('job ', g.f_job_group_id, '-', b.seq), 'file', " + n(kAnchor) +
               " FROM t_job_group AS g JOIN seq_0_to_9 AS b");
    fillExecutions(c, size);
    step(size, "filling: the tables' statistics");
    run(c, "ANALYZE TABLE t_user, t_client, t_client_group, t_user_client, t_media_svr, t_media, "
           "t_strategy_group, t_strategy, t_job_group, t_job");
    run(c, "INSERT INTO bench_filled VALUES (" + n(size) + ", 'v3')");
}

// --------------------------------------------------------------- answers

// FNV-1a over the answer's text: two builds that give the same answer give
// the same digest.
std::string digest(const std::string& text) {
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char ch : text) {
        h ^= ch;
        h *= 1099511628211ULL;
    }
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

template <typename Record>
std::string xmlOf(std::vector<Record>& records) {
    cpp::xml::StringXmlTextWriter writer;
    for (Record& r : records) r.serialize(&writer);
    return writer.getText().toUtf8();
}

// ---------------------------------------------------------------- requests

struct Request {
    std::string name;
    // Runs the request once; its answer as text.
    std::function<std::string()> call;
    // Runs once, after every other request (it changes the data).
    bool last = false;
};

// The requests through the library on `db`, and the floors beside them:
// the same reads sent by hand on `raw`, a connection of their own.
std::vector<Request> requests(tqorm::tqDatabase* db, MYSQL* raw) {
    tqClientDBManager* clients = tqClientDBManager::createInstance(db);
    tqUserDBManager* users = tqUserDBManager::createInstance(db);
    tqExecDBManager* executions = tqExecDBManager::createInstance(db);
    tqLogDBManager* logs = tqLogDBManager::createInstance(db);
    tqMediaDBManager* media = tqMediaDBManager::createInstance(db);
    tqJobDBManager* jobs = tqJobDBManager::createInstance(db);
    const int64_t account = kListedAccount;
    const int64_t admin = adminOf(account);
    // Where the last pages start, known before the requests run.
    const int64_t lastClients = std::max<int64_t>(0, tqGetClientCount(db, account) - 50);
    std::vector<tqUserGroupInfo> someUsers;
    int64_t start = 0;
    const int64_t middleUsers = users->getUserList(account, admin, start, someUsers) / 2;
    tqLogsInfo someLogs;
    logs->getSysLogs(account, 0, 1, someLogs, 0);
    const int32_t lastSysLogs = static_cast<int32_t>(std::max<int64_t>(0, someLogs.logNum - 50));
    const int64_t lastExecutions = std::max<int64_t>(
        0, executions->getExecutionsTotalNum(account, admin, u"", u"", EXEC_RESULT_ANY, 0, 0) - 50);
    auto clientPage = [=](int64_t first) {
        return [=] {
            std::vector<tqClientGroupInTree> nodes;
            int64_t position = first;
            const int64_t total = clients->getClients(account, position, nodes);
            return n(total) + " " + n(position) + xmlOf(nodes);
        };
    };
    auto executionPage = [=](int64_t from, int64_t to, int64_t first) {
        return [=] {
            std::vector<tqExecHistoryInfo> page;
            executions->getExecutionList(account, admin, u"", u"", EXEC_RESULT_ANY, from, to, first, 50, page);
            return xmlOf(page);
        };
    };
    auto sysLogPage = [=](int32_t first, int32_t filter) {
        return [=] {
            tqLogsInfo info;
            logs->getSysLogs(account, first, 50, info, filter);
            std::vector<tqLogsInfo> one{info};
            return xmlOf(one);
        };
    };
    return {
        {"getClients, first page", clientPage(0)},
        {"getClients, last page", clientPage(lastClients)},
        {"tqGetClientCount", [=] { return n(tqGetClientCount(db, account)); }},
        {"getBackupClients, admin",
         [=] {
             std::vector<tqSourceClientGroup> groups;
             users->getBackupClients(account, admin, u"", 0, groups);
             return xmlOf(groups);
         }},
        {"getAllClientsForUser, admin",
         [=] {
             std::vector<tqMemberInfo> members;
             users->getAllClientsForUser(account, admin, members);
             return xmlOf(members);
         }},
        {"getExecutionList, first page", executionPage(0, 0, 0)},
        {"getExecutionList, last page", executionPage(0, 0, lastExecutions)},
        {"getExecutionList, a month a year ago", executionPage(kAnchor - 395 * kDay, kAnchor - 365 * kDay, 0)},
        {"getExecutionsTotalNum",
         [=] { return n(executions->getExecutionsTotalNum(account, admin, u"", u"", EXEC_RESULT_ANY, 0, 0)); }},
        {"getSysLogs, first page", sysLogPage(0, 0)},
        {"getSysLogs, last page", sysLogPage(lastSysLogs, 0)},
        {"getSysLogs, errors only", sysLogPage(0, LOG_INFO_TYPE_ERROR)},
        {"history export, admin",
         [=] {
             // Written as it is read, a page at a time; the same document
             // as the whole list put into a tqExecHistoryForExport.
             cpp::io::StringStreamWriter out;
             executions->exportExecutions(account, admin, u"", u"", EXEC_RESULT_ANY, 0, 0, EXEC_EXPORT_XML, &out);
             return digest(out.getText().toUtf8());
         }},
        {"history export, admin: its floor",
         [=] {
             // What the export cannot do without, sent by hand: its count,
             // and one select of the same rows through the same index, each
             // row's values copied out once.
             const std::string from = " FROM t_execute FORCE INDEX (ix_f_account_id_f_user_id) WHERE f_account_id = " +
                                      n(account) + " AND f_user_id = " + n(admin);
             scalar(raw, "SELECT COUNT(*)" + from);
             query(raw, "SELECT f_execute_id, f_type, f_result, f_name, f_begin_time, f_end_time" + from +
                            " ORDER BY f_execute_id DESC");
             return std::string();  // a floor, not an answer
         }},
        {"getUserList, middle page",
         [=] {
             std::vector<tqUserGroupInfo> groups;
             int64_t position = middleUsers;
             const int64_t total = users->getUserList(account, admin, position, groups);
             return n(total) + " " + n(position) + xmlOf(groups);
         }},
        {"getAuthenClients, user of a tenth",
         [=] {
             std::vector<tqGroupInfo> groups;
             users->getAuthenClients(account, kTreeUser, 0, groups);
             return xmlOf(groups);
         }},
        {"getUnauthenClients, user of a tenth",
         [=] {
             std::vector<tqGroupInfo> groups;
             users->getUnauthenClients(account, false, kTreeUser, 0, groups);
             return xmlOf(groups);
         }},
        {"getAuthenClientsForHome, user of a tenth",
         [=] {
             std::vector<tqAuthenClientGroup> groups;
             users->getAuthenClientsForHome(account, kTreeUser, 0, groups);
             return xmlOf(groups);
         }},
        {"getMediaSvrList",
         [=] {
             std::map<String, tqMediaTree> servers;
             media->getMediaSvrList(servers);
             std::string text;
             for (const auto& s : servers) {
                 text += s.first.toUtf8() + ":" + n(s.second.svrInfo.id) + ":" + s.second.svrInfo.hostName.toUtf8();
                 for (const tqMediaInfo& m : s.second.medias) text += "," + n(m.id);
                 text += ";";
             }
             return text;
         }},
        {"getSimpleMediaList",
         [=] {
             std::vector<tqSimpleSvrInfo> servers;
             int64_t count = 0;
             const int64_t onServers = media->getSimpleMediaList(count, servers);
             return n(onServers) + " " + n(count) + xmlOf(servers);
         }},
        {"getStrategyList",
         [=] {
             std::vector<tqStrategyGroupTree> groups;
             jobs->getStrategyList(account, groups);
             return xmlOf(groups);
         }},
        {"getJobList",
         [=] {
             std::vector<tqJobGroupTree> groups;
             jobs->getJobList(account, admin, groups, false, JOB_GROUP_NORMAL);
             return xmlOf(groups);
         }},
        {"clearExecByTime, a year",
         [=] {
             executions->clearExecByTime(1);
             return std::string();  // what is due depends on the clock
         },
         true},
    };
}

// ------------------------------------------------------------ measurement

// The statements the library sent while `call` ran, from the general log.
std::vector<std::string> statementsOf(MYSQL* c, const std::function<std::string()>& call) {
    run(c, "TRUNCATE TABLE mysql.general_log");
    run(c, "SET GLOBAL general_log = 1");
    call();
    run(c, "SET GLOBAL general_log = 0");
    std::vector<std::string> statements;
    for (const auto& row : query(c, "SELECT argument FROM mysql.general_log WHERE command_type = 'Query' AND "
                                    "thread_id <> CONNECTION_ID() ORDER BY event_time")) {
        statements.push_back(row[0]);
    }
    return statements;
}

bool startsWith(const std::string& text, const char* word) {
    std::string head = text.substr(0, std::string(word).size());
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char ch) { return std::toupper(ch); });
    return head == word;
}

// "t_client ALL", "t_log filesort", ... for each large table a statement
// reads whole or sorts.
std::string scansOf(MYSQL* c, const std::vector<std::string>& statements) {
    static const std::vector<std::string> large = {"t_client", "t_user", "t_log", "t_execute", "t_job", "t_strategy"};
    std::vector<std::string> found;
    for (const std::string& sql : statements) {
        if (!startsWith(sql, "SELECT") && !startsWith(sql, "DELETE") && !startsWith(sql, "UPDATE")) continue;
        Rows plan;
        try {
            plan = query(c, "EXPLAIN " + sql);
        } catch (const std::exception&) {
            continue;  // e.g. a statement the server cannot explain alone
        }
        // id, select_type, table, type, possible_keys, key, key_len, ref,
        // rows, Extra
        for (const auto& row : plan) {
            if (row.size() < 10 || std::find(large.begin(), large.end(), row[2]) == large.end()) continue;
            std::vector<std::string> what;
            if (row[3] == "ALL") what.push_back(row[2] + " scan");
            // A sort is reported on the table whose rows it orders.
            if (row[9].find("filesort") != std::string::npos) what.push_back(row[2] + " sort");
            for (const std::string& w : what) {
                if (std::find(found.begin(), found.end(), w) == found.end()) found.push_back(w);
            }
        }
    }
    std::string text;
    for (const std::string& f : found) text += (text.empty() ? "" : ", ") + f;
    return text.empty() ? "-" : text;
}

double millisecondsOf(const std::function<std::string()>& call) {
    const auto begin = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

// ------------------------------------------------------------------- probe

// The pause between two writes of the probe's writer: the system writes now
// and then, not back to back.
constexpr auto kWritePause = std::chrono::milliseconds(10);
// How long the writer runs with no clean-up, for the baseline.
constexpr auto kBaseline = std::chrono::seconds(3);

// "count median p99 max" of latencies in milliseconds.
std::string summary(std::vector<double> ms) {
    if (ms.empty()) return "0 - - -";
    std::sort(ms.begin(), ms.end());
    const std::size_t p99 = (ms.size() * 99 + 99) / 100 - 1;  // the ceiling of 0.99 n, less one
    char text[100];
    std::snprintf(text, sizeof text, "%zu %.1f %.1f %.1f", ms.size(), ms[ms.size() / 2], ms[p99], ms.back());
    return text;
}

// Runs `work` on this thread while another one calls `write` with
// kWritePause between calls, until `work` is done; the latency of each
// write.
std::vector<double> writeWhile(const std::function<void()>& write, const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::vector<double> ms;
    std::exception_ptr failure;
    std::thread writer([&] {
        try {
            while (!done) {
                ms.push_back(millisecondsOf([&] {
                    write();
                    return std::string();
                }));
                std::this_thread::sleep_for(kWritePause);
            }
        } catch (...) {
            failure = std::current_exception();
        }
    });
    try {
        work();
    } catch (...) {
        done = true;
        writer.join();
        throw;
    }
    done = true;
    writer.join();
    if (failure) std::rethrow_exception(failure);
    return ms;
}

int64_t globalStatus(MYSQL* c, const std::string& name) {
    return std::stoll(query(c, "SHOW GLOBAL STATUS LIKE '" + name + "'").at(0).at(1));
}

// Watches, on a connection of its own, how full the server's redo log gets
// between start and stop: when the age of its checkpoint reaches the
// server's limit, every write waits for dirty pages to be flushed.
class RedoWatch {
public:
    explicit RedoWatch(const std::string& database) : c_(connectRaw(database)) {
        limit_ = globalStatus(c_, "Innodb_checkpoint_max_age");
        thread_ = std::thread([this] {
            try {
                while (!done_) {
                    highest_ = std::max(highest_, globalStatus(c_, "Innodb_checkpoint_age"));
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            } catch (const std::exception& e) {
                std::fprintf(stderr, "the redo watch stopped: %s\n", e.what());
            }
        });
    }
    ~RedoWatch() {
        stop();
        mysql_close(c_);
    }
    // The highest checkpoint age seen, in percent of the server's limit.
    int64_t stop() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
        return limit_ > 0 ? highest_ * 100 / limit_ : 0;
    }

private:
    MYSQL* c_;
    int64_t limit_ = 0;
    int64_t highest_ = 0;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

struct Cleanup {
    std::string name;
    const char* table;
    std::function<void()> prepare;  // makes the rows due
    std::function<void()> clean;
    std::function<void()> write;  // one write of what the system writes meanwhile
};

// One probe line: the clean-up's name, the rows it deleted, its time in
// ms, the writer's latencies alone and during the clean-up (summary), and
// the server's row lock waits during the clean-up: their number, their
// total and the longest one since the server started, in ms; then how
// often a thread waited for a free page of the buffer pool, and the
// highest checkpoint age (RedoWatch) during the clean-up.
void probe(MYSQL* c, const std::string& database, std::ofstream& file, int64_t size, const Cleanup& p) {
    p.prepare();
    step(size, "probe " + p.name + ": the writer alone, then during the clean-up");
    const std::vector<double> alone = writeWhile(p.write, [] { std::this_thread::sleep_for(kBaseline); });
    const int64_t before = scalar(c, std::string("SELECT COUNT(*) FROM ") + p.table);
    const int64_t waits = globalStatus(c, "Innodb_row_lock_waits");
    const int64_t waited = globalStatus(c, "Innodb_row_lock_time");
    const int64_t freeWaits = globalStatus(c, "Innodb_buffer_pool_wait_free");
    RedoWatch redo(database);
    double cleanMs = 0;
    const std::vector<double> during = writeWhile(p.write, [&] {
        cleanMs = millisecondsOf([&] {
            p.clean();
            return std::string();
        });
    });
    const int64_t redoFull = redo.stop();
    const int64_t deleted =
        before + static_cast<int64_t>(during.size()) - scalar(c, std::string("SELECT COUNT(*) FROM ") + p.table);
    file << "probe\t" << p.name << '\t' << deleted << '\t' << cleanMs << '\t' << summary(alone) << '\t'
         << summary(during) << '\t' << globalStatus(c, "Innodb_row_lock_waits") - waits << '\t'
         << globalStatus(c, "Innodb_row_lock_time") - waited << '\t'
         << globalStatus(c, "Innodb_row_lock_time_max") << '\t'
         << globalStatus(c, "Innodb_buffer_pool_wait_free") - freeWaits << '\t' << redoFull << "%\n";
    std::fprintf(stderr, "x%lld probe %-28s %lld rows %9.0f ms; writer alone %s, during %s\n",
                 static_cast<long long>(size), p.name.c_str(), static_cast<long long>(deleted), cleanMs,
                 summary(alone).c_str(), summary(during).c_str());
}

// The clean-ups by age, each with about 5,000 x size rows due.
void probeCleanups(tqorm::tqDatabase* db, MYSQL* c, const std::string& database, std::ofstream& file,
                   int64_t size) {
    tqExecDBManager* executions = tqExecDBManager::createInstance(db);
    tqLogDBManager* logs = tqLogDBManager::createInstance(db);
    const int64_t account = kListedAccount;
    auto oldLogs = [=](tqLogsType kind) { return [=] { fillLogs(c, size, kind); }; };
    auto logItem = [] {
        tqConsoleLogItem item;
        item.logDesc = u"probe entry";
        return item;
    };
    const std::vector<Cleanup> cleanups = {
        // A year before the clock: about half of the fill's executions.
        {"clearExecByTime, a year", "t_execute", [=] { fillExecutions(c, size); },
         [=] { executions->clearExecByTime(CLEAR_PERIOD_ONE_YEAR); },
         [=] {
             tqExecHistoryInfo execution;
             execution.accountId = account;
             execution.userId = adminOf(account);
             execution.type = u"backup";
             execution.name = u"probe execution";
             execution.result = EXEC_RESULT_SUCCESS;
             execution.endTime = cpp::global::Date::getCurrentTime();
             execution.beginTime = execution.endTime - cpp::global::Date::ticksPerSecond;
             tqExecMessage message;
             message.type = 1;
             message.execBody = u"files";
             message.text = u"done";
             message.time = execution.endTime;
             executions->saveExecution(execution, {message});
         }},
        {"clearUserLogByTime, two years", "t_log", oldLogs(LOGS_TYPE_USER),
         [=] { logs->clearUserLogByTime(CLEAR_PERIOD_TWO_YEARS); },
         [=] {
             tqConsoleLogItem item = logItem();
             logs->addUserLog(account, adminOf(account), item);
         }},
        {"clearClientLogByTime, two years", "t_log", oldLogs(LOGS_TYPE_CLIENT),
         [=] { logs->clearClientLogByTime(CLEAR_PERIOD_TWO_YEARS); },
         [=] {
             tqConsoleLogItem item = logItem();
             logs->addClientLog(account, 1, item);  // the account's first client
         }},
    };
    for (const Cleanup& p : cleanups) probe(c, database, file, size, p);
}

int measure(int64_t size, int repeat, const std::string& out) {
    const std::string database = "kelvo_scale_x" + n(size);
    MYSQL* server = connectRaw("");
    run(server, "CREATE DATABASE IF NOT EXISTS " + database + " CHARACTER SET utf8mb4");
    run(server, "SET GLOBAL log_output = 'TABLE'");
    mysql_close(server);
    const std::string text = "host=127.0.0.1,port=" + env("KELVO_DB_PORT") + ",user=" + env("KELVO_DB_USER") +
                             ",password=" + env("KELVO_DB_PASSWORD") + ",database=" + database;
    tqorm::tqDatabase* db = tqorm::tqDatabase::createInstance(u"mysql", String::fromUtf8(text));
    kelvo::schema::createSchema(db);
    MYSQL* c = connectRaw(database);
    MYSQL* floors = connectRaw(database);
    fill(c, size);
    bench::openCatalogue();

    std::ofstream file(out);
    for (const Request& r : requests(db, floors)) {
        if (r.last) step(size, r.name + ", to warm the server");
        const std::string answer = r.call();  // warms the server; the answer
        std::vector<double> times;
        if (!r.last) {
            for (int i = 0; i < repeat; ++i) times.push_back(millisecondsOf(r.call));
        }
        const std::vector<std::string> statements = r.last ? std::vector<std::string>() : statementsOf(c, r.call);
        if (r.last) {
            fillExecutions(c, size);
            step(size, r.name + ", timed once");
            times.push_back(millisecondsOf(r.call));
        }
        std::sort(times.begin(), times.end());
        const double median = times[times.size() / 2];
        file << r.name << '\t' << (r.last ? std::string("-") : n(static_cast<int64_t>(statements.size()))) << '\t'
             << median << '\t' << (answer.empty() ? std::string("-") : digest(answer)) << '\t'
             << (r.last ? std::string("-") : scansOf(c, statements)) << '\n';
        std::fprintf(stderr, "x%lld %-40s %9.2f ms\n", static_cast<long long>(size), r.name.c_str(), median);
    }
    probeCleanups(db, c, database, file, size);
    mysql_close(floors);
    mysql_close(c);
    return 0;
}

// ------------------------------------------------------------------ report

struct Line {
    std::string statements, ms, digest, scans;
};
using Measured = std::map<std::string, Line>;

Measured readMeasured(const std::string& path, std::vector<std::string>& order) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    Measured m;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string part;
        while (std::getline(ss, part, '\t')) f.push_back(part);
        if (f.size() != 5) continue;
        if (std::find(order.begin(), order.end(), f[0]) == order.end()) order.push_back(f[0]);
        m[f[0]] = {f[1], f[2], f[3], f[4]};
    }
    return m;
}

// Writes the answers' digests at the first size to `path`, as the report
// compares them.
int record(const std::string& file, const std::string& path) {
    std::vector<std::string> order;
    const Measured m = readMeasured(file, order);
    std::ofstream out(path);
    for (const std::string& name : order) {
        if (m.at(name).digest != "-") out << name << '\t' << m.at(name).digest << '\n';
    }
    return out ? 0 : 1;
}

// The probe's lines of each file as a second table.
void printProbes(const std::vector<std::string>& files) {
    bool header = false;
    for (const std::string& path : files) {
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string> f;
            std::stringstream ss(line);
            std::string part;
            while (std::getline(ss, part, '\t')) f.push_back(part);
            if (f.size() != 11 || f[0] != "probe") continue;
            if (!header) {
                std::printf("\nwriter latency in ms (count median p99 max), alone and while a clean-up runs\n"
                            "| size | clean-up | rows deleted | clean-up ms | writer alone | writer during | "
                            "row lock waits | their ms | longest wait ms (since start) | free-page waits | "
                            "checkpoint age, highest (of the limit) |\n"
                            "|---|---|---|---|---|---|---|---|---|---|---|\n");
                header = true;
            }
            std::printf("| %s |", path.substr(path.find_last_of('/') + 1).c_str());
            for (std::size_t i = 1; i < f.size(); ++i) std::printf(" %s |", f[i].c_str());
            std::printf("\n");
        }
    }
}

int report(const std::vector<std::string>& files, const std::string& answers) {
    std::vector<std::string> order;
    std::vector<Measured> sizes;
    for (const std::string& f : files) sizes.push_back(readMeasured(f, order));
    std::printf("| request | statements |");
    for (const std::string& f : files) std::printf(" %s ms |", f.substr(f.find_last_of('/') + 1).c_str());
    std::printf(" growth | scans or sorts (last size) |\n|---|---|");
    for (std::size_t i = 0; i < files.size(); ++i) std::printf("---|");
    std::printf("---|---|\n");
    for (const std::string& name : order) {
        std::string statements;
        for (const Measured& m : sizes) {
            auto it = m.find(name);
            statements += (statements.empty() ? "" : " / ") + (it == m.end() ? std::string("?") : it->second.statements);
        }
        std::printf("| %s | %s |", name.c_str(), statements.c_str());
        for (const Measured& m : sizes) {
            auto it = m.find(name);
            std::printf(" %s |", it == m.end() ? "?" : it->second.ms.c_str());
        }
        const auto first = sizes.front().find(name);
        const auto last = sizes.back().find(name);
        if (first != sizes.front().end() && last != sizes.back().end() && std::stod(first->second.ms) > 0) {
            std::printf(" %.1fx |", std::stod(last->second.ms) / std::stod(first->second.ms));
        } else {
            std::printf(" ? |");
        }
        std::printf(" %s |\n", last == sizes.back().end() ? "?" : last->second.scans.c_str());
    }
    printProbes(files);
    if (answers.empty()) return 0;
    // The answers at the first size against the recorded ones.
    std::ifstream in(answers);
    std::map<std::string, std::string> recorded;
    std::string line;
    while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        if (tab != std::string::npos) recorded[line.substr(0, tab)] = line.substr(tab + 1);
    }
    int differ = 0;
    for (const std::string& name : order) {
        const auto it = sizes.front().find(name);
        if (it == sizes.front().end() || it->second.digest == "-") continue;
        const auto r = recorded.find(name);
        if (r == recorded.end()) {
            std::printf("answer of \"%s\": none recorded (%s)\n", name.c_str(), it->second.digest.c_str());
        } else if (r->second != it->second.digest) {
            std::printf("answer of \"%s\" DIFFERS from the recorded one\n", name.c_str());
            ++differ;
        }
    }
    std::printf(differ == 0 ? "answers at the first size: as recorded\n" : "answers at the first size: %d differ\n",
                differ);
    return differ == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        int64_t size = 0;
        int repeat = 9;
        std::string out, answers;
        std::vector<std::string> files;
        bool reporting = false;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            auto value = [&]() -> const std::string& {
                if (i + 1 >= args.size()) throw std::runtime_error(a + " needs a value");
                return args[++i];
            };
            if (a == "--size") {
                size = std::stoll(value());
            } else if (a == "--repeat") {
                repeat = std::stoi(value());
            } else if (a == "--out") {
                out = value();
            } else if (a == "--answers") {
                answers = value();
            } else if (a == "--record") {
                const std::string file = value();
                return record(file, value());
            } else if (a == "--report") {
                reporting = true;
            } else if (reporting) {
                files.push_back(a);
            } else {
                throw std::runtime_error("unknown argument " + a);
            }
        }
        if (reporting) return report(files, answers);
        if (size <= 0 || out.empty() || repeat <= 0) throw std::runtime_error("usage: --size F --out FILE");
        return measure(size, repeat, out);
    } catch (const cpp::lang::Exception& e) {
        std::fprintf(stderr, "scale_bench: %s\n", e.getMessage().toUtf8().c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "scale_bench: %s\n", e.what());
        return 1;
    }
}
