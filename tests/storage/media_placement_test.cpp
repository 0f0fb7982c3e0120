// Placement of a job on a media server of its account.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/queries.h"
#include "media_fixture.h"
#include "relmap/exception.h"
#include "server_rows.h"
#include "storage/media_placement.h"
#include "storage/media_svr_use.h"

namespace {

using namespace media_test;
using namespace server_rows;

// The account places its jobs; account 2 is a neighbour whose servers and
// jobs only count where the rules say so.
class Placement : public MediaManagerTest {
protected:
    void SetUp() override {
        MediaManagerTest::SetUp();
        addJobRows();
    }

    // The two accounts' job groups and the unplaced job of the account.
    void addJobRows() {
        group = addJobGroup(kAccount);
        otherGroup = addJobGroup(kOther);
        job = addJob(group);
    }

    // An on-line backup server of `account` with one medium of `freeSize`
    // bytes and `jobs` jobs placed on it.
    int64_t serverWith(int64_t freeSize, int jobs, int64_t account = kAccount) {
        const std::string name = "store-" + std::to_string(++serial_);
        const int64_t id = addServer({account, name, "MC-" + name});
        addMedium(id, "disk-" + name, freeSize);
        for (int i = 0; i < jobs; ++i) addJob(account == kAccount ? group : otherGroup, id);
        return id;
    }

