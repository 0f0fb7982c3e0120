// Throughput of writes that many requests send at once: 16 threads (by
// default) each registering machines of one account (new ones, then the same
// ones coming on line again) and adding users of distinct names to it. Each
// workload runs several times on an emptied account; the median calls per
// second is printed, one line per workload. Run it through
// scripts/bench.sh --concurrency, which starts the private server.
#include <mysql.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "accounts/user_manager.h"
#include "bench_library.h"
#include "clients/client_manager.h"
#include "core/library.h"
#include "corra/exception.h"
#include "corra/system.h"
#include "corra/string.h"
#include "relmap/database.h"
#include "schema/schema_generator.h"

const char* const kBenchDatabase = "kelvo_concurrency_bench";
#include "bench_db.h"

namespace {

using cpp::lang::String;

struct Options {
    int threads = 16;
    int calls = 40;    // per thread and run
    int repeat = 5;    // runs per workload
};

// Runs `call(t, i)` for i < calls on `threads` threads released together;
// calls per second over the whole run. A call that raises ends the program:
// no request may fail under this load.
double callsPerSecond(const Options& o, const std::function<void(int, int)>& call) {
    std::vector<std::thread> running;
    std::vector<std::string> failures(o.threads);
    const auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < o.threads; ++t) {
        running.emplace_back([&, t] {
            try {
                for (int i = 0; i < o.calls; ++i) call(t, i);
            } catch (const cpp::lang::Exception& e) {
                failures[t] = e.toString().toUtf8();
            } catch (const std::exception& e) {
                failures[t] = e.what();
            }
        });
    }
    for (std::thread& thread : running) thread.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const std::string& failure : failures) {
        if (!failure.empty()) throw std::runtime_error("a call failed: " + failure);
    }
    return o.threads * o.calls / seconds;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

String text(const std::string& s) { return String::fromUtf8(s); }

int measure(const Options& o) {
    tqorm::tqDatabase* db = bench::layer();
    MYSQL* c = bench::raw();
    bench::openCatalogue();
    tqClientDBManager* clients = tqClientDBManager::createInstance(db);
    tqUserDBManager* users = tqUserDBManager::createInstance(db);

    // One account with its default groups, emptied of clients and users
    // before each run.
    bench::run(c, "DELETE FROM t_account WHERE f_account = 'bench'");
    bench::run(c, "INSERT INTO t_account (f_account, f_create_time, f_console_svr_id) VALUES ('bench', 0, 0)");
    const int64_t account = bench::scalar(c, "SELECT f_account_id FROM t_account WHERE f_account = 'bench'");
    const std::string of = " WHERE f_account_id = " + std::to_string(account);
    bench::run(c, "DELETE FROM t_client_group" + of);
    bench::run(c, "DELETE FROM t_user_group" + of);
    tqCreateDefaultClientGroup(db, account);
    const int64_t userGroup = tqCreateDefaultUserGroup(db, account);

    const auto machine = [](int t, int i) { return text("bench-machine-" + std::to_string(t) + "-" + std::to_string(i)); };
    const auto online = [&](int t, int i) {
        bool isNew = false;
        clients->setClientOnline(1, 1, u"bench", machine(t, i), u"host", u"127.0.0.1", u"1.0", isNew);
    };
    std::vector<double> fresh, again, added;
    for (int run = 0; run < o.repeat; ++run) {
        bench::run(c, "DELETE FROM t_client" + of);
        bench::run(c, "DELETE FROM t_user" + of);
        fresh.push_back(callsPerSecond(o, online));
        again.push_back(callsPerSecond(o, online));
        added.push_back(callsPerSecond(o, [&](int t, int i) {
            users->addUser(account, userGroup, text("bench-user-" + std::to_string(t) + "-" + std::to_string(i)),
                           u"", 0, AUTHEN_TYPE_PASSWORD, u"");
        }));
    }
    std::printf("%d threads, %d calls each, median of %d runs\n", o.threads, o.calls, o.repeat);
    std::printf("%-44s %10.0f calls/s\n", "setClientOnline, new machines", median(fresh));
    std::printf("%-44s %10.0f calls/s\n", "setClientOnline, the same machines again", median(again));
    std::printf("%-44s %10.0f calls/s\n", "addUser, distinct names", median(added));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        Options o;
        std::vector<std::string> args(argv + 1, argv + argc);
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (i + 1 >= args.size()) throw std::runtime_error(args[i] + " needs a value");
            const int value = std::stoi(args[i + 1]);
            if (value <= 0) throw std::runtime_error(args[i] + " needs a positive number");
            if (args[i] == "--threads") {
                o.threads = value;
            } else if (args[i] == "--calls") {
                o.calls = value;
            } else if (args[i] == "--repeat") {
                o.repeat = value;
            } else {
                throw std::runtime_error("unknown argument " + args[i]);
            }
            ++i;
        }
        return measure(o);
    } catch (const cpp::lang::Exception& e) {
        std::fprintf(stderr, "concurrency_bench: %s\n", e.toString().toUtf8().c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "concurrency_bench: %s\n", e.what());
        return 1;
    }
}
