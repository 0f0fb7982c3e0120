// Space and energy samples, and the one-row-per-day space series of a
// medium with its gap filling.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "corra/date.h"
#include "history/report_manager.h"
#include "kelvo_test/files.h"
#include "kelvo_test/manager_db.h"
#include "kelvo_test/table_rows.h"
#include "relmap/relmap.h"
#include "storage/media_manager.h"

namespace {

namespace kt = kelvo::test;
using kt::s;
using cpp::global::Date;
using cpp::lang::String;
using Rows = std::vector<std::vector<std::string>>;

// A local time of the pinned zone.
int64_t at(int year, int month, int day, int hour, int minute = 0) {
    // Gives the ticks of a local time in whatever zone is set when it runs. The cases call it
    // inside test bodies, after MediaDaySeries has pinned its zone.
    return Date(year, month, day, hour, minute, 0, 0).getTicks();
}

// Adds nothing to ManagersTest; manager is the report manager that ManagersTest provides.
class ReportSamples : public kt::ManagersTest<tqReportDBManager> {
protected:
};

TEST_F(ReportSamples, EachCallAddsOneRow) {
    const int64_t before = Date::getCurrentTime();
    // The quote in the name is stored unchanged, as the expected rows show.
    manager->addMediaSpaceReport(u"disk'1", 30, 100);
    manager->addMediaSpaceReport(u"disk'1", 30, 100);  // nothing is read first: a second row
    manager->addEnterpriseSpaceReport(u"alpha", 20);
    // The increment report takes its time from the caller, 12345 here, so its row is the only one
    // whose time falls outside the call window.
    manager->addEnterpriseIncSpaceReport(u"alpha", 25, 12345);
    manager->addEnergyRecord(9, 150, 400);
    const int64_t after = Date::getCurrentTime();

    // Types 1, 2 and 4 stand for media, enterprise and enterprise increment reports. The
    // enterprise calls leave f_data_second at 0, and no call sets f_reserve.
    EXPECT_EQ(kt::query("SELECT f_data_type, f_data_name, f_data_first, f_data_second, "
                        "f_data_time BETWEEN " + s(before) + " AND " + s(after) + ", f_reserve "
                        "FROM t_report_data ORDER BY f_data_id"),
              (Rows{{"1", "disk'1", "30", "100", "1", "NULL"},
                    {"1", "disk'1", "30", "100", "1", "NULL"},
                    {"2", "alpha", "20", "0", "1", "NULL"},
                    {"4", "alpha", "25", "0", "0", "NULL"}}));
    EXPECT_EQ(kt::scalar("SELECT f_data_time FROM t_report_data WHERE f_data_type = 4"), "12345");
    // The range test is passed as a column expression and must read 1, so the energy row is
    // stamped with the current time rather than a caller's.
    const std::string stampedNow = "f_time_point BETWEEN " + s(before) + " AND " + s(after);
    EXPECT_PRED_FORMAT2(
        kt::sameColumns,
        kt::namedRow("t_energy_report", {"f_device_id", "f_cur_energy", "f_max_energy", stampedNow}, "TRUE"),
        (kt::NamedRow{{"f_device_id", "9"}, {"f_cur_energy", "150"}, {"f_max_energy", "400"}, {stampedNow, "1"}}));
}

TEST_F(ReportSamples, FailingInsertsRaiseTheirKeys) {
    // 51 characters, long enough to be refused.
    const std::u16string tooLong(51, u'n');
    kt::expectCatalogueError([&] { manager->addMediaSpaceReport(String(tooLong), 1, 2); },
                             u"IDS_ADD_MEDIA_SPACE_REPORT_FAILED");
    {
        // Hides t_report_data only until the block ends; each of the three adds must fail with its
        // own key.
        kt::MissingTable missing("t_report_data");
        kt::expectCatalogueError([&] { manager->addMediaSpaceReport(u"m", 1, 2); },
                                 u"IDS_ADD_MEDIA_SPACE_REPORT_FAILED");
        kt::expectCatalogueError([&] { manager->addEnterpriseSpaceReport(u"a", 1); },
                                 u"IDS_ADD_ENT_SPACE_REPORT_FAILED");
        kt::expectCatalogueError([&] { manager->addEnterpriseIncSpaceReport(u"a", 1, 2); },
                                 u"IDS_ADD_ENT_INC_SPACE_REPORT_FAILED");
    }
    // The energy insert has no catalogue key: a missing table surfaces as the ORM's own exception.
    kt::MissingTable missing("t_energy_report");
    EXPECT_THROW(manager->addEnergyRecord(1, 2, 3), tqorm::tqORMException);
    // Neither the too-long name nor the three calls without a table left a row.
    EXPECT_EQ(kt::count("t_report_data"), "0");
}

// The day series of the medium "disk1", whose stored figures are 40 used
// of 100; every sample below is 7 used of 90. Times are local times of a
// zone with summer time, pinned.
class MediaDaySeries : public ReportSamples {
protected:
    // Sets up one medium, disk1, on a server of account alpha, with stored figures of 40 of 100
    // that the gap rows copy.
    void SetUp() override {
        ReportSamples::SetUp();
        const int64_t server = kt::addMediaSvr(kt::addAccount("alpha"), "ms1", "MC-1");
        medium = kt::addMedia(server, "disk1");
        kt::exec("UPDATE t_media SET f_data_size = 40, f_disk_size = 100 WHERE f_media_id = " + s(medium));
    }

