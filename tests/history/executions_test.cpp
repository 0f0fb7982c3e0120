// The execution history: saving executions with their messages and body
// reports, the history filter, lists and counts, reports, the deletions and
// the clean-up by age, and the export of a listed page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "corra/date.h"
#include "corra/io.h"
#include "history/exec_manager.h"
#include "history/retention.h"
#include "kelvo_test/manager_db.h"
#include "kelvo_test/table_rows.h"
#include "relmap/relmap.h"
#include "rows_read.h"

namespace {

namespace kt = kelvo::test;
using kt::count;
using kt::s;
using cpp::global::Date;
using cpp::lang::String;
using Rows = std::vector<std::vector<std::string>>;

// Checks the execution history manager against a database through the kelvo test support. The
// retention period codes and cut-off arithmetic come first. Then an ExecHistory fixture writes
// t_execute rows directly, so each case chooses the owners, results, names and end times, and the
// keys the rows get. Cases cover the manager's filter text, lists, counts and paging, saving
// executions with their messages, body reports, deletions, the clean-up by age, and rendering a
// listed page to XML and to a plain listing. Most checks compare the manager's output with rows
// read back through the support connection.
const int64_t kDay = Date::ticksPerDay;
// Places end times one minute either side of a cut-off, so the result does not hinge on the exact
// instant the clean-up reads the clock.
const int64_t kMinute = Date::ticksPerMinute;

// Builds the manager's String arguments from the UTF-8 literals of the case tables.
String text(const std::string& utf8) { return String::fromUtf8(utf8); }

// ------------------------------------------------------------- retention

TEST(Retention, DaysOfEachPeriodCode) {
    // Only the three named codes have a period: 3, 7, -1 and the largest int32_t all give 0 days.
    const struct {
        int32_t code;
        int64_t days;
    } cases[] = {{CLEAR_PERIOD_TWO_YEARS, 730}, {CLEAR_PERIOD_ONE_YEAR, 365}, {CLEAR_PERIOD_HALF_YEAR, 183},
                 {3, 0}, {7, 0}, {-1, 0}, {std::numeric_limits<int32_t>::max(), 0}};
    // Streaming the code names the failing entry, since all entries share one assertion.
    for (const auto& c : cases) EXPECT_EQ(tqRetentionDays(c.code), c.days) << c.code;
}

// The cut-off is now minus the code's days, and it must not wrap below the smallest tick value.
TEST(Retention, CutOffIsNowLessTheDays) {
    // A large positive tick count, so that the day subtractions below stay far from overflow.
    const int64_t now = 1700000000LL * Date::ticksPerSecond;
    EXPECT_EQ(tqRetentionCutOff(CLEAR_PERIOD_ONE_YEAR, now), now - 365 * 86400000000LL);
    EXPECT_EQ(tqRetentionCutOff(CLEAR_PERIOD_TWO_YEARS, now), now - 730 * 86400000000LL);
    EXPECT_EQ(tqRetentionCutOff(CLEAR_PERIOD_HALF_YEAR, now), now - 183 * 86400000000LL);
    // A code without a period gives 0 days, so the cut-off is now itself. The clean-up cases below
    // rely on this when they pass 7.
    EXPECT_EQ(tqRetentionCutOff(7, now), now);
    // Nothing lies below the smallest tick value.
    const int64_t min = std::numeric_limits<int64_t>::min();
    // Here min + kDay less 365 days would fall below INT64_MIN. The result is held at min instead
    // of wrapping to a large positive value.
    EXPECT_EQ(tqRetentionCutOff(CLEAR_PERIOD_ONE_YEAR, min + kDay), min);
    // This is exactly min after the subtraction, the boundary where holding at min and plain
    // arithmetic agree.
    EXPECT_EQ(tqRetentionCutOff(CLEAR_PERIOD_ONE_YEAR, min + 365 * kDay), min);
    // Worked: min + 365 * kDay + 1 less 365 days gives min + 1, the first result that is not held
    // at min.
    EXPECT_EQ(tqRetentionCutOff(CLEAR_PERIOD_ONE_YEAR, min + 365 * kDay + 1), min + 1);
}

// ------------------------------------------------------------- fixture

class ExecHistory : public kt::ManagersTest<tqExecDBManager> {
protected:
    // A t_execute row written by the support connection.
    static int64_t addExecution(int64_t account, int64_t user, const std::string& type, int result,
                                const std::string& name, int64_t begin, int64_t end) {
        // Writes through the support connection, bypassing the manager, and returns the new row's
        // key. The ordering checks compare these keys with the manager's lists, so later inserts
        // must get larger keys.
        return kt::insertRow("t_execute", {{"f_account_id", static_cast<long long>(account)},
                                           {"f_user_id", static_cast<long long>(user)},
                                           {"f_type", type},
                                           {"f_result", result},
                                           {"f_name", name},
                                           {"f_begin_time", static_cast<long long>(begin)},
                                           {"f_end_time", static_cast<long long>(end)}});
    }
    // An execution of account 1 and user 1 with result 1, where only the end time matters. The
    // clean-up cases use it to place rows around a cut-off.
    static int64_t endedAt(int64_t end) { return addExecution(1, 1, "backup", 1, "e", 0, end); }

