// The plans of the statements a call sent, read from the general log.
#include "kelvo_test/statement_plans.h"

#include <stdexcept>

#include "kelvo_test/database.h"

namespace kelvo {
namespace test {

namespace {

// Holds the server's named lock of the general log's users for its life,
// with the log on and empty; off and released at the end.
class GeneralLogTurn {
public:
    GeneralLogTurn() {
        if (scalar("SELECT GET_LOCK('kelvo_test_general_log', 300)") != "1") {
            throw std::runtime_error("the general log stayed taken by another test program");
        }
        exec("SET GLOBAL log_output = 'TABLE'");
        try {
            exec("TRUNCATE TABLE mysql.general_log");
        } catch (const std::runtime_error&) {
            // A server killed while it had the table open may leave it marked
            // crashed (a cluster node that the node-loss test killed): it is
            // repaired, on this server alone.
            exec("REPAIR LOCAL TABLE mysql.general_log");
            exec("TRUNCATE TABLE mysql.general_log");
        }
        exec("SET GLOBAL general_log = 1");
    }
    ~GeneralLogTurn() {
        try {
            exec("SET GLOBAL general_log = 0");
            exec("DO RELEASE_LOCK('kelvo_test_general_log')");
        } catch (const std::exception&) {
            // The lock goes with the connection at the latest.
        }
    }
    GeneralLogTurn(const GeneralLogTurn&) = delete;
    GeneralLogTurn& operator=(const GeneralLogTurn&) = delete;
};

// The statements of the library's connections (those on this test's
// database other than the support connection) that `call` sent and that
// match the LIKE pattern `like`.
std::vector<std::string> logged(const std::string& like, const std::function<void()>& call) {
    std::vector<std::vector<std::string>> rows;
    {
        GeneralLogTurn turn;
        call();
        exec("SET GLOBAL general_log = 0");
        rows = query(
            "SELECT CONVERT(argument USING utf8mb4) FROM mysql.general_log WHERE command_type = 'Query' AND "
            "thread_id IN (SELECT ID FROM information_schema.PROCESSLIST WHERE DB = DATABASE() AND "
            "ID <> CONNECTION_ID()) AND argument LIKE '" + like + "'");
    }
    std::vector<std::string> statements;
    for (const auto& row : rows) statements.push_back(row.at(0));
    return statements;
}

}  // namespace

std::vector<StatementPlan> plansOf(const std::string& table, const std::function<void()>& call) {
    std::vector<StatementPlan> plans;
    for (const std::string& statement : logged("SELECT%`" + table + "`%", call)) {
        for (const auto& row : query("EXPLAIN " + statement)) {
            if (row.at(2) == table) plans.push_back({statement, row.at(3), row.at(5), row.at(8), row.at(9)});
        }
    }
    return plans;
}

std::vector<std::string> statementsOf(const std::function<void()>& call) { return logged("%", call); }

}  // namespace test
}  // namespace kelvo
