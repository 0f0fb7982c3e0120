// Losing a node of the cluster under load, and its return: while writers
// insert rows and read them back through HAProxy and the mapping layer, and
// a crowd makes a console's calls through the library's managers, the node
// HAProxy sends them to is killed (-9), and later started again
// (scripts/cluster.sh). Once HAProxy has taken it back in, more of the crowd
// arrives (new sessions), and everyone goes on for a while. A monitor looks
// at every node directly for the sessions of the library's account.
// Registered only for the cluster (ctest -C Cluster), and run alone.
//
// What must hold: the writers' operations fail only in the short window
// after the kill (until the dead node is evicted), the operation after a
// failed one succeeds (or loses its connection during the node's loss, and
// the next one succeeds), a row read right after its insert is there, and
// afterwards every acknowledged row is on every node, the nodes agree, and
// no row is there that no writer tried to insert. Every call of the crowd is
// answered but those that lost their connection (their statement was in
// flight on the node that died, or in a session HAProxy cut) or were under
// way during the node's loss; none fails for another reason, a duplicate
// key least of all, and what the crowd was told was stored is on every
// node. At no sample do two nodes hold sessions of the library's account:
// one node serves at a time, before the kill, after it and after the
// return. The figures are printed.
#include <errmsg.h>
#include <gtest/gtest.h>
#include <mysql.h>
#include <mysqld_error.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "accounts/life_cycle.h"
#include "accounts/user_manager.h"
#include "clients/client_manager.h"
#include "corra/string.h"
#include "jobs/job_manager.h"
#include "kelvo_test/database.h"
#include "kelvo_test/manager_db.h"
#include "records/job_records.h"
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

// The answer of HAProxy's statistics socket (DIR/haproxy.sock) to one
// command; empty when it cannot be asked.
std::string askProxy(const std::string& socketPath, const std::string& command) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return "";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    std::string answer;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const std::string line = command + "\n";
        if (::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
            char buffer[4096];
            ssize_t n;
            while ((n = ::read(fd, buffer, sizeof buffer)) > 0) answer.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return answer;
}

// How many of the cluster's servers HAProxy counts as up (running).
int serversUp(const std::string& clusterDir) {
    std::istringstream lines(askProxy(clusterDir + "/haproxy.sock", "show servers state kelvo_mysql"));
    std::string line;
    int up = 0;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        // be_id be_name srv_id srv_name srv_addr srv_op_state ...; 2 is running.
        std::istringstream fields(line);
        std::string skip, state;
        if (fields >> skip >> skip >> skip >> skip >> skip >> state && state == "2") ++up;
    }
    return up;
}

// Where the run stands: before the kill, from the kill until HAProxy has
// taken the node back in, after that.
enum Phase { kBeforeKill, kNodeAway, kAfterReturn, kPhases };
const char* const kPhaseNames[kPhases] = {"before the kill", "while the node was away", "after the return"};

// Whether `e` or one of its causes carries one of the error numbers.
bool carries(const cpp::lang::Exception& e, std::initializer_list<int> ids) {
    for (const cpp::lang::Exception* c = &e; c != nullptr; c = c->getCause()) {
        if (std::find(ids.begin(), ids.end(), c->getErrorId()) != ids.end()) return true;
    }
    return false;
}

// A lost connection, as the client library reports it (the mapping layer's
// "the database connection was lost" carries CR_SERVER_LOST): the server
// went away, or HAProxy cut the session, before or while the statement ran.
bool lostConnection(const cpp::lang::Exception& e) {
    return carries(e, {CR_SERVER_GONE_ERROR, CR_SERVER_LOST, CR_SSL_CONNECTION_ERROR, CR_SERVER_LOST_EXTENDED});
}

