/*
 * Gives each test executable its own database on the private server, plus one shared connection to
 * it guarded by a mutex. Every public function locks the single State. On first use, loadLocked
 * reads $KELVO_TEST_DB_DIR/env, builds the settings, recreates the database and waits until each
 * cluster node can open it; only then does it mark the state loaded. query, scalar and exec run
 * statements on the shared connection, while queryNode and dropTestDatabase use short-lived
 * connections of their own. dropTestDatabase resets the state, so a later call loads again.
 */
#include "kelvo_test/database.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace kelvo {
namespace test {

namespace {

// Appended to errors about a missing server or environment, so the message says how to start the
// server.
const char* const HOW_TO_RUN =
    "This test needs the private database server: run the tests through ctest in the build "
    "directory (e.g. `ctest -R <test>`), which starts the server before the tests that need it.";

// Fields are read and written only while mutex is held. loaded turns true only once the database
// exists and connection points at it.
struct State {
    std::mutex mutex;
    bool loaded = false;
    DbSettings settings;
    MYSQL* connection = nullptr;

    // Closes the shared connection at static destruction if dropTestDatabase has not already done
    // so.
    ~State() {
        if (connection != nullptr) mysql_close(connection);
    }
};

State& state() {
    // A function-local static, so its construction is thread-safe and happens on first use.
    static State s;
    return s;
}

std::runtime_error serverError(MYSQL* connection, const std::string& what) {
    return std::runtime_error(what + ": " + mysql_error(connection));
}

void run(MYSQL* c, const std::string& sql) {
    if (mysql_real_query(c, sql.data(), sql.size()) != 0) {
        throw serverError(c, "statement failed: " + sql);
    }
}

// On a cluster node (wsrep on) the session waits, before each statement,
// until the node has applied every write the cluster committed before it:
// what the code under test wrote through another node is then seen here. A
// server without the variable is a single server.
void readYourWrites(MYSQL* c) {
    const std::string ask = "SELECT @@global.wsrep_on";
    // A server without the variable fails this query; the session is then left unchanged and no
    // error escapes.
    if (mysql_real_query(c, ask.data(), ask.size()) != 0) return;
    MYSQL_RES* result = mysql_store_result(c);
    if (result == nullptr) return;
    MYSQL_ROW row = mysql_fetch_row(result);
    // Only the text "1" counts as on; no row or a NULL value leaves the session's default.
    const bool on = row != nullptr && row[0] != nullptr && std::string(row[0]) == "1";
    mysql_free_result(result);
    if (on) run(c, "SET SESSION wsrep_sync_wait = 15");
}

// How long a connection to a database this process created waits for it to
// appear: on a cluster the node a new connection lands on may not have
// applied the CREATE DATABASE yet.
const auto kDatabaseVisibleWait = std::chrono::seconds(60);
const unsigned kUnknownDatabase = 1049;

// A new connection to the server, to `database` or to none when null.
MYSQL* connect(const DbSettings& s, const char* database) {
    // The deadline is fixed once per call, so all retries together wait at most 60 seconds rather
    // than 60 per attempt.
    const auto giveUp = std::chrono::steady_clock::now() + kDatabaseVisibleWait;
    for (;;) {
        MYSQL* c = mysql_init(nullptr);
        if (c == nullptr) throw std::runtime_error("mysql_init failed: out of memory");
        const unsigned timeoutSeconds = 10;
        mysql_options(c, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        // Each attempt waits at most 10 seconds for the server.
        mysql_options(c, MYSQL_OPT_CONNECT_TIMEOUT, &timeoutSeconds);
        if (mysql_real_connect(c, s.host.c_str(), s.user.c_str(), s.password.c_str(), database, s.port,
                               nullptr, 0) != nullptr) {
            // The handle is closed if readYourWrites throws, so a failed setup leaves no open
            // connection.
            try {
                readYourWrites(c);
            } catch (...) {
                mysql_close(c);
                throw;
            }
            return c;
        }
        // Only an unknown database is retried, and only when one was named, every 100 ms until the
        // deadline; any other error is thrown at once.
        if (database != nullptr && mysql_errno(c) == kUnknownDatabase &&
            std::chrono::steady_clock::now() < giveUp) {
            mysql_close(c);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        // The error text is read before mysql_close frees the handle it comes from.
        std::runtime_error error = serverError(
            c, "cannot connect to the test database server at " + s.host + ":" +
                   std::to_string(s.port) + " as " + s.user + ". " + HOW_TO_RUN);
        mysql_close(c);
        throw error;
    }
}

std::vector<std::vector<std::string>> rowsOf(MYSQL* c, const std::string& sql) {
    run(c, sql);
    MYSQL_RES* result = mysql_store_result(c);
    // A null result is normal for a statement without a result set (field count 0); with columns
    // expected, it means the rows could not be read.
    if (result == nullptr) {
        if (mysql_field_count(c) != 0) throw serverError(c, "cannot read the result of: " + sql);
        return {};
    }
    std::vector<std::vector<std::string>> rows;
    const unsigned columns = mysql_num_fields(result);
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        // Lengths are used so that values holding zero bytes are copied whole.
        const unsigned long* lengths = mysql_fetch_lengths(result);
        std::vector<std::string> values;
        values.reserve(columns);
        for (unsigned i = 0; i < columns; ++i) {
            values.push_back(row[i] == nullptr ? std::string("NULL") : std::string(row[i], lengths[i]));
        }
        rows.push_back(std::move(values));
    }
    mysql_free_result(result);
    return rows;
}

// kelvo_t_<executable name as [a-z0-9_]>_<pid>, within the 64 characters a
// database name may have.
std::string databaseName() {
    std::string exe = "test";
    char path[4096];
    // One byte is left spare because readlink does not terminate the text, so n bounds the copy.
    // If readlink fails, the name stays "test".
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0) {
        std::string full(path, static_cast<std::size_t>(n));
        // With no slash, find_last_of gives npos, and npos + 1 wraps to 0, keeping the whole text.
        exe = full.substr(full.find_last_of('/') + 1);
    }
    std::string name;
    for (char c : exe) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        name += keep ? c : '_';
    }
    // The prefix (8) plus 40 plus "_" plus the pid's digits stays within 64. Example:
    // "Account-Tests" becomes kelvo_t_account_tests_4242 for pid 4242.
    if (name.size() > 40) name.resize(40);
    return "kelvo_t_" + name + "_" + std::to_string(static_cast<long>(getpid()));
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error(path + " cannot be read: the private database server is not running. " +
                                 HOW_TO_RUN);
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::string& required(const std::map<std::string, std::string>& env, const std::string& key,
                            const std::string& path) {
    auto it = env.find(key);
    if (it == env.end()) throw std::runtime_error(path + " lacks " + key);
    return it->second;
}

// The nodes of the server `s` names: those $KELVO_TEST_DB_DIR/nodes lists
// (a cluster), else the server itself.
std::vector<DbSettings> nodesOf(const DbSettings& s) {
    // loadLocked has already checked that KELVO_TEST_DB_DIR is set before either caller of this
    // function gets here.
    const std::string path = std::string(std::getenv("KELVO_TEST_DB_DIR")) + "/nodes";
    std::ifstream in(path);
    // Without a nodes file the server is a single one: the only entry is `s` itself, socket
    // included.
    if (!in) return {s};
    std::vector<DbSettings> nodes;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name, host;
        unsigned port = 0;
        // Each line is "name host port", and extra fields are ignored. Example: "n1 node1 3307"
        // gives host node1 on port 3307; a line that does not parse is skipped.
        if (!(fields >> name >> host >> port)) continue;
        DbSettings node = s;
        node.host = host;
        node.port = port;
        // Node entries drop the socket, so their connections go to host and port.
        node.socket.clear();
        nodes.push_back(std::move(node));
    }
    if (nodes.empty()) throw std::runtime_error(path + " names no node");
    return nodes;
}

// Loads the settings and creates the database; the caller holds the lock.
const DbSettings& loadLocked(State& st) {
    // Repeat calls return the cached settings without touching the server.
    if (st.loaded) return st.settings;

    const char* dir = std::getenv("KELVO_TEST_DB_DIR");
    if (dir == nullptr || *dir == '\0') {
        throw std::runtime_error(std::string("KELVO_TEST_DB_DIR is not set. ") + HOW_TO_RUN);
    }
    const std::string path = std::string(dir) + "/env";
    const std::map<std::string, std::string> env = detail::parseEnv(readFile(path));

    DbSettings s;
    s.host = required(env, "KELVO_DB_HOST", path);
    s.user = required(env, "KELVO_DB_USER", path);
    s.password = required(env, "KELVO_DB_PASSWORD", path);
    auto socket = env.find("KELVO_DB_SOCKET");
    if (socket != env.end()) s.socket = socket->second;
    const std::string& port = required(env, "KELVO_DB_PORT", path);
    char* end = nullptr;
    // errno is cleared so that an ERANGE from strtoul is not confused with a stale value.
    errno = 0;
    const unsigned long portNumber = std::strtoul(port.c_str(), &end, 10);
    // Rejects empty text, trailing characters, overflow and anything outside 1..65535. For
    // example, "3306x" fails at *end and "0" fails the range check.
    if (port.empty() || *end != '\0' || errno != 0 || portNumber == 0 || portNumber > 65535) {
        throw std::runtime_error(path + ": KELVO_DB_PORT is not a port number: " + port);
    }
    s.port = static_cast<unsigned>(portNumber);
    s.database = databaseName();

    // The third argument 1 overwrites any values already in the environment.
    if (setenv("KELVO_DB_USER", s.user.c_str(), 1) != 0 ||
        setenv("KELVO_DB_PASSWORD", s.password.c_str(), 1) != 0) {
        throw std::runtime_error("cannot export KELVO_DB_USER/KELVO_DB_PASSWORD");
    }

    // A database left behind by an earlier process with the same pid is
    // replaced, so every executable starts empty.
    MYSQL* c = connect(s, nullptr);
    // On any failure the connection is closed and st stays unloaded, so the next call starts over.
    try {
        run(c, "DROP DATABASE IF EXISTS `" + s.database + "`");
        run(c, "CREATE DATABASE `" + s.database + "` CHARACTER SET utf8mb4");
        if (mysql_select_db(c, s.database.c_str()) != 0) {
            throw serverError(c, "cannot use database " + s.database);
        }
        // The code under test opens connections of its own: they must find
        // the database on whichever node they land.
        for (const DbSettings& node : nodesOf(s)) mysql_close(connect(node, s.database.c_str()));
    } catch (...) {
        mysql_close(c);
        throw;
    }
    // st is changed only after every step has succeeded, and any earlier shared connection is
    // replaced.
    if (st.connection != nullptr) mysql_close(st.connection);
    st.connection = c;
    st.settings = s;
    st.loaded = true;
    return st.settings;
}

MYSQL* connectionLocked(State& st) {
    const DbSettings& s = loadLocked(st);
    if (st.connection == nullptr) st.connection = connect(s, s.database.c_str());
    return st.connection;
}

}  // namespace

