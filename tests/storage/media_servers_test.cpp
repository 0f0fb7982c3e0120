// The media-server registry: registration, refresh, reads, kind and status.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hostrim/hostrim.h"
#include "media_fixture.h"
#include "relmap/exception.h"

namespace {

using namespace media_test;
using cpp::lang::String;

// A stored server row with the report's values and the given flags and kind.
int64_t storeServer(const tqMediaSvrInfo& r, int isDefault = 0, int isCache = 0, int type = MEDIA_SVR_TYPE_SYNC) {
    // The row is inserted directly, without the manager, so a test can choose f_default,
    // f_is_cache and f_type freely. By default the row is not default, not a cache, and of the
    // sync kind.
    return kt::insertRow("t_media_svr", {{"f_account_id", static_cast<long long>(r.accountId)},
                                         {"f_host_name", r.hostName.toUtf8()},
                                         {"f_machine_code", r.machineCode.toUtf8()},
                                         {"f_lan_ip", r.lanIp.toUtf8()},
                                         {"f_wan_ip", r.wanIp.toUtf8()},
                                         {"f_opt_port", r.optPort},
                                         {"f_svr_port", r.svrPort},
                                         {"f_os_type", r.osType},
                                         {"f_status", r.status},
                                         {"f_version", r.version.toUtf8()},
                                         {"f_default", isDefault},
                                         {"f_is_cache", isCache},
                                         {"f_type", type}});
}

// The columns a report writes, in the support library's text form.
std::vector<std::string> reportedColumns(int64_t id) {
    // The result is the first row's eleven columns as text. at(0) throws std::out_of_range if no
    // row has this id.
    return kt::query(
               "SELECT f_account_id, f_host_name, f_machine_code, f_lan_ip, f_wan_ip, f_opt_port, f_svr_port, "
               "f_os_type, f_status, f_version, f_is_cache FROM t_media_svr WHERE f_media_svr_id = " +
               std::to_string(id))
        .at(0);
}
// The same eleven values are built from a report, in the query's column order, so a stored row and
// a report can be compared with one EXPECT_EQ. isCache becomes "1" or "0".
std::vector<std::string> reportedColumns(const tqMediaSvrInfo& r) {
    return {std::to_string(r.accountId), r.hostName.toUtf8(),        r.machineCode.toUtf8(),
            r.lanIp.toUtf8(),            r.wanIp.toUtf8(),           std::to_string(r.optPort),
            std::to_string(r.svrPort),   std::to_string(r.osType),   std::to_string(r.status),
            r.version.toUtf8(),          r.isCache ? "1" : "0"};
}

int64_t serverCount() { return std::stoll(kt::count("t_media_svr")); }

// Passes only when f throws tqORMException with the given error id. Returning normally adds a
// failure. Other exception types leave the lambda and gtest reports them.
void expectOrmError(const std::function<void()>& f, int errorId) {
    try {
        f();
        ADD_FAILURE() << "no exception";
    } catch (const tqorm::tqORMException& e) {
        EXPECT_EQ(e.getErrorId(), errorId) << e.toString().toUtf8();
    }
}

using MediaServers = MediaManagerTest;

// --- addMediaSvr ---

TEST_F(MediaServers, AddStoresTheReportButNotTheCacheFlag) {
    kt::addMediaSvr(1, "first", "MC-FIRST");  // takes id 1 if the table is new
    tqMediaSvrInfo r = serverReport("store-1", "MC-S1");
    r.isCache = true;
    const int64_t id = mgr->addMediaSvr(r);
    r.isCache = false;  // a direct insertion leaves f_is_cache at its default
    EXPECT_EQ(reportedColumns(id), reportedColumns(r));
    // The earlier row holds id 1 and the machine code is not the library's, so the new row is not
    // the default. Its kind is 1, not the sync kind.
    EXPECT_EQ(serverColumn(id, "f_default"), "0");
    EXPECT_EQ(serverColumn(id, "f_type"), "1");
}

TEST_F(MediaServers, AddMakesServerOneAndTheOwnMachineDefault) {
    struct Case {
        const char* name;
        bool firstRow;  // the new server gets id 1
        bool isDefault;
        bool ownMachine;
        const char* storedDefault;
    };
    // f_default is stored as 1 when the new id is 1, when the report asks for it, or when the
    // machine code is the library machine's own. In every other case it is 0.
    const Case cases[] = {
        {"id 1", true, false, false, "1"},
        {"another id", false, false, false, "0"},
        {"asked to be default", false, true, false, "1"},
        {"on the library's machine", false, false, true, "1"},
    };
    // A cluster node hands out only the keys of its own series: one whose
    // series lacks 1 gives no server id 1.
    const bool oneHandedOut = kt::keyGeneratedFrom(1) == 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.firstRow && !oneHandedOut) continue;
        kt::clearTables();
        // The auto-increment counter is reset so the first insert can take key 1. In the other
        // cases the placeholder row takes 1 first.
        kt::exec("ALTER TABLE t_media_svr AUTO_INCREMENT = 1");
        if (!c.firstRow) kt::addMediaSvr(1, "first", "MC-FIRST");
        tqMediaSvrInfo r = serverReport("store-1", "MC-S1");
        r.isDefault = c.isDefault;
        if (c.ownMachine) r.machineCode = tqGetMachineCode();
        const int64_t id = mgr->addMediaSvr(r);
        EXPECT_EQ(id == 1, c.firstRow) << id;
        EXPECT_EQ(serverColumn(id, "f_default"), c.storedDefault);
    }
}