    // Keeps the list's order, so comparing with a vector checks the order as well as the members.
    static std::vector<int64_t> ids(const std::vector<tqExecHistoryInfo>& list) {
        std::vector<int64_t> out;
        for (const auto& e : list) out.push_back(e.id);
        return out;
    }
};

// ------------------------------------------------------------- the filter

TEST_F(ExecHistory, FilterTextShape) {
    // Expected fragments: every column is qualified by its backquoted table name, and the name
    // uses like, not equality.
    const std::string A = "`t_execute`.`f_account_id` = 1";
    const std::string U = "`t_execute`.`f_user_id` = 2";
    const std::string T = "`t_execute`.`f_type` = 'backup'";
    const std::string R = "`t_execute`.`f_result` = 3";
    const std::string F = "`t_execute`.`f_end_time` >= 10";
    const std::string L = "`t_execute`.`f_end_time` <= 20";
    const std::string N = "`t_execute`.`f_name` like 'n%'";
    const struct {
        const char* what;
        const char* type;
        const char* name;
        tqExecResultType result;
        int64_t from, to;
        std::string expected;
    } cases[] = {
        {"every piece", "backup", "n%", EXEC_RESULT_UNDONE, 10, 20,
         "(((((" + A + ") and (" + U + ")) and (" + T + ")) and (" + R + ")) and ((" + F + ") and (" + L +
             "))) and (" + N + ")"},
        {"account and user alone", "", "", EXEC_RESULT_ANY, 0, 0, "(" + A + ") and (" + U + ")"},
        {"a to without a from sets nothing", "", "", EXEC_RESULT_ANY, 0, 20, "(" + A + ") and (" + U + ")"},
        {"result and window", "", "", EXEC_RESULT_UNDONE, 10, 20,
         "(((" + A + ") and (" + U + ")) and (" + R + ")) and ((" + F + ") and (" + L + "))"},
        {"from with to 0", "", "", EXEC_RESULT_ANY, 10, 0,
         "((" + A + ") and (" + U + ")) and ((" + F + ") and (`t_execute`.`f_end_time` <= 0))"},
        {"texts stay literals", "a'b", "x' or '1'='1", EXEC_RESULT_ANY, 0, 0,
         "(((" + A + ") and (" + U + ")) and (`t_execute`.`f_type` = 'a\\'b')) and "
         "(`t_execute`.`f_name` like 'x\\' or \\'1\\'=\\'1')"},
    };
    // Pieces come in the order account, user, type, result, window, name, and each new piece wraps
    // everything before it in parentheses. An empty type or name and EXEC_RESULT_ANY add nothing.
    // The window appears only when from is non-zero, and then it keeps `<= 0` for a zero to.
    // Quotes inside the texts are escaped with a backslash.
    for (const auto& c : cases) {
        // Account 1 and user 2 are fixed, so the A and U fragments open every expected string.
        EXPECT_EQ(manager->getHistoryFilterCond(1, 2, text(c.type), text(c.name), c.result, c.from, c.to).toUtf8(),
                  c.expected)
            << c.what;
    }
}

// The same filters run against real rows, to show what each piece selects.
TEST_F(ExecHistory, FilterSelectsTheUsersExecutions) {
    // Results 1, 2, 0 and 4 and names holding a quote, a % and an _ exercise each filter piece
    // against stored text.
    const int64_t daily = addExecution(1, 1, "backup", 1, "daily", 5, 100);
    const int64_t quoted = addExecution(1, 1, "restore", 2, "it's", 5, 200);
    const int64_t percent = addExecution(1, 1, "backup", 0, "50% done", 5, 300);
    const int64_t underscore = addExecution(1, 1, "backup", 4, "a_b", 5, 400);
    // These two decoys differ only in user or account, so any row they add to a result would show
    // that piece missing.
    addExecution(1, 2, "backup", 1, "daily", 5, 100);  // another user
    addExecution(2, 1, "backup", 1, "daily", 5, 100);  // another account
    // Every case must select from these four, never from the decoys.
    const std::set<int64_t> all = {daily, quoted, percent, underscore};

    const struct {
        const char* what;
        const char* type;
        const char* name;
        tqExecResultType result;
        int64_t from, to;
        std::set<int64_t> expected;
    } cases[] = {
        {"no piece", "", "", EXEC_RESULT_ANY, 0, 0, all},
        {"type", "backup", "", EXEC_RESULT_ANY, 0, 0, {daily, percent, underscore}},
        {"result 0 matches a stored 0 too", "", "", EXEC_RESULT_ANY, 0, 0, all},
        {"result", "", "", EXEC_RESULT_FAILED, 0, 0, {quoted}},
        {"window, both ends inclusive", "", "", EXEC_RESULT_ANY, 200, 300, {quoted, percent}},
        {"window of one instant", "", "", EXEC_RESULT_ANY, 200, 200, {quoted}},
        {"from with to 0: no ended execution", "", "", EXEC_RESULT_ANY, 50, 0, {}},
        {"to without from: no window", "", "", EXEC_RESULT_ANY, 0, 150, all},
        {"name %: every name", "", "%", EXEC_RESULT_ANY, 0, 0, all},
        {"name without wildcard: equal names only", "", "dail", EXEC_RESULT_ANY, 0, 0, {}},
        {"whole name", "", "daily", EXEC_RESULT_ANY, 0, 0, {daily}},
        {"quote matched as text", "", "it's", EXEC_RESULT_ANY, 0, 0, {quoted}},
        {"the caller's % is a wildcard", "", "50%", EXEC_RESULT_ANY, 0, 0, {percent}},
        {"the caller's _ is a wildcard", "", "a_b", EXEC_RESULT_ANY, 0, 0, {underscore}},
        {"a quote cannot widen the condition", "", "x' or '1'='1", EXEC_RESULT_ANY, 0, 0, {}},
        {"every piece", "backup", "%done", EXEC_RESULT_ANY, 250, 350, {percent}},
    };
    // The list and the count must agree for the same filter, so both run on every case.
    for (const auto& c : cases) {
        std::vector<tqExecHistoryInfo> list;
        // This overload has no paging, so a case sees every matching row.
        manager->getExecutionList(1, 1, text(c.type), text(c.name), c.result, c.from, c.to, list);
        const std::vector<int64_t> found = ids(list);
        EXPECT_EQ(std::set<int64_t>(found.begin(), found.end()), c.expected) << c.what;
        EXPECT_EQ(manager->getExecutionsTotalNum(1, 1, text(c.type), text(c.name), c.result, c.from, c.to),
                  static_cast<int64_t>(c.expected.size()))
            << c.what;
    }
    // Listing and counting write nothing: the four rows and the two decoys are all still there.
    EXPECT_EQ(count("t_execute"), "6");
}

// A backslash in a name is an ordinary character in the pattern, not an escape.
TEST_F(ExecHistory, BackslashInTheNameIsACharacter) {
    // In C++ source, "C:\\temp" holds a single backslash, and doubled holds two.
    const int64_t withBackslash = addExecution(1, 1, "backup", 1, "C:\\temp", 5, 100);
    const int64_t without = addExecution(1, 1, "backup", 1, "C:temp", 5, 100);
    const int64_t doubled = addExecution(1, 1, "backup", 1, "C:\\\\temp", 5, 100);

    // "C:\\%" in source is C:\% in the pattern. Its % is still a wildcard, so it matches both the
    // one-backslash and the two-backslash names.
    const struct {
        const char16_t* name;
        std::set<int64_t> expected;
    } cases[] = {
        {u"C:\\temp", {withBackslash}},
        {u"C:\\\\temp", {doubled}},
        {u"C:\\%", {withBackslash, doubled}},
        {u"C:temp", {without}},
    };
    for (const auto& c : cases) {
        std::vector<tqExecHistoryInfo> list;
        manager->getExecutionList(1, 1, u"", c.name, EXEC_RESULT_ANY, 0, 0, list);
        const std::vector<int64_t> found = ids(list);
        EXPECT_EQ(std::set<int64_t>(found.begin(), found.end()), c.expected) << String(c.name).toUtf8();
    }

    // Deleting by the name takes only the execution of that very name.
    manager->deleteAll(1, 1, u"", u"C:\\temp", EXEC_RESULT_ANY, 0, 0);
    // GROUP_CONCAT in key order shows exactly which two rows survived.
    EXPECT_EQ(kt::scalar("SELECT GROUP_CONCAT(f_execute_id ORDER BY f_execute_id) FROM t_execute"),
              std::to_string(without) + "," + std::to_string(doubled));
}

// ------------------------------------------------------------- lists

TEST_F(ExecHistory, ListRecordsAndPages) {
    std::vector<int64_t> made;
    // Five executions of account 3 and user 4: execution i has type "t"+i, name "n"+i, result i,
    // begin 10+i and end 20+i.
    for (int i = 0; i < 5; ++i) made.push_back(addExecution(3, 4, "t" + s(i), i, "n" + s(i), 10 + i, 20 + i));
    addExecution(3, 5, "t", 1, "other user", 1, 2);
    // Lists come newest first, which with growing keys is the reverse of insertion.
    const std::vector<int64_t> newestFirst(made.rbegin(), made.rend());

    std::vector<tqExecHistoryInfo> list;
    manager->getExecutionList(3, 4, u"", u"", EXEC_RESULT_ANY, 0, 0, list);
    ASSERT_EQ(ids(list), newestFirst);
    // The last entry is the first insert, so each field below checks the mapping from its column.
    const tqExecHistoryInfo& oldest = list.back();
    EXPECT_EQ(oldest.type.toUtf8(), "t0");
    EXPECT_EQ(oldest.name.toUtf8(), "n0");
    EXPECT_EQ(oldest.result, 0);
    EXPECT_EQ(oldest.beginTime, 10);
    EXPECT_EQ(oldest.endTime, 20);
    EXPECT_EQ(oldest.accountId, 3);
    EXPECT_EQ(oldest.userId, 4);
    // The newest entry is i = 4, whose result is 4.
    EXPECT_EQ(list.front().result, 4);

    // start skips that many rows of the newest-first order, and count caps the page. A count of 0
    // removes the cap, and a start at or past the end gives an empty page.
    const struct {
        const char* what;
        int64_t start, count;
        std::vector<int64_t> expected;
    } pages[] = {
        {"first page", 0, 2, {newestFirst[0], newestFirst[1]}},
        {"second page", 2, 2, {newestFirst[2], newestFirst[3]}},
        {"last, short page", 4, 2, {newestFirst[4]}},
        {"count 0: no limit", 1, 0, {newestFirst[1], newestFirst[2], newestFirst[3], newestFirst[4]}},
        {"start at the end", 5, 2, {}},
        {"start beyond the rows", 50, 2, {}},
    };
    for (const auto& p : pages) {
        // Three stale entries show that the page is cleared before it is filled.
        std::vector<tqExecHistoryInfo> page(3);  // emptied first
        manager->getExecutionList(3, 4, u"", u"", EXEC_RESULT_ANY, 0, 0, p.start, p.count, page);
        EXPECT_EQ(ids(page), p.expected) << p.what;
    }
}

// A failed read must not leave entries behind in the caller's vector.
TEST_F(ExecHistory, FailingListLeavesTheVectorEmpty) {
    std::vector<tqExecHistoryInfo> list(2);
    // Makes t_execute unavailable to the manager while this guard is in scope.
    kt::MissingTable missing("t_execute");
    EXPECT_THROW(manager->getExecutionList(1, 1, u"", u"", EXEC_RESULT_ANY, 0, 0, 0, 10, list), tqorm::tqORMException);
    // The two stale entries are gone even though the query threw.
    EXPECT_TRUE(list.empty());
    EXPECT_THROW(manager->getExecutionsTotalNum(1, 1, u"", u"", EXEC_RESULT_ANY, 0, 0), tqorm::tqORMException);
}

// ------------------------------------------------------------- saving

std::vector<tqExecMessage> threeMessages(const char* third) {
    // The three messages are identical except for their text. The caller picks the third text, so
    // a FailingStatement can single it out.
    std::vector<tqExecMessage> messages;
    for (const char* t : {"first", "second", third}) {
        tqExecMessage m;
        m.type = 2;
        m.execBody = u"pc1";
        m.text = text(t);
        m.content.message = u"error text";
        m.content.errorId = 77;
        m.content.errorProvider = u"provider";
        m.content.additionalText = u"more";
        m.time = 123456789;
        messages.push_back(m);
    }
    return messages;
}

// The id 999 is set only to show that saving ignores it. The name holds quotes so that it must be
// stored verbatim.
tqExecHistoryInfo someExecution() {
    tqExecHistoryInfo info;
    info.id = 999;  // not used
    info.accountId = 7;
    info.userId = 8;
    info.type = u"backup";
    info.result = EXEC_RESULT_STOP;
    info.name = u"nightly 'full'";
    info.beginTime = 1000;
    info.endTime = 2000;
    return info;
}

TEST_F(ExecHistory, SaveExecutionWithItsMessages) {
    // The id comes from the database, not from info.id.
    const int64_t id = manager->saveExecution(someExecution(), threeMessages("third"));
    EXPECT_NE(id, 999);
    // The stored result for EXEC_RESULT_STOP is 4, and the quoted name is kept as written.
    EXPECT_PRED_FORMAT2(kt::sameColumns,
                        kt::namedRow("t_execute",
                                     {"f_execute_id", "f_account_id", "f_user_id", "f_type", "f_result", "f_name",
                                      "f_begin_time", "f_end_time"},
                                     "TRUE"),
                        (kt::NamedRow{{"f_execute_id", s(id)},
                                      {"f_account_id", "7"},
                                      {"f_user_id", "8"},
                                      {"f_type", "backup"},
                                      {"f_result", "4"},
                                      {"f_name", "nightly 'full'"},
                                      {"f_begin_time", "1000"},
                                      {"f_end_time", "2000"}}));

    // One stale entry shows that getExecutionMsgs empties its vector first.
    std::vector<tqExecMessage> messages(1);  // emptied first
    manager->getExecutionMsgs(id, messages);
    // Messages come back in the order they were saved.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].text.toUtf8(), "first");
    EXPECT_EQ(messages[2].text.toUtf8(), "third");
    const tqExecMessage& m = messages[1];
    EXPECT_EQ(m.type, 2);
    EXPECT_EQ(m.execBody.toUtf8(), "pc1");
    EXPECT_EQ(m.text.toUtf8(), "second");
    EXPECT_EQ(m.content.message.toUtf8(), "error text");
    EXPECT_EQ(m.content.errorId, 77);
    EXPECT_EQ(m.content.errorProvider.toUtf8(), "provider");
    EXPECT_EQ(m.content.additionalText.toUtf8(), "more");
    EXPECT_EQ(m.time, 123456789);

    // No messages: the execution row alone.
    const int64_t bare = manager->saveExecution(someExecution(), {});
    // A larger key than the first save, as keys are handed out in increasing order.
    EXPECT_GT(bare, id);
    EXPECT_EQ(count("t_execute"), "2");
    // Only the first execution's three messages exist; the bare save adds none to
    // t_execute_export.
    EXPECT_EQ(count("t_execute_export"), "3");
    // The reused vector holds three messages and must come back empty.
    manager->getExecutionMsgs(bare, messages);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ExecHistory, AMegabyteMessageIsStoredAndReadBackWhole) {
    // Far past the 64 KiB a TEXT column would hold.
    std::vector<tqExecMessage> messages = threeMessages("third");
    // 1 << 20 = 1048576 letters cycling a to z, then one non-ASCII character, so the check also
    // covers the encoding round trip.
    String big;
    for (int i = 0; i < (1 << 20); ++i) big += static_cast<char16_t>(u'a' + i % 26);
    big += u"\u00e4";
    messages[1].text = big;
    messages[1].content.additionalText = big;
    const int64_t id = manager->saveExecution(someExecution(), messages);

    std::vector<tqExecMessage> back;
    manager->getExecutionMsgs(id, back);
    ASSERT_EQ(back.size(), 3u);
    // The whole string is compared, so any cut at a column limit would fail here.
    EXPECT_TRUE(back[1].text == big);
    EXPECT_TRUE(back[1].content.additionalText == big);
}

// A save must be all or nothing, so that a host's retry does not duplicate the execution.
TEST_F(ExecHistory, SaveExecutionFailingOnItsThirdMessageLeavesNothingAndCanBeRepeated) {
    {
        // The insert of the message whose text is 'third' fails while this guard lives.
        kt::FailingStatement poison("t_execute_export", "INSERT", "NEW.f_text = 'third'");
        EXPECT_THROW(manager->saveExecution(someExecution(), threeMessages("third")), tqorm::tqORMException);
        // The failure came on the last message, yet neither the execution row nor the first two
        // messages remain.
        EXPECT_EQ(count("t_execute"), "0");
        EXPECT_EQ(count("t_execute_export"), "0");
    }
    // The host's retry stores the execution once.
    const int64_t id = manager->saveExecution(someExecution(), threeMessages("third"));
    // The retry leaves exactly one execution, and all three messages hang off its key.
    EXPECT_EQ(kt::query("SELECT f_execute_id FROM t_execute"), (Rows{{s(id)}}));
    EXPECT_EQ(kt::query("SELECT f_execute_id, COUNT(*) FROM t_execute_export GROUP BY f_execute_id"),
              (Rows{{s(id), "3"}}));
}

TEST_F(ExecHistory, TooLongNameStoresNothing) {
    tqExecHistoryInfo info = someExecution();
    // A 101-character name is refused with a catalogue error. Nothing is written, not even the
    // messages.
    info.name = text(std::string(101, 'n'));
    kt::expectCatalogueError([&] { manager->saveExecution(info, threeMessages("third")); },
                             u"IDS_EXECUTION_TEXT_TOO_LONG");
    EXPECT_EQ(count("t_execute"), "0");
    EXPECT_EQ(count("t_execute_export"), "0");
}

// ------------------------------------------------------------- reports

tqExecBodyReport bodyReport(const char* type, int64_t base) {
    // Each field is base plus its own offset, and result is base / 100. For base 200 that gives
    // times 201 and 202, sizes and counts 203 to 208, and result 2.
    tqExecBodyReport r;
    r.beginTime = base + 1;
    r.endTime = base + 2;
    r.originalSize = base + 3;
    r.originalFileNum = base + 4;
    r.originalDirNum = base + 5;
    r.finishSize = base + 6;
    r.finishFileNum = base + 7;
    r.finishDirNum = base + 8;
    r.result = static_cast<int32_t>(base / 100);
    r.type = text(type);
    return r;
}

TEST_F(ExecHistory, ReportOfAnExecution) {
    // The execution spans 500 to 900. Three body reports follow in the order pc-a, pc-b, pc-c, and
    // then one report of another execution, which must not appear.
    const int64_t id = addExecution(1, 1, "execution type", 1, "n", 500, 900);
    manager->saveExecReport(id, u"pc-a", bodyReport("file", 100));
    manager->saveExecReport(id, u"pc-b", bodyReport("sqlsvr", 200));
    manager->saveExecReport(id, u"pc-c", bodyReport("oracle", 300));
    manager->saveExecReport(addExecution(1, 1, "t", 1, "other", 0, 1), u"pc-x", bodyReport("other execution", 400));

    tqExecReportForDB report;
    // getExecReport appends to results, so this pre-filled entry stays at index 0.
    report.results.resize(1);  // appended to, not emptied
    report.results[0].clientName = u"kept";
    manager->getExecReport(id, report);
    EXPECT_EQ(report.executeId, id);
    EXPECT_EQ(report.beginTime, 500);
    EXPECT_EQ(report.endTime, 900);
    // execType is taken from the body saved last, not from the execution's own "execution type".
    EXPECT_EQ(report.execType.toUtf8(), "oracle");  // the last body's type
    ASSERT_EQ(report.results.size(), 4u);
    EXPECT_EQ(report.results[0].clientName.toUtf8(), "kept");
    // Index 2 is pc-b, because the kept entry shifts the saved bodies up by one.
    const tqExecBodyReportForDB& b = report.results[2];
    EXPECT_EQ(b.clientName.toUtf8(), "pc-b");
    EXPECT_EQ(b.type.toUtf8(), "sqlsvr");
    EXPECT_EQ(b.result, 2);
    EXPECT_EQ(std::vector<int64_t>({b.beginTime, b.endTime, b.originalSize, b.originalFileNum, b.originalDirNum,
                                    b.finishSize, b.finishFileNum, b.finishDirNum}),
              std::vector<int64_t>({201, 202, 203, 204, 205, 206, 207, 208}));
    EXPECT_EQ(report.results[1].clientName.toUtf8(), "pc-a");
    EXPECT_EQ(report.results[3].clientName.toUtf8(), "pc-c");

    // Without body reports: the execution's own type, results as passed.
    const int64_t bare = addExecution(1, 1, "bare type", 1, "n", 0, 1);
    tqExecReportForDB plain;
    plain.results.resize(2);
    manager->getExecReport(bare, plain);
    EXPECT_EQ(plain.execType.toUtf8(), "bare type");
    // Without body reports, results keep their two entries and the type falls back to the
    // execution's f_type.
    EXPECT_EQ(plain.results.size(), 2u);
}

// A body report names a saved execution: one of an id that no execution has
// would be read as the report of the execution saved next, whichever
// account's it is. Refused before anything is written; so is the report of
// an execution deleted since, which no read could reach.
TEST_F(ExecHistory, ReportOfAnIdThatNoExecutionHasIsRefused) {
    const int64_t kept = addExecution(1, 1, "t", 1, "kept", 0, 1);
    const int64_t deleted = addExecution(1, 1, "t", 1, "deleted", 0, 1);
    manager->deleteExecution(deleted);
    // Far past any key handed out so far, so no row can have it yet.
    const int64_t unused = deleted + 1000;
    const struct Case {
        const char* what;
        int64_t id;
    } cases[] = {{"an id no execution has yet", unused}, {"a deleted execution", deleted}, {"0", 0}};
    // Each refused id raises the same catalogue error and writes no report row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kt::expectCatalogueError([&] { manager->saveExecReport(c.id, u"alpha-pc", bodyReport("file", 100)); },
                                 u"IDS_SPECIAL_EXECUTE_NOT_EXIST");
        EXPECT_EQ(count("t_exec_report"), "0");
    }
    {
        // When the existence check itself fails, the database error surfaces as an ORM exception,
        // not as the catalogue error.
        kt::MissingTable missing("t_execute");
        EXPECT_THROW(manager->saveExecReport(kept, u"alpha-pc", bodyReport("file", 100)), tqorm::tqORMException);
    }
    EXPECT_EQ(count("t_exec_report"), "0");

    // Another account's execution saved under the unused id has no report.
    kt::insertRow("t_execute", {{"f_execute_id", static_cast<long long>(unused)}, {"f_account_id", 2},
                                {"f_user_id", 2}, {"f_type", "t"}, {"f_result", 1}, {"f_name", "bravo"},
                                {"f_begin_time", 0}, {"f_end_time", 1}});
    // A row now exists at the unused id, and it has no reports, since every earlier save was
    // refused.
    tqExecReportForDB report;
    manager->getExecReport(unused, report);
    EXPECT_TRUE(report.results.empty());
    // A saved execution takes its reports, of any account.
    manager->saveExecReport(unused, u"bravo-pc", bodyReport("file", 100));
    EXPECT_EQ(count("t_exec_report", "f_execute_id = " + std::to_string(unused)), "1");
}

