// Restore servers: registration, status and default marking, reads, and the
// choice of a restore server for a restore from a media server.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "corra/diagnostics.h"
#include "corra/system.h"
#include "kelvo_test/manager_db.h"
#include "kelvo_test/table_rows.h"
#include "relmap/relmap.h"
#include "storage/media_manager.h"
#include "storage/restore_svr_manager.h"

namespace {

namespace kt = kelvo::test;
using cpp::diagnostics::SystemLog;
using cpp::lang::String;
using Rows = std::vector<std::vector<std::string>>;

// Fixture giving each test a restore server manager fetched through the<> after the base SetUp,
// with no media manager instance alive on either side of the test.
class RestoreServers : public kt::ManagersTest<tqRestoreSvrDBManager> {
protected:
    void SetUp() override {
        ManagersTest::SetUp();
        // Deletes any media manager left by an earlier test, so that SuitableServerChain's final
        // check for a null media instance only sees what findSuitableSvr itself made.
        tqMediaDBManager::delInstance();
        mgr = the<tqRestoreSvrDBManager>();
    }
    void TearDown() override {
        // Deleted before the base TearDown, so no media manager instance outlives the test.
        tqMediaDBManager::delInstance();
        ManagersTest::TearDown();
    }

    // A stored restore server; the columns a test does not name are those of
    // a Linux server on port 9903.
    static int64_t addServer(const std::string& machineCode, int status, int isDefault = 0,
                             const std::string& hostName = "rs") {
        // Returns the new row's f_restore_svr_id, which is the number the read tests compare
        // against the id fields they get back; f_reserved and f_restore_svr_id are left to the
        // table.
        return kt::insertRow("t_restore_svr", {{"f_host_name", hostName},
                                               {"f_machine_code", machineCode},
                                               {"f_lan_ip", "10.0.0.1"},
                                               {"f_wan_ip", "203.0.113.1"},
                                               {"f_port", 9903},
                                               {"f_os_type", cpp::system::OS_LINUX},
                                               {"f_status", status},
                                               {"f_version", "1.0"},
                                               {"f_default", isDefault}});
    }
    // The one restore server row, by name.
    static kt::NamedRow theServer() {
        // The condition TRUE selects every row, so the comparison is only meaningful while the
        // table holds a single server.
        return kt::namedRow("t_restore_svr",
                            {"f_host_name", "f_machine_code", "f_lan_ip", "f_wan_ip", "f_port", "f_os_type", "f_status",
                             "f_version", "f_default", "f_reserved"},
                            "TRUE");
    }
    static Rows serverRows() {
        return kt::query("SELECT f_host_name, f_machine_code, f_lan_ip, f_wan_ip, f_port, f_os_type, f_status, "
                         "f_version, f_default, f_reserved FROM t_restore_svr ORDER BY f_restore_svr_id");
    }
    static std::vector<std::string> statusAndDefault() {
        std::vector<std::string> out;
        // Each row becomes machine code, a colon, then status and default side by side; for
        // example machine MC-B with status 0 and default 1 gives "MC-B:01". Rows come in id order,
        // which is insertion order here.
        for (const auto& row : kt::query("SELECT CONCAT(f_machine_code, ':', f_status, f_default) FROM t_restore_svr "
                                         "ORDER BY f_restore_svr_id")) {
            out.push_back(row.at(0));
        }
        return out;
    }

    // Writes an entry of its own, so that what a call logs, or that it logs
    // nothing, shows in the last entry.
    static std::string markLog() {
        // Numbers each marker, so two markers written in the same run never carry the same text.
        static std::atomic<int> serial{0};
        const std::string marker = "restore test marker " + std::to_string(++serial);
        SystemLog::getInstance()->log(SystemLog::LOG_INFORMATION, String::fromUtf8(marker));
        return marker;
    }
    static std::string lastLogEntry() { return SystemLog::getInstance()->lastEntry().toUtf8(); }

