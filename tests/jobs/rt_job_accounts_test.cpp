// Real-time jobs and the accounts of what they name: a body runs on a
// machine of its job's account, and bodies and pause periods are stored
// only under a real-time job that exists, so that neither another account's
// client nor the next real-time job some account creates is joined to them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "clients/client_manager.h"
#include "core/contract_ids.h"
#include "jobs/media_sync_manager.h"
#include "jobs/rt_job_manager.h"
#include "jobs_testing.h"
#include "kelvo_test/account_rows.h"
#include "kelvo_test/outcomes.h"
#include "kelvo_test/table_rows.h"

namespace {

using namespace jobs_testing;
using cpp::lang::String;
using kt::answers;
using kt::refusedNoRow;
using kt::refusedWith;

// Account alpha (user ann) with a live client on ALPHA-PC, a deleted one
// on ALPHA-OLD and a media server on ALPHA-MS; account bravo (user carol)
// with a client on BRAVO-PC and a media server on BRAVO-MS. Alpha has a CDP
// real-time job with a body on ALPHA-PC and a media synchronisation job on
// its media server.
class RTJobAccounts : public kt::ManagersTest<tqRTJobDBManager, tqMediaSyncDBManager, tqClientDBManager> {
protected:
    void SetUp() override {
        ManagersTest::SetUp();
        alpha = kt::addAccount("alpha");
        bravo = kt::addAccount("bravo");
        ann = kt::addUser(alpha, "ann");
        carol = kt::addUser(bravo, "carol");
        kt::addClient(alpha, "ALPHA-PC", "alpha pc");
        kt::addClient(alpha, "ALPHA-OLD", "alpha old", 1);
        bravoPc = kt::addClient(bravo, "BRAVO-PC", "bravo pc");
        alphaMedia = kt::addMediaSvr(alpha, "alpha media", "ALPHA-MS");
        kt::addMediaSvr(bravo, "bravo media", "BRAVO-MS");
        cdpJob = manager->addRTJob(record(alpha, ann, tqCdpRTJobType(), {u"ALPHA-PC"}));
        tqMediaSyncJobInfo sync;
        sync.accountId = alpha;
        sync.userId = ann;
        sync.name = u"alpha sync";
        sync.sourceMediaSvrIds = String::fromUtf8(s(alphaMedia));
        sync.destMediaSvrId = alphaMedia;
        syncJob = the<tqMediaSyncDBManager>()->addMediaSyncJob(sync);
    }

    // A real-time job of `type` for `userId` of `accountId` with one body,
    // status 3, per machine code.
    static tqRTJobInfo record(int64_t accountId, int64_t userId, const String& type,
                              const std::vector<String>& macs) {
        tqRTJobInfo job;
        job.accountId = accountId;
        job.userId = userId;
        job.name = u"nightly";
        job.type = type;
        for (const String& mac : macs) {
            tqRTBodyInfo body;
            body.execBodyMac = mac;
            body.statusDesc = u"new source";
            job.bodies.push_back(body);
        }
        return job;
    }
    static tqRTJobInfo bodies(const std::vector<String>& macs) { return record(0, 0, u"", macs); }
    // The live bodies of real-time job `rtJobId`, by machine code.
    static Rows liveBodies(int64_t rtJobId) {
        return kt::query("SELECT f_execbody_mac FROM t_rt_body WHERE f_deleted = 0 AND f_rt_job_id = " + s(rtJobId) +
                         " ORDER BY f_execbody_mac");
    }

