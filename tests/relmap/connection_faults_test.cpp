// Connections the server ends or a transaction the server rolls back: a
// statement over the packet limit, a server restart between statements, a
// connection dropped as it is opened, a deadlock inside a transaction, and a
// lock wait that times out.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "relmap_fixture.h"
#include "kelvo_test/conflict_budget.h"
#include "kelvo_test/own_server.h"

namespace relmap_test {
namespace {

using namespace tqorm;
namespace kt = kelvo::test;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool isClientError(int id) { return id >= 2000 && id < 3000; }

class ConnectionFaults : public RelmapDb {
protected:
    void SetUp() override {
        RelmapDb::SetUp();
        // rm_item's note holds at most 16 MB; this one takes whatever the
        // packet limit lets through.
        kt::exec("CREATE TABLE IF NOT EXISTS rm_blob (id INT NOT NULL PRIMARY KEY, body LONGTEXT NOT NULL)"
                 " ENGINE=InnoDB CHARACTER SET utf8mb4");
        kt::exec("TRUNCATE TABLE rm_blob");
    }
};

// The server answers a statement over max_allowed_packet with error 1153 and
// hangs up; the statement after it must find a live connection.
TEST_F(ConnectionFaults, StatementOverThePacketLimitLeavesNoDeadConnectionBehind) {
    const long long limit = std::stoll(scalar("SELECT @@global.max_allowed_packet"));
    if (limit > (64LL << 20)) GTEST_SKIP() << "the server takes packets of " << limit << " bytes";
    const String oversized =
        u16("INSERT INTO rm_blob (id, body) VALUES (1, '" + std::string(limit + (1LL << 20), 'x') + "')");
    auto expectRefused = [](const std::optional<tqORMException>& e) {
        if (!e) return;
        // 1153 with the server's text, or, when the server hung up while the
        // statement was still being written, the client's own error.
        const int id = e->getErrorId();
        EXPECT_TRUE(id == 1153 || isClientError(id)) << e->what();
        if (id == 1153) {
            EXPECT_TRUE(contains(u8(e->getMessage()), "max_allowed_packet")) << e->what();
        }
    };

    // Outside a transaction: the very next statement works.
    db()->execute(u"SELECT 1", nullptr);
    expectRefused(ormError([&] { db()->execute(oversized, nullptr); }));
    EXPECT_EQ(1, db()->execute(u"INSERT INTO rm_blob (id, body) VALUES (2, 'small')", nullptr));

    // Inside one: the transaction is gone with its connection, so its later
    // statements and its commit raise; the thread's next statement works.
    {
        tqTransaction tx(db());
        addItem(u"before", 1);
        expectRefused(ormError([&] { db()->execute(oversized, nullptr); }));
        const auto later = ormError([] { addItem(u"later", 2); });
        if (later) {
            EXPECT_TRUE(isClientError(later->getErrorId())) << later->what();
        }
        EXPECT_TRUE(ormError([&] { tx.commit(); }));
    }
    addItem(u"afterwards", 3);

    EXPECT_EQ((std::vector<std::vector<std::string>>{{"2", "small"}}), kt::query("SELECT id, body FROM rm_blob"));
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"afterwards"}}), kt::query("SELECT name FROM rm_item"));
}

// After an error the connection is checked before it goes back to the pool;
// one that still answers is kept, and the caller gets the server's own error.
TEST_F(ConnectionFaults, OrdinaryErrorsKeepTheConnectionAndTheServersMessage) {
    const int64_t taken = addItem(u"taken", 1);
    struct Case {
        String sql;
        int errorId;
        const char* words;
    };
    const Case cases[] = {
        {u"SELEKT 1", 1064, "SQL syntax"},
        {u16("INSERT INTO rm_item (id, name) VALUES (" + std::to_string(taken) + ", 'again')"), 1062,
         "Duplicate entry"},
        {u"SELECT * FROM rm_no_such_table", 1146, "rm_no_such_table"},
        {u"SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'raised on purpose'", 1644, "raised on purpose"},
    };
    auto connectionId = [] {
        std::vector<tqRecord> rows;
        db()->execute(u"SELECT CONNECTION_ID()", &rows);
        return rows.at(0).toInt64(0);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(u8(c.sql));
        const int64_t before = connectionId();
        const auto e = ormError([&] { db()->execute(c.sql, nullptr); });
        ASSERT_TRUE(e);
        EXPECT_EQ(c.errorId, e->getErrorId()) << e->what();
        EXPECT_TRUE(contains(u8(e->getMessage()), c.words)) << e->what();
        // One thread: the pool hands out the connection it was given last.
        EXPECT_EQ(before, connectionId());
    }
}

