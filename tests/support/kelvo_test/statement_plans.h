// What the server planned for the statements a call sent: the general log
// of the library's own connections, each statement explained again, so that
// a test can tell an index read from a scan or a sort on a small data set
// (the library names the indexes it pages on, which makes these plans the
// same on any data).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kelvo {
namespace test {

// One statement and the EXPLAIN row of the table asked about.
struct StatementPlan {
    std::string statement;
    std::string type;   // "ref", "range", "index", "ALL", ...
    std::string key;    // the index read, "PRIMARY", or "NULL"
    std::string rows;   // the server's estimate
    std::string extra;  // "Using index", "Using filesort", ...
};

// The selects naming `table` that the library's connections (those on this
// test's database other than the support connection) sent while `call` ran,
// in the order sent, each with its EXPLAIN row for `table`. The general log
// is the server's own, and test programs run at once: they take turns
// through a named lock on the server, so that none turns the log off or
// empties it under another. The sessions and the log are a node's own: a
// test on several nodes skips (serverNodes()). A failure raises
// std::runtime_error; the log is off again whatever `call` does.
std::vector<StatementPlan> plansOf(const std::string& table, const std::function<void()>& call);

// Every statement the library's connections sent while `call` ran, in the
// order sent, read from the general log as plansOf reads it (and with the
// same turns, the same node-only sessions, the same failures).
std::vector<std::string> statementsOf(const std::function<void()>& call);

}  // namespace test
}  // namespace kelvo