TEST_F(MediaServers, KindOfANewServerFollowsTheDefaultServerAccount) {
    struct Case {
        const char* account;  // null: not set, which names "enterprise"
        const char* type;
    };
    // An unset account and "acme" both give kind 1, while an empty account gives 2. An empty
    // account is therefore not treated as unset.
    const Case cases[] = {{nullptr, "1"}, {"acme", "1"}, {"", "2"}};
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account == nullptr ? "(unset)" : c.account);
        defaultAccount.set(c.account);
        // Each pass uses fresh machine codes, and the "R" prefix keeps update's code apart from
        // add's. updateMediaSvr therefore inserts a new row each time instead of refreshing one.
        const std::string code = "MC-K" + std::to_string(++serial);
        const int64_t added = mgr->addMediaSvr(serverReport(("add-" + code).c_str(), code.c_str()));
        EXPECT_EQ(serverColumn(added, "f_type"), c.type);
        // A report with an unknown machine code is registered as a new row, and the kind is chosen
        // the same way addMediaSvr chooses it.
        const int64_t registered = mgr->updateMediaSvr(serverReport(("reg-" + code).c_str(), ("R" + code).c_str()));
        EXPECT_EQ(serverColumn(registered, "f_type"), c.type);
    }
}

TEST_F(MediaServers, AddIsAllOrNothing) {
    kt::addMediaSvr(1, "first", "MC-FIRST");
    tqMediaSvrInfo r = serverReport("store-1", "MC-S1");
    r.machineCode = tqGetMachineCode();
    {
        // The insert goes through, the marking as default server fails.
        kt::FailingStatement failing("t_media_svr", "UPDATE", "NEW.f_default = 1");
        expectOrmError([&] { mgr->addMediaSvr(r); }, 1644);
    }
    EXPECT_EQ(serverCount(), 1);

    // Here the insert itself fails, and the error id is passed on unchanged.
    kt::FailingStatement failing("t_media_svr", "INSERT", "TRUE");
    expectOrmError([&] { mgr->addMediaSvr(r); }, 1644);
    EXPECT_EQ(serverCount(), 1);
}

// --- updateMediaSvr ---

TEST_F(MediaServers, FirstRegistrationOfACacheServerSaysSo) {
    // Unlike addMediaSvr, a first registration does store the cache flag.
    tqMediaSvrInfo r = serverReport("cache-1", "MC-C1");
    r.isCache = true;
    const int64_t id = mgr->updateMediaSvr(r);
    EXPECT_EQ(reportedColumns(id), reportedColumns(r));
    EXPECT_EQ(serverColumn(id, "f_is_cache"), "1");

    // The same report again finds the row as it should be.
    kt::FailingStatement noWrite("t_media_svr", "UPDATE", "TRUE");
    EXPECT_EQ(mgr->updateMediaSvr(r), id);
    EXPECT_EQ(serverCount(), 1);
}