    // 0 stands for no report yet, as the first case below uses it.
    void setLastReport(int64_t time) {
        kt::exec("UPDATE t_media SET f_last_update_report = " + s(time) + " WHERE f_media_id = " + s(medium));
    }
    // Rows written here always have capacity 100, so they can be told apart from the sample's 90.
    static void addDayRow(int64_t used, int64_t time) {
        kt::insertRow("t_report_data", {{"f_data_type", 3},
                                        {"f_data_name", "disk1"},
                                        {"f_data_first", static_cast<long long>(used)},
                                        {"f_data_second", 100},
                                        {"f_data_time", static_cast<long long>(time)}});
    }
    // The series: used, capacity and time of each row, in time order.
    static Rows series() {
        // Ordered by time and then by id, so two rows with the same time keep their insert order.
        return kt::query("SELECT f_data_first, f_data_second, f_data_time FROM t_report_data "
                         "WHERE f_data_type = 3 AND f_data_name = 'disk1' ORDER BY f_data_time, f_data_id");
    }
    static std::vector<std::string> row(int64_t used, int64_t capacity, int64_t time) {
        return {s(used), s(capacity), s(time)};
    }

    // The rule string puts the change to summer time on the last Sunday of March, which in 2024 is
    // 31 March, the day the summer-time case crosses.
    kt::ScopedTimeZone zone{"Europe/Berlin", "CET-1CEST,M3.5.0,M10.5.0/3"};
    int64_t medium = 0;
};

TEST_F(MediaDaySeries, OneSampleAgainstTheLastReport) {
    // A worked case: the last report is 10 June 08:00 with a day row of 5 at that time, and the
    // sample comes on 13 June 07:00. The 5 row stays, gap rows of 40 of 100 are added on 11 and 12
    // June at 08:00 (the last report's clock time), then the sample's row of 7 of 90.
    const struct {
        const char* what;
        int64_t last;                                      // the medium's last report, 0 for none
        std::vector<std::pair<int64_t, int64_t>> stored;   // day rows before: used, time
        int64_t time;                                      // the sample's
        Rows expected;
    } cases[] = {
        {"no report yet", 0, {{5, at(2024, 6, 9, 8)}}, at(2024, 6, 10, 10),
         {row(5, 100, at(2024, 6, 9, 8)), row(7, 90, at(2024, 6, 10, 10))}},
        {"the next day", at(2024, 6, 9, 22), {{5, at(2024, 6, 9, 22)}}, at(2024, 6, 10, 1),
         {row(5, 100, at(2024, 6, 9, 22)), row(7, 90, at(2024, 6, 10, 1))}},
        {"same day, the day's row at the last report", at(2024, 6, 10, 8), {{5, at(2024, 6, 10, 8)}},
         at(2024, 6, 10, 18), {row(7, 90, at(2024, 6, 10, 18))}},
        {"same day, the day's row at another time", at(2024, 6, 10, 8), {{5, at(2024, 6, 10, 0)}},
         at(2024, 6, 10, 23, 59), {row(7, 90, at(2024, 6, 10, 23, 59))}},
        {"same day, two rows: the later one", at(2024, 6, 10, 8),
         {{5, at(2024, 6, 10, 6)}, {6, at(2024, 6, 10, 7)}}, at(2024, 6, 10, 18),
         {row(5, 100, at(2024, 6, 10, 6)), row(7, 90, at(2024, 6, 10, 18))}},
        {"same day without a row", at(2024, 6, 10, 8), {{5, at(2024, 6, 9, 23, 59)}}, at(2024, 6, 10, 18),
         {row(5, 100, at(2024, 6, 9, 23, 59)), row(7, 90, at(2024, 6, 10, 18))}},
        {"three days later", at(2024, 6, 10, 8), {{5, at(2024, 6, 10, 8)}}, at(2024, 6, 13, 7),
         {row(5, 100, at(2024, 6, 10, 8)), row(40, 100, at(2024, 6, 11, 8)), row(40, 100, at(2024, 6, 12, 8)),
          row(7, 90, at(2024, 6, 13, 7))}},
        {"31 December, then 1 January", at(2024, 12, 31, 23), {{5, at(2024, 12, 31, 23)}}, at(2025, 1, 1, 1),
         {row(5, 100, at(2024, 12, 31, 23)), row(7, 90, at(2025, 1, 1, 1))}},
        {"days between across a change of year", at(2024, 12, 30, 12), {{5, at(2024, 12, 30, 12)}},
         at(2025, 1, 2, 9),
         {row(5, 100, at(2024, 12, 30, 12)), row(40, 100, at(2024, 12, 31, 12)), row(40, 100, at(2025, 1, 1, 12)),
          row(7, 90, at(2025, 1, 2, 9))}},
        {"days between across the change to summer time", at(2024, 3, 30, 23, 30), {{5, at(2024, 3, 30, 23, 30)}},
         at(2024, 4, 2, 12),
         {row(5, 100, at(2024, 3, 30, 23, 30)), row(40, 100, at(2024, 3, 31, 23, 30)),
          row(40, 100, at(2024, 4, 1, 23, 30)), row(7, 90, at(2024, 4, 2, 12))}},
        {"an earlier day of the same year", at(2024, 6, 10, 8), {{5, at(2024, 6, 10, 8)}}, at(2024, 6, 9, 20),
         {row(5, 100, at(2024, 6, 10, 8))}},
        {"an earlier year", at(2025, 1, 1, 0, 30), {{5, at(2025, 1, 1, 0, 30)}}, at(2024, 12, 31, 23, 30),
         {row(5, 100, at(2025, 1, 1, 0, 30))}},
    };
    // Each case starts from an empty series with its own last report. A row of the sample's day is
    // replaced whatever its time; of two such rows, only the later is replaced. A sample older
    // than the last report writes nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kt::exec("DELETE FROM t_report_data");
        setLastReport(c.last);
        for (const auto& stored : c.stored) addDayRow(stored.first, stored.second);
        // In the summer-time case the gap rows stay at 23:30 local time. A fixed 24-hour step from
        // 30 March 23:30 would land on 1 April 00:30, since 31 March has only 23 hours in this
        // zone.
        manager->addMediaIncSpaceReport(medium, 7, 90, c.time);
        EXPECT_EQ(series(), c.expected);
    }
    // The series is the only thing written.
    EXPECT_EQ(kt::scalar("SELECT CONCAT(f_data_size, ' ', f_disk_size, ' ', f_last_update_report) FROM t_media"),
              "40 100 " + s(at(2025, 1, 1, 0, 30)));
}

