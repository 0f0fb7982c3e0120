// The execution history over many executions: pages far into the list read
// the index up to them and their own rows only, and the export written page
// by page, on one snapshot, is the document the listed history gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "corra/date.h"
#include "corra/exception.h"
#include "corra/io.h"
#include "history/exec_manager.h"
#include "kelvo_test/manager_db.h"
#include "kelvo_test/statement_plans.h"
#include "relmap/relmap.h"

namespace {

namespace kt = kelvo::test;
using kt::s;
using cpp::global::Date;
using cpp::lang::String;
using Rows = std::vector<std::vector<std::string>>;

const int64_t kDay = Date::ticksPerDay;

class HistoryAtScale : public kt::ManagersTest<tqExecDBManager> {
protected:
    // `n` executions of account 1, users 1 and 2 in turn, in key order, one
    // a day for each user (the i-th ends on day i / 2), with every result,
    // both types, three names (one with markup and a line break) and some
    // that never began.
    static void addHistory(int n) {
        kt::exec("INSERT INTO t_execute (f_account_id, f_user_id, f_type, f_result, f_name, f_begin_time, "
                 "f_end_time) SELECT 1, 1 + seq % 2, IF(seq % 3 = 0, 'restore', 'backup'), seq % 5, "
                 "CASE seq % 4 WHEN 0 THEN 'nightly' WHEN 1 THEN 'A&B<1>\\ntwo' ELSE 'weekly' END, "
                 "IF(seq % 6 = 0, 0, (seq DIV 2) * " + s(kDay) + " + 3600000000), (seq DIV 2) * " + s(kDay) +
                 " + 7200000000 FROM seq_0_to_" + s(n - 1));
    }

