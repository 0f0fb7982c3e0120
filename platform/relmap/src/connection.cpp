#include "connection.h"

#include <errmsg.h>
#include <poll.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "record_access.h"
#include "relmap/conflict_retry.h"
#include "relmap/exception.h"

namespace tqorm {

using cpp::lang::String;

namespace {

// Texts of the connection: utf8mb4 and strict modes, so an over-long text or
// a bad value is an error and never silently changed, and backslash escapes
// stay on (the escaping helpers rely on them).
const char* const kInitCommand =
    "SET SESSION sql_mode='STRICT_ALL_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ZERO_DATE,"
    "NO_ZERO_IN_DATE,NO_ENGINE_SUBSTITUTION'";

void initClientLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

// Errors after which the connection is known to be gone: every client-side
// failure (2000-2999, and the library's own 5000-5999 range, which holds its
// network read and write errors), the server's network errors (1152-1161; a
// packet over max_allowed_packet is 1153, after which the server hangs up),
// shutdown, a killed connection, and a client dropped for idling.
bool losesConnection(unsigned code) {
    return (code >= CR_MIN_ERROR && code <= CR_MAX_ERROR) || (code >= CER_MIN_ERROR && code <= CER_MAX_ERROR) ||
           (code >= 1152 && code <= 1161) || code == 1053 || code == 1927 || code == 4031;
}

const unsigned kUnknownSystemVariable = 1193;

bool isLockConflict(unsigned code) { return code == TQ_ERR_DEADLOCK || code == TQ_ERR_LOCK_WAIT_TIMEOUT; }

// What a statement of a transaction that lost a lock conflict raises
// instead of being sent, and what the transaction's commit raises: the
// conflict's number, with the server's error as the cause.
[[noreturn]] void raiseLost(const tqORMException& conflict, const char16_t* what) {
    const String reason = conflict.getErrorId() == TQ_ERR_DEADLOCK
                              ? String(u"the database server rolled the transaction back (deadlock)")
                              : String(u"the transaction was given up after a lock wait timeout");
    throw tqORMException(reason + String(u"; ") + String(what), conflict, conflict.getErrorId());
}

// On a cluster node, each statement first waits until the node has applied
// every write the cluster committed before it (reads, updates, deletes,
// inserts and SHOW): a connection reads what any connection, on any node,
// wrote just before.
const std::string kReadYourWrites = "SET SESSION wsrep_sync_wait = 15";

[[noreturn]] void raiseUsage(const char16_t* message) { throw tqORMException(String(message), TQ_ERR_CONNECTION); }

}  // namespace

tqConnectionSettings tqConnectionSettings::parse(const String& text) {
    tqConnectionSettings s;
    struct Key {
        const char16_t* name;
        std::string* target;  // null for the port
        bool seen;
    };
    Key keys[] = {{u"host", &s.host, false},         {u"port", nullptr, false},
                  {u"user", &s.user, false},         {u"password", &s.password, false},
                  {u"database", &s.database, false}, {u"socket", &s.socket, false}};
    for (const String& item : text.split(u",", true)) {
        const std::size_t eq = item.find(u'=');
        if (eq == String::NO_POSITION) raiseUsage(u"malformed connection text: an entry has no \"=\"");
        const String name = item.substring(0, eq).trim();
        Key* key = nullptr;
        for (Key& k : keys) {
            if (name == String(k.name)) key = &k;
        }
        // An unknown key is not echoed: with a stray comma it may be a piece
        // of the password.
        if (key == nullptr) raiseUsage(u"malformed connection text: an unknown key");
        if (key->seen) {
            throw tqORMException(String::format(u"connection text names \"%s\" twice", key->name),
                                 TQ_ERR_CONNECTION);
        }
        key->seen = true;
        if (key->target != nullptr) {
            *key->target = item.substring(eq + 1).toUtf8();
            continue;
        }
        const String digits = item.substring(eq + 1).trim();
        unsigned long port = 0;
        bool ok = !digits.isEmpty() && digits.getLength() <= 5;
        for (char16_t c : digits.str()) {
            ok = ok && c >= u'0' && c <= u'9';
            port = port * 10 + (c - u'0');
        }
        if (!ok || port == 0 || port > 65535) raiseUsage(u"malformed connection text: bad port");
        s.port = static_cast<unsigned>(port);
    }
    const bool seenHost = keys[0].seen;
    const bool seenUser = keys[2].seen;
    if (!seenUser || s.user.empty()) raiseUsage(u"malformed connection text: no user");
    // The client library takes the socket only for "localhost"; with the
    // default address it would silently connect over TCP instead.
    if (!s.socket.empty() && !seenHost) s.host = "localhost";
    return s;
}

tqConnection::tqConnection(const tqConnectionSettings& settings) {
    initClientLibrary();
    mysql_ = mysql_init(nullptr);
    if (mysql_ == nullptr) throw tqORMException(String(u"out of memory for a database connection"), TQ_ERR_CONNECTION);
    unsigned timeout = 10;
    unsigned ioTimeout = 600;
    unsigned localInfile = 0;
    mysql_optionsv(mysql_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_optionsv(mysql_, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_optionsv(mysql_, MYSQL_OPT_READ_TIMEOUT, &ioTimeout);
    mysql_optionsv(mysql_, MYSQL_OPT_WRITE_TIMEOUT, &ioTimeout);
    mysql_optionsv(mysql_, MYSQL_OPT_LOCAL_INFILE, &localInfile);
    mysql_optionsv(mysql_, MYSQL_INIT_COMMAND, kInitCommand);
    // Reconnecting inside the client library would resend a statement that
    // may have run, and would silently drop the session's transaction.
    my_bool reconnect = 0;
    mysql_optionsv(mysql_, MYSQL_OPT_RECONNECT, &reconnect);
    const char* socket = settings.socket.empty() ? nullptr : settings.socket.c_str();
    const char* db = settings.database.empty() ? nullptr : settings.database.c_str();
    if (mysql_real_connect(mysql_, settings.host.c_str(), settings.user.c_str(), settings.password.c_str(), db,
                           settings.port, socket, 0) == nullptr) {
        // The server's text names the account and address, never the password.
        const unsigned code = mysql_errno(mysql_);
        String message = String::format(u"cannot connect to the database server at %s port %u: %s",
                                        settings.socket.empty() ? settings.host : settings.socket,
                                        settings.port, mysql_error(mysql_));
        mysql_close(mysql_);
        mysql_ = nullptr;
        throw tqORMException(message, static_cast<int>(code));
    }
    try {
        joinCluster();
    } catch (...) {
        mysql_close(mysql_);
        mysql_ = nullptr;
        throw;
    }
}

void tqConnection::joinCluster() {
    // A server that does not know the variable is not a cluster node either.
    const std::string ask = "SELECT @@global.wsrep_on";
    if (mysql_real_query(mysql_, ask.data(), ask.size()) != 0) {
        if (mysql_errno(mysql_) == kUnknownSystemVariable) return;
        fail("setting up the connection failed");
    }
    MYSQL_RES* result = mysql_store_result(mysql_);
    if (result == nullptr) fail("setting up the connection failed");
    MYSQL_ROW row = mysql_fetch_row(result);
    const bool cluster = row != nullptr && row[0] != nullptr && std::string(row[0]) == "1";
    mysql_free_result(result);
    if (cluster && mysql_real_query(mysql_, kReadYourWrites.data(), kReadYourWrites.size()) != 0) {
        fail("setting up the connection failed");
    }
}

tqConnection::~tqConnection() {
    if (mysql_ != nullptr) mysql_close(mysql_);
}

void tqConnection::fail(const char* what) {
    // Taken before anything else talks to the server: the caller gets the
    // original message and number.
    const unsigned code = mysql_errno(mysql_);
    const String message = String::format(u"%s: %s (error %u)", what, mysql_error(mysql_), code);
    // A server may hang up after an error not on the list (one added by a
    // later version, say); a connection that does not answer now never goes
    // back to the pool.
    if (losesConnection(code) || mysql_ping(mysql_) != 0) broken_ = true;
    const tqORMException error(message, static_cast<int>(code));
    // After a deadlock the server has rolled back the whole transaction, so
    // what the caller ran next on this connection would be committed on its
    // own; after a lock wait timeout only the statement is undone, and a
    // transaction with a hole in it must not commit either.
    if (isLockConflict(code) && inTransaction_ && !conflict_) conflict_ = std::make_unique<tqORMException>(error);
    throw error;
}

int64_t tqConnection::run(const std::string& sql, std::vector<tqRecord>* rows) {
    if (rows == nullptr) return attempt(sql, nullptr);
    StoredResult result(nullptr, mysql_free_result);
    const int64_t count = attempt(sql, &result);
    if (result) {
        tqRecordAccess::ResultRows records(*rows, static_cast<std::size_t>(count), mysql_num_fields(result.get()));
        while (MYSQL_ROW row = mysql_fetch_row(result.get())) records.add(row, mysql_fetch_lengths(result.get()));
    }
    return count;
}

int64_t tqConnection::runStored(const std::string& sql, StoredResult& result) { return attempt(sql, &result); }

const std::string& tqConnection::utf8(const String& sql) {
    sql.toUtf8(utf8_);
    return utf8_;
}

int64_t tqConnection::attempt(const std::string& sql, StoredResult* kept) {
    if (broken_) throw tqORMException(String(u"the database connection was lost"), CR_SERVER_LOST);
    if (conflict_) raiseLost(*conflict_, u"no further statement of it runs");
    // A statement of its own that lost a lock conflict (a deadlock, a
    // certification conflict on a cluster, a lock wait timeout) was its own
    // transaction, undone whole by the server, so it is safe to send it
    // again, under the policy a transaction's runner follows. Inside a
    // transaction the caller gets the error: only the whole transaction can
    // be run again.
    tqConflictRetry retry;
    for (;;) {
        std::chrono::microseconds pause{0};
        try {
            return send(sql, kept);
        } catch (const tqORMException& e) {
            if (inTransaction_ || broken_ || !isLockConflict(static_cast<unsigned>(e.getErrorId())) ||
                !retry.next(pause)) {
                throw;
            }
        }
        std::this_thread::sleep_for(pause);
    }
}

void tqConnection::beginTransaction() {
    run("START TRANSACTION", nullptr);
    inTransaction_ = true;
    conflict_.reset();
}

void tqConnection::endTransaction(bool commit) {
    struct Outside {
        tqConnection* c;
        ~Outside() {
            c->inTransaction_ = false;
            c->conflict_.reset();
        }
    } outside{this};
    if (broken_) throw tqORMException(String(u"the database connection was lost"), CR_SERVER_LOST);
    send(commit ? "COMMIT" : "ROLLBACK", nullptr);
}

bool tqConnection::answers() {
    if (!broken_ && mysql_ping(mysql_) != 0) broken_ = true;
    return !broken_;
}

bool tqConnection::hungUp() {
    if (broken_) return true;
    // Between statements the server has nothing to say: anything readable
    // is its goodbye (end of stream after a restart or a kill, or an error
    // packet before it closes), and the connection cannot be used.
    pollfd watch{};
    watch.fd = static_cast<int>(mysql_get_socket(mysql_));
    watch.events = POLLIN | POLLRDHUP;
    if (watch.fd < 0 || ::poll(&watch, 1, 0) != 0) broken_ = true;
    return broken_;
}

int64_t tqConnection::send(const std::string& sql, StoredResult* kept) {
    if (mysql_real_query(mysql_, sql.data(), sql.size()) != 0) fail("statement failed");
    MYSQL_RES* result = mysql_store_result(mysql_);
    if (result == nullptr) {
        if (mysql_field_count(mysql_) != 0) fail("reading the result failed");
        return static_cast<int64_t>(mysql_affected_rows(mysql_));
    }
    StoredResult guard(result, mysql_free_result);
    const int64_t rows = static_cast<int64_t>(mysql_num_rows(result));
    if (kept != nullptr) *kept = std::move(guard);
    return rows;
}

const tqORMException* tqConnectionPool::conflict() {
    tqConnection* c = pinnedConnection();
    return c == nullptr ? nullptr : c->conflict();
}

tqConnectionPool::Lease::Lease(tqConnectionPool& pool) : pool_(pool) {
    connection_ = pool.pinnedConnection();
    if (connection_ == nullptr) {
        owned_ = pool.take();
        connection_ = owned_.get();
    }
}

tqConnectionPool::Lease::~Lease() {
    if (owned_) pool_.give(std::move(owned_));
}

tqConnection* tqConnectionPool::pinnedConnection() {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = pinned_.find(std::this_thread::get_id());
    return it == pinned_.end() ? nullptr : it->second.connection.get();
}

std::unique_ptr<tqConnection> tqConnectionPool::take() {
    for (;;) {
        std::unique_ptr<tqConnection> c;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (idle_.empty()) break;
            c = std::move(idle_.back());
            idle_.pop_back();
        }
        // Checked outside the lock; one that fails the check is closed here.
        // A connection is looked at without a round trip (a quick restart
        // leaves connections idle for less than the limit whose server has
        // gone), unless its last statement ended a moment ago: a server that
        // hangs up after that moment is as likely to do so during the
        // statement, which no look prevents. One idle for longer than the
        // limit also answers a ping.
        const auto idle = std::chrono::steady_clock::now() - c->idleSince();
        if (idle > kLookAfter && c->hungUp()) continue;
        if (idle <= kIdleCheck || c->answers()) return c;
    }
    return open();
}

std::unique_ptr<tqConnection> tqConnectionPool::open() {
    for (int attempt = 1;; ++attempt) {
        try {
            return std::make_unique<tqConnection>(settings_);
        } catch (const tqORMException& e) {
            const int code = e.getErrorId();
            const bool droppedWhileOpening =
                code == CR_SERVER_LOST || code == CR_SERVER_GONE_ERROR;
            if (!droppedWhileOpening || attempt >= kOpenTries) throw;
        }
        std::this_thread::sleep_for(kOpenPause);
    }
}

void tqConnectionPool::give(std::unique_ptr<tqConnection> connection) {
    std::vector<std::unique_ptr<tqConnection>> discarded;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!connection->broken()) {
            connection->markIdle();
            idle_.push_back(std::move(connection));
            return;
        }
        // A lost connection usually means the server went away: the idle
        // ones are as dead, so the next statement connects anew.
        discarded.swap(idle_);
    }
    // Closed outside the lock.
}