// One operation of a writer: an insert and reading the row back, or a
// transaction of two inserts.
struct Operation {
    Clock::time_point start, end;
    bool ok = false;
    bool lost = false;  // lost its connection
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
            } catch (const cpp::lang::Exception& e) {
                op.error = e.what();
                op.lost = lostConnection(e);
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

// Looks every 50 ms until `done` holds: true; false after `limit`.
bool waitUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto giveUp = Clock::now() + limit;
    for (;;) {
        if (done()) return true;
        if (Clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Waits until every writer has had `count` successful operations that started
// after `t`; false after `limit`.
bool waitForSuccesses(std::vector<std::unique_ptr<Writer>>& writers, Clock::time_point t, int count,
                      std::chrono::seconds limit) {
    return waitUntil(
        [&] {
            return std::all_of(writers.begin(), writers.end(),
                               [&](const std::unique_ptr<Writer>& w) { return w->successesAfter(t) >= count; });
        },
        limit);
}

std::set<Row> rowsOn(const kt::DbSettings& node, const std::string& database) {
    std::set<Row> rows;
    for (const auto& r : kt::queryNode(node, "SELECT writer, seq FROM `" + database + "`.nl_row")) {
        rows.insert({std::stoi(r.at(0)), std::stoi(r.at(1))});
    }
    return rows;
}

// ------------------------------------------------------------------ crowd

// What one member of the crowd owns: an account with its default groups, a
// user with its default job groups, and a client that came on line.
struct Owner {
    int64_t account = 0, userGroup = 0, user = 0, client = 0, jobGroup = 0;
    String accountName, machineCode;
};

// One call of the crowd, made on a fresh name `name` for the owner; gives
// what it stores under that name ("user:NAME", "job:NAME"), or nothing.
using CrowdCall = std::function<std::string(const Owner& owner, const std::string& name)>;

// How one call ended.
struct CallEnd {
    Phase phase = kBeforeKill;  // where the run stood when the call began
    Clock::time_point start, end;
    bool answered = false;
    bool lost = false;          // lost its connection
    bool duplicateKey = false;  // a duplicate key (or one as a cause)
    std::string error;          // the exception with its causes
};

// A member of the crowd: the calls in turn, each on a fresh name, until told
// to stop.
class CrowdMember {
public:
    CrowdMember(int id, Owner owner, const std::vector<CrowdCall>& calls)
        : id_(id), owner_(std::move(owner)), calls_(calls) {}

    void run(const std::atomic<bool>& stop, const std::atomic<int>& phase) {
        for (int n = 0; !stop; ++n) {
            CallEnd end;
            end.phase = static_cast<Phase>(phase.load());
            end.start = Clock::now();
            std::string stored;
            try {
                stored = calls_[n % calls_.size()](owner_, "c" + std::to_string(id_) + "-" + std::to_string(n));
                end.answered = true;
            } catch (const cpp::lang::Exception& e) {
                end.error = e.toString().toUtf8();
                end.lost = lostConnection(e);
                end.duplicateKey = carries(e, {ER_DUP_ENTRY});
            } catch (const std::exception& e) {
                end.error = e.what();
            }
            end.end = Clock::now();
            std::lock_guard<std::mutex> lock(mutex_);
            if (end.answered && !stored.empty()) stored_.push_back(stored);
            ends_.push_back(end);
        }
    }

    // Answered calls that began in `phase`.
    int answeredIn(Phase phase) {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int>(std::count_if(ends_.begin(), ends_.end(),
                                              [&](const CallEnd& e) { return e.answered && e.phase == phase; }));
    }

    // Read after the crowd stopped.
    const std::vector<CallEnd>& ends() const { return ends_; }
    const std::vector<std::string>& stored() const { return stored_; }
    int id() const { return id_; }

private:
    const int id_;
    const Owner owner_;
    const std::vector<CrowdCall>& calls_;
    std::mutex mutex_;
    std::vector<CallEnd> ends_;
    std::vector<std::string> stored_;  // what answered calls stored
};

// Waits until every member has had `count` answered calls that began in
// `phase`; false after `limit`.
bool waitForAnswers(std::vector<std::unique_ptr<CrowdMember>>& crowd, Phase phase, int count,
                    std::chrono::seconds limit) {
    return waitUntil(
        [&] {
            return std::all_of(crowd.begin(), crowd.end(),
                               [&](const std::unique_ptr<CrowdMember>& m) { return m->answeredIn(phase) >= count; });
        },
        limit);
}

// ---------------------------------------------------------------- monitor

// Looks at every node directly, not through HAProxy, for the sessions of
// the library's account (HAProxy's sessions are all of that account: the
// library's and the support library's own), its own connection on the node
// excepted. A sample reads every node twice in turn; a node holds sessions
// in it when a session was there at both of its reads, and so all the time
// between them: the nodes counted held sessions at one moment, between the
// last node's first read and the first node's second read. A node that
// takes no connection (down, or not yet listening) holds none; a sample in
// which a node took a connection but did not answer is left out. Nothing
// else of the test connects to a node directly while it runs.
class SessionMonitor {
    // Sessions by id, each described.
    using Sessions = std::map<unsigned long long, std::string>;

public:
    SessionMonitor(std::vector<kt::DbSettings> nodes, const std::atomic<int>& phase)
        : nodes_(std::move(nodes)), phase_(phase), connections_(nodes_.size(), nullptr) {
        std::string user;
        for (char c : nodes_.at(0).user) {
            if (c == '\'' || c == '\\') user += '\\';
            user += c;
        }
        question_ = "SELECT ID, CONCAT_WS(' ', HOST, COMMAND, TIME, STATE, LEFT(INFO, 60))"
                    " FROM information_schema.PROCESSLIST WHERE USER = '" + user + "' AND ID <> CONNECTION_ID()";
    }
    ~SessionMonitor() {
        for (MYSQL* c : connections_) {
            if (c != nullptr) mysql_close(c);
        }
    }

    void run(const std::atomic<bool>& stop) {
        mysql_thread_init();
        const std::size_t count = nodes_.size();
        std::vector<Sessions> first(count), second(count);
        while (!stop) {
            const Phase phase = static_cast<Phase>(phase_.load());
            bool answered = true;
            for (std::size_t i = 0; i < count; ++i) answered = read(i, first[i]) && answered;
            for (std::size_t i = 0; i < count; ++i) answered = read(i, second[i]) && answered;
            if (!answered) {
                ++leftOut_;
            } else {
                int holding = 0;
                std::string which;
                for (std::size_t i = 0; i < count; ++i) {
                    std::string sessions;
                    for (const auto& s : first[i]) {
                        if (second[i].count(s.first) > 0) sessions += "; " + std::to_string(s.first) + ": " + s.second;
                    }
                    if (sessions.empty()) continue;
                    ++holding;
                    which += ", port " + std::to_string(nodes_[i].port) + " (" + sessions.substr(2) + ")";
                }
                ++samples_[phase];
                if (holding > 0) ++held_[phase];
                if (holding > most_) {
                    most_ = holding;
                    worst_ = std::to_string(holding) + " nodes " + kPhaseNames[phase] + which;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        mysql_thread_end();
    }

    // Read after the monitor stopped.
    int samples() const { return samples_[0] + samples_[1] + samples_[2]; }
    int samplesIn(Phase phase) const { return samples_[phase]; }
    // Samples in which some node held sessions.
    int heldIn(Phase phase) const { return held_[phase]; }
    int leftOut() const { return leftOut_; }
    // The most nodes that held sessions in one sample, and that sample.
    int most() const { return most_; }
    const std::string& worst() const { return worst_; }

private:
    // The account's other sessions on node i, by id, each described (its
    // address, command, state and statement); false when the node took a
    // connection but gave no answer.
    bool read(std::size_t i, Sessions& sessions) {
        sessions.clear();
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (connections_[i] == nullptr) {
                connections_[i] = connect(nodes_[i]);
                if (connections_[i] == nullptr) return true;
            }
            MYSQL* c = connections_[i];
            if (mysql_real_query(c, question_.data(), question_.size()) == 0) {
                if (MYSQL_RES* result = mysql_store_result(c)) {
                    while (MYSQL_ROW row = mysql_fetch_row(result)) {
                        sessions[std::stoull(row[0])] = row[1] != nullptr ? row[1] : "";
                    }
                    mysql_free_result(result);
                    return true;
                }
            }
            mysql_close(c);
            connections_[i] = nullptr;
        }
        return false;
    }

    // A connection of its own to the node, or null when the node takes
    // none. It reads whatever state the node is in (a node that is joining
    // answers too) and never waits for the cluster.
    static MYSQL* connect(const kt::DbSettings& node) {
        MYSQL* c = mysql_init(nullptr);
        if (c == nullptr) return nullptr;
        const unsigned connectTimeout = 2, ioTimeout = 5;
        mysql_options(c, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
        mysql_options(c, MYSQL_OPT_READ_TIMEOUT, &ioTimeout);
        mysql_options(c, MYSQL_OPT_WRITE_TIMEOUT, &ioTimeout);
        if (mysql_real_connect(c, node.host.c_str(), node.user.c_str(), node.password.c_str(), nullptr, node.port,
                               nullptr, 0) == nullptr) {
            mysql_close(c);
            return nullptr;
        }
        const std::string dirty = "SET SESSION wsrep_dirty_reads = ON";
        mysql_real_query(c, dirty.data(), dirty.size());
        return c;
    }

    const std::vector<kt::DbSettings> nodes_;
    const std::atomic<int>& phase_;
    std::vector<MYSQL*> connections_;
    std::string question_;
    std::array<int, kPhases> samples_{}, held_{};
    int leftOut_ = 0;
    int most_ = 0;
    std::string worst_;
};

// Stops and joins every thread it was given when it goes, however the test
// ends.
struct Running {
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    void end() {
        stop = true;
        for (auto& t : threads) t.join();
        threads.clear();
    }
    ~Running() { end(); }
};

// Members of the crowd from the start, and more that arrive after the
// return: together more threads than the pool holds connections before the
// return, so that the pool opens new sessions then.
constexpr int kEarlyCrowd = 16;
constexpr int kLateCrowd = 16;
// Answered calls of every member before the kill and while the node is
// away, before the run goes on; and after the return, before it ends.
constexpr int kCallsPerPhase = 15;
constexpr int kCallsAfterReturn = 40;

class NodeLoss : public kt::ManagersTest<tqUserDBManager, tqClientDBManager, tqJobDBManager> {
protected:
    void SetUp() override {
        ManagersTest::SetUp();
        users = the<tqUserDBManager>();
        clients = the<tqClientDBManager>();
        jobs = the<tqJobDBManager>();
        // In turn: a user added, the owner's clients set, a job added, the
        // client on line, the owner's clients cleared, the client off line.
        calls = {
            [&](const Owner& o, const std::string& name) {
                users->addUser(o.account, o.userGroup, String::fromUtf8(name), u"", 0, AUTHEN_TYPE_PASSWORD, u"");
                return "user:" + name;
            },
            [&](const Owner& o, const std::string&) {
                users->editAuthenClients(o.account, false, o.user, String::toString(o.client));
                return std::string();
            },
            [&](const Owner& o, const std::string& name) {
                tqJobInfo job;
                job.groupId = o.jobGroup;
                job.name = String::fromUtf8(name);
                job.jobType = tqJobKindId(u"file");
                tqDataSourceInfo source;
                source.clientId = o.client;
                source.source = u"/data";
                source.fullPath = u"/data";
                job.dataSources.push_back(source);
                jobs->addJob(o.account, o.user, job);
                return "job:" + name;
            },
            [&](const Owner& o, const std::string&) {
                bool isNew = false;
                clients->setClientOnline(1, 7, o.accountName, o.machineCode, u"host", u"10.0.0.1", u"1.0", isNew);
                return std::string();
            },
            [&](const Owner& o, const std::string&) {
                users->editAuthenClients(o.account, false, o.user, u"");
                return std::string();
            },
            [&](const Owner& o, const std::string&) {
                clients->setClientOffline(o.machineCode);
                return std::string();
            },
        };
    }

    // An owner of its own for member `id`, made through the support
    // library's connection and the managers.
    Owner makeOwner(int id) {
        Owner o;
        const std::string name = "crowd-" + std::to_string(id);
        o.accountName = String::fromUtf8(name);
        o.machineCode = String::fromUtf8("MC-" + name);
        o.account = kt::addAccount(name);
        tqInitAccount(db, o.account);
        o.userGroup = std::stoll(
            kt::scalar("SELECT f_user_group_id FROM t_user_group WHERE f_default = 1 AND f_account_id = " +
                       kt::s(o.account)));
        o.user = users->addUser(o.account, o.userGroup, u"owner", u"", 0, AUTHEN_TYPE_PASSWORD, u"");
        bool isNew = false;
        clients->setClientOnline(1, 7, o.accountName, o.machineCode, u"host", u"10.0.0.1", u"1.0", isNew);
        o.client = std::stoll(kt::scalar("SELECT f_client_id FROM t_client WHERE f_account_id = " +
                                         kt::s(o.account)));
        o.jobGroup = std::stoll(kt::scalar("SELECT f_job_group_id FROM t_job_group WHERE f_default = 1 AND f_type = 0"
                                           " AND f_user_id = " + kt::s(o.user)));
        return o;
    }

    tqUserDBManager* users = nullptr;
    tqClientDBManager* clients = nullptr;
    tqJobDBManager* jobs = nullptr;
    std::vector<CrowdCall> calls;
};

TEST_F(NodeLoss, OneNodeServesThroughALossAndReturnAndNothingAcknowledgedIsLost) {
    const char* dirVariable = std::getenv("KELVO_TEST_DB_DIR");
    ASSERT_NE(nullptr, dirVariable);
    const std::string clusterDir = dirVariable;
    const std::vector<Node> nodes = clusterNodes(clusterDir);
    ASSERT_EQ(3u, nodes.size()) << clusterDir << "/nodes must list the three nodes: run on the cluster";
    const kt::DbSettings& settings = kt::dbSettings();
    const double eviction = evictionSeconds();
    ASSERT_EQ(3, serversUp(clusterDir)) << "HAProxy does not answer on " << clusterDir
                                        << "/haproxy.sock with three servers up";

    kt::exec("CREATE TABLE nl_row (id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY, writer INT NOT NULL,"
             " seq INT NOT NULL, UNIQUE KEY (writer, seq)) ENGINE=InnoDB");
    std::vector<std::unique_ptr<Writer>> writers;
    for (int i = 1; i <= 3; ++i) writers.push_back(std::make_unique<Writer>(i));
    std::vector<std::unique_ptr<CrowdMember>> early, late;
    for (int i = 0; i < kEarlyCrowd + kLateCrowd; ++i) {
        (i < kEarlyCrowd ? early : late).push_back(std::make_unique<CrowdMember>(i, makeOwner(i), calls));
    }

    // Declared before the threads that use them, which `running` ends.
    std::atomic<int> phase{kBeforeKill};
    SessionMonitor monitor(kt::serverNodes(), phase);
    Running running;
    running.threads.emplace_back([&] { monitor.run(running.stop); });
    for (auto& w : writers) running.threads.emplace_back([&, w = w.get()] { w->run(db, running.stop); });
    const auto join = [&](CrowdMember* m) { running.threads.emplace_back([&, m] { m->run(running.stop, phase); }); };
    for (auto& m : early) join(m.get());

    const auto begin = Clock::now();
    ASSERT_TRUE(waitForSuccesses(writers, begin, 20, std::chrono::seconds(120))) << "the writers did not get going";
    ASSERT_TRUE(waitForAnswers(early, kBeforeKill, kCallsPerPhase, std::chrono::seconds(120)))
        << "the crowd did not get going";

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
    phase = kNodeAway;
    const bool resumed = waitForSuccesses(writers, killed, 20, std::chrono::seconds(120)) &&
                         waitForAnswers(early, kNodeAway, kCallsPerPhase, std::chrono::seconds(120));
    const auto restartBegins = Clock::now();
    const int restarted = std::system(("bash '" KELVO_SOURCE_DIR "/scripts/cluster.sh' start '" + clusterDir + "'").c_str());
    const auto restartEnds = Clock::now();
    // Back once HAProxy has taken it in again; then more of the crowd comes.
    bool takenBack = false;
    for (const auto giveUp = Clock::now() + std::chrono::seconds(120); !takenBack && Clock::now() < giveUp;) {
        takenBack = serversUp(clusterDir) == 3;
        if (!takenBack) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    phase = kAfterReturn;
    for (auto& m : late) join(m.get());
    const bool continued = waitForSuccesses(writers, restartEnds, 20, std::chrono::seconds(120)) &&
                           waitForAnswers(early, kAfterReturn, kCallsAfterReturn, std::chrono::seconds(180)) &&
                           waitForAnswers(late, kAfterReturn, kCallsAfterReturn, std::chrono::seconds(180));
    running.end();
    ASSERT_TRUE(resumed) << "the writers or the crowd did not resume after the kill";
    ASSERT_EQ(0, restarted) << "cluster.sh start did not bring " << victim->name << " back";
    ASSERT_TRUE(takenBack) << "HAProxy did not take " << victim->name << " back in";
    ASSERT_TRUE(continued) << "the writers or the crowd stopped after the return";

    // The node's loss lasts from the kill until the first operation begun
    // after it, a writer's or the crowd's, was answered (on the next node).
    Clock::time_point replaced = Clock::time_point::max();
    for (auto& w : writers) {
        for (const Operation& op : w->operations()) {
            if (op.ok && op.start > killed) replaced = std::min(replaced, op.end);
        }
    }
    for (auto* group : {&early, &late}) {
        for (auto& m : *group) {
            for (const CallEnd& e : m->ends()) {
                if (e.answered && e.start > killed) replaced = std::min(replaced, e.end);
            }
        }
    }

    // Failures: only after the kill, and for no longer than the eviction
    // (plus a margin for HAProxy's check and a loaded machine); the
    // operation after a failed one succeeds, or else loses its connection
    // during the node's loss (a dying server still takes connections for a
    // moment, and drops them before its greeting) and the next one succeeds.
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
            if (i + 1 < ops.size() && !ops[i + 1].ok) {
                const Operation& next = ops[i + 1];
                const bool connectionOfTheLoss = next.lost && next.start < replaced;
                EXPECT_TRUE(connectionOfTheLoss && (i + 2 == ops.size() || ops[i + 2].ok))
                    << "two failures in a row: " << op.error << " / " << next.error;
            }
        }
    }
    if (failed > 0) failingFor = seconds(lastFailure - firstFailure);
    EXPECT_LE(failingFor, window);
    EXPECT_EQ(0, missedReads) << "rows not found right after their insert";

    // The crowd: every call answered but those that lost their connection,
    // none before the kill; nothing else fails, a duplicate key least of all.
    // Some steps report a failing statement under their own error without
    // its cause ("not found", "could not be stored"): a call under way
    // during the node's loss may end so, as one that lost its connection.
    int made = 0, lost = 0, duringLoss = 0, otherwise = 0, duplicates = 0;
    std::array<int, kPhases> lostIn{};
    std::set<std::string> stored;
    std::vector<CrowdMember*> crowd;
    for (auto& m : early) crowd.push_back(m.get());
    for (auto& m : late) crowd.push_back(m.get());
    for (CrowdMember* m : crowd) {
        SCOPED_TRACE("crowd member " + std::to_string(m->id()));
        stored.insert(m->stored().begin(), m->stored().end());
        for (const CallEnd& e : m->ends()) {
            ++made;
            if (e.answered) continue;
            EXPECT_GE(e.end, killed) << "failed before the kill: " << e.error;
            if (e.lost && !e.duplicateKey) {
                ++lost;
                ++lostIn[e.phase];
                continue;
            }
            if (e.start < replaced && !e.duplicateKey) {
                ++duringLoss;
                continue;
            }
            ++otherwise;
            if (e.duplicateKey) ++duplicates;
            ADD_FAILURE() << "a call " << kPhaseNames[e.phase] << " failed"
                          << (e.duplicateKey ? " with a duplicate key" : "") << ": " << e.error;
        }
    }
    EXPECT_EQ(0, duplicates) << "calls failed with a duplicate key";

    // One node serves at a time: never two holding the account's sessions.
    EXPECT_LE(monitor.most(), 1) << "two nodes served at once: " << monitor.worst();
    EXPECT_GT(monitor.heldIn(kBeforeKill), 0) << "the monitor saw no session before the kill";
    EXPECT_GT(monitor.heldIn(kAfterReturn), 0) << "the monitor saw no session after the return";

    // Every node holds every acknowledged row, nothing nobody tried, and the
    // same rows as the others; and what the crowd was told it stored.
    const std::vector<kt::DbSettings> members = kt::serverNodes();
    ASSERT_EQ(3u, members.size());
    std::set<Row> first;
    std::size_t checked = 0;
    const std::string database = "`" + settings.database + "`";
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

        std::set<std::string> present;
        for (const auto& r : kt::queryNode(members[i], "SELECT CONCAT('user:', f_user) FROM " + database +
                                                           ".t_user UNION ALL SELECT CONCAT('job:', f_job_name) FROM " +
                                                           database + ".t_job")) {
            present.insert(r.at(0));
        }
        std::vector<std::string> absent;
        std::set_difference(stored.begin(), stored.end(), present.begin(), present.end(), std::back_inserter(absent));
        EXPECT_TRUE(absent.empty()) << absent.size() << " answered writes of the crowd missing, e.g. "
                                    << absent.front();
    }

    std::cout << "node loss: killed " << victim->name << " (port " << port << "); " << operations
              << " operations, " << failed << " failed, failing for " << failingFor << " s, stall "
              << stall << " s (eviction " << eviction << " s), longest operation " << longest << " s; "
              << victim->name << " back in " << seconds(restartEnds - restartBegins) << " s; "
              << acknowledged.size() << " acknowledged rows, " << checked << " rows checked on "
              << members.size() << " nodes; crowd of " << crowd.size() << ": " << made << " calls, "
              << lost + duringLoss + otherwise << " failed: " << lost << " lost their connection ("
              << lostIn[kBeforeKill] << " begun before the kill, " << lostIn[kNodeAway] << " while the node was away, "
              << lostIn[kAfterReturn] << " after the return), " << duringLoss
              << " under way during the loss with a step's own error, " << otherwise << " otherwise (" << duplicates
              << " duplicate keys); sessions: " << monitor.samples() << " samples (" << monitor.samplesIn(kAfterReturn)
              << " after the return, " << monitor.leftOut() << " left out), at most " << monitor.most()
              << " node(s) holding them at once" << std::endl;
}

}  // namespace