TEST_F(ExecHistory, ReportOfAMissingOrUnreadableExecution) {
    const int64_t id = addExecution(1, 1, "t", 1, "n", 500, 900);
    tqExecReportForDB report;
    report.execType = u"untouched";
    report.beginTime = 42;
    // id + 1 has no row, which gives the catalogue error.
    kt::expectCatalogueError([&] { manager->getExecReport(id + 1, report); }, u"IDS_SPECIAL_EXECUTE_NOT_EXIST");
    {
        // Unlike saveExecReport, a failed read of the execution also gives the catalogue error,
        // not an ORM exception.
        kt::MissingTable missing("t_execute");
        kt::expectCatalogueError([&] { manager->getExecReport(id, report); }, u"IDS_SPECIAL_EXECUTE_NOT_EXIST");
    }
    // Neither failure touched the caller's report.
    EXPECT_EQ(report.execType.toUtf8(), "untouched");
    EXPECT_EQ(report.beginTime, 42);
    EXPECT_EQ(report.executeId, 0);

    // The body reports' read fails after the execution's fields are set.
    kt::MissingTable missing("t_exec_report");
    // The execution fields are filled before the body reports are read, so this failure leaves the
    // report half filled.
    EXPECT_THROW(manager->getExecReport(id, report), tqorm::tqORMException);
    EXPECT_EQ(report.executeId, id);
    EXPECT_EQ(report.beginTime, 500);
    EXPECT_EQ(report.execType.toUtf8(), "t");
}

