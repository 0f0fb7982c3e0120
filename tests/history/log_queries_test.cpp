// Console logs: the pages of each kind with their totals and filters, the
// exports, and what a failed call leaves behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "history/log_manager.h"
#include "kelvo_test/manager_db.h"
#include "relmap/relmap.h"
#include "rows_read.h"
#include "statement_plans.h"

namespace {

namespace kt = kelvo::test;
using Ids = std::vector<int64_t>;

// Fixture for the console-log queries of tqLogDBManager. Tests fill t_log through the support
// connection, either with addLog and kt::insertRow or in bulk with kt::exec. They then call the
// manager and compare the ids of the items it returns against ids read straight from the table.
// stale() supplies a result that is already filled in, so a test can tell which fields a call
// replaced and which it left alone.
class ConsoleLogQueries : public kt::ManagersTest<tqLogDBManager> {
protected:
    // A t_log row written by the support connection.
    static int64_t addLog(int64_t account, int kind, int64_t owner, int infoType = 1, int category = 1) {
        // Returns what kt::insertRow returns, which the tests use as the new f_log_id. Severity
        // (info type) and activity (category) both default to 1. The casts give the int64
        // arguments the long long type that the column list takes.
        return kt::insertRow("t_log", {{"f_account_id", static_cast<long long>(account)},
                                       {"f_log_type", kind},
                                       {"f_belong_id", static_cast<long long>(owner)},
                                       {"f_info_type", infoType},
                                       {"f_log_category", category},
                                       {"f_log_desc", "d"}});
    }

    // Keeps item order, so comparing these vectors checks the sort order as well as which rows
    // came back.
    static Ids ids(const tqLogsInfo& info) {
        Ids out;
        for (const tqConsoleLogItem& item : info.items) out.push_back(item.logId);
        return out;
    }
    // `made` holds ids in insertion order; the tests expect pages newest id first, so the reversed
    // list is the expected order.
    static Ids newestFirst(Ids made) { return Ids(made.rbegin(), made.rend()); }

