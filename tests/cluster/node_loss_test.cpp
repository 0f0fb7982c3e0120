// Losing a node of the cluster under load: while writers insert rows and
// read them back through HAProxy and the mapping layer, the node HAProxy
// sends them to is killed (-9), and later started again (scripts/cluster.sh).
// Registered only for the cluster (ctest -C Cluster), and run alone.
//
// What must hold: operations fail only in the short window after the kill
// (until the dead node is evicted), the operation after a failed one
// succeeds, a row read right after its insert is there, and afterwards every
// acknowledged row is on every node, the nodes agree, and no row is there
// that no writer tried to insert. The figures are printed.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "corra/string.h"
#include "kelvo_test/database.h"
#include "relmap/relmap.h"

namespace {

namespace kt = kelvo::test;
using Clock = std::chrono::steady_clock;
using cpp::lang::String;
using Row = std::pair<int, int>;  // writer, sequence number

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A node as DIR/nodes lists it.
struct Node {
    std::string name;
    unsigned port = 0;
    std::string dir;
};

std::vector<Node> clusterNodes(const std::string& clusterDir) {
    std::istringstream lines(readText(clusterDir + "/nodes"));
    std::vector<Node> nodes;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        Node n;
        std::string host;
        if (fields >> n.name >> host >> n.port >> n.dir) nodes.push_back(n);
    }
    return nodes;
}

// The pid of the node's server, only when its command line names the node's
// own pid file (the pid is not reused by some other process); 0 otherwise.
pid_t serverPid(const Node& node) {
    const std::string pidFile = node.dir + "/mysqld.pid";
    const long pid = std::atol(readText(pidFile).c_str());
    if (pid <= 0) return 0;
    std::string cmdline = readText("/proc/" + std::to_string(pid) + "/cmdline");
    std::replace(cmdline.begin(), cmdline.end(), '\0', '\n');
    return ("\n" + cmdline).find("\n--pid-file=" + pidFile + "\n") == std::string::npos ? 0 : static_cast<pid_t>(pid);
}

// How long the cluster takes to evict a member that stopped answering
// (evs.suspect_timeout, "PT5S" by default).
double evictionSeconds() {
    const std::string options = kt::scalar("SELECT @@global.wsrep_provider_options");
    std::smatch m;
    if (std::regex_search(options, m, std::regex(R"(evs\.suspect_timeout = PT([0-9.]+)S)"))) {
        return std::stod(m[1]);
    }
    return 5.0;
}

// One operation of a writer: an insert and reading the row back, or a
// transaction of two inserts.
struct Operation {
    Clock::time_point start, end;
    bool ok = false;
    std::string error;
};

class Writer {
public:
    explicit Writer(int id) : id_(id) {}

    void run(tqorm::tqDatabase* db, const std::atomic<bool>& stop) {
        for (int n = 0; !stop; ++n) {
            Operation op;
            op.start = Clock::now();
            std::vector<Row> rows;
            try {
                if (n % 4 == 3) {
                    tqorm::tqTransaction tx(db);
                    for (int i = 0; i < 2; ++i) rows.push_back(insert(db));
                    tx.commit();
                } else {
                    rows.push_back(insert(db));
                    readBack(db, rows.back());
                }
                op.ok = true;
            } catch (const std::exception& e) {
                op.error = e.what();
            }
            op.end = Clock::now();
            std::lock_guard<std::mutex> lock(mutex_);
            if (op.ok) acknowledged_.insert(rows.begin(), rows.end());
            operations_.push_back(op);
        }
    }

    // Successful operations that started after `t`.
    int successesAfter(Clock::time_point t) {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int>(std::count_if(operations_.begin(), operations_.end(),
                                              [&](const Operation& o) { return o.ok && o.start > t; }));
    }

