// Throughput of writes that many requests send at once, as a console
// service's after a restart: 32 threads (by default) released together, each
// making its calls one after the other. Every workload but the last three
// writes distinct names, or one owner (account, user or server) per thread,
// so no two calls write the same thing and none should wait for another.
// The last three put agents going off line, one client or every client of
// the server at once, among users granting themselves the clients of their
// account and among agents registering: those calls meet on the same rows.
// Each workload runs several times on fresh owners; the program prints, per
// workload, the median calls per second, the calls that failed with a lock
// conflict (a deadlock or lock wait timeout that reached the caller: there
// should be none), over all runs the deadlocks the server counted (each one
// a run of a transaction lost and made again) and the times a statement
// waited for a row lock, and the slowest single call of all runs, which a
// median rate hides. Any other failure ends the program. Run it through
// scripts/bench.sh --concurrency, which starts the private server.
#include <mysql.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "accounts/account_manager.h"
#include "accounts/system_set_manager.h"
#include "accounts/user_manager.h"
#include "bench_library.h"
#include "clients/client_manager.h"
#include "core/library.h"
#include "corra/exception.h"
#include "corra/string.h"
#include "corra/system.h"
#include "jobs/job_manager.h"
#include "jobs/rt_job_manager.h"
#include "relmap/database.h"
#include "relmap/exception.h"
#include "schema/schema_generator.h"
#include "storage/device_manager.h"
#include "storage/media_manager.h"
#include "storage/restore_svr_manager.h"

const char* const kBenchDatabase = "kelvo_concurrency_bench";
#include "bench_db.h"