    // Set anew by each SetUp.
    tqRestoreSvrDBManager* mgr = nullptr;
};

// --- Registration ---

TEST_F(RestoreServers, RegistrationInsertsOnceThenRewritesAndKeepsTheDefaultMark) {
    // True here because no row carries MC-1 yet, so a row is inserted. The stored f_os_type is the
    // enum's numeric value, "6" for OS_WIN7.
    EXPECT_TRUE(mgr->addRestoreSvrInfo(u"MC-1", u"rs-one", u"10.1.1.1", u"198.51.100.1", 9903, cpp::system::OS_WIN7,
                                       u"1.0"));
    // A new registration is stored on line (status 1), not default and with f_reserved 0.
    EXPECT_PRED_FORMAT2(kt::sameColumns, theServer(),
                        (kt::NamedRow{{"f_host_name", "rs-one"},
                                      {"f_machine_code", "MC-1"},
                                      {"f_lan_ip", "10.1.1.1"},
                                      {"f_wan_ip", "198.51.100.1"},
                                      {"f_port", "9903"},
                                      {"f_os_type", "6"},
                                      {"f_status", "1"},
                                      {"f_version", "1.0"},
                                      {"f_default", "0"},
                                      {"f_reserved", "0"}}));

    // Default mark, off-line status and f_reserved are all set before re-registering, so the next
    // check can show which of them registration rewrites and which it keeps.
    mgr->setDefaultRestoreSvr(u"MC-1");
    mgr->setSpecifiedSvrOffLine(u"MC-1");
    kt::exec("UPDATE t_restore_svr SET f_reserved = 5");
    // False because MC-1 already has a row, which is rewritten instead. The apostrophe in the host
    // name checks that the text reaches the column intact rather than breaking the statement.
    EXPECT_FALSE(mgr->addRestoreSvrInfo(u"MC-1", u"rs-o'ne", u"10.1.1.2", u"198.51.100.2", 9910,
                                        cpp::system::OS_LINUX, u"2.0"));
    // Back on line, every reported column rewritten, the default mark kept.
    EXPECT_PRED_FORMAT2(kt::sameColumns, theServer(),
                        (kt::NamedRow{{"f_host_name", "rs-o'ne"},
                                      {"f_machine_code", "MC-1"},
                                      {"f_lan_ip", "10.1.1.2"},
                                      {"f_wan_ip", "198.51.100.2"},
                                      {"f_port", "9910"},
                                      {"f_os_type", "10"},
                                      {"f_status", "1"},
                                      {"f_version", "2.0"},
                                      {"f_default", "1"},
                                      {"f_reserved", "5"}}));
}

// Two rows share machine code MC-D. Only the one with the lower id takes the new host name and
// goes on line; the other keeps "second" and status 0.
TEST_F(RestoreServers, RegistrationRewritesOnlyTheFirstRowOfAMachine) {
    const int64_t first = addServer("MC-D", 0, 0, "first");
    const int64_t second = addServer("MC-D", 0, 0, "second");
    EXPECT_FALSE(mgr->addRestoreSvrInfo(u"MC-D", u"new", u"10.9.9.9", u"10.9.9.9", 1, cpp::system::OS_LINUX, u"3"));
    EXPECT_EQ(kt::query("SELECT f_restore_svr_id, f_host_name, f_status FROM t_restore_svr ORDER BY f_restore_svr_id"),
              (Rows{{std::to_string(first), "new", "1"}, {std::to_string(second), "second", "0"}}));
}

TEST_F(RestoreServers, RegistrationPassesFailuresOnAndWritesNothing) {
    addServer("MC-1", 0);
    {
        // The failing UPDATE's exception reaches the caller as tqORMException, not as a catalogue
        // error; the failure ends with this scope.
        kt::FailingStatement failing("t_restore_svr", "UPDATE", "1");
        EXPECT_THROW(mgr->addRestoreSvrInfo(u"MC-1", u"h", u"1.1.1.1", u"1.1.1.1", 1, cpp::system::OS_LINUX, u"v"),
                     tqorm::tqORMException);
    }
    // A text longer than its column is refused before the server sees it.
    kt::expectCatalogueError(
        [&] { mgr->addRestoreSvrInfo(u"MC-2", u"h", u"1234567890123456", u"1.1.1.1", 1, cpp::system::OS_LINUX, u"v"); },
        u"IDS_RESTORE_SVR_TEXT_TOO_LONG");
    // MC-1 is still off line and not default after the failed update, and no MC-2 row was
    // inserted.
    EXPECT_EQ(statusAndDefault(), (std::vector<std::string>{"MC-1:00"}));
    // With the table gone for the rest of the test, the insert path for a new machine throws
    // tqORMException too.
    kt::MissingTable missing("t_restore_svr");
    EXPECT_THROW(mgr->addRestoreSvrInfo(u"MC-3", u"h", u"1.1.1.1", u"1.1.1.1", 1, cpp::system::OS_LINUX, u"v"),
                 tqorm::tqORMException);
}

// --- Status and default marking ---

TEST_F(RestoreServers, OffLineAndDefaultMarking) {
    // MC-B has two rows, and only its second carries the default mark; MC-C is on line and
    // default.
    addServer("MC-A", 1);
    addServer("MC-B", 1);
    addServer("MC-B", 1, 1);
    addServer("MC-C", 1, 1);

    // Both MC-B rows go to status 0 while their default marks stay as they were. An unknown
    // machine code raises nothing and changes no row.
    mgr->setSpecifiedSvrOffLine(u"MC-B");  // every row of the machine
    mgr->setSpecifiedSvrOffLine(u"MC-unknown");
    EXPECT_EQ(statusAndDefault(), (std::vector<std::string>{"MC-A:10", "MC-B:00", "MC-B:01", "MC-C:11"}));

    // MC-A gains the mark while MC-C keeps its own, so more than one machine can be default at
    // once. An unknown code again raises nothing.
    mgr->setDefaultRestoreSvr(u"MC-A");  // other machines keep their mark
    mgr->setDefaultRestoreSvr(u"MC-unknown");
    EXPECT_EQ(statusAndDefault(), (std::vector<std::string>{"MC-A:11", "MC-B:00", "MC-B:01", "MC-C:11"}));

    // Every status drops to 0 and every default mark stays, so no row is left on line and
    // findFirstOnlineSvr raises its key.
    mgr->setAllSvrsOffLine();
    EXPECT_EQ(statusAndDefault(), (std::vector<std::string>{"MC-A:01", "MC-B:00", "MC-B:01", "MC-C:01"}));
    kt::expectCatalogueError([&] { mgr->findFirstOnlineSvr(); }, u"IDS_NO_RESTORE_SVR_ONLINE");
}

// Unlike registration, each status or default writer turns a failing UPDATE into its own catalogue
// key: both off-line calls share one key, and default marking has another.
TEST_F(RestoreServers, FailingStatusUpdatesRaiseTheirKeys) {
    addServer("MC-A", 1);
    kt::FailingStatement failing("t_restore_svr", "UPDATE", "1");
    kt::expectCatalogueError([&] { mgr->setAllSvrsOffLine(); }, u"IDS_REFRESH_RESTORE_SVR_STATUS_ERROR");
    kt::expectCatalogueError([&] { mgr->setSpecifiedSvrOffLine(u"MC-A"); }, u"IDS_REFRESH_RESTORE_SVR_STATUS_ERROR");
    kt::expectCatalogueError([&] { mgr->setDefaultRestoreSvr(u"MC-A"); }, u"IDS_SET_DEFAULT_RESTORE_SVR_STATUS_ERROR");
    // The failed updates left MC-A on line and not default.
    EXPECT_EQ(statusAndDefault(), (std::vector<std::string>{"MC-A:10"}));
}

// --- Reads ---

TEST_F(RestoreServers, ReadsByIdMachineCodeAndDefault) {
    const int64_t a = addServer("MC-A", 0, 0, "a");
    const int64_t b = addServer("MC-B", 1, 1, "b");
    addServer("MC-C", 1, 1, "c");

    tqRestoreSvrInfo info;
    // Preset so the check below shows the id is taken from the argument rather than left as it
    // was.
    info.id = 77;
    mgr->getRestoreSvrInfo(b, info);
    EXPECT_EQ(info.id, b);  // the argument, not a column
    EXPECT_EQ(info.hostName.toUtf8(), "b");
    EXPECT_EQ(info.machineCode.toUtf8(), "MC-B");
    EXPECT_EQ(info.lanIp.toUtf8(), "10.0.0.1");
    EXPECT_EQ(info.wanIp.toUtf8(), "203.0.113.1");
    EXPECT_EQ(info.port, 9903);
    EXPECT_EQ(info.osType, cpp::system::OS_LINUX);
    EXPECT_EQ(info.status, 1);
    EXPECT_EQ(info.version.toUtf8(), "1.0");
    EXPECT_TRUE(info.isDefault);

    tqRestoreSvrInfo byCode;
    mgr->getRestoreSvrInfo(u"MC-A", byCode);
    EXPECT_EQ(byCode.id, a);
    EXPECT_EQ(byCode.status, 0);
    EXPECT_FALSE(byCode.isDefault);

    tqRestoreSvrInfo byDefault;
    // Both b and c are on line and default; the lower id, b, is returned.
    mgr->getDefaultRestoreSvr(byDefault);  // the first of two defaults
    EXPECT_EQ(byDefault.id, b);

    // A record is left as it was when its read raises.
    tqRestoreSvrInfo untouched;
    untouched.hostName = u"keep";
    kt::expectCatalogueError([&] { mgr->getRestoreSvrInfo(b + 100, untouched); },
                             u"IDS_SPECAIL_ID_RESTORE_SVR_NOT_EXIST");
    kt::expectCatalogueError([&] { mgr->getRestoreSvrInfo(u"MC-none", untouched); },
                             u"IDS_SPECAIL_MAC_RESTORE_SVR_NOT_EXIST");
    // With no default left, getDefaultRestoreSvr raises as well. Each of the three failing reads
    // leaves the record's host name and its id of 0 untouched.
    kt::exec("UPDATE t_restore_svr SET f_default = 0");
    kt::expectCatalogueError([&] { mgr->getDefaultRestoreSvr(untouched); }, u"IDS_DEFAULT_RESTORE_SVR_NOT_EXIST");
    EXPECT_EQ(untouched.hostName.toUtf8(), "keep");
    EXPECT_EQ(untouched.id, 0);
}

TEST_F(RestoreServers, MachineCodesAndLists) {
    // A row with a large negative id sorts first by id. getMachineCode leaves it out, but
    // getRestoreSvrs, findFirstOnlineSvr and getFirstRestoreSvr all return it.
    kt::insertRow("t_restore_svr", {{"f_restore_svr_id", -100000000},
                                    {"f_host_name", "hidden"},
                                    {"f_machine_code", "MC-HIDDEN"},
                                    {"f_lan_ip", ""},
                                    {"f_wan_ip", ""},
                                    {"f_port", 0},
                                    {"f_os_type", 0},
                                    {"f_status", 1},
                                    {"f_version", ""}});
    const int64_t a = addServer("MC-A", 0, 1, "a");
    addServer("MC-B", 1, 0, "b");

    std::vector<String> codes{u"given"};
    mgr->getMachineCode(codes);  // appended; the hidden row never listed
    ASSERT_EQ(codes.size(), 3u);
    EXPECT_EQ(codes[0].toUtf8(), "given");
    EXPECT_EQ(codes[1].toUtf8(), "MC-A");
    EXPECT_EQ(codes[2].toUtf8(), "MC-B");

    std::vector<tqRestoreSvrInfo> svrs(2);  // emptied first
    mgr->getRestoreSvrs(svrs);
    ASSERT_EQ(svrs.size(), 3u);
    EXPECT_EQ(svrs[0].machineCode.toUtf8(), "MC-HIDDEN");
    const tqRestoreSvrInfo& listed = svrs[1];
    EXPECT_EQ(listed.id, a);
    EXPECT_EQ(listed.hostName.toUtf8(), "a");
    EXPECT_EQ(listed.machineCode.toUtf8(), "MC-A");
    EXPECT_EQ(listed.lanIp.toUtf8(), "10.0.0.1");
    EXPECT_EQ(listed.wanIp.toUtf8(), "203.0.113.1");
    EXPECT_EQ(listed.port, 9903);
    EXPECT_EQ(listed.version.toUtf8(), "1.0");
    EXPECT_TRUE(listed.isDefault);
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.osType, cpp::system::OS_LINUX);
    EXPECT_EQ(svrs[2].status, 1);