// Waits until a number of threads have arrived; gives up after half a minute
// so that a thread that failed early cannot hang the test.
class Latch {
public:
    explicit Latch(int count) : count_(count) {}
    void arrive() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (count_ > 0 && --count_ == 0) done_.notify_all();
    }
    bool wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        return done_.wait_for(lock, std::chrono::seconds(30), [this] { return count_ == 0; });
    }
    bool arriveAndWait() {
        arrive();
        return wait();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    int count_;
};

// Two transactions take two rows of rm_pair in opposite order; the server
// rolls one of them back (deadlock) and the other goes on. The victim goes on
// writing in its transaction as a careless caller would.
struct Outcome {
    std::string unexpected;                     // anything that should not have happened
    bool committed = false;                     // the winner
    std::optional<tqORMException> deadlock;     // the victim: its second update
    int conflictId = 0;                         // what its transaction says it lost (0: nothing)
    std::optional<tqORMException> laterItem;    // ... an insert into rm_item after it
    std::optional<tqORMException> laterProbe;   // ... an insert into a table without transactions
    std::optional<tqORMException> commitError;  // ... its commit, when it commits
    bool afterwardsStored = false;              // ... a statement after the transaction ended
};

void bothWays(bool victimCommits, Outcome (&outcomes)[2]) {
    Latch firstLocksHeld(2);
    Latch winnerDone(1);
    auto run = [&](int me) {
        Outcome& out = outcomes[me];
        const std::string mark = me == 0 ? "A" : "B";
        auto take = [&](int row) {
            db()->execute(u16("UPDATE rm_pair SET val = '" + mark + "' WHERE a = " + std::to_string(row)), nullptr);
        };
        try {
            {
                tqTransaction tx(db());
                take(me == 0 ? 1 : 2);
                // Both hold their first row before either asks for its second.
                if (!firstLocksHeld.arriveAndWait()) throw std::runtime_error("the other thread took no row");
                try {
                    take(me == 0 ? 2 : 1);
                } catch (const tqORMException& e) {
                    out.deadlock = e;
                }
                if (tx.conflict() != nullptr) out.conflictId = tx.conflict()->getErrorId();
                if (!out.deadlock) {
                    tx.commit();
                    out.committed = true;
                    winnerDone.arrive();
                    return;
                }
                // The winner's connection goes back to the pool first, so the
                // statement after this transaction gets the victim's.
                if (!winnerDone.wait()) throw std::runtime_error("the other transaction did not commit");
                try {
                    addItem(u16("victim " + mark), 1);
                } catch (const tqORMException& e) {
                    out.laterItem = e;
                }
                try {
                    db()->execute(u16("INSERT INTO rm_probe (who) VALUES ('" + mark + "')"), nullptr);
                } catch (const tqORMException& e) {
                    out.laterProbe = e;
                }
                if (victimCommits) {
                    try {
                        tx.commit();
                    } catch (const tqORMException& e) {
                        out.commitError = e;
                    }
                }
            }
            addItem(u16("afterwards " + mark), 2);
            out.afterwardsStored = true;
        } catch (const std::exception& e) {
            out.unexpected = e.what();
            firstLocksHeld.arrive();
            winnerDone.arrive();
        }
    };
    std::thread a(run, 0);
    std::thread b(run, 1);
    a.join();
    b.join();
}