// ------------------------------------------------------------- deletions

TEST_F(ExecHistory, DeletionsLeaveMessagesAndReports) {
    const int64_t one = manager->saveExecution(someExecution(), threeMessages("third"));
    manager->saveExecReport(one, u"pc", bodyReport("file", 100));
    // deleteExecution removes only the execution row; its messages and report rows stay.
    manager->deleteExecution(one);
    // An unknown id deletes nothing and does not throw.
    manager->deleteExecution(one + 100);  // unknown: nothing
    EXPECT_EQ(count("t_execute"), "0");
    std::vector<tqExecMessage> messages;
    // The messages of the deleted execution are still readable by its old id.
    manager->getExecutionMsgs(one, messages);
    EXPECT_EQ(messages.size(), 3u);
    EXPECT_EQ(count("t_exec_report"), "1");

    const int64_t a = addExecution(1, 1, "backup", 1, "it's", 0, 100);
    const int64_t b = addExecution(1, 1, "backup", 2, "x", 0, 100);
    const int64_t c = addExecution(1, 2, "backup", 1, "it's", 0, 100);
    const int64_t d = addExecution(2, 1, "backup", 1, "it's", 0, 100);
    // A message row of a, written directly, to show that deleteAll leaves messages too.
    kt::insertRow("t_execute_export", {{"f_execute_id", static_cast<long long>(a)}, {"f_exec_body", "pc"},
                                       {"f_text", "t"}, {"f_error_msg", ""}, {"f_error_provider", ""},
                                       {"f_additional", ""}});
    // Type and name narrow the delete to a: b has another name, c another user and d another
    // account.
    manager->deleteAll(1, 1, u"backup", u"it's", EXEC_RESULT_ANY, 0, 0);
    EXPECT_EQ(kt::query("SELECT f_execute_id FROM t_execute ORDER BY f_execute_id"),
              (Rows{{s(b)}, {s(c)}, {s(d)}}));
    EXPECT_EQ(kt::count("t_execute_export", "f_execute_id = " + s(a)), "1");

    // The whole filter applies.
    manager->deleteAll(1, 1, u"", u"", EXEC_RESULT_SUCCESS, 0, 0);
    // b has result 2, which EXEC_RESULT_SUCCESS does not select, so nothing goes.
    EXPECT_EQ(count("t_execute"), "3");
    // The window 100 to 100 with name % takes b, whose end is 100. c and d belong to other owners.
    manager->deleteAll(1, 1, u"", u"%", EXEC_RESULT_ANY, 100, 100);
    EXPECT_EQ(kt::query("SELECT f_execute_id FROM t_execute ORDER BY f_execute_id"), (Rows{{s(c)}, {s(d)}}));
}