TEST_F(MediaDaySeries, OneRowPerDayAsTheMediaUpdatesMoveTheLastReport) {
    // A media manager on the same db stores each sample on the medium, moving its last report and
    // figures; delInstance below releases it.
    tqMediaDBManager* media = tqMediaDBManager::createInstance(db);
    // Each sample is reported, then stored on the medium with its time.
    const auto sample = [&](int64_t used, int64_t time) {
        manager->addMediaIncSpaceReport(medium, used, 100, time);
        tqMediaInfo info;
        info.id = medium;
        info.diskSize = 100;
        info.freeSize = 100 - used;
        info.dataSize = used;
        // updateMediaInfo gets the sample's time, which becomes the last report that the next
        // sample is compared with.
        media->updateMediaInfo(info, time);
    };
    sample(10, at(2024, 12, 30, 10));
    sample(11, at(2024, 12, 30, 15));
    sample(20, at(2025, 1, 2, 9));   // two days without a report before it
    sample(21, at(2025, 1, 2, 18));  // the same day as the sample before
    sample(30, at(2025, 1, 3, 8));
    tqMediaDBManager::delInstance();
    // Trace: 10 and then 11 on 30 December share a day, leaving 11 at 15:00. The 2 January sample
    // fills 31 December and 1 January at 15:00 with 11 of 100, the figures the previous sample
    // stored on the medium, not the fixture's 40. Then 21 replaces 20 on its day, and 30 starts 3
    // January.
    EXPECT_EQ(series(), (Rows{row(11, 100, at(2024, 12, 30, 15)), row(11, 100, at(2024, 12, 31, 15)),
                              row(11, 100, at(2025, 1, 1, 15)), row(21, 100, at(2025, 1, 2, 18)),
                              row(30, 100, at(2025, 1, 3, 8))}));
}