    // The negative-id row is on line and has the lowest id, so both firsts pick it over MC-B.
    EXPECT_EQ(mgr->findFirstOnlineSvr().machineCode.toUtf8(), "MC-HIDDEN");
    EXPECT_EQ(mgr->getFirstRestoreSvr().machineCode.toUtf8(), "MC-HIDDEN");
}

TEST_F(RestoreServers, ReadsOfAnEmptyTableAndFailingReads) {
    // On an empty table both firsts raise catalogue keys, while the list comes back empty without
    // raising.
    kt::expectCatalogueError([&] { mgr->getFirstRestoreSvr(); }, u"IDS_NO_RESTORE_SVR");
    kt::expectCatalogueError([&] { mgr->findFirstOnlineSvr(); }, u"IDS_NO_RESTORE_SVR_ONLINE");
    std::vector<tqRestoreSvrInfo> svrs(1);
    mgr->getRestoreSvrs(svrs);
    EXPECT_TRUE(svrs.empty());

    addServer("MC-A", 1, 1);
    // With the table missing, only getRestoreSvrs turns the failure into a catalogue key; every
    // other read passes tqORMException on.
    kt::MissingTable missing("t_restore_svr");
    svrs.resize(2);
    kt::expectCatalogueError([&] { mgr->getRestoreSvrs(svrs); }, u"IDS_GET_RESTORE_SVRS_ERROR");
    EXPECT_TRUE(svrs.empty());  // emptied before the failing select
    tqRestoreSvrInfo info;
    std::vector<String> codes;
    EXPECT_THROW(mgr->getRestoreSvrInfo(1, info), tqorm::tqORMException);
    EXPECT_THROW(mgr->getRestoreSvrInfo(u"MC-A", info), tqorm::tqORMException);
    EXPECT_THROW(mgr->getDefaultRestoreSvr(info), tqorm::tqORMException);
    EXPECT_THROW(mgr->getMachineCode(codes), tqorm::tqORMException);
    EXPECT_THROW(mgr->findFirstOnlineSvr(), tqorm::tqORMException);
    EXPECT_THROW(mgr->getFirstRestoreSvr(), tqorm::tqORMException);
}