TEST_F(ExecHistory, ClearByTimeDeletesStrictlyOlderExecutionsOfEveryAccount) {
    const struct {
        int32_t code;
        int64_t days;
    } cases[] = {{CLEAR_PERIOD_TWO_YEARS, 730}, {CLEAR_PERIOD_ONE_YEAR, 365}, {CLEAR_PERIOD_HALF_YEAR, 183},
                 {7, 0}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Each round starts from an empty t_execute, so the check below sees only that round's
        // rows.
        kt::exec("DELETE FROM t_execute");
        // The same cut-off as tqRetentionCutOff: a code without a period gives 0 days, so the
        // cut-off is the current time.
        const int64_t cutOff = Date::getCurrentTime() - c.days * 86400000000LL;
        const int64_t older = endedAt(cutOff - kMinute);
        addExecution(9, 9, "t", 1, "n", 0, cutOff - kMinute);  // any account
        // An end time of 0 counts as older than any cut-off and is cleared too.
        endedAt(0);                                             // never ended: older than any cut-off
        // It survives every code; for the 0-day codes its end lies a minute in the future.
        const int64_t newer = endedAt(cutOff + kMinute);
        // One report row per round, and none is removed: five rounds leave five rows.
        kt::insertRow("t_exec_report", {{"f_execute_id", static_cast<long long>(older)}, {"f_exec_body_name", "pc"},
                                        {"f_type", "t"}, {"f_finish_file_num", 0}});
        manager->clearExecByTime(c.code);
        EXPECT_EQ(kt::query("SELECT f_execute_id FROM t_execute"), (Rows{{s(newer)}}));
    }
    // The report rows of cleared executions stay.
    EXPECT_EQ(count("t_exec_report"), "5");
}