TEST_F(ConnectionFaults, AfterADeadlockTheVictimsTransactionRunsNothingMore) {
    // Rows of a table without transactions stay even when a rollback follows:
    // a row here shows that a statement reached the server.
    kt::exec("CREATE TABLE IF NOT EXISTS rm_probe (who VARCHAR(8) NOT NULL) ENGINE=MyISAM");
    for (const bool victimCommits : {true, false}) {
        SCOPED_TRACE(victimCommits ? "the victim commits" : "the victim's transaction just ends");
        for (const char* table : {"rm_item", "rm_pair", "rm_probe"}) kt::exec(std::string("TRUNCATE TABLE ") + table);
        kt::exec("INSERT INTO rm_pair (a, b, val) VALUES (1, 0, 'start'), (2, 0, 'start')");

        Outcome outcomes[2];
        bothWays(victimCommits, outcomes);
        ASSERT_EQ("", outcomes[0].unexpected);
        ASSERT_EQ("", outcomes[1].unexpected);
        ASSERT_NE(outcomes[0].committed, outcomes[1].committed) << "exactly one transaction commits";
        const int winner = outcomes[0].committed ? 0 : 1;
        const Outcome& victim = outcomes[1 - winner];
        const std::string winnerMark = winner == 0 ? "A" : "B";

        ASSERT_TRUE(victim.deadlock);
        EXPECT_EQ(1213, victim.deadlock->getErrorId());
        EXPECT_TRUE(contains(u8(victim.deadlock->getMessage()), "Deadlock")) << victim.deadlock->what();
        EXPECT_EQ(1213, victim.conflictId);
        EXPECT_EQ(0, outcomes[winner].conflictId);
        for (const auto* later : {&victim.laterItem, &victim.laterProbe, &victim.commitError}) {
            if (later == &victim.commitError && !victimCommits) continue;
            ASSERT_TRUE(*later);
            EXPECT_EQ(1213, (*later)->getErrorId());
            EXPECT_TRUE(contains(u8((*later)->getMessage()), "rolled the transaction back")) << (*later)->what();
            ASSERT_NE(nullptr, (*later)->getCause());
            EXPECT_TRUE(contains(u8((*later)->getCause()->getMessage()), "Deadlock")) << (*later)->what();
        }
        EXPECT_TRUE(victim.afterwardsStored);

        // The winner's rows, nothing of the victim's but what it wrote after
        // its transaction.
        EXPECT_EQ((std::vector<std::vector<std::string>>{{"1", winnerMark}, {"2", winnerMark}}),
                  kt::query("SELECT a, val FROM rm_pair ORDER BY a"));
        EXPECT_EQ("0", scalar("SELECT COUNT(*) FROM rm_probe"));
        EXPECT_EQ((std::vector<std::vector<std::string>>{{"afterwards " + std::string(winner == 0 ? "B" : "A")}}),
                  kt::query("SELECT name FROM rm_item"));

        // Transactions on the pool's connections work as before.
        {
            tqTransaction tx(db());
            addItem(u"in a new transaction", 3);
            tx.commit();
        }
        EXPECT_EQ("2", scalar("SELECT COUNT(*) FROM rm_item"));
    }
}

// A row of rm_pair locked by the support library's own connection while the
// object lives; the layer's connection on this thread gives up on a lock at
// once (innodb_lock_wait_timeout 0), so a statement that needs the row fails
// with a real lock wait timeout (1205), every time, until the lock goes.
class HeldRow {
public:
    explicit HeldRow(int a) {
        kt::exec("START TRANSACTION");
        kt::exec("UPDATE rm_pair SET val = 'held' WHERE a = " + std::to_string(a));
        db()->execute(u"SET SESSION innodb_lock_wait_timeout = 0", nullptr);
    }
    ~HeldRow() {
        release();
        db()->execute(u"SET SESSION innodb_lock_wait_timeout = DEFAULT", nullptr);
    }
    HeldRow(const HeldRow&) = delete;
    HeldRow& operator=(const HeldRow&) = delete;
    void release() {
        if (held_) kt::exec("ROLLBACK");
        held_ = false;
    }

private:
    bool held_ = true;
};

