// Connections to the server and the pool that hands them to statements.
// Internal to the mapping layer.
#pragma once

#include <mysql.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "corra/string.h"
#include "relmap/database.h"
#include "relmap/exception.h"

namespace tqorm {

// Where and as whom to connect; parsed from the connection text.
struct tqConnectionSettings {
    std::string host = "127.0.0.1";
    unsigned port = 3306;
    std::string socket;
    std::string user;
    std::string password;
    std::string database;

    // "key=value,key=value"; raises tqORMException (never quoting a value).
    static tqConnectionSettings parse(const cpp::lang::String& text);
};

// One open connection: utf8mb4, strict sql_mode with backslash escapes, and
// no automatic reconnect (a statement is never sent a second time, except
// one of its own that lost a lock conflict, see run). On a node of a
// synchronous cluster (the server reports wsrep_on) the session asks for
// read-your-writes: each statement sees every write the cluster committed
// before it, whichever node made it.
class tqConnection {
public:
    explicit tqConnection(const tqConnectionSettings& settings);
    ~tqConnection();
    tqConnection(const tqConnection&) = delete;
    tqConnection& operator=(const tqConnection&) = delete;

    // A result as the client library stored it: it no longer refers to the
    // connection, so it may outlive the statement and the connection.
    using StoredResult = std::unique_ptr<MYSQL_RES, void (*)(MYSQL_RES*)>;

    // Runs one statement; rows (may be null) receive the result rows.
    // Returns the number of changed rows. Raises tqORMException with the
    // server's message and number; a failure after which the connection no
    // longer answers marks it broken. On a broken connection, and inside a
    // transaction that lost a lock conflict, raises without sending. A
    // statement outside a transaction that loses a lock conflict (1213 or
    // 1205) is sent again under the conflict policy (relmap/conflict_retry.h)
    // before the error is raised.
    int64_t run(const std::string& sql, std::vector<tqRecord>* rows);
    // The same; `result` receives the statement's stored result (null for
    // a statement without rows), and the number of its rows is returned.
    int64_t runStored(const std::string& sql, StoredResult& result);
    // `sql` in UTF-8, for run: written into the connection's own buffer,
    // valid until the next call.
    const std::string& utf8(const cpp::lang::String& sql);
    int64_t lastInsertId() { return static_cast<int64_t>(mysql_insert_id(mysql_)); }
    bool broken() const { return broken_; }

    // START TRANSACTION; from then on a lost lock conflict marks the
    // transaction lost.
    void beginTransaction();
    // COMMIT or ROLLBACK, sent even when the transaction is lost; afterwards
    // the connection is outside any transaction, also when this raises.
    void endTransaction(bool commit);
    // The server's error (1213 or 1205) with which the transaction the
    // connection is in lost a lock conflict, or null. A deadlock victim's
    // transaction is rolled back by the server; after a lock wait timeout
    // only the statement is, but the transaction is given up all the same:
    // run refuses every statement until endTransaction, which rolls back.
    const tqORMException* conflict() const { return conflict_.get(); }

    // One round trip to see whether the server still answers; a connection
    // that does not is marked broken.
    bool answers();
    // Whether the server hung up while the connection lay idle, seen on its
    // socket without a round trip (one system call): the socket is readable
    // or closed although no statement is in flight. A connection that hung
    // up is marked broken. A half-open connection (the peer gone without a
    // word) shows nothing here; answers() finds it.
    bool hungUp();
    // When the pool last put the connection aside.
    std::chrono::steady_clock::time_point idleSince() const { return idleSince_; }
    void markIdle() { idleSince_ = std::chrono::steady_clock::now(); }

private:
    // run without the reading of rows: the retries, then send.
    int64_t attempt(const std::string& sql, StoredResult* kept);
    int64_t send(const std::string& sql, StoredResult* kept);
    [[noreturn]] void fail(const char* what);
    // Asks a cluster node for read-your-writes; raises when the server
    // refuses.
    void joinCluster();

    MYSQL* mysql_ = nullptr;
    bool broken_ = false;
    bool inTransaction_ = false;
    std::unique_ptr<tqORMException> conflict_;
    std::chrono::steady_clock::time_point idleSince_ = std::chrono::steady_clock::now();
    std::string utf8_;  // the last statement's text (utf8())
};

// Connections, reused between statements: a statement takes one, runs, and
// gives it back. A thread inside a transaction keeps its connection.
class tqConnectionPool {
public:
    explicit tqConnectionPool(tqConnectionSettings settings) : settings_(std::move(settings)) {}

    // A connection idle longer than this is checked before it is handed out:
    // the server may have closed it meanwhile (restart, idle timeout), and a
    // statement that failed on it could not be sent again.
    static constexpr std::chrono::milliseconds kIdleCheck{tqDatabase::kIdleCheckMillis};
    // A connection idle longer than this has its socket looked at first.
    static constexpr std::chrono::microseconds kLookAfter{tqDatabase::kLookAfterMicros};

    // Borrows a connection for one statement (or a whole transaction).
    class Lease {
    public:
        Lease(tqConnectionPool& pool);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        tqConnection* operator->() { return connection_; }

    private:
        tqConnectionPool& pool_;
        tqConnection* connection_ = nullptr;
        std::unique_ptr<tqConnection> owned_;  // null while the thread's transaction lends it
    };

    // Transactions: the calling thread keeps one connection until the
    // outermost transaction ends. begin returns true for the outermost one.
    // end(true) of an inner transaction does nothing; end(false) of an inner
    // one makes the outermost one roll back even when it commits (and its
    // commit raises), as does a transaction the server rolled back.
    bool begin();
    void end(bool commit);
    // The conflict the calling thread's transaction lost (tqConnection::
    // conflict), or null: none lost, or the thread is in no transaction.
    const tqORMException* conflict();

private:
    // An idle connection that answers, or a new one (open).
    std::unique_ptr<tqConnection> take();
    // A new connection. One that the server dropped while it was being set
    // up (a node dying as it took it, a proxy whose node had just gone)
    // carried no statement of the caller's: it is opened again, up to
    // kOpenTries times, kOpenPause apart. Any other failure raises at once.
    std::unique_ptr<tqConnection> open();
    static constexpr int kOpenTries = 5;
    static constexpr std::chrono::milliseconds kOpenPause{200};
    void give(std::unique_ptr<tqConnection> connection);

    const tqConnectionSettings settings_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<tqConnection>> idle_;
    struct Pinned {
        std::unique_ptr<tqConnection> connection;
        int depth = 0;
        bool rollbackOnly = false;
    };
    // The calling thread's transaction connection, or null.
    tqConnection* pinnedConnection();
    std::map<std::thread::id, Pinned> pinned_;
};

}  // namespace tqorm