TEST_F(ExecHistory, ClearByTimeGoesThroughEveryChunk) {
    // Exactly one chunk, and more than two (the last one short). End times
    // repeat, in no order of the keys, so executions of one end time lie on
    // both sides of a chunk's end.
    for (int64_t old : {LOG_CLEAR_CHUNK_ROWS, 2 * LOG_CLEAR_CHUNK_ROWS + 1}) {
        // Rounds of exactly one chunk and of 2 * N + 1 rows, where the last of the three chunks
        // holds one row.
        SCOPED_TRACE(old);
        kt::exec("DELETE FROM t_execute");
        // seq_1_to_<n> yields seq from 1 to n. The account cycles over ten values. The
        // multiply-and-mod scatters end times over 0 to 299, out of key order, all far below the
        // current time.
        kt::exec("INSERT INTO t_execute (f_account_id, f_user_id, f_type, f_name, f_end_time) SELECT seq % 10, 1, "
                 "'backup', 'old', (seq * 7919) % 300 FROM seq_1_to_" + s(old));
        const int64_t newer = endedAt(Date::getCurrentTime() + kMinute);
        // Code 7 means 0 days, so every end time in the past is due.
        manager->clearExecByTime(7);
        // Only the future row remains, so no chunk was skipped where equal end times straddle a
        // chunk's end.
        EXPECT_EQ(kt::query("SELECT f_execute_id FROM t_execute"), (Rows{{s(newer)}}));
    }
}