    // A page result the call must replace or keep.
    static tqLogsInfo stale() {
        tqLogsInfo info;
        // None of these values can come from the tests' data: 77 and 66 cannot be a total or start
        // the calls report here, and -5 cannot be a log id. Seeing them after a call means the
        // call kept them.
        info.logNum = 77;
        info.start = 66;
        info.items.resize(2);
        info.items[0].logId = -5;
        return info;
    }
};

// Three rows of kind 0 for owner 2 of account 1: a bare one, one with every column set, and one
// with an unusual error flag, inserted in that order.
TEST_F(ConsoleLogQueries, RowsBecomeItemsNewestFirst) {
    const int64_t plain = addLog(1, LOGS_TYPE_USER, 2);
    const int64_t withError = kt::insertRow(
        "t_log", {{"f_account_id", 1}, {"f_log_type", 0}, {"f_belong_id", 2}, {"f_info_type", 3},
                  {"f_log_category", 4}, {"f_log_source", 9}, {"f_log_time", 123456789012LL},
                  {"f_log_desc", "it's <done>"}, {"f_has_expt", 1}, {"f_error_id", 9876543210LL},
                  {"f_error_add", "disk 'D' full"}});
    const int64_t oddFlag = kt::insertRow(
        "t_log", {{"f_account_id", 1}, {"f_log_type", 0}, {"f_belong_id", 2}, {"f_has_expt", 2},
                  {"f_error_id", 5}, {"f_error_add", "x"}, {"f_log_desc", "odd"}});

    // Starting from stale() shows the page replaces the items, the total and the start, not only
    // appends.
    tqLogsInfo page = stale();
    manager->getUserLogs(1, 2, 0, 10, page, 0);
    EXPECT_EQ(ids(page), (Ids{oddFlag, withError, plain}));
    EXPECT_EQ(page.logNum, 3);
    EXPECT_EQ(page.start, 0);

    // Newest first puts oddFlag at index 0, so the fully set row is index 1. f_info_type comes
    // back as logType and f_log_category as eventType.
    const tqConsoleLogItem& e = page.items[1];
    EXPECT_EQ(e.logType, 3);
    EXPECT_EQ(e.eventType, 4);
    EXPECT_EQ(e.logSource, 9);
    EXPECT_EQ(e.loggedTime, 123456789012LL);
    EXPECT_EQ(e.logDesc.toUtf8(), "it's <done>");
    EXPECT_TRUE(e.hasExpt);
    EXPECT_EQ(e.errId, 9876543210LL);
    EXPECT_EQ(e.logAdd.toUtf8(), "disk 'D' full");

    // Only a stored 1 is an error; the error columns are read as stored.
    EXPECT_FALSE(page.items[0].hasExpt);
    EXPECT_EQ(page.items[0].errId, 5);
    EXPECT_EQ(page.items[0].logAdd.toUtf8(), "x");
    // NULL error columns read as none.
    EXPECT_FALSE(page.items[2].hasExpt);
    EXPECT_EQ(page.items[2].errId, 0);
    EXPECT_EQ(page.items[2].logAdd.toUtf8(), "");

    // The export lists the same items in the same order.
    tqLogsInfo all;
    // The export takes no position or count; the trailing 0, as in the page call, applies no
    // severity filter.
    manager->exportUserLogs(1, 2, all, 0);
    ASSERT_EQ(ids(all), ids(page));
    EXPECT_EQ(all.items[1].logDesc.toUtf8(), "it's <done>");
    EXPECT_EQ(all.items[1].errId, 9876543210LL);
    EXPECT_EQ(all.items[1].loggedTime, 123456789012LL);
}

TEST_F(ConsoleLogQueries, PagingEdges) {
    Ids made;
    // Five system logs of account 1. The one log of account 2 must appear in no page and in no
    // total.
    for (int i = 0; i < 5; ++i) made.push_back(addLog(1, LOGS_TYPE_SYSTEM, 0));
    addLog(2, LOGS_TYPE_SYSTEM, 0);
    const Ids order = newestFirst(made);

    const struct {
        const char* what;
        int32_t start, count;
        Ids expected;
    } pages[] = {
        {"first page", 0, 2, {order[0], order[1]}},
        {"second page", 2, 2, {order[2], order[3]}},
        {"last, short page", 4, 2, {order[4]}},
        {"count 0: every row from start", 1, 0, {order[1], order[2], order[3], order[4]}},
        {"count 0 from the first row", 0, 0, order},
        {"start at the end", 5, 2, {}},
        {"start beyond the rows", 50, 2, {}},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.what);
        tqLogsInfo info = stale();
        // Example: start 4, count 2 finds only order[4], because five rows hold positions 0 to 4.
        // A count of 0 removes the limit.
        manager->getSysLogs(1, p.start, p.count, info, 0);
        EXPECT_EQ(ids(info), p.expected);
        EXPECT_EQ(info.logNum, 5);  // the total whatever the page
        // The requested start is echoed even when it lies past the last row.
        EXPECT_EQ(info.start, p.start);
    }

    // Consecutive pages are disjoint and together give every row once.
    std::set<int64_t> seen;
    // Starts 0, 2 and 4 give pages of 2, 2 and 1 rows, which together cover all five rows.
    for (int32_t start = 0; start < 6; start += 2) {
        tqLogsInfo info;
        manager->getSysLogs(1, start, 2, info, 0);
        for (int64_t id : ids(info)) EXPECT_TRUE(seen.insert(id).second) << id;
    }
    EXPECT_EQ(seen, std::set<int64_t>(made.begin(), made.end()));
}