// isDefault, type and osName differ from the row but are not compared, so nothing is written. Even
// on the library's own machine the row then stays non-default and keeps its stored kind.
TEST_F(MediaServers, ReportEqualInTheTenMembersWritesNothing) {
    tqMediaSvrInfo r = serverReport("store-1", "MC-S1");
    r.machineCode = tqGetMachineCode();  // even the library's own machine stays non-default
    const int64_t id = storeServer(r, 0, 0, MEDIA_SVR_TYPE_SYNC);
    r.isDefault = true;
    r.type = MEDIA_SVR_TYPE_BACKUP;
    r.osName = u"anything";
    kt::FailingStatement noWrite("t_media_svr", "UPDATE", "TRUE");
    EXPECT_EQ(mgr->updateMediaSvr(r), id);
    EXPECT_EQ(serverColumn(id, "f_default"), "0");
    EXPECT_EQ(serverColumn(id, "f_type"), "2");
}

TEST_F(MediaServers, EachChangedMemberIsStoredAndTheKindStays) {
    // Each entry changes exactly one reported member. A refresh must store that change while
    // keeping the stored kind, sync ("2"), and the non-default flag.
    const std::vector<std::pair<const char*, std::function<void(tqMediaSvrInfo&)>>> changes = {
        {"hostName", [](tqMediaSvrInfo& r) { r.hostName = u"store-renamed"; }},
        {"lanIp", [](tqMediaSvrInfo& r) { r.lanIp = u"10.9.9.9"; }},
        {"wanIp", [](tqMediaSvrInfo& r) { r.wanIp = u"198.51.100.99"; }},
        {"optPort", [](tqMediaSvrInfo& r) { r.optPort = 1; }},
        {"svrPort", [](tqMediaSvrInfo& r) { r.svrPort = 2; }},
        {"osType", [](tqMediaSvrInfo& r) { r.osType = cpp::system::OS_WIN10; }},
        {"status", [](tqMediaSvrInfo& r) { r.status = SVR_STATUS_OFFLINE; }},
        {"version", [](tqMediaSvrInfo& r) { r.version = u"6.0"; }},
        {"isCache", [](tqMediaSvrInfo& r) { r.isCache = true; }},
        {"accountId", [](tqMediaSvrInfo& r) { r.accountId = 8; }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.first);
        kt::clearTables();
        tqMediaSvrInfo r = serverReport("store-1", "MC-S1");
        const int64_t id = storeServer(r, 0, 0, MEDIA_SVR_TYPE_SYNC);
        change.second(r);
        EXPECT_EQ(mgr->updateMediaSvr(r), id);
        EXPECT_EQ(reportedColumns(id), reportedColumns(r));
        EXPECT_EQ(serverColumn(id, "f_type"), "2");
        EXPECT_EQ(serverColumn(id, "f_default"), "0");
        EXPECT_EQ(serverCount(), 1);
    }
}

// On the library's machine, a refresh that does write marks the row as the default server,
// although it was stored with 0.
TEST_F(MediaServers, RefreshOnTheLibrarysMachineMakesItDefault) {
    tqMediaSvrInfo r = serverReport("store-1", "MC-S1");
    r.machineCode = tqGetMachineCode();
    const int64_t id = storeServer(r);
    r.status = SVR_STATUS_OFFLINE;
    mgr->updateMediaSvr(r);
    EXPECT_EQ(serverColumn(id, "f_default"), "1");
}

