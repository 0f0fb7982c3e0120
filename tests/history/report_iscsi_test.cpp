// The iSCSI records: samples of the targets, their current figures, and
// the upkeep of both by target name.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "corra/date.h"
#include "corra/exception.h"
#include "history/report_manager.h"
#include "kelvo_test/manager_db.h"
#include "kelvo_test/table_rows.h"
#include "relmap/relmap.h"

namespace {

namespace kt = kelvo::test;
using kt::s;
using cpp::global::Date;
using cpp::lang::String;
using Rows = std::vector<std::vector<std::string>>;

// Tests how the report manager keeps iSCSI space figures in two tables. addISCSISpaceReport
// appends one sample row per call to t_iscsi. addISCSISpaceInfo writes the current-figures row of
// a target into t_iscsi_info, and the key allows only one such row per target. The update and
// remove calls work on one table each and match rows by target name, so a rename or removal in one
// table leaves the other as it was. The fixture's addSample fixes everything but the target and
// the used space, and samples and infos read the tables back in a stable order so whole tables
// compare in one assertion. Failures are checked as thrown exceptions or as catalogue errors
// carrying a single key, with MissingTable set up before the calls expected to fail.
class IscsiRecords : public kt::ManagersTest<tqReportDBManager> {
protected:
    void addSample(const char16_t* target, int64_t used) {
        String name(u"lun");
        // Free space is derived as 100 - used, so a used value of 30 stores 70 free; the server
        // address and port are fixed and the LUN name is always lun.
        manager->addISCSISpaceReport(name, 100, used, 100 - used, u"10.0.0.1", u"3260", target);
    }
    static Rows samples() {
        // Ordered by row id, so the rows come back in insertion order and repeated targets keep
        // their positions.
        return kt::query("SELECT f_iscsi_targetname, f_iscsi_usedspace FROM t_iscsi ORDER BY f_iscsi_id");
    }
    static Rows infos() {
        // Ordered by target name: after the rename, new'1 sorts before other, and before the
        // rename old'1 also sorts first.
        return kt::query("SELECT f_iscsi_targetname, f_iscsi_totalspace, f_iscsi_usedspace, f_iscsi_freespace, "
                         "f_time FROM t_iscsi_info ORDER BY f_iscsi_targetname");
    }
};

TEST_F(IscsiRecords, AddsStoreTheFiguresStampedNow) {
    // The two clock readings bracket both inserts, so the stored f_time is checked against a
    // window rather than a fixed value.
    const int64_t before = Date::getCurrentTime();
    String name(u"lun 'a'");
    // The quotes in the LUN name and the target check that the texts are stored exactly as given.
    manager->addISCSISpaceReport(name, 300, 100, 200, u"192.168.1.20", u"3260", u"iqn.t'1");
    manager->addISCSISpaceInfo(300, 100, 200, u"iqn.t'1");
    const int64_t after = Date::getCurrentTime();
    // The call must leave the String it was passed unchanged.
    EXPECT_EQ(name.toUtf8(), "lun 'a'");
    // Used as a column expression, this yields 1 when f_time lies inside the window, which is why
    // the expected value is "1".
    const std::string stampedNow = "f_time BETWEEN " + s(before) + " AND " + s(after);
    EXPECT_PRED_FORMAT2(kt::sameColumns,
                        kt::namedRow("t_iscsi",
                                     {"f_iscsi_name", "f_iscsi_totalspace", "f_iscsi_usedspace", "f_iscsi_freespace",
                                      stampedNow, "f_iscsi_serverip", "f_iscsi_serverport", "f_iscsi_targetname"},
                                     "TRUE"),
                        (kt::NamedRow{{"f_iscsi_name", "lun 'a'"},
                                      {"f_iscsi_totalspace", "300"},
                                      {"f_iscsi_usedspace", "100"},
                                      {"f_iscsi_freespace", "200"},
                                      {stampedNow, "1"},
                                      {"f_iscsi_serverip", "192.168.1.20"},
                                      {"f_iscsi_serverport", "3260"},
                                      {"f_iscsi_targetname", "iqn.t'1"}}));
    EXPECT_PRED_FORMAT2(
        kt::sameColumns,
        kt::namedRow("t_iscsi_info",
                     {"f_iscsi_targetname", "f_iscsi_totalspace", "f_iscsi_usedspace", "f_iscsi_freespace", stampedNow},
                     "TRUE"),
        (kt::NamedRow{{"f_iscsi_targetname", "iqn.t'1"},
                      {"f_iscsi_totalspace", "300"},
                      {"f_iscsi_usedspace", "100"},
                      {"f_iscsi_freespace", "200"},
                      {stampedNow, "1"}}));

    // A port that is not a decimal number stores nothing; a target's second
    // current-figures row breaks the key and passes on.
    EXPECT_THROW(manager->addISCSISpaceReport(name, 1, 1, 0, u"10.0.0.1", u"32a", u"t2"),
                 cpp::lang::FormatException);
    EXPECT_THROW(manager->addISCSISpaceInfo(1, 1, 0, u"iqn.t'1"), tqorm::tqORMException);
    // Only the first sample is in t_iscsi, so the rejected port left no row behind.
    EXPECT_EQ(kt::count("t_iscsi"), "1");
    kt::MissingTable missing("t_iscsi");
    // With t_iscsi unavailable, the ORM exception from the insert reaches the caller as is instead
    // of becoming a catalogue error.
    EXPECT_THROW(addSample(u"t", 1), tqorm::tqORMException);
}

TEST_F(IscsiRecords, UpkeepByTargetName) {
    addSample(u"old'1", 10);
    addSample(u"other", 20);
    addSample(u"old'1", 30);
    manager->addISCSISpaceInfo(100, 30, 70, u"old'1");
    manager->addISCSISpaceInfo(100, 20, 80, u"other");
    // Setting every f_time to 555 lets the later checks show that neither the rename nor the
    // figure update restamps a row.
    kt::exec("UPDATE t_iscsi_info SET f_time = 555");

    // The samples follow the new name at once; the current figures keep the
    // old one until they are renamed too.
    manager->updateISCSISpaceInfo(u"old'1", u"new'1");
    EXPECT_EQ(samples(), (Rows{{"new'1", "10"}, {"other", "20"}, {"new'1", "30"}}));
    EXPECT_EQ(infos()[0][0], "old'1");
    // Renaming the current figures is a separate call from renaming the samples, and the figure
    // update on the next line finds the row by its new name.
    manager->updateISCSIInfo(String(u"old'1"), String(u"new'1"));
    manager->updateISCSIInfo(100, 45, 55, u"new'1");  // f_time stays
    EXPECT_EQ(infos(), (Rows{{"new'1", "100", "45", "55", "555"}, {"other", "100", "20", "80", "555"}}));

    // Names without rows touch nothing and raise nothing.
    manager->updateISCSISpaceInfo(u"none", u"x");
    manager->updateISCSIInfo(String(u"none"), String(u"x"));
    manager->updateISCSIInfo(1, 1, 1, u"none");
    manager->removeISCSIInfo(u"none");
    manager->removeISCSISpaceInfo(u"none");

    // Each removal leaves the other table alone.
    manager->removeISCSIInfo(u"new'1");
    // removeISCSIInfo touched only t_iscsi_info, so all three samples remain.
    EXPECT_EQ(samples().size(), 3u);
    EXPECT_PRED_FORMAT2(
        kt::sameColumns,
        kt::namedRow("t_iscsi_info",
                     {"f_iscsi_targetname", "f_iscsi_totalspace", "f_iscsi_usedspace", "f_iscsi_freespace", "f_time"},
                     "TRUE"),
        (kt::NamedRow{{"f_iscsi_targetname", "other"},
                      {"f_iscsi_totalspace", "100"},
                      {"f_iscsi_usedspace", "20"},
                      {"f_iscsi_freespace", "80"},
                      {"f_time", "555"}}));
    // Deletes every sample of other and leaves its current-figures row in place, which is why one
    // info row is still counted below.
    manager->removeISCSISpaceInfo(u"other");
    EXPECT_EQ(samples(), (Rows{{"new'1", "10"}, {"new'1", "30"}}));
    EXPECT_EQ(infos().size(), 1u);
}

// Whether the cause is a key clash or an unavailable table, each failing upkeep call must surface
// as the same catalogue key.
TEST_F(IscsiRecords, EveryUpkeepFailureCarriesOneKey) {
    manager->addISCSISpaceInfo(1, 1, 0, u"a");
    manager->addISCSISpaceInfo(1, 1, 0, u"b");
    // Renaming onto another target's name breaks the key.
    kt::expectCatalogueError([&] { manager->updateISCSIInfo(String(u"a"), String(u"b")); },
                             u"IDS_GET_MEDIA_INC_SPACE_REPORT_ERROR");
    // Each case pairs the table to make unavailable with a call that needs it: the info calls use
    // t_iscsi_info and the sample calls use t_iscsi.
    const struct {
        const char* table;
        std::function<void()> call;
    } cases[] = {
        {"t_iscsi_info", [&] { manager->updateISCSIInfo(String(u"a"), String(u"c")); }},
        {"t_iscsi_info", [&] { manager->updateISCSIInfo(1, 1, 0, u"a"); }},
        {"t_iscsi_info", [&] { manager->removeISCSIInfo(u"a"); }},
        {"t_iscsi", [&] { manager->updateISCSISpaceInfo(u"a", u"c"); }},
        {"t_iscsi", [&] { manager->removeISCSISpaceInfo(u"a"); }},
    };
    for (const auto& c : cases) {
        kt::MissingTable missing(c.table);
        kt::expectCatalogueError(c.call, u"IDS_GET_MEDIA_INC_SPACE_REPORT_ERROR");
    }
}

}  // namespace