TEST_F(ConsoleLogQueries, EachOperationListsItsKindOfItsAccountAndOwner) {
    // Two logs of every kind for owner 2 of account 1, and the rows no
    // operation for (account 1, owner 2) may list.
    std::vector<Ids> of(6);
    // Kinds 0 to 5, with each kind's two owner-2 rows placed around one row of owner 3 and one of
    // account 9. This makes sure the filter, not the position, decides what is listed.
    for (int kind = 0; kind < 6; ++kind) {
        of[kind].push_back(addLog(1, kind, 2));
        addLog(1, kind, 3);  // another owner: listed by the account forms only
        addLog(9, kind, 2);  // another account
        of[kind].push_back(addLog(1, kind, 2));
    }
    using Page = std::function<void(tqLogDBManager*, tqLogsInfo&)>;
    using Export = std::function<void(tqLogDBManager*, tqLogsInfo&)>;
    // byOwner tells whether the operation filters on f_belong_id. The page uses count 10, which
    // exceeds every kind's rows, so the page is the whole list and can be compared with the
    // export.
    const struct {
        const char* what;
        int kind;
        bool byOwner;
        Page page;
        Export all;
    } cases[] = {
        {"user", 0, true, [](tqLogDBManager* m, tqLogsInfo& i) { m->getUserLogs(1, 2, 0, 10, i, 0); },
         [](tqLogDBManager* m, tqLogsInfo& i) { m->exportUserLogs(1, 2, i, 0); }},
        {"client", 1, true, [](tqLogDBManager* m, tqLogsInfo& i) { m->getClientLogs(1, 2, 0, 10, i, 0); },
         [](tqLogDBManager* m, tqLogsInfo& i) { m->exportClientLogs(1, 2, i, 0); }},
        {"system", 2, false, [](tqLogDBManager* m, tqLogsInfo& i) { m->getSysLogs(1, 0, 10, i, 0); },
         [](tqLogDBManager* m, tqLogsInfo& i) { m->exportSysLogs(1, i, 0); }},
        {"access", 3, false, [](tqLogDBManager* m, tqLogsInfo& i) { m->getAccessLogs(1, 0, 10, i, 0); },
         [](tqLogDBManager* m, tqLogsInfo& i) { m->exportAccessLogs(1, i, 0); }},
        {"RAID", 4, false, [](tqLogDBManager* m, tqLogsInfo& i) { m->getRaidLogs(1, 0, 10, i, 0); },
         [](tqLogDBManager* m, tqLogsInfo& i) { m->exportRaidLogs(1, i, 0); }},
        {"audit", 5, true, [](tqLogDBManager* m, tqLogsInfo& i) { m->getUserAuditLogs(1, 2, 0, 10, i, 0); },
         [](tqLogDBManager* m, tqLogsInfo& i) { m->exportAuditLogs(1, 2, i, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tqLogsInfo page;
        c.page(manager, page);
        std::set<int64_t> expected(of[c.kind].begin(), of[c.kind].end());
        if (!c.byOwner) {
            // Any owner of the account: the account forms ignore f_belong_id.
            for (const auto& row : kt::query("SELECT f_log_id FROM t_log WHERE f_account_id = 1 AND f_log_type = " +
                                             std::to_string(c.kind))) {
                expected.insert(std::stoll(row[0]));
            }
            // Two owner-2 rows plus the one owner-3 row of this kind.
            EXPECT_EQ(expected.size(), 3u);
        }
        const Ids pageIds = ids(page);
        EXPECT_EQ(std::set<int64_t>(pageIds.begin(), pageIds.end()), expected);
        EXPECT_EQ(page.logNum, static_cast<int64_t>(expected.size()));

        tqLogsInfo all = stale();
        c.all(manager, all);
        // The export must return the same ids in the same order as the page.
        EXPECT_EQ(ids(all), pageIds);
        EXPECT_EQ(all.logNum, 77);  // the export sets no total or start
        EXPECT_EQ(all.start, 66);
    }
}

TEST_F(ConsoleLogQueries, FiltersOnSeverityAndTheAuditPageOnActivity) {
    // Owner 2's user and audit logs of account 1 with severity (info type)
    // and activity (category) crossed: (2,1), (2,2), (1,2), (3,3).
    const int pairs[][2] = {{2, 1}, {2, 2}, {1, 2}, {3, 3}};
    Ids userLogs, auditLogs;
    for (const auto& p : pairs) {
        userLogs.push_back(addLog(1, LOGS_TYPE_USER, 2, p[0], p[1]));
        auditLogs.push_back(addLog(1, LOGS_TYPE_AUDIT, 2, p[0], p[1]));
    }
    // System logs of severities 2 and 1. They are neither user nor audit logs, so only the system
    // case may list them, and severity 1 keeps only the second.
    addLog(1, LOGS_TYPE_SYSTEM, 0, 2, 2);
    const int64_t systemInfo = addLog(1, LOGS_TYPE_SYSTEM, 0, 1, 2);

    const struct {
        const char* what;
        std::function<void(tqLogsInfo&)> call;
        Ids expected;
        // paged is false for the exports, whose total stays at stale()'s 77.
        bool paged;
    } cases[] = {
        {"user page, no filter", [this](tqLogsInfo& i) { manager->getUserLogs(1, 2, 0, 10, i, 0); },
         newestFirst(userLogs), true},
        {"user page, severity 2", [this](tqLogsInfo& i) { manager->getUserLogs(1, 2, 0, 10, i, 2); },
         {userLogs[1], userLogs[0]}, true},
        {"user export, severity 2", [this](tqLogsInfo& i) { manager->exportUserLogs(1, 2, i, 2); },
         {userLogs[1], userLogs[0]}, false},
        {"audit page, activity 2", [this](tqLogsInfo& i) { manager->getUserAuditLogs(1, 2, 0, 10, i, 2); },
         {auditLogs[2], auditLogs[1]}, true},
        {"audit page, activity 3", [this](tqLogsInfo& i) { manager->getUserAuditLogs(1, 2, 0, 10, i, 3); },
         {auditLogs[3]}, true},
        {"audit export, severity 2", [this](tqLogsInfo& i) { manager->exportAuditLogs(1, 2, i, 2); },
         {auditLogs[1], auditLogs[0]}, false},
        {"audit page, no filter", [this](tqLogsInfo& i) { manager->getUserAuditLogs(1, 2, 0, 10, i, 0); },
         newestFirst(auditLogs), true},
        {"user page, a severity no row has", [this](tqLogsInfo& i) { manager->getUserLogs(1, 2, 0, 10, i, 7); },
         {}, true},
        {"system page, severity 1", [this](tqLogsInfo& i) { manager->getSysLogs(1, 0, 10, i, 1); },
         {systemInfo}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tqLogsInfo info = stale();
        c.call(info);
        EXPECT_EQ(ids(info), c.expected);
        // The total counts with the same condition, filter included.
        EXPECT_EQ(info.logNum, c.paged ? static_cast<int64_t>(c.expected.size()) : 77);
    }

    // A page of one filtered row among several: the total is the filter's.
    tqLogsInfo first;
    // Count 1 keeps the newer of the two activity-2 audit logs, but the total still counts both.
    manager->getUserAuditLogs(1, 2, 0, 1, first, 2);
    EXPECT_EQ(ids(first), (Ids{auditLogs[2]}));
    EXPECT_EQ(first.logNum, 2);
}

TEST_F(ConsoleLogQueries, ASeverityIsReadThroughItsIndex) {
    // 300 logs of each account kind of account 1, the errors only among the
    // oldest twenty of each; other kinds and accounts between them.
    kt::exec("INSERT INTO t_log (f_account_id, f_log_type, f_info_type, f_log_desc) SELECT 1 + (seq DIV 6) % 2, "
             "seq % 6, IF(seq < 120 AND seq % 12 < 6, " + std::to_string(LOG_INFO_TYPE_ERROR) +
             ", 1 + seq % 2), 'd' FROM seq_0_to_3599");
    const struct {
        const char* what;
        tqLogsType kind;
        std::function<void(tqLogsInfo&, int32_t, int32_t)> page;
        std::function<void(tqLogsInfo&)> all;
    } cases[] = {
        {"system", LOGS_TYPE_SYSTEM,
         [this](tqLogsInfo& i, int32_t s, int32_t n) { manager->getSysLogs(1, s, n, i, 3); },
         [this](tqLogsInfo& i) { manager->exportSysLogs(1, i, 3); }},
        {"access", LOGS_TYPE_ACCESS,
         [this](tqLogsInfo& i, int32_t s, int32_t n) { manager->getAccessLogs(1, s, n, i, 3); },
         [this](tqLogsInfo& i) { manager->exportAccessLogs(1, i, 3); }},
        {"RAID", LOGS_TYPE_RAID, [this](tqLogsInfo& i, int32_t s, int32_t n) { manager->getRaidLogs(1, s, n, i, 3); },
         [this](tqLogsInfo& i) { manager->exportRaidLogs(1, i, 3); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ids errors;
        for (const auto& row : kt::query("SELECT f_log_id FROM t_log WHERE f_account_id = 1 AND f_log_type = " +
                                         std::to_string(c.kind) + " AND f_info_type = 3 ORDER BY f_log_id DESC")) {
            errors.push_back(std::stoll(row[0]));
        }
        ASSERT_EQ(errors.size(), 10u);

        tqLogsInfo info;
        // The page's index entries and the count's, not the kind's other
        // logs that a walk down the account's index or the key would pass.
        EXPECT_LE(kt::stepsOf(db, [&] { c.page(info, 2, 3); }), 2 * 11);
        // Start 2, count 3 takes the third to fifth newest errors.
        EXPECT_EQ(ids(info), (Ids{errors[2], errors[3], errors[4]}));
        EXPECT_EQ(info.logNum, 10);

        tqLogsInfo all;
        c.all(all);
        // The export lists all ten errors, newest first, with no position or count.
        EXPECT_EQ(ids(all), errors);
    }
}

// 3600 logs: two accounts, every kind, owners 2 and 3, severities and
// activities 1 to 3 crossed, each combination spread over the whole key
// range (150 of each account, kind and owner; 50 of those per severity).
void addManyLogs() {
    // Account changes every row, kind every 2 rows, owner every 12, severity every 24 and category
    // every 72. The pattern repeats every 216 rows, so each combination recurs across the whole id
    // range instead of clustering.
    kt::exec("INSERT INTO t_log (f_account_id, f_log_type, f_belong_id, f_info_type, f_log_category, f_log_desc) "
             "SELECT 1 + seq % 2, (seq DIV 2) % 6, 2 + (seq DIV 12) % 2, 1 + (seq DIV 24) % 3, "
             "1 + (seq DIV 72) % 3, CONCAT('d', seq) FROM seq_0_to_3599");
}

// The log ids a plain select of the table gives, in its order.
Ids logIdsOf(const std::string& sql) {
    Ids out;
    // Parses the first column of each row as an int64 id.
    for (const auto& row : kt::query(sql)) out.push_back(std::stoll(row[0]));
    return out;
}

// A page far into the logs of an owner, of an account, and either filtered:
// the page is the one an ordered select of the table with that offset gives,
// the total counts the condition, and only the page's own rows are read
// whole (the skipped ones and the count are index entries).
TEST_F(ConsoleLogQueries, DeepPagesReadWholeRowsOfTheirOwnKeysAlone) {
    if (kt::serverNodes().size() > 1) GTEST_SKIP() << "one server only";
    addManyLogs();
    const std::string owner = "f_account_id = 1 AND f_belong_id = 2 AND ";
    // Starts leave at least ten rows after them. For example, an owner's client logs number 150,
    // so start 100 still has a full page; the owner's severity-3 user logs number 50, so start 30
    // does too.
    const struct {
        const char* what;
        std::string condition;
        std::string index;
        int32_t start;
        std::function<void(tqLogsInfo&, int32_t)> page;
    } cases[] = {
        {"client logs of an owner", owner + "f_log_type = 1", "ix_f_belong_id_f_account_id_f_log_type", 100,
         [this](tqLogsInfo& i, int32_t s) { manager->getClientLogs(1, 2, s, 10, i, 0); }},
        {"user logs of an owner, one severity", owner + "f_log_type = 0 AND f_info_type = 3",
         "ix_f_belong_id_f_account_id_f_log_type_f_info_type", 30,
         [this](tqLogsInfo& i, int32_t s) { manager->getUserLogs(1, 2, s, 10, i, 3); }},
        {"audit logs of an owner, one activity", owner + "f_log_type = 5 AND f_log_category = 2",
         "ix_f_belong_id_f_account_id_f_log_type_f_log_category", 30,
         [this](tqLogsInfo& i, int32_t s) { manager->getUserAuditLogs(1, 2, s, 10, i, 2); }},
        {"system logs of the account", "f_account_id = 1 AND f_log_type = 2", "ix_f_account_id_f_log_type", 200,
         [this](tqLogsInfo& i, int32_t s) { manager->getSysLogs(1, s, 10, i, 0); }},
        {"access logs of the account, one severity", "f_account_id = 1 AND f_log_type = 3 AND f_info_type = 3",
         "ix_f_account_id_f_log_type_f_info_type", 60,
         [this](tqLogsInfo& i, int32_t s) { manager->getAccessLogs(1, s, 10, i, 3); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tqLogsInfo info;
        // The plan lines are captured while the page call runs and are checked against the index
        // the case names.
        kt::expectDeepPageOnIndex(kt::planLinesOf("t_log", [&] { c.page(info, c.start); }), c.index);
        const Ids expected = logIdsOf("SELECT f_log_id FROM t_log WHERE " + c.condition +
                                      " ORDER BY f_log_id DESC LIMIT 10 OFFSET " + std::to_string(c.start));
        ASSERT_EQ(expected.size(), 10u);
        EXPECT_EQ(ids(info), expected);
        // Comparing a description, not only ids, shows the page's rows were read whole.
        EXPECT_EQ(info.items[3].logDesc.toUtf8(),
                  kt::scalar("SELECT f_log_desc FROM t_log WHERE f_log_id = " + std::to_string(expected[3])));
        // kt::count returns text, so the total is compared in its string form.
        EXPECT_EQ(std::to_string(info.logNum), kt::count("t_log", c.condition));
        EXPECT_EQ(info.start, c.start);
    }
}

// An export reads every matching row along an index, in its order, without
// scanning or sorting the table.
TEST_F(ConsoleLogQueries, ExportsReadAnIndexInItsOrder) {
    if (kt::serverNodes().size() > 1) GTEST_SKIP() << "one server only";
    addManyLogs();
    const std::string owner = "f_account_id = 1 AND f_belong_id = 2 AND ";
    const struct {
        const char* what;
        std::string condition;
        std::string index;
        std::function<void(tqLogsInfo&)> call;
    } cases[] = {
        {"client logs of an owner", owner + "f_log_type = 1", "ix_f_belong_id_f_account_id_f_log_type",
         [this](tqLogsInfo& i) { manager->exportClientLogs(1, 2, i, 0); }},
        {"audit logs of an owner, one severity", owner + "f_log_type = 5 AND f_info_type = 2",
         "ix_f_belong_id_f_account_id_f_log_type_f_info_type",
         [this](tqLogsInfo& i) { manager->exportAuditLogs(1, 2, i, 2); }},
        {"RAID logs of the account", "f_account_id = 1 AND f_log_type = 4", "ix_f_account_id_f_log_type",
         [this](tqLogsInfo& i) { manager->exportRaidLogs(1, i, 0); }},
        {"system logs of the account, one severity", "f_account_id = 1 AND f_log_type = 2 AND f_info_type = 1",
         "ix_f_account_id_f_log_type_f_info_type", [this](tqLogsInfo& i) { manager->exportSysLogs(1, i, 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tqLogsInfo all;
        const std::vector<std::string> plans = kt::planLinesOf("t_log", [&] { c.call(all); });
        // An export is one select, unlike the paged export of the execution history.
        ASSERT_EQ(plans.size(), 1u);
        // The plan line holds the chosen index between " / " separators.
        EXPECT_NE(plans[0].find(" / " + c.index + " / "), std::string::npos) << plans[0];
        EXPECT_EQ(plans[0].find("filesort"), std::string::npos) << plans[0];
        EXPECT_EQ(ids(all), logIdsOf("SELECT f_log_id FROM t_log WHERE " + c.condition + " ORDER BY f_log_id DESC"));
    }
}

// An empty page still resets the total and start to 0. An empty export clears the items but leaves
// the total and start as they were.
TEST_F(ConsoleLogQueries, EmptyResultsReplaceTheItems) {
    tqLogsInfo page = stale();
    manager->getRaidLogs(1, 0, 10, page, 0);
    EXPECT_TRUE(page.items.empty());
    EXPECT_EQ(page.logNum, 0);
    EXPECT_EQ(page.start, 0);

    tqLogsInfo all = stale();
    manager->exportClientLogs(1, 2, all, 0);
    EXPECT_TRUE(all.items.empty());
    EXPECT_EQ(all.logNum, 77);
    EXPECT_EQ(all.start, 66);
}

TEST_F(ConsoleLogQueries, AFailedCallLeavesTheInfoAsItWas) {
    addLog(1, LOGS_TYPE_USER, 2);
    // Checks all of stale()'s markers, so a partial overwrite before the throw would be caught.
    const auto unchanged = [](const tqLogsInfo& info) {
        EXPECT_EQ(info.logNum, 77);
        EXPECT_EQ(info.start, 66);
        ASSERT_EQ(info.items.size(), 2u);
        EXPECT_EQ(info.items[0].logId, -5);
    };
    const struct {
        const char* what;
        std::function<void(tqLogDBManager*, tqLogsInfo&)> call;
    } calls[] = {
        {"owner page", [](tqLogDBManager* m, tqLogsInfo& i) { m->getUserLogs(1, 2, 0, 10, i, 0); }},
        {"audit page", [](tqLogDBManager* m, tqLogsInfo& i) { m->getUserAuditLogs(1, 2, 0, 10, i, 2); }},
        {"account page", [](tqLogDBManager* m, tqLogsInfo& i) { m->getAccessLogs(1, 0, 10, i, 0); }},
        {"owner export", [](tqLogDBManager* m, tqLogsInfo& i) { m->exportUserLogs(1, 2, i, 0); }},
        {"account export", [](tqLogDBManager* m, tqLogsInfo& i) { m->exportSysLogs(1, i, 1); }},
    };
    {
        // The table is gone only inside this block; once the block ends it returns, so the range
        // checks below run against a real table.
        kt::MissingTable missing("t_log");
        for (const auto& c : calls) {
            SCOPED_TRACE(c.what);
            tqLogsInfo info = stale();
            EXPECT_THROW(c.call(manager, info), tqorm::tqORMException);
            unchanged(info);
        }
    }
    // A negative position or count is refused the same way.
    for (const auto& range : {std::pair<int32_t, int32_t>{-1, 10}, {0, -1}}) {
        tqLogsInfo info = stale();
        EXPECT_THROW(manager->getUserLogs(1, 2, range.first, range.second, info, 0), tqorm::tqORMException);
        unchanged(info);
    }
}

}  // namespace