TEST_F(MediaDaySeries, ByName) {
    // The name disk1 is resolved to the medium and gives the same row a call by id would.
    manager->addMediaIncSpaceReportForName(u"disk1", 7, 90, at(2024, 6, 10, 10));
    EXPECT_EQ(series(), (Rows{row(7, 90, at(2024, 6, 10, 10))}));
    // An unknown name is refused with its key and adds no row, so the count stays at 1.
    kt::expectCatalogueError([&] { manager->addMediaIncSpaceReportForName(u"disk2", 7, 90, at(2024, 6, 10, 10)); },
                             u"IDS_FIND_MEDIA_ERROR");
    EXPECT_EQ(kt::count("t_report_data"), "1");
}

TEST_F(MediaDaySeries, FailuresStoreNothing) {
    // An id 100 past the medium's is refused before anything is written.
    kt::expectCatalogueError([&] { manager->addMediaIncSpaceReport(medium + 100, 7, 90, at(2024, 6, 10, 10)); },
                             u"IDS_MEDIA_NOT_EXISTS");
    {
        kt::MissingTable missing("t_media");
        // With t_media hidden the look-up fails and surfaces as the same not-exists key.
        kt::expectCatalogueError([&] { manager->addMediaIncSpaceReport(medium, 7, 90, at(2024, 6, 10, 10)); },
                                 u"IDS_MEDIA_NOT_EXISTS");
    }

    // The sample's own row fails after the days between were filled: none
    // of them stays.
    kt::FailingStatement failingSample("t_report_data", "INSERT", "NEW.f_data_first = 7");
    // Only the sample's own row, of 7, trips the failing insert. The gap rows of 40 for 11 and 12
    // June get through first and are then undone along with it.
    setLastReport(at(2024, 6, 10, 8));
    addDayRow(5, at(2024, 6, 10, 8));
    kt::expectCatalogueError([&] { manager->addMediaIncSpaceReport(medium, 7, 90, at(2024, 6, 13, 7)); },
                             u"IDS_ADD_MEDIA_INC_SPACE_REPORT_FAILED");
    EXPECT_EQ(series(), (Rows{row(5, 100, at(2024, 6, 10, 8))}));
    // With no last report there are no gap rows, and the sample's own insert fails alone, with the
    // same key.
    setLastReport(0);
    kt::expectCatalogueError([&] { manager->addMediaIncSpaceReport(medium, 7, 90, at(2024, 6, 13, 7)); },
                             u"IDS_ADD_MEDIA_INC_SPACE_REPORT_FAILED");
    setLastReport(at(2024, 6, 10, 8));
    {
        // A sample of 8 on 10 June takes the update path for the day's row, which this statement
        // fails. The insert trigger for 7 is still set but does not match.
        kt::FailingStatement failingUpdate("t_report_data", "UPDATE", "NEW.f_data_first = 8");
        kt::expectCatalogueError([&] { manager->addMediaIncSpaceReport(medium, 8, 90, at(2024, 6, 10, 9)); },
                                 u"IDS_UPDATE_MEDIA_INC_SPACE_DATA_FAILED");
    }
    EXPECT_EQ(series(), (Rows{row(5, 100, at(2024, 6, 10, 8))}));

    // A failing look-up of the day's row is not taken for "no row".
    kt::MissingTable missing("t_report_data");
    // The ORM's exception passes through untranslated, unlike the keyed failures above.
    EXPECT_THROW(manager->addMediaIncSpaceReport(medium, 9, 90, at(2024, 6, 10, 9)), tqorm::tqORMException);
}

}  // namespace