const DbSettings& dbSettings() {
    State& st = state();
    // The lock is held through the first load, so concurrent first callers create the database
    // only once.
    std::lock_guard<std::mutex> lock(st.mutex);
    return loadLocked(st);
}

std::string connectionText() {
    const DbSettings& s = dbSettings();
    // Values are joined as given, with no escaping of commas or equals signs.
    return "host=" + s.host + ",port=" + std::to_string(s.port) + ",user=" + s.user +
           ",password=" + s.password + ",database=" + s.database;
}

MYSQL* rawConnection() {
    State& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    return connectionLocked(st);
}

std::vector<std::vector<std::string>> query(const std::string& sql) {
    State& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    // The lock covers both the statement and reading its rows, so calls from different threads do
    // not interleave on the shared connection.
    return rowsOf(connectionLocked(st), sql);
}

std::string scalar(const std::string& sql) {
    const auto rows = query(sql);
    // Zero rows, several rows or several columns all throw.
    if (rows.size() != 1 || rows[0].size() != 1) throw std::runtime_error("not one value: " + sql);
    return rows[0][0];
}

void exec(const std::string& sql) {
    State& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    MYSQL* c = connectionLocked(st);
    run(c, sql);
    // Any result set is read and freed, so the connection is ready for the next statement.
    MYSQL_RES* result = mysql_store_result(c);
    if (result != nullptr) mysql_free_result(result);
}