TEST_F(MediaServers, RenameRefusesAnotherServersNameButNotACaseChange) {
    const tqMediaSvrInfo first = serverReport("store-1", "MC-S1");
    const int64_t id = storeServer(first);
    storeServer(serverReport("store-2", "MC-S2"));

    // Names compare without letter case, as the server compares them.
    tqMediaSvrInfo clash = first;
    clash.hostName = u"STORE-2";
    // The address changes too, so the report is not skipped as equal. The whole refresh is refused
    // and the address stays as it was.
    clash.lanIp = u"10.9.9.9";
    kt::expectCatalogueError([&] { mgr->updateMediaSvr(clash); }, u"IDS_UPDATE_MEDIA_SVR_NAME_EXIST");
    EXPECT_EQ(reportedColumns(id), reportedColumns(first));

    // A different letter case of the server's own name and an unused name are both accepted and
    // stored as given.
    for (const char* name : {"Store-1", "store-3"}) {
        SCOPED_TRACE(name);
        tqMediaSvrInfo rename = first;
        rename.hostName = String::fromUtf8(name);
        EXPECT_EQ(mgr->updateMediaSvr(rename), id);
        EXPECT_EQ(serverColumn(id, "f_host_name"), name);
    }
}

// Two rows share one machine code. Only the lower id is refreshed, and the second keeps the
// report's original version.
TEST_F(MediaServers, RefreshTakesTheFirstRowOfAMachineCode) {
    const tqMediaSvrInfo r = serverReport("store-1", "MC-S1");
    const int64_t first = storeServer(r);
    const int64_t second = storeServer(r);
    tqMediaSvrInfo changed = r;
    changed.version = u"6.0";
    EXPECT_EQ(mgr->updateMediaSvr(changed), first);
    EXPECT_EQ(serverColumn(first, "f_version"), "6.0");
    EXPECT_EQ(serverColumn(second, "f_version"), "5.1.0");
}

TEST_F(MediaServers, RefreshFailures) {
    const tqMediaSvrInfo r = serverReport("store-1", "MC-S1");
    const int64_t id = storeServer(r);

    tqMediaSvrInfo tooLong = r;
    // A 51-character host name makes the refresh fail with the info-update key, and the row is
    // left as it was.
    tooLong.hostName = String::fromUtf8(std::string(51, 'h'));
    kt::expectCatalogueError([&] { mgr->updateMediaSvr(tooLong); }, u"IDS_UPDATE_MEDIA_SVR_INFO_ERROR");
    EXPECT_EQ(reportedColumns(id), reportedColumns(r));

    tqMediaSvrInfo changed = r;
    changed.status = SVR_STATUS_OFFLINE;
    {
        kt::FailingStatement failing("t_media_svr", "UPDATE", "TRUE");
        kt::expectCatalogueError([&] { mgr->updateMediaSvr(changed); }, u"IDS_UPDATE_MEDIA_SVR_INFO_ERROR");
    }
    EXPECT_EQ(reportedColumns(id), reportedColumns(r));

    kt::MissingTable missing("t_media_svr");
    // With the table gone, the refresh does not map the error to a catalogue key. The mapping
    // layer's error id comes through as it is.
    expectOrmError([&] { mgr->updateMediaSvr(changed); }, 1146);
}

// --- Reads ---

TEST_F(MediaServers, ReadByIdOrMachineCode) {
    struct Case {
        int storedDefault;
        bool isDefault;
    };
    // Only a stored f_default of exactly 1 reads back as default; 2 reads as not default.
    // findFirstOnlineSvr instead reads any non-zero value as default.
    for (const Case c : {Case{0, false}, Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.storedDefault);
        kt::clearTables();
        const tqMediaSvrInfo r = serverReport("store-1", "MC-S1");
        const int64_t id = storeServer(r, c.storedDefault, 1, MEDIA_SVR_TYPE_BACKUP);
        storeServer(serverReport("store-later", "MC-S1"));  // same code, higher id

        // Both reads return the lower-id row for a shared machine code. osName is not stored: it
        // is derived from the stored OS type through Environment::getOSVerName.
        for (const tqMediaSvrInfo& got : {mgr->getMediaSvrInfoById(id), mgr->getMediaSvrInfoByMachineCode(u"MC-S1")}) {
            EXPECT_EQ(got.id, id);
            EXPECT_EQ(reportedColumns(got), reportedColumns(r));  // isCache is never read
            EXPECT_EQ(got.isDefault, c.isDefault);
            EXPECT_EQ(got.type, MEDIA_SVR_TYPE_BACKUP);
            EXPECT_EQ(got.osName.toUtf8(), cpp::system::Environment::getOSVerName(cpp::system::OS_LINUX).toUtf8());
        }
    }
}

