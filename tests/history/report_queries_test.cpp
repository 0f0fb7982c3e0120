// The report queries: the series they append for the host's charts.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/library.h"
#include "corra/date.h"
#include "history/report_manager.h"
#include "kelvo_test/files.h"
#include "kelvo_test/manager_db.h"

namespace {

namespace kt = kelvo::test;
using cpp::global::Date;
using cpp::lang::String;

// Tests the report manager's read queries, each of which appends series to a tqReportinfo and
// never replaces what is already there. They cover daily used-space series over a time window, the
// used space of each account, one series per media or iSCSI sample row, a change-only target
// history and the current target figures. The fixture writes rows directly with insertRow so each
// test picks exact times and values, and it pins the time zone because day labels come from local
// days. text and texts flatten series into strings so a whole report compares in one assertion,
// and hostReport seeds a series that later checks prove is kept in front, and left alone on
// failure. kGiB is the unit of the iSCSI space report, whose values come out in whole GiB, rounded
// down.
const int64_t kGiB = int64_t{1024} * 1024 * 1024;

// A series as one text: "name: label/key=value, ...".
std::string text(const tqReportSeries& series) {
    // Each value is written as " label/key=value"; a series with no values is just "name:", which
    // the empty-window checks rely on.
    std::string out = series.name.toUtf8() + ":";
    for (const tqReportValue& v : series.values) {
        out += " " + v.label.toUtf8() + "/" + v.key.toUtf8() + "=" + std::to_string(v.value);
    }
    return out;
}

std::vector<std::string> texts(const tqReportinfo& report) {
    std::vector<std::string> out;
    for (const tqReportSeries& series : report.series) out.push_back(text(series));
    return out;
}

// A report that already holds a series of the host's.
tqReportinfo hostReport() {
    tqReportinfo report;
    // The seeded series has a name but no values, so it renders as "host's:".
    report.series.emplace_back();
    report.series.back().name = u"host's";
    return report;
}

class ReportQueries : public kt::ManagersTest<tqReportDBManager> {
protected:
    // Ticks of a local time in 2024 under the pinned zone, with minutes and smaller units at zero.
    static int64_t at(int month, int day, int hour) { return Date(2024, month, day, hour, 0, 0, 0).getTicks(); }
    static void addData(int type, const std::string& name, int64_t used, int64_t time) {
        // The type column selects the kind of row (3 for media, 4 for account in the daily test),
        // and f_data_first carries the used space.
        kt::insertRow("t_report_data", {{"f_data_type", type},
                                        {"f_data_name", name},
                                        {"f_data_first", static_cast<long long>(used)},
                                        {"f_data_time", static_cast<long long>(time)}});
    }
    static void addSample(const std::string& target, int64_t used, int64_t time, const std::string& name = "lun",
                          int64_t total = 100) {
        // Free space is derived as total - used, so the defaults store 100 - used.
        kt::insertRow("t_iscsi", {{"f_iscsi_name", name},
                                  {"f_iscsi_totalspace", static_cast<long long>(total)},
                                  {"f_iscsi_usedspace", static_cast<long long>(used)},
                                  {"f_iscsi_freespace", static_cast<long long>(total - used)},
                                  {"f_time", static_cast<long long>(time)},
                                  {"f_iscsi_serverip", "10.0.0.1"},
                                  {"f_iscsi_serverport", 3260},
                                  {"f_iscsi_targetname", target}});
    }