int64_t keyGeneratedFrom(int64_t counter) {
    const auto rows = query("SELECT @@auto_increment_increment, @@auto_increment_offset");
    const int64_t increment = std::stoll(rows.at(0).at(0));
    const int64_t offset = std::stoll(rows.at(0).at(1));
    // A counter at or below the offset gives the offset itself.
    if (counter <= offset) return offset;
    // Rounds up to the next key of this node's series. Example: increment 3, offset 2, counter 10
    // gives (10-2+3-1)/3 = 3, then 3*3 = 9, then 2+9 = 11. On a single server (increment 1, offset
    // 1) the result is the counter itself.
    return offset + (counter - offset + increment - 1) / increment * increment;
}

std::string hex(const std::string& bytes) {
    std::string out;
    char digits[3];
    for (unsigned char c : bytes) {
        // Three bytes hold two digits and the terminator; iterating as unsigned char keeps bytes
        // above 127 from printing as negative values.
        std::snprintf(digits, sizeof digits, "%02X", c);
        out += digits;
    }
    return out;
}

std::vector<DbSettings> serverNodes() { return nodesOf(dbSettings()); }

std::vector<std::vector<std::string>> queryNode(const DbSettings& node, const std::string& sql) {
    // No database is selected here, so statements must name their tables with the database.
    MYSQL* c = connect(node, nullptr);
    try {
        auto rows = rowsOf(c, sql);
        mysql_close(c);
        return rows;
    } catch (...) {
        mysql_close(c);
        throw;
    }
}