namespace {

using cpp::lang::String;

struct Options {
    int threads = 32;
    int calls = 20;   // per thread and run
    int repeat = 5;   // runs per workload
    std::string only; // run only the workloads whose name contains it
};

String text(const std::string& s) { return String::fromUtf8(s); }
std::string num(int64_t v) { return std::to_string(v); }

bool isLockConflict(const cpp::lang::Exception& e) {
    for (const cpp::lang::Exception* c = &e; c != nullptr; c = c->getCause()) {
        if (tqorm::tqIsLockConflict(*c)) return true;
    }
    return false;
}

// A counter of the server's (SHOW GLOBAL STATUS).
int64_t status(MYSQL* c, const char* name) {
    return bench::scalar(c, std::string("SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS"
                                        " WHERE VARIABLE_NAME = '") + name + "'");
}

// Inserts one row by hand and gives its generated key.
int64_t insert(MYSQL* c, const std::string& sql) {
    bench::run(c, sql);
    return static_cast<int64_t>(mysql_insert_id(c));
}

// The rows one owner's calls stand on, written by hand.
struct Owner {
    int64_t account = 0, userGroup = 0, user = 0, jobGroup = 0, cdpGroup = 0, strategyGroup = 0, strategy = 0,
            client = 0, mediaSvr = 0;
    std::string accountName, clientCode;
};

// A user of `o.account` with its job groups (ordinary and CDP).
void addUserRows(MYSQL* c, Owner& o, const std::string& name) {
    o.user = insert(c, "INSERT INTO t_user (f_account_id, f_user, f_user_group_id, f_domain_id) VALUES (" +
                           num(o.account) + ", '" + name + "', " + num(o.userGroup) + ", -1)");
    const auto group = [&](int type) {
        return insert(c, "INSERT INTO t_job_group (f_account_id, f_user_id, f_job_group, f_default, f_description,"
                         " f_type) VALUES (" + num(o.account) + ", " + num(o.user) + ", 'jobs', 1, 'jobs', " +
                             num(type) + ")");
    };
    o.jobGroup = group(JOB_GROUP_NORMAL);
    o.cdpGroup = group(JOB_GROUP_CDP);
}

// An account named `name` with a default user group, a user, a strategy, a
// client and a media server.
Owner addOwner(MYSQL* c, const std::string& name) {
    Owner o;
    o.accountName = name;
    o.account = insert(c, "INSERT INTO t_account (f_account, f_create_time, f_console_svr_id) VALUES ('" + name +
                              "', 0, 0)");
    o.userGroup = insert(c, "INSERT INTO t_user_group (f_account_id, f_group, f_default) VALUES (" +
                                num(o.account) + ", 'users', 1)");
    insert(c, "INSERT INTO t_client_group (f_account_id, f_group, f_default) VALUES (" + num(o.account) +
                  ", 'clients', 1)");
    addUserRows(c, o, "owner");
    o.strategyGroup = insert(c, "INSERT INTO t_strategy_group (f_account_id, f_strategy_group, f_default) VALUES (" +
                                    num(o.account) + ", 'strategies', 1)");
    o.strategy = insert(c, "INSERT INTO t_strategy (f_strategy_group_id, f_strategy_name, f_media_svr_id) VALUES (" +
                               num(o.strategyGroup) + ", 'daily', 0)");
    o.clientCode = name + "-client";
    o.client = insert(c, "INSERT INTO t_client (f_account_id, f_machine_code, f_host_name, f_client_name, f_deleted)"
                         " VALUES (" + num(o.account) + ", '" + o.clientCode + "', 'host', 'host', 0)");
    o.mediaSvr = insert(c, "INSERT INTO t_media_svr (f_account_id, f_host_name, f_machine_code) VALUES (" +
                               num(o.account) + ", '" + name + "-media', '" + name + "-media')");
    return o;
}

// A job of `o`'s user as a console sends it: a strategy, one data source on
// the owner's client and one filter.
tqJobInfo jobRecord(const Owner& o, const std::string& name, bool cdp) {
    tqJobInfo job;
    job.name = text(name);
    job.jobType = cdp ? tqJobKindId(u"cdp") : String(u"file");
    job.groupId = cdp ? o.cdpGroup : o.jobGroup;
    job.strategyId = cdp ? 0 : o.strategy;
    tqDataSourceInfo source;
    source.clientId = o.client;
    source.machineCode = text(o.clientCode);
    source.source = u"/srv/data";
    source.pluginCid = u"plugin";
    source.fullPath = u"/srv/data";
    job.dataSources.push_back(source);
    tqFilterInfo filter;
    filter.value = u"*.tmp";
    job.filters.push_back(filter);
    return job;
}

struct Workload {
    std::string name;
    // Fresh owners for run `run`, before its calls.
    std::function<void(int run)> setup;
    // Call i of thread t in run `run`.
    std::function<void(int run, int t, int i)> call;
};

struct Figures {
    double callsPerSecond = 0;
    int64_t lockErrors = 0;
    int64_t deadlocks = 0;
    int64_t lockWaits = 0;
    double slowestMs = 0;  // the longest single call, failed ones included
};

// Whether thread t of `threads` is one of the one in `n` that make the
// workload's other call: the last of every n, and the last thread when
// there are fewer than n.
bool oneIn(int n, int t, int threads) { return t % n == n - 1 || (threads < n && t == threads - 1); }

// One run: every thread released at once makes its calls; calls per second
// over the run, the calls lost to a lock conflict and the slowest call.
Figures runOnce(const Options& o, const Workload& w, int run) {
    using Clock = std::chrono::steady_clock;
    std::vector<std::thread> running;
    std::vector<std::string> failures(o.threads);
    // Each thread's own, so that timing a call shares nothing.
    std::vector<Clock::duration> slowest(o.threads, Clock::duration::zero());
    std::atomic<int64_t> lockErrors{0};
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    for (int t = 0; t < o.threads; ++t) {
        running.emplace_back([&, t] {
            ++ready;
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < o.calls; ++i) {
                const Clock::time_point called = Clock::now();
                try {
                    w.call(run, t, i);
                } catch (const cpp::lang::Exception& e) {
                    if (!isLockConflict(e)) {
                        failures[t] = e.toString().toUtf8();
                        return;
                    }
                    ++lockErrors;
                }
                slowest[t] = std::max(slowest[t], Clock::now() - called);
            }
        });
    }
    while (ready.load() < o.threads) std::this_thread::yield();
    const Clock::time_point start = Clock::now();
    go = true;
    for (std::thread& thread : running) thread.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (const std::string& failure : failures) {
        if (!failure.empty()) throw std::runtime_error(w.name + ": a call failed: " + failure);
    }
    Figures f;
    f.callsPerSecond = o.threads * o.calls / seconds;
    f.lockErrors = lockErrors.load();
    f.slowestMs = std::chrono::duration<double, std::milli>(*std::max_element(slowest.begin(), slowest.end())).count();
    return f;
}

