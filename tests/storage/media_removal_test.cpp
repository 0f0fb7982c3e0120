// Removal of a media server, and the checks and releases it is made of.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/library.h"
#include "media_fixture.h"
#include "relmap/exception.h"
#include "server_rows.h"

namespace {

using namespace media_test;
using namespace server_rows;
using cpp::lang::String;

// Each test starts with the rows from addRows, added only after the base set-up has run. Tests
// that empty the tables call addRows again, so group, server and other always hold the ids of the
// current rows.
class Removal : public MediaManagerTest {
protected:
    void SetUp() override {
        MediaManagerTest::SetUp();
        addRows();
    }

    // A job group, the off-line server to remove and an on-line one beside.
    void addRows() {
        group = addJobGroup(1);
        server = addServer({1, "store-1", "MC-S1", SVR_STATUS_OFFLINE});
        other = addServer({1, "store-2", "MC-S2"});
    }

    // The message deleteMediaSvr raises for a server that `jobName` uses.
    static std::string syncRefusal(const char* jobName) {
        // The expected refusal text is built the same way deleteMediaSvr builds it: the loaded
        // format string is filled with the job name, then both sides are compared as UTF-8.
        return String::format(tqLoadString(u"IDS_MEDIA_SVR_IS_SYNC_DEST"), String::fromUtf8(jobName)).toUtf8();
    }