// An absent id or code, and a missing table, all give the same key for every entry. Setting the
// kind of an absent server fails as a read.
TEST_F(MediaServers, ReadOfAnAbsentServerOrAFailingRead) {
    const int64_t id = storeServer(serverReport("store-1", "MC-S1"));
    const std::vector<std::pair<const char*, std::function<void()>>> reads = {
        {"by id", [&] { mgr->getMediaSvrInfoById(id + 1); }},
        {"by machine code", [&] { mgr->getMediaSvrInfoByMachineCode(u"MC-XX"); }},
        {"kind of", [&] { mgr->setMediaSvrType(id + 1, MEDIA_SVR_TYPE_SYNC); }},
    };
    for (const auto& read : reads) {
        SCOPED_TRACE(read.first);
        kt::expectCatalogueError(read.second, u"IDS_GET_MEDIA_SVR_INFO_BY_ID_ERROR");
    }
    kt::MissingTable missing("t_media_svr");
    for (const auto& read : reads) {
        SCOPED_TRACE(read.first);
        kt::expectCatalogueError(read.second, u"IDS_GET_MEDIA_SVR_INFO_BY_ID_ERROR");
    }
}

// With no rows, or with none online, this raises IDS_NO_MEDIA_ONLINE. Otherwise it returns the
// lowest-id online row, so the off-line row stored first is skipped.
TEST_F(MediaServers, FirstOnlineServer) {
    kt::expectCatalogueError([&] { mgr->findFirstOnlineSvr(); }, u"IDS_NO_MEDIA_ONLINE");

    tqMediaSvrInfo offline = serverReport("store-off", "MC-OFF");
    offline.status = SVR_STATUS_OFFLINE;
    storeServer(offline);
    const tqMediaSvrInfo r = serverReport("store-1", "MC-S1");
    const int64_t id = storeServer(r, 2, 1, MEDIA_SVR_TYPE_BACKUP);
    storeServer(serverReport("store-2", "MC-S2"));

    const tqMediaSvrInfo got = mgr->findFirstOnlineSvr();
    EXPECT_EQ(got.id, id);
    EXPECT_EQ(got.hostName.toUtf8(), "store-1");
    EXPECT_EQ(got.machineCode.toUtf8(), "MC-S1");
    EXPECT_EQ(got.lanIp, r.lanIp);
    EXPECT_EQ(got.wanIp, r.wanIp);
    EXPECT_EQ(got.optPort, r.optPort);
    EXPECT_EQ(got.svrPort, r.svrPort);
    EXPECT_EQ(got.osType, r.osType);
    EXPECT_EQ(got.status, SVR_STATUS_ONLINE);
    EXPECT_EQ(got.version, r.version);
    EXPECT_TRUE(got.isDefault);  // any non-zero f_default here
    EXPECT_EQ(got.type, MEDIA_SVR_TYPE_BACKUP);
    // This read leaves accountId at 0, osName empty and isCache false, whatever the row holds.
    EXPECT_EQ(got.accountId, 0);
    EXPECT_TRUE(got.osName.isEmpty());
    EXPECT_FALSE(got.isCache);

    mgr->setAllSvrsOffLine();
    kt::expectCatalogueError([&] { mgr->findFirstOnlineSvr(); }, u"IDS_NO_MEDIA_ONLINE");

    kt::MissingTable missing("t_media_svr");
    // A missing table is not mapped here: the mapping layer's error id comes through.
    expectOrmError([&] { mgr->findFirstOnlineSvr(); }, 1146);
}