    // Read after all writers stopped.
    const std::vector<Operation>& operations() const { return operations_; }
    const std::set<Row>& acknowledged() const { return acknowledged_; }
    const std::set<Row>& attempted() const { return attempted_; }
    int missedReads() const { return missedReads_; }
    int id() const { return id_; }

private:
    Row insert(tqorm::tqDatabase* db) {
        const int seq = ++seq_;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            attempted_.insert({id_, seq});
        }
        lastId_ = db->insert(String::fromUtf8("INSERT INTO nl_row (writer, seq) VALUES (" + std::to_string(id_) +
                                              ", " + std::to_string(seq) + ")"));
        return {id_, seq};
    }
    // The row just inserted, read back on whatever connection the pool hands
    // out: it must be there.
    void readBack(tqorm::tqDatabase* db, const Row& row) {
        std::vector<tqorm::tqRecord> rows;
        db->execute(String::fromUtf8("SELECT seq FROM nl_row WHERE id = " + std::to_string(lastId_)), &rows);
        if (rows.size() != 1 || rows[0].toInt(0) != row.second) ++missedReads_;
    }

    const int id_;
    int seq_ = 0;
    int64_t lastId_ = 0;
    std::atomic<int> missedReads_{0};
    std::mutex mutex_;
    std::vector<Operation> operations_;
    std::set<Row> acknowledged_;
    std::set<Row> attempted_;  // every row tried, acknowledged or not
};