Figures measure(const Options& o, const Workload& w, MYSQL* c) {
    std::vector<double> rates;
    Figures total;
    const int64_t deadlocksBefore = status(c, "INNODB_DEADLOCKS");
    const int64_t waitsBefore = status(c, "INNODB_ROW_LOCK_WAITS");
    for (int run = 0; run < o.repeat; ++run) {
        if (w.setup) w.setup(run);
        const Figures f = runOnce(o, w, run);
        rates.push_back(f.callsPerSecond);
        total.lockErrors += f.lockErrors;
        total.slowestMs = std::max(total.slowestMs, f.slowestMs);
    }
    total.deadlocks = status(c, "INNODB_DEADLOCKS") - deadlocksBefore;
    total.lockWaits = status(c, "INNODB_ROW_LOCK_WAITS") - waitsBefore;
    std::sort(rates.begin(), rates.end());
    total.callsPerSecond = rates[rates.size() / 2];
    return total;
}

int runAll(const Options& o) {
    // A fresh database each time, so that runs compare.
    {
        MYSQL* server = bench::connectRaw(nullptr);
        bench::run(server, std::string("DROP DATABASE IF EXISTS ") + kBenchDatabase);
        mysql_close(server);
    }
    tqorm::tqDatabase* db = bench::layer();
    MYSQL* c = bench::raw();
    bench::openCatalogue();
    tqAccountMgrDBManager* accounts = tqAccountMgrDBManager::createInstance(db);
    tqSystemSetDBManager* settings = tqSystemSetDBManager::createInstance(db);
    tqUserDBManager* users = tqUserDBManager::createInstance(db);
    tqClientDBManager* clients = tqClientDBManager::createInstance(db);
    tqJobDBManager* jobs = tqJobDBManager::createInstance(db);
    tqRTJobDBManager::createInstance(db);
    tqMediaDBManager* media = tqMediaDBManager::createInstance(db);
    tqDeviceDBManager* devices = tqDeviceDBManager::createInstance(db);
    tqRestoreSvrDBManager* restores = tqRestoreSvrDBManager::createInstance(db);

    const int64_t console = insert(c, "INSERT INTO t_console_svr (f_console_svr_name, f_console_svr_mac,"
                                      " f_console_svr_ip, f_console_svr_port) VALUES ('bench', 'bench-mac',"
                                      " '127.0.0.1', 9000)");
    insert(c, "INSERT INTO t_account (f_account, f_create_time, f_console_svr_id) VALUES ('enterprise', 0, " +
                  num(console) + ")");

    // The run's owners: one per thread (and, for the users of one account,
    // one account with a user per thread).
    std::vector<Owner> owners;
    Owner shared;
    const auto ownOwners = [&](const std::string& kind) {
        return [&, kind](int run) {
            owners.clear();
            for (int t = 0; t < o.threads; ++t) {
                owners.push_back(addOwner(c, kind + "-" + num(run) + "-" + num(t)));
            }
        };
    };
    const auto usersOfOne = [&](const std::string& kind) {
        return [&, kind](int run) {
            shared = addOwner(c, kind + "-" + num(run));
            owners.assign(o.threads, shared);
            for (int t = 0; t < o.threads; ++t) addUserRows(c, owners[t], "user-" + num(t));
        };
    };
    const auto name = [](const std::string& stem, int run, int t, int i) {
        return stem + "-" + std::to_string(run) + "-" + std::to_string(t) + "-" + std::to_string(i);
    };
    // setClientOnline and addUser of one account, as measured before; the
    // machines registered anew in a run come on line again in the same run
    // of the workload after it.
    const auto oneAccount = [&](const std::string& kind) {
        return [&, kind](int run) { shared = addOwner(c, kind + "-" + num(run)); };
    };
    // Thread t's owner adds a job (a CDP job with `cdp`) per call.
    const auto addJob = [&](bool cdp) {
        return [&, cdp](int run, int t, int i) {
            tqJobInfo job = jobRecord(owners[t], name(cdp ? "cdp" : "job", run, t, i), cdp);
            jobs->addJob(owners[t].account, owners[t].user, job);
        };
    };
    // An agent of the account's machine reporting (and so registering it).
    const auto comeOnline = [&](const std::string& account, const std::string& machine) {
        bool isNew = false;
        clients->setClientOnline(1, 1, text(account), text(machine), u"host", u"127.0.0.1", u"1.0", isNew);
    };
    std::vector<std::string> onlineAccounts;
    const auto online = [&](int run, int t, int i) { comeOnline(onlineAccounts[run], name("machine", run, t, i)); };

    // One account with 24 clients, come on line through their agents (the
    // owner's client among them), and a user per thread; three threads in
    // four are users granting themselves all of them, each call in an order
    // of its own, so that the grants share-lock the clients in every order;
    // the fourth is the agent of one of them going off line and back,
    // alternately. `all` takes every client of the server off line instead
    // of the agent's own.
    const int kGrantedClients = 24;
    std::vector<std::string> machines;
    std::vector<int64_t> granted;
    const auto clientsOfOne = [&](const std::string& kind) {
        return [&, kind](int run) {
            usersOfOne(kind)(run);
            machines.clear();
            granted.clear();
            for (int k = 0; k < kGrantedClients; ++k) {
                machines.push_back(k == 0 ? shared.clientCode : shared.accountName + "-agent-" + num(k));
                comeOnline(shared.accountName, machines.back());
                granted.push_back(clients->getClientId(shared.account, text(machines.back())));
            }
        };
    };
    const auto grantsAmongAgents = [&](bool all) {
        return [&, all](int run, int t, int i) {
            if (oneIn(4, t, o.threads)) {
                const std::string& machine = machines[(t / 4) % machines.size()];
                if (i % 2 == 1) {
                    comeOnline(shared.accountName, machine);
                } else if (all) {
                    clients->setAllOffline();
                } else {
                    clients->setClientOffline(text(machine));
                }
                return;
            }
            std::vector<int64_t> order = granted;
            std::seed_seq seed{run, t, i};
            std::mt19937 random(seed);
            std::shuffle(order.begin(), order.end(), random);
            std::string list;
            for (const int64_t id : order) list += (list.empty() ? "" : ",") + num(id);
            users->editAuthenClients(shared.account, false, owners[t].user, text(list));
        };
    };

    const std::vector<Workload> workloads = {
        {"addAccount, distinct names", nullptr,
         [&](int run, int t, int i) { accounts->addAccount(text(name("tenant", run, t, i)), console); }},
        {"createConsole, distinct MACs", nullptr,
         [&](int run, int t, int i) {
             settings->createConsole(text(name("mac", run, t, i)), u"console", u"10.0.0.1", 9000);
         }},
        {"addDevice, distinct machines", nullptr,
         [&](int run, int t, int i) {
             tqDeviceInfo device;
             device.machineCode = text(name("device", run, t, i));
             device.hostName = u"nas";
             device.ip = u"10.0.0.5";
             devices->addDevice(device, u"secret");
         }},
        {"addRestoreSvrInfo, distinct machines", nullptr,
         [&](int run, int t, int i) {
             restores->addRestoreSvrInfo(text(name("restore", run, t, i)), u"rs", u"10.0.0.1", u"203.0.113.1", 9903,
                                         cpp::system::OS_LINUX, u"1.0");
         }},
        {"updateMediaSvr, new machines, an account each", ownOwners("media-owner"),
         [&](int run, int t, int i) {
             tqMediaSvrInfo server;
             server.accountId = owners[t].account;
             server.machineCode = text(name("media", run, t, i));
             server.hostName = server.machineCode;
             server.lanIp = u"10.0.0.2";
             server.version = u"1.0";
             media->updateMediaSvr(server);
         }},
        {"addMedia, a server each", ownOwners("medium-owner"),
         [&](int run, int t, int i) {
             tqMediaInfo medium;
             medium.name = text(name("disk", run, t, i));
             medium.storagePath = text("/data/" + name("disk", run, t, i));
             medium.freeSize = 100;
             media->addMedia(owners[t].mediaSvr, medium);
         }},
        {"addUser with a new domain, an account each", ownOwners("domain-owner"),
         [&](int run, int t, int i) {
             users->addUser(owners[t].account, owners[t].userGroup, text(name("dweller", run, t, i)), u"", 0,
                            AUTHEN_TYPE_PASSWORD, text(name("realm", run, t, i)));
         }},
        {"addJob, an account each", ownOwners("job-owner"), addJob(false)},
        {"addJob, a user each of one account", usersOfOne("job-users"), addJob(false)},
        {"addJob (CDP), a user each of one account", usersOfOne("cdp-users"), addJob(true)},
        {"addStrategy, an account each", ownOwners("strategy-owner"),
         [&](int run, int t, int i) {
             tqStrategyInfo strategy;
             strategy.groupId = owners[t].strategyGroup;
             strategy.name = text(name("strategy", run, t, i));
             strategy.type = u"file";
             tqFilterInfo filter;
             filter.value = u"*.tmp";
             strategy.filters.push_back(filter);
             jobs->addStrategy(owners[t].account, strategy);
         }},
        {"setClientOnline, new machines of one account",
         [&](int run) {
             oneAccount("online")(run);
             onlineAccounts.resize(run + 1);
             onlineAccounts[run] = shared.accountName;
         },
         online},
        {"setClientOnline, the same machines again",
         [&](int run) {
             if (run >= static_cast<int>(onlineAccounts.size())) {
                 throw std::runtime_error("the machines come from the workload before it; select both");
             }
         },
         online},
        {"addUser, distinct names of one account", oneAccount("users"),
         [&](int run, int t, int i) {
             users->addUser(shared.account, shared.userGroup, text(name("user", run, t, i)), u"", 0,
                            AUTHEN_TYPE_PASSWORD, u"");
         }},
        {"editAuthenClients while agents go off line (setClientOffline)", clientsOfOne("grants"),
         grantsAmongAgents(false)},
        {"editAuthenClients while agents go off line (setAllOffline)", clientsOfOne("grants-all"),
         grantsAmongAgents(true)},
        // New machines of one account, each thread its own, while one thread
        // in 16 takes every client off line again and again, as a restarted
        // service does with its agents' states.
        {"setAllOffline during a crowd of registrations", oneAccount("crowd"),
         [&](int run, int t, int i) {
             if (oneIn(16, t, o.threads)) {
                 clients->setAllOffline();
             } else {
                 comeOnline(shared.accountName, name("crowd-machine", run, t, i));
             }
         }},
    };

    int width = 0;
    for (const Workload& w : workloads) width = std::max(width, static_cast<int>(w.name.size()));
    std::printf("%d threads, %d calls each, median of %d runs\n", o.threads, o.calls, o.repeat);
    std::printf("%-*s %9s %12s %10s %10s %11s\n", width, "workload", "calls/s", "lock errors", "deadlocks",
                "lock waits", "slowest ms");
    for (const Workload& w : workloads) {
        if (!o.only.empty() && w.name.find(o.only) == std::string::npos) continue;
        const Figures f = measure(o, w, c);
        std::printf("%-*s %9.0f %12lld %10lld %10lld %11.1f\n", width, w.name.c_str(), f.callsPerSecond,
                    static_cast<long long>(f.lockErrors), static_cast<long long>(f.deadlocks),
                    static_cast<long long>(f.lockWaits), f.slowestMs);
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        Options o;
        std::vector<std::string> args(argv + 1, argv + argc);
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (i + 1 >= args.size()) throw std::runtime_error(args[i] + " needs a value");
            if (args[i] == "--only") {
                o.only = args[++i];
                continue;
            }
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
        return runAll(o);
    } catch (const cpp::lang::Exception& e) {
        std::fprintf(stderr, "concurrency_bench: %s\n", e.toString().toUtf8().c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "concurrency_bench: %s\n", e.what());
        return 1;
    }
}