TEST_F(ConnectionFaults, ALockWaitTimeoutEndsTheTransactionAndIsRaisedAfterTheRetries) {
    // On a cluster the support connection's lock may sit on another node.
    if (scalar("SELECT @@global.wsrep_on") == "1") GTEST_SKIP() << "row locks are per node on a cluster";
    kt::exec("INSERT INTO rm_pair (a, b, val) VALUES (1, 0, 'start'), (2, 0, 'start')");
    const String takeRow1 = u"UPDATE rm_pair SET val = 'mine' WHERE a = 1";
    HeldRow held(1);
    // A budget the test waits out.
    const kt::ConflictBudget budget(std::chrono::milliseconds(200));

    // On its own: tried again, then the server's error.
    const auto alone = ormError([&] { db()->execute(takeRow1, nullptr); });
    ASSERT_TRUE(alone);
    EXPECT_EQ(TQ_ERR_LOCK_WAIT_TIMEOUT, alone->getErrorId()) << alone->what();
    EXPECT_TRUE(tqIsLockConflict(*alone));

    // In a transaction: the transaction is given up, nothing of it stays.
    {
        tqTransaction tx(db());
        addItem(u"before the wait", 1);
        db()->execute(u"UPDATE rm_pair SET val = 'mine' WHERE a = 2", nullptr);
        const auto e = ormError([&] { db()->execute(takeRow1, nullptr); });
        ASSERT_TRUE(e);
        EXPECT_EQ(TQ_ERR_LOCK_WAIT_TIMEOUT, e->getErrorId()) << e->what();
        ASSERT_NE(nullptr, tx.conflict());
        EXPECT_EQ(TQ_ERR_LOCK_WAIT_TIMEOUT, tx.conflict()->getErrorId());
        const auto later = ormError([] { addItem(u"after the wait", 2); });
        ASSERT_TRUE(later);
        EXPECT_EQ(TQ_ERR_LOCK_WAIT_TIMEOUT, later->getErrorId()) << later->what();
        const auto atCommit = ormError([&] { tx.commit(); });
        ASSERT_TRUE(atCommit);
        EXPECT_EQ(TQ_ERR_LOCK_WAIT_TIMEOUT, atCommit->getErrorId()) << atCommit->what();
        ASSERT_NE(nullptr, atCommit->getCause());
        EXPECT_TRUE(contains(u8(atCommit->getCause()->getMessage()), "Lock wait timeout")) << atCommit->what();
    }
    held.release();
    EXPECT_EQ("0", scalar("SELECT COUNT(*) FROM rm_item"));
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"1", "start"}, {"2", "start"}}),
              kt::query("SELECT a, val FROM rm_pair ORDER BY a"));

    // Once the lock is gone the same statements go through.
    EXPECT_EQ(1, db()->execute(takeRow1, nullptr));
    EXPECT_EQ("mine", scalar("SELECT val FROM rm_pair WHERE a = 1"));
}

// The process's database on another server for a while; afterwards db()
// creates the usual one again.
class DatabaseOn {
public:
    explicit DatabaseOn(const std::string& connection) {
        tqDatabase::deleteInstance();
        database_ = tqDatabase::createInstance(u"mysql", u16(connection));
    }
    ~DatabaseOn() { tqDatabase::deleteInstance(); }
    DatabaseOn(const DatabaseOn&) = delete;
    DatabaseOn& operator=(const DatabaseOn&) = delete;
    tqDatabase* get() const { return database_; }

private:
    tqDatabase* database_;
};

