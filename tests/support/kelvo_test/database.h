// The test database of one test executable.
//
// ctest starts a private server (scripts/db.sh, fixture "db") and tells every
// test where it is through KELVO_TEST_DB_DIR; db.sh leaves the connection
// settings in $KELVO_TEST_DB_DIR/env. On first use this executable gets its
// own fresh, empty database on that server; it is dropped when the tests of
// the executable have run.
//
// The server may also be a cluster (scripts/cluster.sh, fixture "cluster",
// `ctest -C Cluster -L cluster`): the settings then name its HAProxy, and
// $KELVO_TEST_DB_DIR/nodes lists its nodes. The connections made here then
// see every write the cluster committed before each statement, whichever
// node they are on; the database this process creates is visible on every
// node before the first test runs.
//
// Every function here throws std::runtime_error when something fails: the
// server is not reachable, KELVO_TEST_DB_DIR or the env file is missing (the
// message then says to run the tests through ctest), or the server rejects a
// statement (the message carries the server's text). Inside a test body
// GoogleTest reports such an exception as a failure of that test.
//
// The functions may be called from several threads; the shared connection
// itself (rawConnection) must be used by one thread at a time.
#pragma once

#include <mysql.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kelvo {
namespace test {

struct DbSettings {
    std::string host;
    unsigned port = 0;
    std::string socket;
    std::string user;
    std::string password;
    // kelvo_t_<executable name>_<pid>
    std::string database;
};

// The settings of the private server and this executable's database. The
// first call reads the env file, exports KELVO_DB_USER and KELVO_DB_PASSWORD
// into the process environment (for code under test that reads them) and
// creates the database. The reference stays valid until the process ends.
const DbSettings& dbSettings();

// The settings in the library's connection text form:
// "host=...,port=...,user=...,password=...,database=...".
std::string connectionText();

// The one connection the support library keeps open to the test database
// (character set utf8mb4). The support library owns it: do not close it.
MYSQL* rawConnection();

// Runs one statement on rawConnection() and returns its rows, every value as
// text and SQL NULL as the text "NULL". A statement without a result set gives
// no rows.
std::vector<std::vector<std::string>> query(const std::string& sql);

// The one value of a statement that gives one row of one column, in query's
// text form; any other result throws std::runtime_error.
std::string scalar(const std::string& sql);

// Runs one statement on rawConnection(), discarding any result set.
void exec(const std::string& sql);

// The server itself, one entry per node of a cluster: the settings of
// dbSettings() with each node's own address (no socket). A single server
// gives one entry, dbSettings() itself.
std::vector<DbSettings> serverNodes();

// Runs one statement on a connection of its own to `node` (an entry of
// serverNodes(), no database selected), closed afterwards; rows as query().
std::vector<std::vector<std::string>> queryNode(const DbSettings& node, const std::string& sql);

// The key a table's AUTO_INCREMENT column is given next when the table's
// counter is `counter` (ALTER TABLE ... AUTO_INCREMENT = counter, or the
// greatest key plus one): `counter` itself on a single server. A cluster
// node hands out only the keys of its own series (its auto_increment_offset
// plus a multiple of auto_increment_increment, so that two nodes never give
// the same key): there, the first of them at or above `counter`. Asked on
// rawConnection(), which is on the node the code under test writes to (the
// cluster's HAProxy sends every session to one node).
int64_t keyGeneratedFrom(int64_t counter);

// The bytes as upper-case hexadecimal digits, as SQL's HEX() shows a text.
std::string hex(const std::string& bytes);

// Drops the database (if one was created) and closes the connection. The
// support library's main calls it once all tests have run; a later
// dbSettings() would create a fresh database.
void dropTestDatabase();

namespace detail {
// The KEY=VALUE lines of an env file written by db.sh, with the shell quoting
// of the values undone ('...' quotes and backslash escapes). Blank lines and
// lines starting with # are skipped; a line without '=' or with an unclosed
// quote throws std::runtime_error.
std::map<std::string, std::string> parseEnv(const std::string& text);
}  // namespace detail

}  // namespace test
}  // namespace kelvo