    // Day labels are local days: the zone is pinned.
    kt::ScopedTimeZone zone{"Asia/Shanghai", "CST-8"};
};

TEST_F(ReportQueries, DailySeriesInTimeOrderInsideTheOpenWindow) {
    // Both bounds are excluded: rows stamped exactly at from or at to stay out of the series.
    const int64_t from = at(3, 1, 0), to = at(3, 31, 0);
    const struct {
        const char* what;
        int type;
        std::function<void(int64_t, int64_t, tqReportinfo&)> query;
    } cases[] = {
        {"media", 3,
         [&](int64_t f, int64_t t, tqReportinfo& r) { manager->getMediaIncSpaceReport(f, t, u"d'1", r); }},
        {"account", 4,
         [&](int64_t f, int64_t t, tqReportinfo& r) { manager->getEntIncSpaceReport(f, t, u"d'1", r); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kt::exec("DELETE FROM t_report_data");
        addData(c.type, "d'1", 50, to);        // on a bound: left out
        // The rows are inserted out of time order, so the expected output proves that the query
        // sorts by time.
        addData(c.type, "d'1", 30, at(3, 10, 20));
        addData(c.type, "d'1", 10, from);      // on a bound: left out
        addData(c.type, "d'1", 20, at(3, 2, 23));
        addData(c.type, "d'1", 31, at(3, 10, 20));  // same time: in the order stored
        addData(c.type, "d'1", 32, at(3, 10, 21));  // same day: its own value
        // 7 - type swaps 3 and 4, which gives a row of the other kind under the same name.
        addData(7 - c.type, "d'1", 99, at(3, 5, 0));  // the other kind
        addData(c.type, "d'2", 99, at(3, 5, 0));      // another name

        tqReportinfo report = hostReport();
        c.query(from, to, report);
        c.query(from, to, report);  // a second copy behind the first
        // Labels are local day numbers: the row at 3/2 23:00 gives 2, the three rows of 3/10 each
        // give 10, and the two rows with equal times keep their stored order (30 before 31).
        const std::string expected = "d'1: 2/usedSpace=20 10/usedSpace=30 10/usedSpace=31 10/usedSpace=32";
        EXPECT_EQ(texts(report), (std::vector<std::string>{"host's:", expected, expected}));

        tqReportinfo none;
        c.query(to, to + 1, none);  // the window holds nothing: one empty series
        EXPECT_EQ(texts(none), std::vector<std::string>{"d'1:"});
    }
}

TEST_F(ReportQueries, UsedSpaceOfEveryAccountButEnterprise) {
    // Lists every account except the one named enterprise, each labelled by its name and valued by
    // f_use_space, under a series named from the catalogue.
    const int64_t alpha = kt::addAccount("alpha");
    kt::addAccount("enterprise");
    const int64_t beta = kt::addAccount("beta");
    // f_use_space becomes ten times the account id, so each expected value follows from the id
    // that addAccount returned.
    kt::exec("UPDATE t_account SET f_use_space = f_account_id * 10");
    const std::string name = tqLoadString(u"IDS_ENT_USED_SPACE_REPORT").toUtf8();
    // Makes sure the catalogue resolves the key; otherwise the expected series name would just be
    // the key and prove less.
    ASSERT_NE(name, "IDS_ENT_USED_SPACE_REPORT");

    tqReportinfo report = hostReport();
    manager->getEntSpaceReport(beta, report);  // whichever account asks
    EXPECT_EQ(texts(report),
              (std::vector<std::string>{"host's:", name + ": alpha/usedSpace=" + std::to_string(alpha * 10) +
                                                       " beta/usedSpace=" + std::to_string(beta * 10)}));

    tqReportinfo unchanged = hostReport();
    // An asking account that does not exist raises the look-up error and appends nothing to the
    // report.
    kt::expectCatalogueError([&] { manager->getEntSpaceReport(beta + 100, unchanged); }, u"IDS_FIND_ACCOUNT_ERROR");
    EXPECT_EQ(texts(unchanged), std::vector<std::string>{"host's:"});
}

TEST_F(ReportQueries, MediaAndTargetSpaceOneSeriesPerRow) {
    const int64_t server = kt::addMediaSvr(kt::addAccount("alpha"), "ms", "MC");
    const int64_t disk1 = kt::addMedia(server, "disk1");
    kt::addMedia(kt::addMediaSvr(1, "ms2", "MC2"), "disk2");
    // Only disk1 gets sizes; disk2 keeps its defaults and reports 0 used and 0 total.
    kt::exec("UPDATE t_media SET f_data_size = 40, f_disk_size = 100 WHERE f_media_id = " + std::to_string(disk1));
    addSample("t1", 3 * kGiB, at(3, 1, 0), "lun1", 10 * kGiB);
    addSample("t1", kGiB - 1, at(3, 2, 0), "lun1", 10 * kGiB - 1);  // below a whole GiB: 0 and 9
    addSample("t2", 0, at(3, 3, 0), "lun2", 0);

    tqReportinfo report;
    // Both queries append to one report: the media series come first, then one series per sample
    // row named by the LUN name, so lun1 appears twice.
    manager->getMediaSpaceReport(report);
    manager->getISCSISpaceReport(report);
    EXPECT_EQ(texts(report),
              (std::vector<std::string>{"disk1: /usedspace=40 /totalspace=100", "disk2: /usedspace=0 /totalspace=0",
                                        "lun1: /usedspace=3 /totalspace=10", "lun1: /usedspace=0 /totalspace=9",
                                        "lun2: /usedspace=0 /totalspace=0"}));
    tqReportinfo empty;
    kt::exec("DELETE FROM t_media");
    kt::exec("DELETE FROM t_iscsi");
    manager->getMediaSpaceReport(empty);
    manager->getISCSISpaceReport(empty);
    // With no rows, neither query adds a series, not even an empty one.
    EXPECT_TRUE(empty.series.empty());
}

// Only samples whose used space differs from the last kept sample are reported, taken in time
// order, inside a window that includes from and excludes to.
TEST_F(ReportQueries, TargetUsedSpaceOnlyWhereItChanges) {
    const int64_t from = at(3, 1, 0), to = at(3, 6, 0);
    addSample("t'1", 5, from);  // the lower bound is inside
    addSample("t'1", 7, at(3, 3, 0));
    addSample("t'1", 5, at(3, 2, 0));
    addSample("t'1", 7, at(3, 3, 12));
    addSample("t'1", 5, at(3, 5, 0));
    addSample("t'1", 9, to);  // the upper bound is not
    addSample("t2", 1, at(3, 2, 0));

    tqReportinfo report;
    // Whatever text goes into the two trailing name arguments, the result is not narrowed.
    manager->getISCSIIncSpaceReport(from, to, u"t'1", u"ignored", u"ignored", report);
    // In time order the used values are 5 (3/1), 5 (3/2), 7 (3/3), 7 (3/3 12:00) and 5 (3/5);
    // dropping the repeats leaves 5, 7, 5 with day labels 1, 3 and 5.
    EXPECT_EQ(texts(report), std::vector<std::string>{"t'1: 1/usedSpace=5 3/usedSpace=7 5/usedSpace=5"});

    tqReportinfo none;
    // An empty window still yields one series named after the target, with no values.
    manager->getISCSIIncSpaceReport(to + 1, to + 2, u"t'1", String::EMPTY, String::EMPTY, none);
    EXPECT_EQ(texts(none), std::vector<std::string>{"t'1:"});
}

TEST_F(ReportQueries, TargetFigures) {
    // Used values 1..4 go on days 4..1, so the oldest sample has used 4 and the history must read
    // 4, 3, 2, 1, each with free space 100 - used.
    for (int i = 1; i <= 4; ++i) addSample("t1", i, at(3, 5 - i, 0));
    addSample("t2", 50, at(3, 1, 0));
    // t2's current figures (used 60) differ from its sample (used 50), so the check below shows
    // that getISCSISpaceAllInfo reads t_iscsi_info, not the samples; t2 is also inserted before
    // t1.
    kt::insertRow("t_iscsi_info", {{"f_iscsi_targetname", "t2"},
                                   {"f_iscsi_totalspace", 100},
                                   {"f_iscsi_usedspace", 60},
                                   {"f_iscsi_freespace", 40}});
    kt::insertRow("t_iscsi_info", {{"f_iscsi_targetname", "t1"},
                                   {"f_iscsi_totalspace", 100},
                                   {"f_iscsi_usedspace", 4},
                                   {"f_iscsi_freespace", 96}});

    tqReportinfo history;
    manager->getISCSISpaceInfo(u"t1", history);  // four samples, oldest first: twelve values
    ASSERT_EQ(history.series.size(), 1u);
    // Each sample adds three values (total, used, free), so four samples make twelve.
    EXPECT_EQ(history.series[0].values.size(), 12u);
    EXPECT_EQ(text(history.series[0]),
              "t1: totalSpace/totalSpace=100 usedSpace/usedSpace=4 freeSpace/freeSpace=96"
              " totalSpace/totalSpace=100 usedSpace/usedSpace=3 freeSpace/freeSpace=97"
              " totalSpace/totalSpace=100 usedSpace/usedSpace=2 freeSpace/freeSpace=98"
              " totalSpace/totalSpace=100 usedSpace/usedSpace=1 freeSpace/freeSpace=99");

    tqReportinfo current = hostReport();
    manager->getISCSISpaceAllInfo(current);
    EXPECT_EQ(texts(current), (std::vector<std::string>{
                                  "host's:",
                                  "t1: totalSpace/totalSpace=100 usedSpace/usedSpace=4 freeSpace/freeSpace=96",
                                  "t2: totalSpace/totalSpace=100 usedSpace/usedSpace=60 freeSpace/freeSpace=40"}));
}

TEST_F(ReportQueries, FailingSelectsAppendNothing) {
    const int64_t alpha = kt::addAccount("alpha");
    const struct {
        const char* table;
        const char16_t* key;
        std::function<void(tqReportinfo&)> query;
    } cases[] = {
        {"t_report_data", u"IDS_GET_MEDIA_INC_SPACE_REPORT_ERROR",
         [&](tqReportinfo& r) { manager->getMediaIncSpaceReport(0, 1, u"m", r); }},
        {"t_report_data", u"IDS_GET_ENT_INC_SPACE_REPORT_ERROR",
         [&](tqReportinfo& r) { manager->getEntIncSpaceReport(0, 1, u"a", r); }},
        {"t_media", u"IDS_GET_MEDIA_SPACE_REPORT_ERROR", [&](tqReportinfo& r) { manager->getMediaSpaceReport(r); }},
        {"t_iscsi", u"IDS_GET_MEDIA_SPACE_REPORT_ERROR", [&](tqReportinfo& r) { manager->getISCSISpaceReport(r); }},
        {"t_iscsi", u"IDS_GET_MEDIA_INC_SPACE_REPORT_ERROR",
         [&](tqReportinfo& r) { manager->getISCSIIncSpaceReport(0, 1, u"t", u"", u"", r); }},
        {"t_iscsi", u"IDS_GET_MEDIA_INC_SPACE_REPORT_ERROR",
         [&](tqReportinfo& r) { manager->getISCSISpaceInfo(u"t", r); }},
        {"t_iscsi_info", u"IDS_GET_MEDIA_INC_SPACE_REPORT_ERROR",
         [&](tqReportinfo& r) { manager->getISCSISpaceAllInfo(r); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        // Each select has its own catalogue key, and a failure must leave the seeded series as the
        // only one in the report.
        kt::MissingTable missing(c.table);
        tqReportinfo report = hostReport();
        kt::expectCatalogueError([&] { c.query(report); }, c.key);
        EXPECT_EQ(report.series.size(), 1u);
    }
    // The asking account is looked up first, with the look-up's error.
    kt::MissingTable missing("t_account");
    tqReportinfo report;
    kt::expectCatalogueError([&] { manager->getEntSpaceReport(alpha, report); }, u"IDS_FIND_ACCOUNT_ERROR");
    // Because the look-up fails first, no series is appended, not even the one named from the
    // catalogue.
    EXPECT_TRUE(report.series.empty());
}

}  // namespace