// Puts `count` connections into the pool, idle from now on: as many threads
// inside a transaction at once. Returns their server-side ids.
std::vector<std::string> fillThePool(tqDatabase* d, int count) {
    Latch allInside(count);
    std::vector<std::thread> threads;
    std::vector<std::string> problems(count), ids(count);
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&, i] {
            try {
                tqTransaction tx(d);
                std::vector<tqRecord> rows;
                d->execute(u"SELECT CONNECTION_ID()", &rows);
                ids[i] = u8(rows.at(0).toString(0));
                if (!allInside.arriveAndWait()) throw std::runtime_error("the other threads did not start");
                tx.commit();
            } catch (const std::exception& e) {
                problems[i] = e.what();
                allInside.arrive();
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(std::vector<std::string>(count), problems);
    return ids;
}

// Runs one insert of its own id on each of `count` threads at once; returns
// what each raised (empty when it succeeded).
std::vector<std::string> insertOnEachThread(tqDatabase* d, const std::u16string& table, int count) {
    std::vector<std::thread> threads;
    std::vector<std::string> problems(count);
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&, i] {
            try {
                const String sql = String(u"INSERT INTO ") + String(table) + u" (id) VALUES (" +
                                   String::toString(static_cast<int64_t>(i + 1)) + u")";
                if (d->execute(sql, nullptr) != 1) problems[i] = "not one row";
            } catch (const std::exception& e) {
                problems[i] = e.what();
            }
        });
    }
    for (auto& t : threads) t.join();
    return problems;
}

TEST(ServerRestart, FirstStatementAfterARestartSucceeds) {
    kt::OwnServer server("kelvo-restart");
    DatabaseOn on(server.connectionText());
    tqDatabase* d = on.get();
    d->execute(u"CREATE DATABASE rm_restart", nullptr);
    d->execute(u"CREATE TABLE rm_restart.t (id INT NOT NULL PRIMARY KEY) ENGINE=InnoDB", nullptr);

    fillThePool(d, 3);
    const auto lastUse = std::chrono::steady_clock::now();

    server.restart();
    // Past the time after which the pool checks an idle connection.
    std::this_thread::sleep_until(lastUse + std::chrono::milliseconds(tqDatabase::kIdleCheckMillis + 100));

    EXPECT_EQ(1, d->execute(u"INSERT INTO rm_restart.t (id) VALUES (1)", nullptr));
    {
        tqTransaction tx(d);
        d->execute(u"INSERT INTO rm_restart.t (id) VALUES (2)", nullptr);
        tx.commit();
    }
    std::vector<tqRecord> rows;
    d->execute(u"SELECT COUNT(*) FROM rm_restart.t", &rows);
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(2, rows[0].toInt(0));
}

// A server killed and back within the idle limit: the pool's connections
// have been idle too briefly for a round trip, yet none of them is handed
// out. Each thread's statement runs once (the key refuses a second run)
// and is stored once.
TEST(ServerRestart, StatementsRightAfterACrashAndQuickRestartSucceed) {
    kt::OwnServer server("kelvo-crash");
    DatabaseOn on(server.connectionText());
    tqDatabase* d = on.get();
    d->execute(u"CREATE DATABASE rm_crash", nullptr);
    d->execute(u"CREATE TABLE rm_crash.t (id INT NOT NULL PRIMARY KEY) ENGINE=InnoDB", nullptr);

    fillThePool(d, 4);
    const auto lastUse = std::chrono::steady_clock::now();
    server.kill();
    server.start();
    const auto away = std::chrono::steady_clock::now() - lastUse;

    EXPECT_EQ(std::vector<std::string>(4), insertOnEachThread(d, u"rm_crash.t", 4));
    std::vector<tqRecord> rows;
    d->execute(u"SELECT GROUP_CONCAT(id ORDER BY id) FROM rm_crash.t", &rows);
    EXPECT_EQ("1,2,3,4", u8(rows.at(0).toString(0)));
    // Slower than the idle limit, the round trip would have caught it: the
    // run still passes, but it says so.
    if (away >= std::chrono::milliseconds(tqDatabase::kIdleCheckMillis)) {
        std::cout << "note: the restart took "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(away).count()
                  << " ms, more than the idle limit\n";
    }
}