TEST_F(MediaServers, OffLineMarking) {
    const int64_t a = storeServer(serverReport("store-a", "MC-A"));
    const int64_t a2 = storeServer(serverReport("store-a2", "MC-A"));
    const int64_t b = storeServer(serverReport("store-b", "MC-B"));
    auto statuses = [&] {
        return std::vector<std::string>{serverColumn(a, "f_status"), serverColumn(a2, "f_status"),
                                        serverColumn(b, "f_status")};
    };

    // An unknown machine code changes nothing. A known one takes every row with that code off line
    // and leaves the other columns alone.
    mgr->setSpecifiedSvrOffLine(u"MC-XX");
    EXPECT_EQ(statuses(), (std::vector<std::string>{"1", "1", "1"}));
    mgr->setSpecifiedSvrOffLine(u"MC-A");
    EXPECT_EQ(statuses(), (std::vector<std::string>{"0", "0", "1"}));
    EXPECT_EQ(serverColumn(a, "f_host_name"), "store-a");
    mgr->setAllSvrsOffLine();
    EXPECT_EQ(statuses(), (std::vector<std::string>{"0", "0", "0"}));

    kt::MissingTable missing("t_media_svr");
    // Both off-line updates map a missing table to the same status-refresh key.
    kt::expectCatalogueError([&] { mgr->setAllSvrsOffLine(); }, u"IDS_REFRESH_SVR_STATUS_ERROR");
    kt::expectCatalogueError([&] { mgr->setSpecifiedSvrOffLine(u"MC-A"); }, u"IDS_REFRESH_SVR_STATUS_ERROR");
}

TEST_F(MediaServers, KindIsStoredAsGiven) {
    const tqMediaSvrInfo r = serverReport("store-1", "MC-S1");
    const int64_t id = storeServer(r, 1, 0, MEDIA_SVR_TYPE_BACKUP);
    // The value is stored as given, even 7, and the reported columns and default flag stay
    // untouched.
    for (const int32_t type : {int32_t{MEDIA_SVR_TYPE_SYNC}, int32_t{7}}) {
        SCOPED_TRACE(type);
        mgr->setMediaSvrType(id, type);
        EXPECT_EQ(serverColumn(id, "f_type"), std::to_string(type));
        EXPECT_EQ(reportedColumns(id), reportedColumns(r));
        EXPECT_EQ(serverColumn(id, "f_default"), "1");
    }
    kt::FailingStatement failing("t_media_svr", "UPDATE", "TRUE");
    kt::expectCatalogueError([&] { mgr->setMediaSvrType(id, MEDIA_SVR_TYPE_NONE); }, u"IDS_SET_MEDIA_SVR_TYPE_ERROR");
}

TEST_F(MediaServers, NameCodeAndIdLookups) {
    const int64_t first = storeServer(serverReport("store-1", "MC-S1"));
    storeServer(serverReport("store-1b", "MC-S1"));  // same code, higher id

    EXPECT_EQ(mgr->getMediaSvrName(first).toUtf8(), "store-1");
    // A shared machine code resolves to the lower id for both the id and the name lookup.
    EXPECT_EQ(mgr->getMediaSvrId(u"MC-S1"), first);
    EXPECT_EQ(mgr->getMachineCode(first).toUtf8(), "MC-S1");
    EXPECT_EQ(mgr->getMediaName(u"MC-S1").toUtf8(), "store-1");

    // Absent: the by-id name is an error, the id a "no row", the texts empty.
    kt::expectCatalogueError([&] { mgr->getMediaSvrName(first + 5); }, u"IDS_FIND_MEDIA_ERROR");
    expectOrmError([&] { mgr->getMediaSvrId(u"MC-XX"); }, tqorm::TQ_ERR_NO_ROW);
    EXPECT_EQ(mgr->getMachineCode(first + 5).toUtf8(), "");
    EXPECT_EQ(mgr->getMediaName(u"MC-XX").toUtf8(), "");

    // With the table missing, only the by-id name maps the failure to a key. The other three pass
    // the mapping layer's error id through.
    kt::MissingTable missing("t_media_svr");
    kt::expectCatalogueError([&] { mgr->getMediaSvrName(first); }, u"IDS_FIND_MEDIA_ERROR");
    expectOrmError([&] { mgr->getMediaSvrId(u"MC-S1"); }, 1146);
    expectOrmError([&] { mgr->getMachineCode(first); }, 1146);
    expectOrmError([&] { mgr->getMediaName(u"MC-S1"); }, 1146);
}

}  // namespace