// Waits until every writer has had `count` successful operations that started
// after `t`; false after `limit`.
bool waitForSuccesses(std::vector<std::unique_ptr<Writer>>& writers, Clock::time_point t, int count,
                      std::chrono::seconds limit) {
    const auto giveUp = Clock::now() + limit;
    for (;;) {
        bool all = true;
        for (auto& w : writers) all = all && w->successesAfter(t) >= count;
        if (all) return true;
        if (Clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::set<Row> rowsOn(const kt::DbSettings& node, const std::string& database) {
    std::set<Row> rows;
    for (const auto& r : kt::queryNode(node, "SELECT writer, seq FROM `" + database + "`.nl_row")) {
        rows.insert({std::stoi(r.at(0)), std::stoi(r.at(1))});
    }
    return rows;
}

TEST(NodeLoss, AcknowledgedRowsSurviveAndOperationsResumeAfterTheEviction) {
    const char* dirVariable = std::getenv("KELVO_TEST_DB_DIR");
    ASSERT_NE(nullptr, dirVariable);
    const std::string clusterDir = dirVariable;
    const std::vector<Node> nodes = clusterNodes(clusterDir);
    ASSERT_EQ(3u, nodes.size()) << clusterDir << "/nodes must list the three nodes: run on the cluster";
    const kt::DbSettings& settings = kt::dbSettings();
    const double eviction = evictionSeconds();

    kt::exec("CREATE TABLE nl_row (id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY, writer INT NOT NULL,"
             " seq INT NOT NULL, UNIQUE KEY (writer, seq)) ENGINE=InnoDB");
    tqorm::tqDatabase* db = tqorm::tqDatabase::createInstance(u"mysql", String::fromUtf8(kt::connectionText()));
    ASSERT_NE(nullptr, db);

    std::vector<std::unique_ptr<Writer>> writers;
    for (int i = 1; i <= 3; ++i) writers.push_back(std::make_unique<Writer>(i));
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (auto& w : writers) threads.emplace_back([&, w = w.get()] { w->run(db, stop); });
    struct Joiner {
        std::atomic<bool>& stop;
        std::vector<std::thread>& threads;
        ~Joiner() {
            stop = true;
            for (auto& t : threads) t.join();
        }
    } joiner{stop, threads};

    const auto begin = Clock::now();
    ASSERT_TRUE(waitForSuccesses(writers, begin, 20, std::chrono::seconds(120))) << "the writers did not get going";

    // The node the writers' statements go to.
    std::vector<tqorm::tqRecord> where;
    db->execute(u"SELECT @@port", &where);
    const unsigned port = static_cast<unsigned>(where.at(0).toInt(0));
    const auto victim = std::find_if(nodes.begin(), nodes.end(), [&](const Node& n) { return n.port == port; });
    ASSERT_NE(nodes.end(), victim) << "no node has port " << port;
    const pid_t pid = serverPid(*victim);
    ASSERT_NE(0, pid) << "the server of " << victim->name << " is not running";

    ASSERT_EQ(0, ::kill(pid, SIGKILL));
    const auto killed = Clock::now();
    const bool resumed = waitForSuccesses(writers, killed, 20, std::chrono::seconds(120));
    const auto restartBegins = Clock::now();
    const int restarted = std::system(("bash '" KELVO_SOURCE_DIR "/scripts/cluster.sh' start '" + clusterDir + "'").c_str());
    const auto restartEnds = Clock::now();
    const bool continued = waitForSuccesses(writers, restartEnds, 20, std::chrono::seconds(120));
    stop = true;
    for (auto& t : threads) t.join();
    threads.clear();
    ASSERT_TRUE(resumed) << "the writers did not resume after the kill";
    ASSERT_EQ(0, restarted) << "cluster.sh start did not bring " << victim->name << " back";
    ASSERT_TRUE(continued) << "the writers stopped after the restart";

    // Failures: only after the kill, and for no longer than the eviction
    // (plus a margin for HAProxy's check and a loaded machine); the
    // operation after a failed one succeeds.
    const double window = eviction + 10.0;
    int operations = 0, failed = 0, missedReads = 0;
    double failingFor = 0, stall = 0, longest = 0;
    Clock::time_point firstFailure = Clock::time_point::max(), lastFailure = Clock::time_point::min();
    std::set<Row> acknowledged, attempted;
    for (auto& w : writers) {
        SCOPED_TRACE("writer " + std::to_string(w->id()));
        const auto& ops = w->operations();
        operations += static_cast<int>(ops.size());
        missedReads += w->missedReads();
        acknowledged.insert(w->acknowledged().begin(), w->acknowledged().end());
        attempted.insert(w->attempted().begin(), w->attempted().end());
        bool resumedAfterKill = false;
        for (std::size_t i = 0; i < ops.size(); ++i) {
            const Operation& op = ops[i];
            longest = std::max(longest, seconds(op.end - op.start));
            if (op.ok && op.end > killed && !resumedAfterKill) {
                resumedAfterKill = true;
                stall = std::max(stall, seconds(op.end - killed));
            }
            if (op.ok) continue;
            ++failed;
            firstFailure = std::min(firstFailure, op.start);
            lastFailure = std::max(lastFailure, op.end);
            EXPECT_GE(op.end, killed) << "failed before the kill: " << op.error;
            EXPECT_LE(seconds(op.end - killed), window) << "failed " << seconds(op.end - killed)
                                                        << " s after the kill: " << op.error;
            if (i + 1 < ops.size()) {
                EXPECT_TRUE(ops[i + 1].ok) << "two failures in a row: " << op.error << " / " << ops[i + 1].error;
            }
        }
    }
    if (failed > 0) failingFor = seconds(lastFailure - firstFailure);
    EXPECT_LE(failingFor, window);
    EXPECT_EQ(0, missedReads) << "rows not found right after their insert";

    // Every node holds every acknowledged row, nothing nobody tried, and the
    // same rows as the others.
    const std::vector<kt::DbSettings> members = kt::serverNodes();
    ASSERT_EQ(3u, members.size());
    std::set<Row> first;
    std::size_t checked = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
        SCOPED_TRACE("node on port " + std::to_string(members[i].port));
        const std::set<Row> rows = rowsOn(members[i], settings.database);
        std::vector<Row> missing, unexpected;
        std::set_difference(acknowledged.begin(), acknowledged.end(), rows.begin(), rows.end(),
                            std::back_inserter(missing));
        for (const Row& r : rows) {
            if (!acknowledged.count(r) && !attempted.count(r)) unexpected.push_back(r);
        }
        EXPECT_TRUE(missing.empty()) << missing.size() << " acknowledged rows missing, e.g. writer "
                                     << missing.front().first << " seq " << missing.front().second;
        EXPECT_TRUE(unexpected.empty()) << unexpected.size() << " rows nobody inserted";
        if (i == 0) first = rows;
        EXPECT_EQ(first, rows) << "the nodes disagree";
        checked += rows.size();
    }

    std::cout << "node loss: killed " << victim->name << " (port " << port << "); " << operations
              << " operations, " << failed << " failed, failing for " << failingFor << " s, stall "
              << stall << " s (eviction " << eviction << " s), longest operation " << longest << " s; "
              << victim->name << " back in " << seconds(restartEnds - restartBegins) << " s; "
              << acknowledged.size() << " acknowledged rows, " << checked << " rows checked on "
              << members.size() << " nodes" << std::endl;
    tqorm::tqDatabase::deleteInstance();
}

}  // namespace