// The same without a restart, independent of timing: the server ends the
// pool's sessions while they are idle; the next statements, sent at once,
// each run on a fresh connection.
TEST_F(ConnectionFaults, ConnectionsTheServerEndedAreNotHandedOut) {
    kt::exec("CREATE TABLE IF NOT EXISTS rm_ended (id INT NOT NULL PRIMARY KEY) ENGINE=InnoDB");
    kt::exec("TRUNCATE TABLE rm_ended");
    std::string ids;
    for (const std::string& id : fillThePool(db(), 3)) {
        kt::exec("KILL CONNECTION " + id);
        ids += (ids.empty() ? "" : ",") + id;
    }
    // KILL returns before the session has closed its socket.
    for (int i = 0; i < 500 && scalar("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID IN (" + ids +
                                      ")") != "0";
         ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(std::vector<std::string>(3), insertOnEachThread(db(), u"rm_ended", 3));
    EXPECT_EQ("3", scalar("SELECT COUNT(*) FROM rm_ended"));
    kt::exec("DROP TABLE rm_ended");
}

// A loopback port in front of the test server that drops the first `drops`
// connections it takes before the server could greet them, as a node dying
// as it accepts them does (or a proxy whose node has just gone), and relays
// the others to the server.
class Door {
public:
    Door(int drops, const kt::DbSettings& server) : drops_(drops), server_(server) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot listen on a loopback port");
        }
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~Door() {
        stop_ = true;
        acceptor_.join();
        for (std::thread& relay : relays_) relay.join();
        ::close(listener_);
    }
    Door(const Door&) = delete;
    Door& operator=(const Door&) = delete;

    std::string connectionText() const {
        return "host=127.0.0.1,port=" + std::to_string(port_) + ",user=" + server_.user +
               ",password=" + server_.password + ",database=" + server_.database;
    }
    // The connections it took, dropped or relayed.
    int taken() const { return taken_.load(); }

private:
    // Waits up to a tenth of a second for `fd` to be readable; false when
    // the door is closing.
    bool readable(int fd) const {
        pollfd watch{fd, POLLIN, 0};
        while (!stop_) {
            if (::poll(&watch, 1, 100) > 0) return true;
        }
        return false;
    }
    void acceptLoop() {
        while (readable(listener_)) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            if (++taken_ <= drops_) {
                ::close(client);
                continue;
            }
            relays_.emplace_back([this, client] { relay(client); });
        }
    }
    void relay(int client) {
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(server_.port));
        ::inet_pton(AF_INET, server_.host.c_str(), &address.sin_addr);
        if (server >= 0 && ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            char buffer[16384];
            bool open = true;
            while (open && !stop_) {
                if (::poll(ends, 2, 100) <= 0) continue;
                for (int i = 0; i < 2 && open; ++i) {
                    if (ends[i].revents == 0) continue;
                    const ssize_t n = ::read(ends[i].fd, buffer, sizeof buffer);
                    open = n > 0 && ::write(ends[1 - i].fd, buffer, static_cast<size_t>(n)) == n;
                }
            }
        }
        if (server >= 0) ::close(server);
        ::close(client);
    }

    const int drops_;
    const kt::DbSettings server_;
    int listener_ = -1;
    unsigned port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> taken_{0};
    std::thread acceptor_;
    std::vector<std::thread> relays_;  // the acceptor's alone until it ends
};

// A connection the server dropped while it was being opened carried no
// statement: the layer opens it again, a few times, and the caller sees
// nothing of it; a server that keeps dropping them is an error, not a hang.
TEST(DroppedWhileOpening, OpenedAgainAFewTimesThenRaised) {
    const kt::DbSettings& settings = kt::dbSettings();
    if (settings.host.empty() || settings.port == 0) GTEST_SKIP() << "the test server has no TCP address";
    {
        Door door(2, settings);
        DatabaseOn on(door.connectionText());
        std::vector<tqRecord> rows;
        on.get()->execute(u"SELECT 1", &rows);
        ASSERT_EQ(1u, rows.size());
        EXPECT_EQ(1, rows[0].toInt(0));
        EXPECT_EQ(3, door.taken());
    }
    Door door(1000, settings);
    try {
        DatabaseOn on(door.connectionText());
        ADD_FAILURE() << "no exception";
    } catch (const tqORMException& e) {
        EXPECT_TRUE(isClientError(e.getErrorId())) << e.what();
    }
    EXPECT_GT(door.taken(), 1);
}

}  // namespace
}  // namespace relmap_test