bool tqConnectionPool::begin() {
    const auto self = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = pinned_.find(self);
        if (it != pinned_.end()) {
            ++it->second.depth;
            return false;
        }
    }
    std::unique_ptr<tqConnection> c = take();
    try {
        c->beginTransaction();
    } catch (...) {
        give(std::move(c));
        throw;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    Pinned& p = pinned_[self];
    p.connection = std::move(c);
    p.depth = 1;
    return true;
}

void tqConnectionPool::end(bool commit) {
    std::unique_ptr<tqConnection> c;
    bool rollbackOnly = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = pinned_.find(std::this_thread::get_id());
        if (it == pinned_.end()) return;
        Pinned& p = it->second;
        if (!commit) p.rollbackOnly = true;
        if (--p.depth > 0) return;
        rollbackOnly = p.rollbackOnly;
        c = std::move(p.connection);
        pinned_.erase(it);
    }
    std::unique_ptr<tqORMException> lost;
    if (c->conflict() != nullptr) lost = std::make_unique<tqORMException>(*c->conflict());
    if (!commit) {
        try {
            c->endTransaction(false);
        } catch (const cpp::lang::Exception&) {
            // Rolling back during unwinding: the original error matters more,
            // and a connection that failed here is marked broken.
        }
        give(std::move(c));
        return;
    }
    try {
        if (lost || rollbackOnly) {
            // Even after the server's own rollback: the session must leave
            // the transaction state before the connection is reused.
            c->endTransaction(false);
            give(std::move(c));
            if (lost) raiseLost(*lost, u"nothing of it was committed");
            throw tqORMException(String(u"an inner transaction failed; the transaction was rolled back"),
                                 TQ_ERR_USAGE);
        }
        c->endTransaction(true);
    } catch (...) {
        if (c) give(std::move(c));
        throw;
    }
    give(std::move(c));
}

}  // namespace tqorm
