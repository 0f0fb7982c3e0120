// Connections to the server and the pool that hands them to statements.
// Internal to the mapping layer.
#pragma once

#include <mysql.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "corra/string.h"
#include "relmap/database.h"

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

// One open connection: utf8mb4, strict sql_mode with backslash escapes.
class tqConnection {
public:
    explicit tqConnection(const tqConnectionSettings& settings);
    ~tqConnection();
    tqConnection(const tqConnection&) = delete;
    tqConnection& operator=(const tqConnection&) = delete;

    // Runs one statement; rows (may be null) receive the result rows.
    // Returns the number of changed rows. Raises tqORMException; a failure
    // that lost the connection marks it broken.
    int64_t run(const std::string& sql, std::vector<tqRecord>* rows);
    int64_t lastInsertId() { return static_cast<int64_t>(mysql_insert_id(mysql_)); }
    bool broken() const { return broken_; }
    // A deadlock ended the transaction the connection was in.
    bool transactionLost() const { return transactionLost_; }
    void clearTransactionLost() { transactionLost_ = false; }

private:
    [[noreturn]] void fail(const char* what);

    MYSQL* mysql_ = nullptr;
    bool broken_ = false;
    bool transactionLost_ = false;
};

// Connections, reused between statements: a statement takes one, runs, and
// gives it back. A thread inside a transaction keeps its connection.
class tqConnectionPool {
public:
    explicit tqConnectionPool(tqConnectionSettings settings) : settings_(std::move(settings)) {}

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
    // commit raises).
    bool begin();
    void end(bool commit);

private:
    std::unique_ptr<tqConnection> take();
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