    static constexpr int64_t kAccount = 1;
    static constexpr int64_t kOther = 2;
    int64_t group = 0, otherGroup = 0, job = 0;

private:
    int serial_ = 0;
};

TEST(MediaSvrScore, ExactDoublesOfTheRules) {
    // 0.7 per whole GiB, 0.3 per job on the other servers.
    EXPECT_EQ(tqMediaSvrScore(5 * kGiB, 10, 8), 4.1);
    EXPECT_EQ(tqMediaSvrScore(3 * kGiB, 10, 0), 5.1);
    // Equal in double arithmetic, so the first candidate keeps a tie.
    EXPECT_EQ(tqMediaSvrScore(4 * kGiB, 7, 7), 2.8);
    EXPECT_EQ(tqMediaSvrScore(1 * kGiB, 7, 0), 2.8);
    // Part of a GiB adds nothing.
    EXPECT_EQ(tqMediaSvrScore(kGiB - 1, 0, 0), 0.0);
    EXPECT_EQ(tqMediaSvrScore(2 * kGiB - 1, 0, 0), 0.7);
    // A server counted with more jobs than the total (a job placed between
    // the two counts) leaves no jobs to the others, never a huge number.
    EXPECT_EQ(tqMediaSvrScore(kGiB, 5, 7), 0.7);
}

TEST_F(Placement, ScoresChooseTheServer) {
    struct Case {
        const char* name;
        int64_t freeA;
        int jobsA;
        int64_t freeB;
        int jobsB;
        int jobsElsewhere;  // on a server of the other account
        char expected;      // 'A', 'B', or '-' for no server at all
    };
    const Case cases[] = {
        // A: 5 GiB, 8 jobs = 4.1; B: 3 GiB, 0 jobs, 10 on others = 5.1.
        {"jobs outweigh space", 5 * kGiB, 8, 3 * kGiB, 0, 2, 'B'},
        // 4 GiB holding all 7 jobs and 1 GiB holding none both score 2.8.
        {"a tie keeps the first", 4 * kGiB, 7, 1 * kGiB, 0, 0, 'A'},
        // Just under 2 GiB counts as 1: 0.7 against 0.7 + 0.3.
        {"whole GiB only", 2 * kGiB - 1, 1, kGiB, 0, 0, 'B'},
        {"nothing placed, under a GiB each", kGiB - 1, 0, 0, 0, 0, '-'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kt::clearTables();
        addJobRows();
        const int64_t a = serverWith(c.freeA, c.jobsA);
        const int64_t b = serverWith(c.freeB, c.jobsB);
        if (c.jobsElsewhere > 0) serverWith(100 * kGiB, c.jobsElsewhere, kOther);
        if (c.expected == '-') {
            kt::expectCatalogueError([&] { mgr->assignMediaSvrForJob(kAccount, job); }, u"IDS_NO_MEDIA_SVR_FOR_JOB");
            EXPECT_EQ(jobServer(job), UNASSIGNED_MEDIA_SVR_ID);
            continue;
        }
        const int64_t expected = c.expected == 'A' ? a : b;
        EXPECT_EQ(mgr->assignMediaSvrForJob(kAccount, job), expected);
        EXPECT_EQ(jobServer(job), expected);
    }
}

TEST_F(Placement, OnlyTheAccountsOnlineBackupServersWithMediaCompete) {
    // Each would win on space; none may be chosen.
    serverWith(90 * kGiB, 0, kOther);
    const int64_t offline = addServer({kAccount, "off", "MC-OFF", SVR_STATUS_OFFLINE});
    addMedium(offline, "d-off", 80 * kGiB);
    const int64_t none = addServer({kAccount, "none", "MC-NONE", SVR_STATUS_ONLINE, MEDIA_SVR_TYPE_NONE});
    addMedium(none, "d-none", 80 * kGiB);
    const int64_t sync = addServer({kAccount, "sync", "MC-SYNC", SVR_STATUS_ONLINE, MEDIA_SVR_TYPE_SYNC});
    addMedium(sync, "d-sync", 80 * kGiB);
    addServer({kAccount, "empty", "MC-EMPTY"});  // no media
    kt::expectCatalogueError([&] { mgr->assignMediaSvrForJob(kAccount, job); }, u"IDS_GET_MEDIA_SVR_SIZE_ERROR");
    EXPECT_EQ(jobServer(job), UNASSIGNED_MEDIA_SVR_ID);

    // A backup server that is also a cache server competes like any other;
    // its media's free space is summed.
    const int64_t cache = addServer({kAccount, "cache", "MC-CACHE", SVR_STATUS_ONLINE, MEDIA_SVR_TYPE_BACKUP, 1});
    addMedium(cache, "d-c1", kGiB);
    addMedium(cache, "d-c2", kGiB);
    EXPECT_EQ(mgr->assignMediaSvrForJob(kAccount, job), cache);
}

// The candidates are the servers the placing rule lets the account use,
// and stay so when a server passes from one account to the other; a job's
// and a synchronisation job's servers are checked by that same rule.
TEST_F(Placement, CandidatesAreTheServersTheRuleLetsTheAccountUse) {
    const int64_t own = serverWith(1 * kGiB, 0);
    const int64_t other = serverWith(90 * kGiB, 0, kOther);
    const auto usable = [&](int64_t id) {
        const tqorm::tqTMediaSvr server;
        return tqCount(db, server, tqEquals(server.f_media_svr_id, id) && tqMediaSvrUsableBy(server, kAccount)) == 1;
    };
    const auto moveTo = [](int64_t server, int64_t account) {
        kt::exec("UPDATE t_media_svr SET f_account_id = " + std::to_string(account) +
                 " WHERE f_media_svr_id = " + std::to_string(server));
    };

    // The other account's server has far more room, but is not the account's.
    EXPECT_TRUE(usable(own));
    EXPECT_FALSE(usable(other));
    EXPECT_EQ(mgr->assignMediaSvrForJob(kAccount, job), own);

    // Both servers the account's: the roomier one is a candidate and wins.
    moveTo(other, kAccount);
    EXPECT_TRUE(usable(other));
    EXPECT_EQ(mgr->assignMediaSvrForJob(kAccount, addJob(group)), other);

    // Neither the account's: no candidate, and the rule names none.
    moveTo(own, kOther);
    moveTo(other, kOther);
    EXPECT_FALSE(usable(own));
    EXPECT_FALSE(usable(other));
    const int64_t unplaced = addJob(group);
    kt::expectCatalogueError([&] { mgr->assignMediaSvrForJob(kAccount, unplaced); }, u"IDS_GET_MEDIA_SVR_SIZE_ERROR");
    kt::expectCatalogueError([&] { tqRequireUsableMediaSvrs(db, kAccount, {own}, u"IDS_FIND_MEDIA_ERROR"); },
                             u"IDS_FIND_MEDIA_ERROR");
    EXPECT_NO_THROW(tqRequireUsableMediaSvrs(db, kOther, {own, other}, u"IDS_FIND_MEDIA_ERROR"));
    // An id that no server has counts as another account's server, alone
    // or beside usable ones: the next server registered would take it.
    for (const std::set<int64_t>& ids : {std::set<int64_t>{other + 1000}, std::set<int64_t>{own, other + 1000}}) {
        kt::expectCatalogueError([&] { tqRequireUsableMediaSvrs(db, kOther, ids, u"IDS_FIND_MEDIA_ERROR"); },
                                 u"IDS_FIND_MEDIA_ERROR");
    }
    EXPECT_NO_THROW(tqRequireUsableMediaSvrs(db, kAccount, {}, u"IDS_FIND_MEDIA_ERROR"));
}

TEST_F(Placement, APlacedJobKeepsItsServerWithoutFurtherQueries) {
    const int64_t server = serverWith(10 * kGiB, 0);
    for (int64_t stored : {server, int64_t{0}, int64_t{987654}}) {
        SCOPED_TRACE(stored);
        const int64_t placed = addJob(group, stored);
        kt::MissingTable servers("t_media_svr");
        kt::MissingTable media("t_media");
        EXPECT_EQ(mgr->assignMediaSvrForJob(kAccount, placed), stored);
        EXPECT_EQ(jobServer(placed), stored);
    }

    // The first call stores its choice; the second returns it unscored.
    const int64_t deleted = addJob(group, UNASSIGNED_MEDIA_SVR_ID, 1);
    EXPECT_EQ(mgr->assignMediaSvrForJob(kAccount, deleted), server);
    kt::MissingTable servers("t_media_svr");
    EXPECT_EQ(mgr->assignMediaSvrForJob(kAccount, deleted), server);
}

TEST_F(Placement, AJobOfAnotherAccountIsRefusedAndUnchanged) {
    serverWith(10 * kGiB, 0);
    serverWith(10 * kGiB, 0, kOther);
    const int64_t foreignJob = addJob(otherGroup);
    const int64_t foreignPlaced = addJob(otherGroup, 42);
    const int64_t orphan = kt::insertRow("t_job", {{"f_job_group_id", 999999},
                                                   {"f_strategy_id", 0},
                                                   {"f_job_name", "orphan"},
                                                   {"f_job_type", "file"}});
    for (int64_t id : {foreignJob, foreignPlaced, orphan, job + 1000}) {
        SCOPED_TRACE(id);
        kt::expectCatalogueError([&] { mgr->assignMediaSvrForJob(kAccount, id); }, u"IDS_SPECIAL_JOBID_NOT_EXIST");
    }
    EXPECT_EQ(jobServer(foreignJob), UNASSIGNED_MEDIA_SVR_ID);
    EXPECT_EQ(jobServer(foreignPlaced), 42);
    EXPECT_EQ(jobServer(orphan), UNASSIGNED_MEDIA_SVR_ID);
}

TEST_F(Placement, FailingStepsWriteNothing) {
    serverWith(10 * kGiB, 0);
    {
        kt::MissingTable jobs("t_job_group");
        kt::expectCatalogueError([&] { mgr->assignMediaSvrForJob(kAccount, job); }, u"IDS_SPECIAL_JOBID_NOT_EXIST");
    }
    {
        kt::MissingTable media("t_media");
        EXPECT_THROW(mgr->assignMediaSvrForJob(kAccount, job), tqorm::tqORMException);
    }
    {
        kt::FailingStatement failing("t_job", "UPDATE", "TRUE");
        kt::expectCatalogueError([&] { mgr->assignMediaSvrForJob(kAccount, job); },
                                 u"IDS_ASSIGN_MEDIA_SVR_TO_JOB_ERROR");
    }
    EXPECT_EQ(jobServer(job), UNASSIGNED_MEDIA_SVR_ID);
}

// Whether another connection runs an update of t_job: the library's write
// of a placement, which waits for the row the support library's connection
// holds locked.
bool anUpdateOfTheJobsRuns() {
    return std::stoll(kt::scalar("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                 "WHERE ID <> CONNECTION_ID() AND INFO LIKE 'UPDATE `t\\_job`%'")) > 0;
}

TEST_F(Placement, TwoPlacementsOfOneJobRacing) {
    const int64_t server = serverWith(10 * kGiB, 0);
    const int64_t rival = serverWith(1 * kGiB, 0);

    // The rival placement has read the job as unplaced too and writes first:
    // its write stays open while the library's placement reaches its own.
    kt::exec("START TRANSACTION");
    kt::exec("UPDATE t_job SET f_media_svr_id = " + std::to_string(rival) + " WHERE f_job_id = " +
             std::to_string(job) + " AND f_media_svr_id = -1");
    std::atomic<bool> done{false};
    std::future<int64_t> placed = std::async(std::launch::async, [&] {
        struct Done {
            std::atomic<bool>& flag;
            ~Done() { flag = true; }
        } mark{done};
        return mgr->assignMediaSvrForJob(kAccount, job);
    });
    // Wait (without a time limit of its own: the server's lock wait timeout
    // ends a stuck statement) until the placement writes.
    while (!done && !anUpdateOfTheJobsRuns()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kt::exec("COMMIT");

    // The rival won; the library's placement sees the job placed.
    EXPECT_EQ(placed.get(), rival);
    EXPECT_EQ(jobServer(job), rival);
    EXPECT_NE(rival, server);
}

}  // namespace