    int64_t alpha = 0, bravo = 0, ann = 0, carol = 0, bravoPc = 0, alphaMedia = 0, cdpJob = 0, syncJob = 0;
};

// Each way a body is stored, with each machine: one of bravo's, one no
// client has, alpha's media server for a CDP job and alpha's client for a
// media synchronisation job, and a list that mixes alpha's own with
// bravo's, are refused and write nothing; alpha's own machines, a deleted
// client's included, are stored.
TEST_F(RTJobAccounts, BodiesRunOnMachinesOfTheJobsAccount) {
    const String cdp = tqCdpRTJobType();
    const auto saveOnCdpJob = [&](std::vector<String> macs) {
        return [this, macs] { manager->saveRTBodys(cdpJob, bodies(macs), false); };
    };
    const auto addCdpJob = [&](std::vector<String> macs) {
        return [this, cdp, macs] { manager->addRTJob(record(alpha, ann, cdp, macs)); };
    };
    const auto addRTJobFree = [&](std::vector<String> macs) {
        return [this, cdp, macs] { tqAddRTJob(db, record(alpha, ann, cdp, macs)); };
    };
    const kt::Outcome noClient = refusedWith(u"IDS_FIND_CLIENT_ERROR");
    const kt::Outcome noServer = refusedWith(u"IDS_FIND_MEDIA_ERROR");
    const auto saveOnSyncJob = [&](std::vector<String> macs) {
        return [this, macs] { manager->saveRTBodys(syncJob, bodies(macs), false); };
    };
    const auto addSyncKind = [&](std::vector<String> macs) {
        return [this, macs] { manager->addRTJob(record(alpha, ann, tqMediaSyncJobType(), macs)); };
    };
    const struct {
        const char* what;
        std::function<void()> call;
        kt::Outcome outcome;
    } cases[] = {
        {"saveRTBodys, bravo's client", saveOnCdpJob({u"BRAVO-PC"}), noClient},
        {"saveRTBodys, no client's", saveOnCdpJob({u"NO-SUCH-PC"}), noClient},
        {"saveRTBodys, alpha's media server", saveOnCdpJob({u"ALPHA-MS"}), noClient},
        {"saveRTBodys, alpha's then bravo's", saveOnCdpJob({u"ALPHA-PC", u"BRAVO-PC"}), noClient},
        {"addRTJob, bravo's client", addCdpJob({u"BRAVO-PC"}), noClient},
        {"addRTJob, no client's", addCdpJob({u"NO-SUCH-PC"}), noClient},
        {"addRTJob, alpha's then bravo's", addCdpJob({u"ALPHA-PC", u"BRAVO-PC"}), noClient},
        {"tqAddRTJob, bravo's client", addRTJobFree({u"BRAVO-PC"}), noClient},
        {"tqAddRTJob, no client's", addRTJobFree({u"NO-SUCH-PC"}), noClient},
        {"saveRTBodys of the sync job, bravo's server", saveOnSyncJob({u"BRAVO-MS"}), noServer},
        {"saveRTBodys of the sync job, alpha's client", saveOnSyncJob({u"ALPHA-PC"}), noServer},
        {"addRTJob of the sync kind, bravo's server", addSyncKind({u"BRAVO-MS"}), noServer},
        {"saveRTBodys, alpha's clients", saveOnCdpJob({u"ALPHA-PC", u"ALPHA-OLD"}), answers()},
        {"addRTJob, alpha's client", addCdpJob({u"ALPHA-PC"}), answers()},
        {"tqAddRTJob, alpha's deleted client", addRTJobFree({u"ALPHA-OLD"}), answers()},
        {"saveRTBodys of the sync job, alpha's server", saveOnSyncJob({u"ALPHA-MS"}), answers()},
        {"addRTJob of the sync kind, alpha's server", addSyncKind({u"ALPHA-MS"}), answers()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const kt::TableRows before = kt::everyRow();
        kt::expectOutcome(c.outcome, c.call);
        if (c.outcome) {
            EXPECT_EQ(kt::rowDifferences(before, kt::everyRow()), "");
        }
    }
    EXPECT_EQ(liveBodies(cdpJob), (Rows{{"ALPHA-OLD"}, {"ALPHA-PC"}}));
    EXPECT_EQ(liveBodies(syncJob), (Rows{{"ALPHA-MS"}}));
    // Every body stored is on one of alpha's machines.
    EXPECT_EQ(kt::count("t_rt_body", "f_execbody_mac NOT IN ('ALPHA-PC', 'ALPHA-OLD', 'ALPHA-MS')"), "0");
}

// Alpha's CDP job could not be given a body on bravo's machine, so what
// the server does when that machine reports, or when bravo deletes its
// client, leaves alpha's rows alone.
TEST_F(RTJobAccounts, BravosMachineNeverReachesAlphasJob) {
    kt::expectCatalogueError([&] { manager->saveRTBodys(cdpJob, bodies({u"ALPHA-PC", u"BRAVO-PC"}), false); },
                             u"IDS_FIND_CLIENT_ERROR");
    const kt::TableRows alphasRows = kt::accountRows(kt::accountMarks(alpha));

    // The machine reports on alpha's job: it has no body there.
    expectORMError([&] { manager->changeRTExecBodyStatus(cdpJob, u"BRAVO-PC", static_cast<tqRTStatusType>(8), u"x"); },
                   tqorm::TQ_ERR_NO_ROW);
    // Bravo deletes its client, and the server retires the machine's bodies.
    the<tqClientDBManager>()->delClient(bravo, bravoPc);
    std::vector<int64_t> retired;
    manager->onClientDeleted(u"BRAVO-PC", retired);
    EXPECT_TRUE(retired.empty());

    EXPECT_EQ(kt::rowDifferences(alphasRows, kt::accountRows(kt::accountMarks(alpha))), "");
    EXPECT_EQ(liveBodies(cdpJob), (Rows{{"ALPHA-PC"}}));
}

// Bodies and pause periods given an id no real-time job has are refused:
// the next real-time job bravo creates takes that id, and with it would
// have taken alpha's rows. An empty list stores nothing and needs no job.
TEST_F(RTJobAccounts, AnIdNoRealTimeJobHasIsRefused) {
    const int64_t unused = kt::keyGeneratedFrom(std::stoll(kt::scalar("SELECT MAX(f_rt_job_id) FROM t_rt_job")) + 1);
    const struct {
        const char* what;
        std::function<void()> call;
        kt::Outcome outcome;
    } refused[] = {
        {"saveRTBodys", [&] { manager->saveRTBodys(unused, bodies({u"ALPHA-PC"}), true); },
         refusedWith(u"IDS_RT_JOB_IS_NOT_EXIST")},
        {"setPausePeriods", [&] { manager->setPausePeriods(unused, {tqPausePeriod{1, 0, 10, 0, 0}}); },
         refusedWith(u"IDS_RT_JOB_IS_NOT_EXIST")},
        {"saveMediaSyncBodys",
         [&] {
             tqMediaSyncJobInfo sync;
             sync.sourceMediaSvrIds = String::fromUtf8(s(alphaMedia));
             the<tqMediaSyncDBManager>()->saveMediaSyncBodys(unused, sync, true);
         },
         refusedNoRow()},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        const kt::TableRows before = kt::everyRow();
        kt::expectOutcome(c.outcome, c.call);
        EXPECT_EQ(kt::rowDifferences(before, kt::everyRow()), "");
    }
    const kt::TableRows before = kt::everyRow();
    EXPECT_NO_THROW(manager->saveRTBodys(unused, tqRTJobInfo(), false));
    EXPECT_NO_THROW(manager->setPausePeriods(unused, {}));
    EXPECT_EQ(kt::rowDifferences(before, kt::everyRow()), "");

    const int64_t bravos = manager->addRTJob(record(bravo, carol, tqCdpRTJobType(), {}));
    ASSERT_EQ(bravos, unused);
    EXPECT_EQ(kt::count("t_rt_body", "f_rt_job_id = " + s(bravos)), "0");
    EXPECT_EQ(kt::count("t_rt_pause_period", "f_rt_job_id = " + s(bravos)), "0");

    // A job that exists, soft-deleted too, takes its pause periods.
    manager->signedDelRTJob(cdpJob, u"gone");
    manager->setPausePeriods(cdpJob, {tqPausePeriod{1, 0, 10, 0, 0}});
    EXPECT_EQ(kt::count("t_rt_pause_period", "f_rt_job_id = " + s(cdpJob)), "1");
}

// The media synchronisation manager gives bodies only to its own kind of
// job: a CDP job, whose bodies run on clients, counts as no job.
TEST_F(RTJobAccounts, MediaSyncBodiesOnlyOnMediaSyncJobs) {
    tqMediaSyncJobInfo sync;
    sync.sourceMediaSvrIds = String::fromUtf8(s(alphaMedia));
    const kt::TableRows before = kt::everyRow();
    kt::expectOutcome(refusedNoRow(), [&] { the<tqMediaSyncDBManager>()->saveMediaSyncBodys(cdpJob, sync, false); });
    EXPECT_EQ(kt::rowDifferences(before, kt::everyRow()), "");

    the<tqMediaSyncDBManager>()->saveMediaSyncBodys(syncJob, sync, false);
    EXPECT_EQ(liveBodies(syncJob), (Rows{{"ALPHA-MS"}}));
}

}  // namespace
