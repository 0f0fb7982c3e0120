// The client tree (tqClientDBManager::getClients) of an account with 1,000
// and of one with 100,000 clients: the count, the group nodes and one page
// of 50 clients in name order, each beside the same three statements sent
// by hand through Connector/C (the floor). The first page is what the
// console shows; a page from the middle shows what a deep offset costs.
// Runs against the private server of scripts/bench.sh (settings from
// KELVO_DB_* in the environment) in a database of its own.
//
// Each account has 10 client groups; its clients are spread over them, one
// in a hundred is deleted, and their names are a permutation of numbered
// names, so that name order is not key order.
#include <benchmark/benchmark.h>
#include <mysql.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "clients/client_manager.h"
#include "records/client_records.h"
#include "bench_db.h"

extern const char* const kBenchDatabase = "kelvo_client_tree_bench";

namespace {

using cpp::lang::String;

constexpr int64_t kGroups = 10;
constexpr int64_t kBatch = 1000;  // rows per INSERT statement

using bench::layer;
using bench::raw;
using bench::rawQuery;
using bench::run;
using bench::scalar;

// The account that holds `size` clients: its id is the size, so both sizes
// live side by side in one t_client.
int64_t accountOf(int64_t size) { return size; }

// Gives the account of `size` its groups and clients, sent as multi-row
// INSERTs of kBatch rows through the raw connection; kept between runs when
// the account already has them.
void fill(int64_t size) {
    layer();
    const std::string account = std::to_string(accountOf(size));
    if (scalar("SELECT COUNT(*) FROM t_client WHERE f_account_id = " + account) == size &&
        scalar("SELECT COUNT(*) FROM t_client_group WHERE f_account_id = " + account) == kGroups) {
        return;
    }
    run(raw(), "DELETE FROM t_client WHERE f_account_id = " + account);
    run(raw(), "DELETE FROM t_client_group WHERE f_account_id = " + account);
    std::vector<std::string> groups;
    for (int64_t g = 0; g < kGroups; ++g) {
        run(raw(), "INSERT INTO t_client_group (f_account_id, f_group, f_default) VALUES (" + account + ", 'group " +
                       std::to_string(g) + "', " + (g == 0 ? "1" : "0") + ")");
        groups.push_back(std::to_string(mysql_insert_id(raw())));
    }
    for (int64_t first = 0; first < size; first += kBatch) {
        std::string sql =
            "INSERT INTO t_client (f_account_id, f_machine_code, f_host_name, f_client_ip, f_client_group_id, "
            "f_type, f_status, f_client_name, f_last_bak, f_used_space, f_deleted) VALUES ";
        for (int64_t i = first; i < first + kBatch && i < size; ++i) {
            // 7919 is prime to both sizes: the names are a permutation.
            const std::string number = std::to_string(100000 + (i * 7919) % size);
            sql += std::string(i > first ? "," : "") + "(" + account + ",'MC-" + account + "-" + std::to_string(i) +
                   "','host-" + number + "','10.0.0.1'," + groups[i % kGroups] + "," + std::to_string(i % 3) + "," +
                   std::to_string(i % 2) + ",'client " + number + "'," + std::to_string(86400000000LL * (i % 365)) +
                   "," + std::to_string(i * 1048576) + "," + (i % 100 == 99 ? "1" : "0") + ")";
        }
        run(raw(), sql);
    }
    run(raw(), "ANALYZE TABLE t_client, t_client_group");
}

int64_t presentClients(int64_t size) { return size - size / 100; }

// range(0): the account's size; range(1): the page's position in tenths of
// the account's clients (0: the first page, 5: the middle).
int64_t positionOf(const benchmark::State& state) { return presentClients(state.range(0)) * state.range(1) / 10; }

void BM_GetClients(benchmark::State& state) {
    fill(state.range(0));
    tqClientDBManager* manager = tqClientDBManager::createInstance(layer());
    const int64_t start = positionOf(state);
    std::vector<tqClientGroupInTree> nodes;
    int64_t total = 0;
    int64_t position = start;
    for (auto _ : state) {
        position = start;
        total = manager->getClients(accountOf(state.range(0)), position, nodes);
        benchmark::DoNotOptimize(nodes.data());
    }
    if (total != presentClients(state.range(0)) || position != start + 50 || nodes.size() != kGroups) {
        state.SkipWithError("unexpected tree");
    }
}

void BM_HandGetClients(benchmark::State& state) {
    fill(state.range(0));
    const std::string account = std::to_string(accountOf(state.range(0)));
    const std::string present =
        " WHERE (`t_client`.`f_account_id` = " + account + ") and (`t_client`.`f_deleted` = 0)";
    const std::string count = "SELECT COUNT(*) FROM `t_client`" + present;
    const std::string groups =
        "SELECT `t_client_group`.`f_client_group_id`, `t_client_group`.`f_account_id`, `t_client_group`.`f_group`, "
        "`t_client_group`.`f_default`, `t_client_group`.`f_description` FROM `t_client_group` WHERE "
        "`t_client_group`.`f_account_id` = " + account + " ORDER BY `t_client_group`.`f_client_group_id` ASC";
    const std::string page =
        "SELECT `t_client`.`f_client_group_id`, `t_client`.`f_client_id`, `t_client`.`f_client_name`, "
        "`t_client`.`f_host_name`, `t_client`.`f_type`, `t_client`.`f_status`, `t_client`.`f_last_bak`, "
        "`t_client`.`f_used_space` FROM `t_client`" + present +
        " ORDER BY `t_client`.`f_client_name` ASC, `t_client`.`f_client_id` ASC LIMIT 50 OFFSET " +
        std::to_string(positionOf(state));
    for (auto _ : state) {
        benchmark::DoNotOptimize(rawQuery(count));
        benchmark::DoNotOptimize(rawQuery(groups));
        benchmark::DoNotOptimize(rawQuery(page));
    }
}

// The two client statements of the floor apart: the count reads every
// present client of the account, the page only its 50 rows (past the
// offset).
void BM_HandCount(benchmark::State& state) {
    fill(state.range(0));
    const std::string sql = "SELECT COUNT(*) FROM `t_client` WHERE (`t_client`.`f_account_id` = " +
                            std::to_string(accountOf(state.range(0))) + ") and (`t_client`.`f_deleted` = 0)";
    for (auto _ : state) benchmark::DoNotOptimize(rawQuery(sql));
}

void BM_HandPage(benchmark::State& state) {
    fill(state.range(0));
    const std::string sql =
        "SELECT `t_client`.`f_client_group_id`, `t_client`.`f_client_id`, `t_client`.`f_client_name`, "
        "`t_client`.`f_host_name`, `t_client`.`f_type`, `t_client`.`f_status`, `t_client`.`f_last_bak`, "
        "`t_client`.`f_used_space` FROM `t_client` WHERE (`t_client`.`f_account_id` = " +
        std::to_string(accountOf(state.range(0))) +
        ") and (`t_client`.`f_deleted` = 0) ORDER BY `t_client`.`f_client_name` ASC, `t_client`.`f_client_id` ASC "
        "LIMIT 50 OFFSET " + std::to_string(positionOf(state));
    for (auto _ : state) benchmark::DoNotOptimize(rawQuery(sql));
}

BENCHMARK(BM_GetClients)->Args({1000, 0})->Args({100000, 0})->Args({1000, 5})->Args({100000, 5});
BENCHMARK(BM_HandGetClients)->Args({1000, 0})->Args({100000, 0})->Args({1000, 5})->Args({100000, 5});
BENCHMARK(BM_HandCount)->Args({1000, 0})->Args({100000, 0});
BENCHMARK(BM_HandPage)->Args({1000, 0})->Args({100000, 0})->Args({1000, 5})->Args({100000, 5});

}  // namespace

BENCHMARK_MAIN();