TEST_F(ExecHistory, ClearByTimeStoppedByAFailureKeepsTheChunksDoneAndCanBeRepeated) {
    // With N = LOG_CLEAR_CHUNK_ROWS, this is 2N + 10 old rows with end times 1 to 2N + 10. The
    // poisoned row, N + 5, falls in the second chunk taken by end time.
    const int64_t total = 2 * LOG_CLEAR_CHUNK_ROWS + 10;
    // Oldest first: the poisoned row (end time LOG_CLEAR_CHUNK_ROWS + 5) is
    // in the second chunk.
    kt::exec("INSERT INTO t_execute (f_account_id, f_user_id, f_type, f_name, f_end_time) SELECT 1, 1, 'backup', "
             "IF(seq = " + s(LOG_CLEAR_CHUNK_ROWS + 5) + ", 'poison', 'old'), seq FROM seq_1_to_" + s(total));
    const int64_t newer = endedAt(Date::getCurrentTime() + kMinute);
    {
        // Deleting the row named 'poison' fails while this guard lives.
        kt::FailingStatement poison("t_execute", "DELETE", "OLD.f_name = 'poison'");
        EXPECT_THROW(manager->clearExecByTime(7), tqorm::tqORMException);
        // The first chunk went; the failing one left no row of its own out.
        EXPECT_EQ(kt::scalar("SELECT MIN(f_end_time) FROM t_execute"), s(LOG_CLEAR_CHUNK_ROWS + 1));
        // Worked: N + 10 old rows remain plus the future one, so total - N + 1. With N = 1000 that
        // is 2010 - 1000 + 1 = 1011.
        EXPECT_EQ(count("t_execute"), s(total - LOG_CLEAR_CHUNK_ROWS + 1));
    }
    // Without the guard the same call clears what is left.
    manager->clearExecByTime(7);
    EXPECT_EQ(kt::query("SELECT f_execute_id FROM t_execute"), (Rows{{s(newer)}}));
}