    // These are overwritten on every addRows call and are only valid until the next
    // kt::clearTables.
    int64_t group = 0, server = 0, other = 0;
};

TEST_F(Removal, ASyncJobThatUsesTheServerRefusesIt) {
    struct Case {
        const char* name;
        const char* sources;  // S stands for the server, O for the other one
        bool destination;
    };
    // The server counts as used when it is the destination, or when its id is a whole element of
    // the comma-separated source list: alone, first, last, or between other ids with blanks around
    // it.
    const Case cases[] = {
        {"destination", "O", true},
        {"the whole source list", "S", false},
        {"first of several sources", "S,O", false},
        {"last of several sources", "O,S", false},
        {"between blanks", "77, S ,78", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kt::clearTables();
        addRows();
        std::string sources;
        // The letters are expanded into real ids and every other character is copied. With server
        // 5, "77, S ,78" becomes "77, 5 ,78".
        for (const char* p = c.sources; *p != '\0'; ++p) {
            sources += *p == 'S' ? std::to_string(server) : *p == 'O' ? std::to_string(other) : std::string(1, *p);
        }
        addMedium(server, "disk-a", kGiB);
        const int64_t placed = addJob(group, server);
        // This list is the two ids run together without a separator. With other 6 and server 5 it
        // reads "65", which must not match server 5. Its destination is the other server.
        addSyncJob("unrelated", std::to_string(other) + std::to_string(server), other);
        addSyncJob("nightly copy", sources, c.destination ? server : other);
        addSyncJob("later copy", std::to_string(server), server);

        String name;
        // "later copy" also uses the server, so the expected name shows that only the earlier
        // matching job is reported.
        EXPECT_TRUE(mgr->checkSyncMediaSvr(server, name));
        EXPECT_EQ(name.toUtf8(), "nightly copy");
        // Reaching the line after the call, or getting a mapping-layer exception, both fail the
        // case. Only a plain exception with the formatted text and no mapped error id passes.
        try {
            mgr->deleteMediaSvr(server);
            ADD_FAILURE() << "removed";
        } catch (const tqorm::tqORMException& e) {
            ADD_FAILURE() << e.toString().toUtf8();
        } catch (const cpp::lang::Exception& e) {
            EXPECT_EQ(e.getMessage().toUtf8(), syncRefusal("nightly copy"));
            EXPECT_EQ(e.getErrorId(), cpp::lang::Exception::NO_MAPPED_ERROR_ID);
        }
        // The refusal changes nothing: both servers, the medium and the job's placement all
        // remain.
        EXPECT_EQ(rowCount("t_media_svr"), 2);
        EXPECT_EQ(rowCount("t_media"), 1);
        EXPECT_EQ(jobServer(placed), server);
    }
}

TEST_F(Removal, NoSyncJobGivesNull) {
    // Lists that only contain the digits of the id name other servers.
    const std::string id = std::to_string(server);
    // With id 5 the list is "15,50,x5", and no element of it equals "5" exactly.
    addSyncJob("copy", "1" + id + "," + id + "0,x" + id, other);
    String name = u"before";
    EXPECT_FALSE(mgr->checkSyncMediaSvr(server, name));
    // On no match the name is overwritten with "Null", not left as it was.
    EXPECT_EQ(name.toUtf8(), "Null");
    mgr->deleteMediaSvr(server);
    EXPECT_EQ(rowCount("t_media_svr", "f_media_svr_id = " + id), 0);
}

// The fixture's server is off-line, so removal goes ahead. Its three media go, its jobs and
// strategies point away from it, and the other server's rows are untouched.
TEST_F(Removal, AnOfflineServerTakesItsMediaAndReleasesJobsAndStrategies) {
    for (const char* name : {"disk-a", "disk-b", "disk-c"}) addMedium(server, name, kGiB);
    const int64_t otherMedium = addMedium(other, "disk-x", kGiB);
    const int64_t placed = addJob(group, server);
    const int64_t deletedJob = addJob(group, server, 1);
    const int64_t elsewhere = addJob(group, other);
    const int64_t unplaced = addJob(group);
    const int64_t strategy = addStrategyOn(server);
    const int64_t otherStrategy = addStrategyOn(other);

    mgr->deleteMediaSvr(server);

    EXPECT_EQ(rowCount("t_media_svr"), 1);
    EXPECT_EQ(rowCount("t_media"), 1);
    EXPECT_EQ(rowCount("t_media", "f_media_id = " + std::to_string(otherMedium)), 1);
    EXPECT_EQ(jobServer(placed), UNASSIGNED_MEDIA_SVR_ID);
    EXPECT_EQ(jobServer(deletedJob), UNASSIGNED_MEDIA_SVR_ID);
    EXPECT_EQ(jobServer(elsewhere), other);
    EXPECT_EQ(jobServer(unplaced), UNASSIGNED_MEDIA_SVR_ID);
    EXPECT_EQ(columnOf("t_strategy", "f_strategy_id", strategy, "f_media_svr_id"), "-1");
    EXPECT_EQ(columnOf("t_strategy", "f_strategy_id", otherStrategy, "f_media_svr_id"), std::to_string(other));
}

TEST_F(Removal, AnOnlineServerWithMediaIsRefusedAndUnchanged) {
    // Both the online status and the arbitrary value 7 are refused, so the refusal is not tied to
    // the online value alone.
    for (int status : {SVR_STATUS_ONLINE, 7}) {
        SCOPED_TRACE(status);
        kt::clearTables();
        const int64_t online = addServer({1, "store-on", "MC-ON", status});
        addMedium(online, "disk-a", kGiB);
        const int64_t placed = addJob(group, online);
        kt::expectCatalogueError([&] { mgr->deleteMediaSvr(online); }, u"IDS_MEDIA_NOT_DELETE");
        EXPECT_EQ(rowCount("t_media_svr"), 1);
        EXPECT_EQ(rowCount("t_media"), 1);
        EXPECT_EQ(jobServer(placed), online);
    }
    // Without media it goes.
    const int64_t bare = addServer({1, "store-bare", "MC-BARE"});
    mgr->deleteMediaSvr(bare);
    EXPECT_EQ(rowCount("t_media_svr", "f_media_svr_id = " + std::to_string(bare)), 0);
}

TEST_F(Removal, AnUnregisteredIdIsReportedByTheRead) {
    // An id beyond both stored rows fails at the read of the server's information.
    kt::expectCatalogueError([&] { mgr->deleteMediaSvr(other + 100); }, u"IDS_GET_MEDIA_SVR_INFO_BY_ID_ERROR");
}

// Each case makes a single statement fail and then checks that every table is as before. Whichever
// step fails, the effects of the other steps must be undone.
TEST_F(Removal, AFailureLeavesEverythingAsItWas) {
    for (const char* name : {"disk-a", "disk-b", "disk-c"}) addMedium(server, name, kGiB);
    const int64_t placed = addJob(group, server);
    const int64_t strategy = addStrategyOn(server);
    struct Case {
        const char* table;
        const char* event;
        const char16_t* key;
    };
    const Case cases[] = {
        {"t_media", "DELETE", u"IDS_DEL_MEDIA_ERROR"},
        {"t_job", "UPDATE", u"IDS_GET_JOB_ID_BY_MEDIASVR_ID_ERROR"},
        {"t_strategy", "UPDATE", u"IDS_GET_STRATEGY_ID_BY_MEDIASVR_ID_ERROR"},
        {"t_media_svr", "DELETE", u"IDS_DEL_MEDIASVR_ERROR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // The failing trigger lives for one loop pass only, so each case faults exactly one table.
        kt::FailingStatement failing(c.table, c.event, "TRUE");
        kt::expectCatalogueError([&] { mgr->deleteMediaSvr(server); }, c.key);
        EXPECT_EQ(rowCount("t_media_svr"), 2);
        EXPECT_EQ(rowCount("t_media"), 3);
        EXPECT_EQ(jobServer(placed), server);
        EXPECT_EQ(columnOf("t_strategy", "f_strategy_id", strategy, "f_media_svr_id"), std::to_string(server));
    }
    // Once no trigger is left, the same removal succeeds, which shows the refusals came only from
    // the injected failures.
    mgr->deleteMediaSvr(server);
    EXPECT_EQ(rowCount("t_media"), 0);
}

TEST_F(Removal, FailingReads) {
    {
        kt::MissingTable sync("t_media_sync_job");
        String name;
        kt::expectCatalogueError([&] { mgr->checkSyncMediaSvr(server, name); },
                                 u"IDS_GET_SYNC_MEDIA_SVR_INFO_BY_ID_ERROR");
        // Removal fails with the sync-read key when the sync-job table is missing, so it reads the
        // sync jobs before it does anything else.
        kt::expectCatalogueError([&] { mgr->deleteMediaSvr(server); }, u"IDS_GET_SYNC_MEDIA_SVR_INFO_BY_ID_ERROR");
    }
    {
        kt::MissingTable media("t_media");
        kt::expectCatalogueError([&] { mgr->deleteMediaSvr(server); }, u"IDS_GET_MEDIAS_ERROR");
    }
    // The name of a synchronisation job whose real-time job is gone passes
    // on the mapping layer's "no row", in both.
    const int64_t rtJob = addSyncJob("copy", "5", server);
    // addSyncJob returns the id of the real-time job row, which is deleted here so the name lookup
    // finds no row.
    kt::exec("DELETE FROM t_rt_job WHERE f_rt_job_id = " + std::to_string(rtJob));
    String name;
    EXPECT_THROW(mgr->checkSyncMediaSvr(server, name), tqorm::tqORMException);
    EXPECT_THROW(mgr->deleteMediaSvr(server), tqorm::tqORMException);
    // The failed removal leaves both servers in place.
    EXPECT_EQ(rowCount("t_media_svr"), 2);
}

TEST_F(Removal, RtJobNamesOfDeletedJobsToo) {
    const int64_t rtJob = addSyncJob("gone copy", "5", other);
    // Every real-time job is marked deleted, yet its name is still returned. An id with no row
    // raises the mapping-layer exception, not a catalogue error.
    kt::exec("UPDATE t_rt_job SET f_deleted = 1");
    EXPECT_EQ(mgr->getRtJobNameById(rtJob).toUtf8(), "gone copy");
    EXPECT_THROW(mgr->getRtJobNameById(rtJob + 1), tqorm::tqORMException);
}

}  // namespace