    // The list's columns of user 2's executions under `condition`, newest
    // first, from `start` (at most `count`), as one plain statement.
    static Rows expectedPage(const std::string& condition, int64_t start, int64_t count) {
        return kt::query("SELECT f_execute_id, f_type, f_result, f_name, f_begin_time, f_end_time FROM t_execute "
                         "WHERE f_account_id = 1 AND f_user_id = 2" + condition + " ORDER BY f_execute_id DESC "
                         "LIMIT " + s(count) + " OFFSET " + s(start));
    }
    static Rows rowsOf(const std::vector<tqExecHistoryInfo>& list) {
        Rows out;
        for (const auto& e : list) {
            out.push_back({s(e.id), e.type.toUtf8(), s(e.result), e.name.toUtf8(), s(e.beginTime), s(e.endTime)});
        }
        return out;
    }
};

// The plans of the selects on t_execute that the library's connections sent
// while `call` ran, as "statement -> key / Extra" lines of EXPLAIN.
std::vector<std::string> executionPlansOf(const std::function<void()>& call) {
    std::vector<std::string> plans;
    for (const kt::StatementPlan& p : kt::plansOf("t_execute", call)) {
        plans.push_back(p.statement + " -> " + p.key + " / " + p.extra);
    }
    return plans;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ------------------------------------------------------------- deep pages

// A page far into the history and the first one (with and without a
// period) cut their keys on the index alone, then read the rows of those
// keys by primary key (with a period the first page too sorts index
// entries, not the period's rows); they give the rows a plain OFFSET over
// the table gives.
TEST_F(HistoryAtScale, ADeepPageReadsWholeRowsOnlyForItsOwnKeys) {
    // The general log and the sessions are a node's own.
    if (kt::serverNodes().size() > 1) GTEST_SKIP() << "one server only";
    addHistory(1200);
    const struct {
        const char* what;
        int64_t from, to;
        std::string condition;
        std::string index;
        bool keysSorted;  // the period's index entries sorted by id
    } cases[] = {
        {"no period", 0, 0, "", "ix_f_account_id_f_user_id", false},
        {"a period", 10 * kDay, 500 * kDay, " AND f_end_time BETWEEN " + s(10 * kDay) + " AND " + s(500 * kDay),
         "ix_f_account_id_f_user_id_f_end_time", true},
    };
    for (const auto& c : cases) for (const int64_t start : {int64_t{0}, int64_t{400}}) {
        SCOPED_TRACE(std::string(c.what) + " from " + s(start));
        const int64_t count = 7;
        std::vector<tqExecHistoryInfo> page;
        const std::vector<std::string> plans = executionPlansOf(
            [&] { manager->getExecutionList(1, 2, u"", u"", EXEC_RESULT_ANY, c.from, c.to, start, count, page); });
        const Rows expected = expectedPage(c.condition, start, count);
        ASSERT_EQ(expected.size(), 7u);
        EXPECT_EQ(rowsOf(page), expected);
        for (const auto& e : page) {
            EXPECT_EQ(e.accountId, 1);
            EXPECT_EQ(e.userId, 2);
        }

        ASSERT_EQ(plans.size(), 2u);  // the page's keys, then their rows
        for (const std::string& plan : plans) {
            SCOPED_TRACE(plan);
            if (!has(plan, "-> PRIMARY / ")) {
                EXPECT_TRUE(has(plan, "-> " + c.index + " / Using where; Using index")) << "entries only";
                EXPECT_EQ(has(plan, "filesort"), c.keysSorted);
            } else {
                EXPECT_TRUE(has(plan, "-> PRIMARY / ")) << "the page's own rows";
                EXPECT_FALSE(has(plan, "filesort"));
            }
        }
    }
    // The count of either reads the index alone.
    const std::vector<std::string> counts = executionPlansOf([&] {
        EXPECT_EQ(manager->getExecutionsTotalNum(1, 2, u"", u"", EXEC_RESULT_ANY, 0, 0), 600);
        EXPECT_EQ(manager->getExecutionsTotalNum(1, 2, u"", u"", EXEC_RESULT_ANY, 10 * kDay, 500 * kDay), 490);
    });
    ASSERT_EQ(counts.size(), 2u);
    for (const std::string& plan : counts) EXPECT_TRUE(has(plan, "Using index")) << plan;
}

// ------------------------------------------------------------- the export

// A writer that collects the text and runs `onPage` once, after the write
// that ends the `executions`-th execution (a write ending in `end`).
class WatchingWriter : public cpp::io::StringStreamWriter {
public:
    WatchingWriter(std::u16string end, int executions, std::function<void()> onPage)
        : end_(std::move(end)), left_(executions), onPage_(std::move(onPage)) {}
    void write(const String& text) override {
        cpp::io::StringStreamWriter::write(text);
        const std::u16string& t = text.str();
        const bool ends = t.size() >= end_.size() && t.compare(t.size() - end_.size(), end_.size(), end_) == 0;
        if (ends && --left_ == 0) onPage_();
    }

private:
    std::u16string end_;
    int left_;
    std::function<void()> onPage_;
};

// The end of one execution's piece in each form.
std::u16string executionEnd(tqExecExportForm form) { return form == EXEC_EXPORT_XML ? u"</execute>" : u"\n"; }

struct Filter {
    const char* what;
    int64_t user;
    const char16_t* type;
    const char16_t* name;
    tqExecResultType result;
    int64_t from, to;
};

// What the listed history writes: the vector form of the export.
String listedExport(tqExecDBManager* manager, const Filter& f, tqExecExportForm form) {
    tqExecHistoryForExport history;
    history.total = manager->getExecutionsTotalNum(1, f.user, f.type, f.name, f.result, f.from, f.to);
    manager->getExecutionList(1, f.user, f.type, f.name, f.result, f.from, f.to, history.executes);
    cpp::io::StringStreamWriter out;
    if (form == EXEC_EXPORT_XML) {
        history.serializeToXml(&out);
    } else {
        history.serializeToFile(&out);
    }
    return out.getText();
}

TEST_F(HistoryAtScale, ExportIsTheListedHistoryByteForByte) {
    addHistory(60);  // 30 executions a user
    const Filter filters[] = {
        {"every execution", 2, u"", u"", EXEC_RESULT_ANY, 0, 0},
        {"a period", 2, u"", u"", EXEC_RESULT_ANY, 3 * kDay, 20 * kDay},
        {"type, result and name", 2, u"backup", u"%e%", EXEC_RESULT_FAILED, 0, 0},
        {"filters in a period", 1, u"restore", u"", EXEC_RESULT_ANY, 1, 25 * kDay},
        {"a user without executions", 3, u"", u"", EXEC_RESULT_ANY, 0, 0},
    };
    for (const Filter& f : filters) {
        for (const tqExecExportForm form : {EXEC_EXPORT_XML, EXEC_EXPORT_TEXT}) {
            // 4: many pages; 6: the last page full (30 = 5 x 6); 0: the
            // default size, one page.
            for (const int64_t pageRows : {4, 6, 0}) {
                SCOPED_TRACE(std::string(f.what) + (form == EXEC_EXPORT_XML ? ", xml" : ", text") + ", pages of " +
                             s(pageRows));
                std::vector<tqExecHistoryInfo> all;
                manager->getExecutionList(1, f.user, f.type, f.name, f.result, f.from, f.to, all);
                cpp::io::StringStreamWriter out;
                EXPECT_EQ(manager->exportExecutions(1, f.user, f.type, f.name, f.result, f.from, f.to, form, &out,
                                                    pageRows),
                          static_cast<int64_t>(all.size()));
                EXPECT_EQ(out.getText().toUtf8(), listedExport(manager, f, form).toUtf8());
            }
        }
    }
    // The cases cover more than two pages, a few executions and none.
    std::vector<tqExecHistoryInfo> list;
    manager->getExecutionList(1, 2, u"backup", u"%e%", EXEC_RESULT_FAILED, 0, 0, list);
    EXPECT_GE(list.size(), 1u);
    manager->getExecutionList(1, 2, u"", u"", EXEC_RESULT_ANY, 3 * kDay, 20 * kDay, list);
    EXPECT_GT(list.size(), 8u);
}

// Each page of the export is one select that reads that page alone:
// without a period, whole rows backwards along the user's index from below
// the last id written; with a period, one sort of the period's index
// entries by id first, then each page's rows by primary key. Ids that run
// against the end times, and equal end times on both sides of a page's end,
// still come out newest id first, each execution once.
TEST_F(HistoryAtScale, ExportPagesAreOneSelectEach) {
    // The general log and the sessions are a node's own.
    if (kt::serverNodes().size() > 1) GTEST_SKIP() << "one server only";
    // Users 1 and 2 in turn; user 2's k-th execution ends on day 3 - k / 4.
    kt::exec("INSERT INTO t_execute (f_account_id, f_user_id, f_type, f_result, f_name, f_begin_time, f_end_time) "
             "SELECT 1, 1 + seq % 2, 'backup', 1, CONCAT('e', seq), 0, (3 - (seq DIV 2) DIV 4) * " + s(kDay) +
             " FROM seq_0_to_19");
    const struct {
        const char* what;
        int64_t from, to;
        int64_t executions;
    } periods[] = {{"no period", 0, 0, 10}, {"a period", kDay, 2 * kDay, 6}};
    for (const auto& p : periods) {
        for (const int64_t pageRows : {3, 5}) {
            SCOPED_TRACE(std::string(p.what) + ", pages of " + s(pageRows));
            const Filter f{p.what, 2, u"", u"", EXEC_RESULT_ANY, p.from, p.to};
            cpp::io::StringStreamWriter out;
            const std::vector<std::string> plans = executionPlansOf([&] {
                EXPECT_EQ(manager->exportExecutions(1, 2, u"", u"", EXEC_RESULT_ANY, p.from, p.to, EXEC_EXPORT_TEXT,
                                                    &out, pageRows),
                          p.executions);
            });
            EXPECT_EQ(out.getText().toUtf8(), listedExport(manager, f, EXEC_EXPORT_TEXT).toUtf8());

            std::vector<tqExecHistoryInfo> all;
            manager->getExecutionList(1, 2, u"", u"", EXEC_RESULT_ANY, p.from, p.to, all);
            const std::size_t pages = static_cast<std::size_t>((p.executions + pageRows - 1) / pageRows);
            if (p.from == 0) {
                // A full last page is followed by one that finds nothing.
                ASSERT_EQ(plans.size(), static_cast<std::size_t>(p.executions / pageRows + 1));
                for (std::size_t i = 0; i < plans.size(); ++i) {
                    SCOPED_TRACE(plans[i]);
                    EXPECT_TRUE(has(plans[i], "-> ix_f_account_id_f_user_id / "));
                    EXPECT_FALSE(has(plans[i], "filesort"));
                    EXPECT_EQ(has(plans[i], "`f_execute_id` < "), i > 0);
                    if (i > 0) {
                        EXPECT_TRUE(has(plans[i], "`f_execute_id` < " + s(all[i * pageRows - 1].id) + ")"));
                    }
                }
            } else {
                ASSERT_EQ(plans.size(), 1 + pages);
                EXPECT_TRUE(has(plans[0], "-> ix_f_account_id_f_user_id_f_end_time / Using where; Using index"))
                    << plans[0];
                for (std::size_t i = 1; i < plans.size(); ++i) {
                    SCOPED_TRACE(plans[i]);
                    EXPECT_TRUE(has(plans[i], "-> PRIMARY / "));
                    EXPECT_FALSE(has(plans[i], "filesort"));
                }
            }
        }
    }
}

// Executions saved and deleted by another connection while the export runs
// (after its first page) change neither the total nor the executions
// written: the export is the history as it stood when it began.
TEST_F(HistoryAtScale, ExportReadsOneSnapshot) {
    const Filter all{"all", 2, u"", u"", EXEC_RESULT_ANY, 0, 0};
    for (const tqExecExportForm form : {EXEC_EXPORT_XML, EXEC_EXPORT_TEXT}) {
        SCOPED_TRACE(form == EXEC_EXPORT_XML ? "xml" : "text");
        kt::exec("DELETE FROM t_execute");
        addHistory(40);  // user 2: 20 executions
        std::vector<int64_t> ids;
        for (const auto& row : kt::query("SELECT f_execute_id FROM t_execute WHERE f_user_id = 2 "
                                         "ORDER BY f_execute_id DESC")) {
            ids.push_back(std::stoll(row[0]));
        }
        // A gap among the older executions, for one saved meanwhile with an
        // id the later pages pass.
        const int64_t gap = ids[15], deleted = ids[10];
        kt::exec("DELETE FROM t_execute WHERE f_execute_id = " + s(gap));
        const String before = listedExport(manager, all, form);

        bool changed = false;
        WatchingWriter out(executionEnd(form), 4, [&] {
            kt::insertRow("t_execute", {{"f_account_id", 1}, {"f_user_id", 2}, {"f_name", "newest"}});
            kt::insertRow("t_execute", {{"f_execute_id", static_cast<long long>(gap)},
                                        {"f_account_id", 1},
                                        {"f_user_id", 2},
                                        {"f_name", "older"}});
            kt::exec("DELETE FROM t_execute WHERE f_execute_id = " + s(deleted));
            changed = true;
        });
        EXPECT_EQ(manager->exportExecutions(1, 2, u"", u"", EXEC_RESULT_ANY, 0, 0, form, &out, 4), 19);
        ASSERT_TRUE(changed);
        EXPECT_EQ(out.getText().toUtf8(), before.toUtf8());
        // The history has changed since: a new export shows it.
        EXPECT_EQ(kt::count("t_execute", "f_user_id = 2"), "20");
        cpp::io::StringStreamWriter again;
        EXPECT_EQ(manager->exportExecutions(1, 2, u"", u"", EXEC_RESULT_ANY, 0, 0, form, &again, 4), 20);
        EXPECT_EQ(again.getText().toUtf8(), listedExport(manager, all, form).toUtf8());
    }
}

// What an export of user 2's 20 executions in pages of 4 has written when
// it stops after its first page.
std::string firstPageOf(tqExecDBManager* manager, tqExecExportForm form) {
    std::vector<tqExecHistoryInfo> page;
    manager->getExecutionList(1, 2, u"", u"", EXEC_RESULT_ANY, 0, 0, 0, 4, page);
    cpp::io::StringStreamWriter out;
    if (form == EXEC_EXPORT_XML) tqExecHistoryForExport::serializeXmlHead(&out, 20);
    for (const auto& e : page) {
        if (form == EXEC_EXPORT_XML) {
            e.serializeToXml(&out);
        } else {
            e.serializeToFile(&out);
        }
    }
    return out.getText().toUtf8();
}

// A failing read raises the mapping layer's exception, from the count or
// from any page, and a failing writer's exception passes on: either way the
// writer keeps what was written before, and the connection serves the next
// call (the snapshot's transaction has ended).
TEST_F(HistoryAtScale, FailuresKeepWhatWasWritten) {
    addHistory(40);
    for (const tqExecExportForm form : {EXEC_EXPORT_XML, EXEC_EXPORT_TEXT}) {
        SCOPED_TRACE(form == EXEC_EXPORT_XML ? "xml" : "text");
        {
            // The first read fails: the count of the XML form, the first
            // page of the text form; nothing is written.
            kt::MissingTable missing("t_execute");
            cpp::io::StringStreamWriter out;
            EXPECT_THROW(manager->exportExecutions(1, 2, u"", u"", EXEC_RESULT_ANY, 0, 0, form, &out, 4),
                         tqorm::tqORMException);
            EXPECT_EQ(out.getText().toUtf8(), "");
        }

        // The writer fails after the first page.
        const std::string first = [&] {
            WatchingWriter stop(executionEnd(form), 4, [] { throw cpp::lang::Exception(String(u"disk full")); });
            try {
                manager->exportExecutions(1, 2, u"", u"", EXEC_RESULT_ANY, 0, 0, form, &stop, 4);
                ADD_FAILURE() << "no exception";
            } catch (const tqorm::tqORMException&) {
                ADD_FAILURE() << "the writer's exception became another";
            } catch (const cpp::lang::Exception& e) {
                EXPECT_EQ(e.getMessage().toUtf8(), "disk full");
            }
            return stop.getText().toUtf8();
        }();
        EXPECT_EQ(first, firstPageOf(manager, form));
    }

    // A statement after the first page fails: the connection that reads
    // the snapshot is gone (killed by another session).
    if (kt::serverNodes().size() > 1) return;  // sessions are a node's own
    WatchingWriter out(u"</execute>", 4, [] {
        for (const auto& row : kt::query("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = DATABASE() AND "
                                         "ID <> CONNECTION_ID()")) {
            kt::exec("KILL CONNECTION " + row[0]);
        }
    });
    EXPECT_THROW(manager->exportExecutions(1, 2, u"", u"", EXEC_RESULT_ANY, 0, 0, EXEC_EXPORT_XML, &out, 4),
                 tqorm::tqORMException);
    EXPECT_EQ(out.getText().toUtf8(), firstPageOf(manager, EXEC_EXPORT_XML));
    EXPECT_EQ(manager->getExecutionsTotalNum(1, 2, u"", u"", EXEC_RESULT_ANY, 0, 0), 20);
}

}  // namespace
