// Snapshots for the tests that one account's operations never reach
// another account's rows: the rows of one account, as a snapshot of
// kelvo_test/table_rows.h (rows as text, byte for byte as the server gives
// them, sorted per table), beside every row of the database.
//
// An account's rows are found by its marks: for a column name, the values
// that name something of the account (its id in f_account_id, its jobs' ids
// in f_job_id, its clients' machine codes in f_client_mac, ...). A row of
// any table belongs to the account when one of its columns holds one of the
// marks of that column's name, so a row of another account that points at
// something of the account (a data source on its client, a body on its
// real-time job, a job in its group) counts too: writing one is reaching
// into the account. f_user_id counts only in tables without f_account_id:
// where both are, the account column says whose the row is.
#pragma once

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kelvo_test/manager_db.h"
#include "kelvo_test/outcomes.h"
#include "kelvo_test/table_rows.h"

namespace kelvo {
namespace test {

// Column name -> the values that mark a row as the account's.
using AccountMarks = std::map<std::string, std::vector<std::string>>;

// The values of the first column of a select, for a mark.
inline std::vector<std::string> markValues(const std::string& sql) {
    std::vector<std::string> values;
    for (const auto& row : query(sql)) values.push_back(row[0]);
    return values;
}

// The marks of account `accountId` in the tables of every subsystem, read
// now: what the account holds at the time of the call marks its rows.
inline AccountMarks accountMarks(long long accountId) {
    const std::string a = std::to_string(accountId);
    const std::string jobGroups = "SELECT f_job_group_id FROM t_job_group WHERE f_account_id = " + a;
    const std::string strategyGroups = "SELECT f_strategy_group_id FROM t_strategy_group WHERE f_account_id = " + a;
    const std::string clientMacs = "SELECT f_machine_code FROM t_client WHERE f_account_id = " + a;
    AccountMarks marks;
    marks["f_account_id"] = {a};
    marks["f_user_id"] = markValues("SELECT f_user_id FROM t_user WHERE f_account_id = " + a);
    marks["f_client_id"] = markValues("SELECT f_client_id FROM t_client WHERE f_account_id = " + a);
    marks["f_machine_code"] = markValues(clientMacs);
    marks["f_client_mac"] = markValues(clientMacs);
    marks["f_execbody_mac"] = markValues(clientMacs);
    marks["f_cluster_bind_id"] =
        markValues("SELECT f_cluster_bind_id FROM t_client_cluster_bind WHERE f_account_id = " + a);
    marks["f_job_group_id"] = markValues(jobGroups);
    marks["f_job_id"] = markValues("SELECT f_job_id FROM t_job WHERE f_job_group_id IN (" + jobGroups + ")");
    marks["f_rt_job_id"] = markValues("SELECT f_rt_job_id FROM t_rt_job WHERE f_account_id = " + a);
    marks["f_strategy_group_id"] = markValues(strategyGroups);
    marks["f_strategy_id"] =
        markValues("SELECT f_strategy_id FROM t_strategy WHERE f_strategy_group_id IN (" + strategyGroups + ")");
    marks["f_media_svr_id"] = markValues("SELECT f_media_svr_id FROM t_media_svr WHERE f_account_id = " + a);
    marks["f_execute_id"] = markValues("SELECT f_execute_id FROM t_execute WHERE f_account_id = " + a);
    return marks;
}

// The rows of every table that carry one of the marks, by table; a table
// without a marked row is left out.
inline TableRows accountRows(const AccountMarks& marks) {
    TableRows rows;
    for (const auto& table : query("SHOW TABLES")) {
        const auto columns = query("SHOW COLUMNS FROM `" + table[0] + "`");
        bool hasAccount = false;
        for (const auto& column : columns) hasAccount = hasAccount || column[0] == "f_account_id";
        std::string condition;
        for (const auto& column : columns) {
            const auto mark = marks.find(column[0]);
            if (mark == marks.end() || mark->second.empty()) continue;
            if (column[0] == "f_user_id" && hasAccount) continue;
            std::string values;
            for (const std::string& value : mark->second) {
                values += (values.empty() ? "" : ", ") + SqlValue(value).sql();
            }
            condition += (condition.empty() ? "" : " OR ") + ("`" + column[0] + "` IN (" + values + ")");
        }
        if (condition.empty()) continue;
        auto held = sortedRows("SELECT * FROM `" + table[0] + "` WHERE " + condition);
        if (!held.empty()) rows[table[0]] = held;
    }
    return rows;
}

// One call of one account's operation with ids or names of another
// account. `refused` is null for an operation that answers: `call` returns
// what came back as text, which must be `answer`; otherwise `refused` runs
// the call and checks the refusal (the operation's answer for an id it does
// not know: refusedWith, refusedNoRow).
struct MarkedAccountCase {
    const char* operation;
    std::function<std::string()> call;
    Outcome refused;
    std::string answer;
};

// Each case in turn, with the marks of account `other` read before it: the
// other account's rows, and every row pointing at something of it, are
// byte for byte as before; a refusal leaves every row of the database as it
// was; an answer is the expected one and holds nothing named with
// `otherMarker` (letter case ignored), the text every name and machine code
// of the other account holds.
inline void expectMarkedAccountUntouched(long long other, const std::string& otherMarker,
                                        const std::vector<MarkedAccountCase>& cases) {
    const auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    };
    for (const MarkedAccountCase& c : cases) {
        SCOPED_TRACE(c.operation);
        const AccountMarks marks = accountMarks(other);
        const TableRows otherBefore = accountRows(marks);
        const TableRows everyBefore = everyRow();
        std::string answer;
        expectOutcome(c.refused, [&] { answer = c.call(); });
        if (c.refused) {
            EXPECT_EQ(rowDifferences(everyBefore, everyRow()), "");
        } else {
            EXPECT_EQ(answer, c.answer);
            EXPECT_EQ(lower(answer).find(lower(otherMarker)), std::string::npos) << answer;
        }
        EXPECT_EQ(rowDifferences(otherBefore, accountRows(marks)), "");
    }
}

}  // namespace test
}  // namespace kelvo