// --- Choice ---

TEST_F(RestoreServers, SuitableServerChain) {
    // Two media servers share status 1 but sit on different machines; only MC-MEDIA ever gets
    // restore servers below.
    const int64_t media = kt::addMediaSvr(1, "media-1", "MC-MEDIA");
    const int64_t bare = kt::addMediaSvr(1, "media-2", "MC-BARE");  // no restore server on its machine
    // The cases trace the choice order: an on-line server on the media server's machine, then the
    // first on line, then the first default even if off line, then the first row. For example, in
    // the first case rows 0 and 1 come earlier and row 0 is default, yet row 2 wins because it is
    // on line on MC-MEDIA.
    const struct Case {
        const char* what;
        std::vector<std::vector<int>> rows;  // {on the media machine, status, default}, in id order
        int64_t mediaSvrId;
        int expectedRow;  // index into rows
    } cases[] = {
        {"same machine on line beats an earlier default and an earlier on-line one",
         {{0, 1, 1}, {0, 1, 0}, {1, 1, 0}}, media, 2},
        {"same machine off line: the first on line", {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}}, media, 2},
        {"no restore server on the machine: the first on line", {{0, 0, 0}, {0, 1, 0}}, bare, 1},
        {"unknown media server: the first on line", {{0, 0, 0}, {1, 1, 0}}, media + 100, 1},
        {"id 0 skips the machine", {{0, 1, 0}, {1, 1, 0}}, 0, 0},
        {"a negative id skips the machine", {{0, 1, 0}, {1, 1, 0}}, -1, 0},
        {"none on line: the first default, off line", {{1, 0, 0}, {0, 0, 1}, {0, 0, 1}}, media, 1},
        {"none on line, no default: the first row", {{0, 0, 0}, {1, 0, 0}}, media, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty table, so its ids and order come only from its own rows.
        kt::exec("DELETE FROM t_restore_svr");
        std::vector<int64_t> ids;
        for (const auto& r : c.rows) {
            // Rows off the media machine get codes built from their index, such as MC-0 or MC-2,
            // so none of them shares a machine with another row.
            ids.push_back(addServer(r[0] ? "MC-MEDIA" : "MC-" + std::to_string(ids.size()), r[1], r[2]));
        }
        const tqRestoreSvrInfo chosen = mgr->findSuitableSvr(c.mediaSvrId);
        EXPECT_EQ(chosen.id, ids[c.expectedRow]);
    }
    // The media server is read on this manager's connection: no media
    // manager is made.
    EXPECT_EQ(tqMediaDBManager::getInstance(), nullptr);

    kt::exec("DELETE FROM t_restore_svr");
    // With no rows at all, every step comes up empty and the choice raises IDS_NO_RESTORE_SVR.
    kt::expectCatalogueError([&] { mgr->findSuitableSvr(media); }, u"IDS_NO_RESTORE_SVR");
}