TEST_F(ExecHistory, APeriodIsReadThroughItsIndex) {
    // A user's executions of 300 days in key order, one a day, between
    // those of another user; the period is the oldest ten days.
    kt::exec("INSERT INTO t_execute (f_account_id, f_user_id, f_type, f_result, f_name, f_end_time) SELECT 1, "
             "1 + seq % 2, 'backup', 1 + seq % 4, 'e', (seq DIV 2) * " + s(kDay) + " FROM seq_0_to_599");
    // Both ends are inclusive. A from of 1 excludes day 0 and a to of 10 * kDay includes day 10,
    // giving user 2 the ten days 1 to 10.
    const int64_t from = 1, to = 10 * kDay;
    // The reference order is newest key first, which is the manager's list order.
    const Rows inPeriod = kt::query("SELECT f_execute_id FROM t_execute WHERE f_user_id = 2 AND f_end_time BETWEEN " +
                                    s(from) + " AND " + s(to) + " ORDER BY f_execute_id DESC");
    ASSERT_EQ(inPeriod.size(), 10u);

    std::vector<tqExecHistoryInfo> page;
    int64_t total = 0;
    // Only the period's index entries and rows, not the newer executions
    // that a walk down the key would pass before reaching them.
    EXPECT_LE(kt::stepsOf(db, [&] {
                  // start 2 and count 3 must yield entries 2 to 4 of the reference rows.
                  manager->getExecutionList(1, 2, u"", u"", EXEC_RESULT_ANY, from, to, 2, 3, page);
                  total = manager->getExecutionsTotalNum(1, 2, u"", u"", EXEC_RESULT_ANY, from, to);
              }),
              2 * 11 + 3);
    // The count ignores paging: all ten rows of the period.
    EXPECT_EQ(total, 10);
    ASSERT_EQ(page.size(), 3u);
    for (std::size_t i = 0; i < page.size(); ++i) EXPECT_EQ(s(page[i].id), inPeriod[2 + i][0]) << i;

    // The other filters still apply inside the period.
    manager->getExecutionList(1, 2, u"backup", u"e", EXEC_RESULT_SUCCESS, from, to, 0, 0, page);
    // The reference query reads EXEC_RESULT_SUCCESS as f_result = 1. Every row has type backup and
    // name e, so only result narrows the period.
    const Rows successes = kt::query("SELECT f_execute_id FROM t_execute WHERE f_user_id = 2 AND f_result = 1 AND "
                                     "f_end_time BETWEEN " + s(from) + " AND " + s(to) + " ORDER BY f_execute_id DESC");
    ASSERT_EQ(page.size(), successes.size());
    for (std::size_t i = 0; i < page.size(); ++i) EXPECT_EQ(s(page[i].id), successes[i][0]) << i;
    EXPECT_EQ(manager->getExecutionsTotalNum(1, 2, u"backup", u"e", EXEC_RESULT_SUCCESS, from, to),
              static_cast<int64_t>(successes.size()));
}

// ------------------------------------------------------------- export

TEST_F(ExecHistory, ListedPageExports) {
    // Names with XML markup characters and with a line feed and a carriage return.
    addExecution(1, 1, "backup", 1, "A&B<1>", 0, 0);
    addExecution(1, 1, "restore", 0, "two\nlines\r", 0, 0);

    tqExecHistoryForExport history;
    // The export holds the total count alongside a page of at most 50 listed executions.
    history.total = manager->getExecutionsTotalNum(1, 1, u"", u"", EXEC_RESULT_ANY, 0, 0);
    manager->getExecutionList(1, 1, u"", u"", EXEC_RESULT_ANY, 0, 0, 0, 50, history.executes);

    cpp::io::StringStreamWriter xml;
    history.serializeToXml(&xml);
    const std::string doc = xml.getText().toUtf8();
    // The XML opens with the total, followed by the executions in list order.
    EXPECT_NE(doc.find("<executes><total>2</total><execute><id>"), std::string::npos) << doc;
    // Line breaks stay verbatim inside the XML name.
    EXPECT_NE(doc.find("<name>two\nlines\r</name>"), std::string::npos) << doc;
    // The newer restore comes first, and markup characters are escaped in the XML.
    EXPECT_LT(doc.find("<name>two"), doc.find("<name>A&amp;B&lt;1&gt;</name>")) << doc;

    cpp::io::StringStreamWriter lines;
    history.serializeToFile(&lines);
    const std::string listing = lines.getText().toUtf8();
    // In the plain listing, the name's line feed and carriage return come out as spaces. So the
    // restore row begins with "two lines", followed by its type.
    EXPECT_EQ(listing.compare(0, 20, "two lines  restore  "), 0) << listing;
    // One line per execution: the breaks inside the name add none.
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 2) << listing;
    EXPECT_EQ(listing.find('\r'), std::string::npos) << listing;
    // The plain listing writes the name's markup characters unescaped.
    EXPECT_NE(listing.find("\nA&B<1> backup "), std::string::npos) << listing;
}

// The exact list means any index added, renamed or reordered on either table fails this case.
TEST_F(ExecHistory, IndexesOfTheListsAndCleanUps) {
    // Neither account nor user has an index of its own on t_execute: the
    // server's planner would merge it with a declared one and sort the whole
    // user's history instead of reading a page in key order.
    EXPECT_EQ(kt::query("SELECT table_name, index_name, GROUP_CONCAT(column_name ORDER BY seq_in_index) "
                        "FROM information_schema.statistics WHERE table_schema = DATABASE() "
                        "AND table_name IN ('t_execute', 't_download_record') "
                        "GROUP BY table_name, index_name ORDER BY table_name, index_name"),
              (Rows{{"t_download_record", "f_user_id", "f_user_id"},
                    {"t_download_record", "ix_f_account_id_f_user_id_f_download_time",
                     "f_account_id,f_user_id,f_download_time"},
                    {"t_download_record", "PRIMARY", "f_download_record_id"},
                    {"t_execute", "ix_f_account_id_f_user_id", "f_account_id,f_user_id"},
                    {"t_execute", "ix_f_account_id_f_user_id_f_end_time", "f_account_id,f_user_id,f_end_time"},
                    {"t_execute", "ix_f_end_time", "f_end_time"},
                    {"t_execute", "ix_f_user_id_f_account_id", "f_user_id,f_account_id"},
                    {"t_execute", "PRIMARY", "f_execute_id"}}));
}

}  // namespace