void dropTestDatabase() {
    State& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    if (!st.loaded) return;
    // The shared connection may be broken or busy with a test's leftovers;
    // a connection of its own makes the drop independent of it.
    if (st.connection != nullptr) {
        mysql_close(st.connection);
        st.connection = nullptr;
    }
    // Cleared before the drop, so even if the drop throws, a later dbSettings creates a fresh
    // database.
    st.loaded = false;
    MYSQL* c = connect(st.settings, nullptr);
    try {
        run(c, "DROP DATABASE IF EXISTS `" + st.settings.database + "`");
    } catch (...) {
        mysql_close(c);
        throw;
    }
    mysql_close(c);
}

namespace detail {

std::map<std::string, std::string> parseEnv(const std::string& text) {
    std::map<std::string, std::string> env;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Strips a trailing carriage return, so files with CRLF line endings parse the same way.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Lines of only spaces or tabs are skipped; only a # in the first column marks a comment.
        if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') continue;
        const std::size_t eq = line.find('=');
        // eq == 0 rejects a line with an empty key.
        if (eq == std::string::npos || eq == 0) {
            throw std::runtime_error("env file: a line is not of the form KEY=VALUE");
        }
        // Messages name the key only: the value may be a password.
        const std::string key = line.substr(0, eq);
        std::string value;
        bool quoted = false;
        // Single quotes toggle quoting and are dropped, and inside them a backslash is literal.
        // Outside quotes, a backslash takes the next character as is. Example: a'b c'\' gives ab
        // c'.
        for (std::size_t i = eq + 1; i < line.size(); ++i) {
            const char c = line[i];
            if (quoted) {
                if (c == '\'') {
                    quoted = false;
                } else {
                    value += c;
                }
            } else if (c == '\'') {
                quoted = true;
            } else if (c == '\\') {
                if (++i == line.size()) throw std::runtime_error("env file: " + key + " ends in a backslash");
                value += line[i];
            } else {
                value += c;
            }
        }
        if (quoted) throw std::runtime_error("env file: unclosed quote in the value of " + key);
        // When a key repeats, the last value wins.
        env[key] = value;
    }
    return env;
}

}  // namespace detail

}  // namespace test
}  // namespace kelvo