TEST_F(RestoreServers, SuitableServerLogsFailuresAndKeepsChoosing) {
    const int64_t media = kt::addMediaSvr(1, "media-1", "MC-MEDIA");
    // The media machine's own restore server is off line, so the choice falls through to MC-OTHER.
    addServer("MC-MEDIA", 0);
    const int64_t online = addServer("MC-OTHER", 1);

    // Absent or off-line restore servers are no failure: nothing is logged.
    std::string marker = markLog();
    // The last entry is still the marker, so falling past an off-line same-machine server wrote
    // nothing to the log.
    EXPECT_EQ(mgr->findSuitableSvr(media).id, online);
    EXPECT_EQ(lastLogEntry(), marker);

    // A failing read of the media server is logged; the choice goes on.
    {
        // The media server table is gone only inside this block, so later steps still read restore
        // servers.
        kt::MissingTable missing("t_media_svr");
        marker = markLog();
        EXPECT_EQ(mgr->findSuitableSvr(media).id, online);
        const std::string entry = lastLogEntry();
        EXPECT_NE(entry, marker);
        EXPECT_NE(entry.find("Choosing a restore server: reading the media server failed"), std::string::npos)
            << entry;

        // Without a media server the registry is never asked.
        marker = markLog();
        // Id 0 skips the machine step, so the missing media table is never touched and nothing is
        // logged.
        EXPECT_EQ(mgr->findSuitableSvr(0).id, online);
        EXPECT_EQ(lastLogEntry(), marker);
    }

    // Failing selects of the restore servers are logged; the last step's
    // failure reaches the caller.
    kt::MissingTable missing("t_restore_svr");
    marker = markLog();
    EXPECT_THROW(mgr->findSuitableSvr(media), tqorm::tqORMException);
    EXPECT_NE(lastLogEntry().find("finding a default restore server failed"), std::string::npos) << lastLogEntry();
}

}  // namespace
