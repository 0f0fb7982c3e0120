// Media synchronisation jobs: adding, editing, bodies, reading, the list of
// every account's jobs, synchronisation paths, and the vendor domain the
// contract ID of such a job leaves room for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/contract_ids.h"
#include "core/library.h"
#include "corra/system.h"
#include "jobs/media_sync_manager.h"
#include "jobs/rt_job_manager.h"
#include "jobs_testing.h"
#include "relmap/exception.h"

namespace {

using namespace jobs_testing;
using cpp::lang::String;

// Shortens the many UTF-8 conversions the checks below compare against std::string.
std::string u8(const String& text) { return text.toUtf8(); }

TEST(MediaSyncJobType, VendorDomainMustLeaveRoomInTheTypeColumn) {
    // 23 characters is the longest domain accepted: the type string is then 1 + 23 + 26 = 50
    // characters, counting the "@" and "/execqueueitem/mediasync;1".
    const String fits = String::fromUtf8(std::string(23, 'v'));
    EXPECT_NO_THROW(tqRequireVendorDomainFits(fits));
    EXPECT_NO_THROW(tqRequireVendorDomainFits(tqVendorDomain()));
    EXPECT_EQ(tqMediaSyncJobType().toUtf8(), "@" + tqVendorDomain().toUtf8() + "/execqueueitem/mediasync;1");
    // One character over the limit, and a far longer domain, must both be refused.
    for (const std::string& domain : {std::string(24, 'v'), std::string(80, 'w')}) {
        try {
            tqRequireVendorDomainFits(String::fromUtf8(domain));
            ADD_FAILURE() << "a domain of " << domain.size() << " characters was accepted";
        } catch (const cpp::lang::Exception& e) {
            // The message must name the setting, quote the refused domain and state the limit.
            const std::string message = u8(e.getMessage());
            EXPECT_NE(message.find("KELVO_VENDOR_DOMAIN"), std::string::npos) << message;
            EXPECT_NE(message.find(domain), std::string::npos) << message;
            EXPECT_NE(message.find("at most 23 characters"), std::string::npos) << message;
            // The refusal has no mapped error id, unlike the catalogue errors elsewhere in these
            // tests.
            EXPECT_EQ(e.getErrorId(), cpp::lang::Exception::NO_MAPPED_ERROR_ID);
        }
    }
}

// The library reads the setting once per process, so the start is tried in
// a new process that has the setting.
TEST(MediaSyncJobTypeDeathTest, LibraryRefusesToStartWithATooLongVendorDomain) {
    // The "threadsafe" style runs the child by executing the test binary again, so the child
    // starts a fresh process that inherits the variable set below.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The previous value is saved so that it can be restored, or the variable unset, once the
    // death test is done.
    const char* saved = std::getenv("KELVO_VENDOR_DOMAIN");
    const std::string previous = saved != nullptr ? saved : "";
    ::setenv("KELVO_VENDOR_DOMAIN", std::string(24, 'v').c_str(), 1);
    // An empty pattern accepts any stderr output, so only the exit code decides the result.
    EXPECT_EXIT(
        {
            auto* lib = dynamic_cast<tqKELVOLibrary*>(
                cpp::system::LibManager::getInstance()->findLib(String(u"kelvo")));
            const cpp::system::AppSettings settings(String::fromUtf8(KELVO_RESOURCE_DIR));
            const cpp::system::AppContext context;
            try {
                // A successful init falls through to exit code 1, so only a refused start can
                // pass.
                lib->init(&settings, &context);
            } catch (const cpp::system::SharedLibraryException& e) {
                const std::string message = e.getMessage().toUtf8();
                const bool clear = message.find("KELVO_VENDOR_DOMAIN") != std::string::npos &&
                                   message.find("at most 23 characters") != std::string::npos;
                // Exits with 0 only if the message names both the setting and the limit and
                // moduleResourceLoader is still null after the refused start; otherwise it exits
                // with 2.
                std::_Exit(clear && moduleResourceLoader == nullptr ? 0 : 2);
            }
            std::_Exit(1);
        },
        ::testing::ExitedWithCode(0), "");
    // Restores the parent's environment so later tests see the value they started with.
    if (saved != nullptr) {
        ::setenv("KELVO_VENDOR_DOMAIN", previous.c_str(), 1);
    } else {
        ::unsetenv("KELVO_VENDOR_DOMAIN");
    }
}

// Accounts alpha (users ann, bob) and beta (user cid); alpha's media
// servers m3, m5 and m7 as sources and dest as the destination, beta's b1
// and b2 as sources and betaDest as the destination.
class MediaSync : public kt::ManagersTest<tqMediaSyncDBManager> {
protected:
    // Runs the base set-up before adding the accounts, users and media servers, whose ids are kept
    // in the fields below.
    void SetUp() override {
        ManagersTest::SetUp();
        alpha = kt::addAccount("alpha");
        beta = kt::addAccount("beta");
        ann = kt::addUser(alpha, "ann");
        bob = kt::addUser(alpha, "bob");
        cid = kt::addUser(beta, "cid");
        m3 = kt::addMediaSvr(alpha, "host3", "MAC-3");
        m5 = kt::addMediaSvr(alpha, "host5", "MAC-5");
        m7 = kt::addMediaSvr(alpha, "host7", "MAC-7");
        dest = kt::addMediaSvr(alpha, "dest", "MAC-D");
        b1 = kt::addMediaSvr(beta, "beta1", "MAC-B1");
        b2 = kt::addMediaSvr(beta, "beta2", "MAC-B2");
        betaDest = kt::addMediaSvr(beta, "beta-dest", "MAC-BD");
    }
    void TearDown() override {
        // Deletes the real-time job manager's instance before the base tear-down, so no instance
        // of it outlives the test.
        tqRTJobDBManager::delInstance();
        ManagersTest::TearDown();
    }

    // Builds an unsaved job record. account and user 0 mean alpha and ann, so 0 itself can never
    // be passed through. The destination is always dest, retry is 4 times every 60, the gray
    // object keep time is 86400, and the replacement rule keeps the record's default.
    tqMediaSyncJobInfo record(const std::string& name, const std::string& sources, int64_t account = 0,
                              int64_t user = 0) const {
        tqMediaSyncJobInfo job;
        job.accountId = account != 0 ? account : alpha;
        job.userId = user != 0 ? user : ann;
        job.name = String::fromUtf8(name);
        job.sourceMediaSvrIds = String::fromUtf8(sources);
        job.destMediaSvrId = dest;
        job.retryNum = 4;
        job.retryInterval = 60;
        job.grayObjKeepTime = 86400;
        return job;
    }
    // A job of cid's on beta's servers.
    tqMediaSyncJobInfo betaRecord(const std::string& name, const std::string& sources) const {
        // Swaps in beta's destination, since record always uses alpha's dest.
        tqMediaSyncJobInfo job = record(name, sources, beta, cid);
        job.destMediaSvrId = betaDest;
        return job;
    }
    std::string list(std::initializer_list<int64_t> ids) const {
        std::string text;
        // Joins ids with commas and no blanks, so {5, 7} gives "5,7", the form the manager stores.
        for (int64_t id : ids) text += (text.empty() ? "" : ",") + s(id);
        return text;
    }
    // Reads the named columns of one real-time row for comparison with kt::sameColumns.
    static kt::NamedRow rtRow(int64_t rtJobId) {
        return kt::namedRow("t_rt_job",
                            {"f_account_id", "f_user_id", "f_rt_job_name", "f_rt_job_type", "f_status",
                             "f_msgs_save_time", "f_deleted"},
                            "f_rt_job_id = " + s(rtJobId));
    }
    // The real-time row of ann's live, new media synchronisation job `name`.
    kt::NamedRow annsRtRow(const std::string& name) const {
        // Status "3" and the save time are the values an add is expected to write; this row is
        // also what an edit must leave behind apart from the name.
        return {{"f_account_id", s(alpha)},
                {"f_user_id", s(ann)},
                {"f_rt_job_name", name},
                {"f_rt_job_type", syncKind()},
                {"f_status", "3"},
                {"f_msgs_save_time", "604800000000"},
                {"f_deleted", "0"}};
    }
    static kt::NamedRow settingsRow(int64_t rtJobId) {
        // Keyed by f_rt_job_id, so comparing this row with rtRow of the same id shows that the id
        // returned by the add is the real-time job's id.
        return kt::namedRow("t_media_sync_job",
                            {"f_source_media_svr_ids", "f_dest_media_svr_id", "f_retry_num", "f_retry_interval",
                             "f_replace_rule", "f_grayobj_keep_time"},
                            "f_rt_job_id = " + s(rtJobId));
    }
    // mac|status|text|deleted of each body, by row id.
    static Rows bodies(int64_t rtJobId) {
        // Ordering by body row id shows the order in which bodies were inserted.
        return kt::query("SELECT f_execbody_mac, f_status, f_status_desc, f_deleted FROM t_rt_body WHERE "
                         "f_rt_job_id = " + s(rtJobId) + " ORDER BY f_rt_body_id");
    }
    // Snapshots all rows of the three tables these tests check, with each row's first cell naming
    // its table, so a refused or failed call can be shown to have added, changed or removed
    // nothing.
    static Rows everything() {
        Rows all;
        for (const char* sql : {"SELECT 'rt', f_rt_job_id, f_rt_job_name, f_deleted FROM t_rt_job",
                                "SELECT 'body', f_rt_body_id, f_execbody_mac, f_status, f_deleted FROM t_rt_body",
                                "SELECT 'sync', f_media_sync_job_id, f_rt_job_id, f_source_media_svr_ids, "
                                "f_dest_media_svr_id, f_retry_num FROM t_media_sync_job"}) {
            const Rows rows = kt::query(sql);
            all.insert(all.end(), rows.begin(), rows.end());
        }
        return all;
    }
    // The description a newly created body is expected to carry, taken from the resource key.
    static std::string newText() { return u8(tqLoadString(u"IDS_BODY_STATUS_DESC_NEW_DATA_SOURCE")); }
    // The type string that marks a real-time row as a media synchronisation job.
    static std::string syncKind() { return u8(tqMediaSyncJobType()); }

    // Set in SetUp and read by every test.
    int64_t alpha = 0, beta = 0, ann = 0, bob = 0, cid = 0;
    int64_t m3 = 0, m5 = 0, m7 = 0, dest = 0, b1 = 0, b2 = 0, betaDest = 0;
};

// ---- adding ----

TEST_F(MediaSync, AddWritesRealTimeRowSettingsAndOneNewBodyPerSource) {
    tqMediaSyncJobInfo job = record("nightly", list({m3, m5}));
    // Copied so the test can show that the add does not rewrite the caller's source list.
    const tqMediaSyncJobInfo before = job;
    const int64_t id = manager->addMediaSyncJob(job);

    EXPECT_PRED_FORMAT2(kt::sameColumns, rtRow(id), annsRtRow("nightly"));
    EXPECT_EQ(kt::count("t_rt_job"), "1");
    // The record's default replacement rule is 1.
    EXPECT_PRED_FORMAT2(kt::sameColumns, settingsRow(id),
                        (kt::NamedRow{{"f_source_media_svr_ids", s(m3) + "," + s(m5)},
                                      {"f_dest_media_svr_id", s(dest)},
                                      {"f_retry_num", "4"},
                                      {"f_retry_interval", "60"},
                                      {"f_replace_rule", "1"},
                                      {"f_grayobj_keep_time", "86400"}}));
    // One body per source in list order, carrying that server's MAC, status 3 and the new-body
    // text.
    EXPECT_EQ(bodies(id), (Rows{{"MAC-3", "3", newText(), "0"}, {"MAC-5", "3", newText(), "0"}}));
    EXPECT_EQ(u8(job.sourceMediaSvrIds), u8(before.sourceMediaSvrIds));
    // The new id is given only as the return value and is not written back into the record.
    EXPECT_EQ(job.rtJobId, 0);
}

TEST_F(MediaSync, SourceListIsStoredWithoutBlanksAndADuplicateGivesOneBody) {
    // The list is " m3 , m5,m3": blanks around entries, and m3 given twice.
    tqMediaSyncJobInfo job = record("blanks", " " + s(m3) + " , " + s(m5) + "," + s(m3));
    const int64_t id = manager->addMediaSyncJob(job);
    // Blanks are stripped but the duplicate stays in the stored list.
    EXPECT_EQ(settingsRow(id)["f_source_media_svr_ids"], list({m3, m5, m3}));
    // The duplicate still yields only one body, so two bodies are made from three entries.
    EXPECT_EQ(bodies(id).size(), 2u);
}

TEST_F(MediaSync, NameMustBeFreeAmongTheOwnersLiveMediaSyncJobs) {
    tqMediaSyncJobInfo first = record("same", list({m3}));
    manager->addMediaSyncJob(first);
    // A refused add must leave all three tables exactly as they were.
    const Rows before = everything();
    tqMediaSyncJobInfo again = record("same", list({m5}));
    kt::expectCatalogueError([&] { manager->addMediaSyncJob(again); }, u"IDS_JOB_NAME_HAS_REPEAT");
    EXPECT_EQ(everything(), before);

    // The same name is free for a CDP job's real-time row, after a soft
    // delete, for another user and in another account.
    addRTJob(alpha, ann, "cdp", u8(tqCdpRTJobType()));
    // A CDP job's real-time row named "cdp" does not block a media sync job of that name.
    tqMediaSyncJobInfo cdp = record("cdp", list({m3}));
    EXPECT_NO_THROW(manager->addMediaSyncJob(cdp));
    // A soft-deleted media sync row (deleted 1) no longer holds its name.
    addRTJob(alpha, ann, "gone", syncKind(), 3, 1);
    tqMediaSyncJobInfo gone = record("gone", list({m3}));
    EXPECT_NO_THROW(manager->addMediaSyncJob(gone));
    tqMediaSyncJobInfo bobs = record("same", list({m3}), alpha, bob);
    EXPECT_NO_THROW(manager->addMediaSyncJob(bobs));
    // The check is per owner, so cid in beta may also use "same".
    tqMediaSyncJobInfo cids = betaRecord("same", list({b1}));
    EXPECT_NO_THROW(manager->addMediaSyncJob(cids));
}

TEST_F(MediaSync, BadInputIsRefusedBeforeAnythingIsWritten) {
    std::string hundredAndOne;
    while (hundredAndOne.size() < 101) hundredAndOne += (hundredAndOne.empty() ? "" : ",") + s(m3);
    // Every case is refused with a catalogue key before any row is written.
    const struct {
        std::string name, sources;
        const char16_t* key;
    } cases[] = {
        {"gap", s(m3) + ",," + s(m5), u"IDS_MEDIA_SYNC_SOURCE_LIST_INVALID"},
        {"trailing", s(m3) + ",", u"IDS_MEDIA_SYNC_SOURCE_LIST_INVALID"},
        {"letters", "3;DROP TABLE t_rt_job", u"IDS_MEDIA_SYNC_SOURCE_LIST_INVALID"},
        {"too long", hundredAndOne.substr(0, 101), u"IDS_MEDIA_SYNC_SOURCE_LIST_INVALID"},
        {std::string(51, 'n'), s(m3), u"IDS_MEDIA_SYNC_JOB_NAME_TOO_LONG"},
        // A source that is no media server of the account: none at all, or
        // one of beta's.
        {"unknown", s(m3) + "," + s(betaDest + 100), u"IDS_FIND_MEDIA_ERROR"},
        {"beta's", s(m3) + "," + s(b1), u"IDS_FIND_MEDIA_ERROR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tqMediaSyncJobInfo job = record(c.name, c.sources);
        kt::expectCatalogueError([&] { manager->addMediaSyncJob(job); }, c.key);
        // SetUp adds no row to these three tables, so an empty snapshot means nothing was written.
        EXPECT_EQ(everything(), Rows{});
    }
}

// A trigger makes one insert fail partway through the add: either the second body (MAC-5) or the
// settings row, whose retry count of 4 every record carries.
TEST_F(MediaSync, AddIsAllOrNothing) {
    const struct {
        const char* table;
        const char* event;
        const char* condition;
    } cases[] = {
        {"t_rt_body", "INSERT", "NEW.f_execbody_mac = 'MAC-5'"},
        {"t_media_sync_job", "INSERT", "NEW.f_retry_num = 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        // The trigger lives only for one pass of the loop, so each case starts without it.
        kt::FailingStatement failing(c.table, c.event, c.condition);
        tqMediaSyncJobInfo job = record("nightly", list({m3, m5}));
        EXPECT_THROW(manager->addMediaSyncJob(job), tqorm::tqORMException);
        // Even when the first body was already inserted, nothing may remain after the failure.
        EXPECT_EQ(everything(), Rows{});
    }
}

// ---- editing and bodies ----

TEST_F(MediaSync, EditMovesTheBodiesToTheNewSources) {
    tqMediaSyncJobInfo job = record("nightly", list({m3, m5}));
    const int64_t id = manager->addMediaSyncJob(job);
    // Gives MAC-5's body a status and text that differ from a new body's, so the edit can be seen
    // to keep them.
    kt::query("UPDATE t_rt_body SET f_status = 6, f_status_desc = 'running' WHERE f_execbody_mac = 'MAC-5'");
    // MAC-5's body is soft-deleted before the edit, which then lists m5 again.
    kt::query("UPDATE t_rt_body SET f_deleted = 1 WHERE f_execbody_mac = 'MAC-5'");

    tqMediaSyncJobInfo edited = record("renamed", list({m5, m7}));
    edited.destMediaSvrId = m3;
    edited.retryNum = 9;
    edited.replaceRule = 0;
    // The edit renames the job, changes sources to m5,m7, moves the destination to m3, and sets
    // retry 9 and rule 0.
    manager->editMediaSyncJob(id, edited);

    EXPECT_PRED_FORMAT2(kt::sameColumns, rtRow(id), annsRtRow("renamed"));
    EXPECT_PRED_FORMAT2(kt::sameColumns, settingsRow(id),
                        (kt::NamedRow{{"f_source_media_svr_ids", list({m5, m7})},
                                      {"f_dest_media_svr_id", s(m3)},
                                      {"f_retry_num", "9"},
                                      {"f_retry_interval", "60"},
                                      {"f_replace_rule", "0"},
                                      {"f_grayobj_keep_time", "86400"}}));
    // MAC-3, no longer a source, is soft-deleted but keeps its status and text. MAC-5 is revived
    // with its status 6 and "running" kept. MAC-7 gets a new body.
    EXPECT_EQ(bodies(id), (Rows{{"MAC-3", "3", newText(), "1"},
                                {"MAC-5", "6", "running", "0"},
                                {"MAC-7", "3", newText(), "0"}}));

    tqMediaSyncJobInfo read;
    // Five placeholder bodies show that the read replaces the vector's contents rather than
    // appending to them.
    read.bodies.resize(5);
    manager->getMediaSyncBodys(id, read);
    ASSERT_EQ(read.bodies.size(), 3u);
    // Soft-deleted bodies are read as well, in row order, each with the name of its source server.
    EXPECT_TRUE(read.bodies[0].deleted);
    EXPECT_EQ(u8(read.bodies[0].sourceName), "host3");
    EXPECT_EQ(u8(read.bodies[0].execBodyMac), "MAC-3");
    EXPECT_FALSE(read.bodies[1].deleted);
    EXPECT_EQ(read.bodies[1].status, 6);
    EXPECT_EQ(u8(read.bodies[1].statusDesc), "running");
    EXPECT_EQ(u8(read.bodies[2].sourceName), "host7");
}

TEST_F(MediaSync, EditChecksTheNameOnlyWhenItChanges) {
    tqMediaSyncJobInfo first = record("first", list({m3}));
    const int64_t id = manager->addMediaSyncJob(first);
    // Another live job of the owner already bears the name (written past
    // the check); keeping the name is still allowed.
    addRTJob(alpha, ann, "first", syncKind());
    tqMediaSyncJobInfo same = record("first", list({m5}));
    EXPECT_NO_THROW(manager->editMediaSyncJob(id, same));
    // Keeping the current name skips the check, so the edit goes through despite the duplicate.
    EXPECT_EQ(settingsRow(id)["f_source_media_svr_ids"], s(m5));

    tqMediaSyncJobInfo other = record("other", list({m3}));
    manager->addMediaSyncJob(other);
    const Rows before = everything();
    tqMediaSyncJobInfo taken = record("other", list({m7}));
    // Renaming to a name another live job of the owner holds is refused and writes nothing.
    kt::expectCatalogueError([&] { manager->editMediaSyncJob(id, taken); }, u"IDS_JOB_NAME_HAS_REPEAT");
    EXPECT_EQ(everything(), before);
    // A change of letter case is a change of name, so the check runs (and
    // finds the other "first").
    tqMediaSyncJobInfo cased = record("First", list({m3}));
    // "First" differs from "first" only in case, yet it is treated as a new name and refused
    // against the other "first".
    kt::expectCatalogueError([&] { manager->editMediaSyncJob(id, cased); }, u"IDS_JOB_NAME_HAS_REPEAT");
    EXPECT_EQ(everything(), before);
}

TEST_F(MediaSync, EditOfAnotherOwnersOrABrokenJobChangesNothing) {
    tqMediaSyncJobInfo job = record("nightly", list({m3}));
    const int64_t id = manager->addMediaSyncJob(job);
    // A real-time row with no settings row.
    const int64_t bare = addRTJob(alpha, ann, "bare", syncKind());
    const Rows before = everything();

    tqMediaSyncJobInfo bobs = record("nightly", list({m5}), alpha, bob);
    // The same job edited with bob as its user is not found.
    expectORMError([&] { manager->editMediaSyncJob(id, bobs); }, tqorm::TQ_ERR_NO_ROW);
    tqMediaSyncJobInfo noSettings = record("bare2", list({m5}));
    // An edit of a job that has no settings row is likewise not found.
    expectORMError([&] { manager->editMediaSyncJob(bare, noSettings); }, tqorm::TQ_ERR_NO_ROW);
    tqMediaSyncJobInfo bad = record("renamed", s(m5) + ",x");
    kt::expectCatalogueError([&] { manager->editMediaSyncJob(id, bad); }, u"IDS_MEDIA_SYNC_SOURCE_LIST_INVALID");
    {
        // The update of the settings row fails only when retry is 77, which this record alone
        // carries.
        kt::FailingStatement failing("t_media_sync_job", "UPDATE", "NEW.f_retry_num = 77");
        tqMediaSyncJobInfo failingEdit = record("renamed", list({m5, m7}));
        failingEdit.retryNum = 77;
        EXPECT_THROW(manager->editMediaSyncJob(id, failingEdit), tqorm::tqORMException);
    }
    // None of the four calls changed anything, so whatever the failing edit wrote before its
    // settings update was undone as well.
    EXPECT_EQ(everything(), before);
}

// ---- reading ----

TEST_F(MediaSync, ReadingAJobGivesItsSettingsBodiesAndServerNames) {
    tqMediaSyncJobInfo job = record("nightly", list({m3, m5}));
    // A rule other than the default shows that the stored value is read back.
    job.replaceRule = 2;
    const int64_t id = manager->addMediaSyncJob(job);

    tqMediaSyncJobInfo read;
    // Reads the settings and bodies, and looks up server names for the sources and the
    // destination.
    manager->getSyncJobInfo(id, read);
    EXPECT_EQ(read.rtJobId, id);
    EXPECT_EQ(read.accountId, alpha);
    EXPECT_EQ(read.userId, ann);
    EXPECT_EQ(u8(read.name), "nightly");
    EXPECT_FALSE(read.deleted);
    EXPECT_NE(read.mediaSyncJobId, 0);
    EXPECT_EQ(u8(read.sourceMediaSvrIds), list({m3, m5}));
    EXPECT_EQ(u8(read.sourceMediaSvrNames), "host3,host5");
    EXPECT_EQ(read.destMediaSvrId, dest);
    EXPECT_EQ(u8(read.destMediaSvrName), "dest");
    EXPECT_EQ(read.retryNum, 4);
    EXPECT_EQ(read.retryInterval, 60);
    EXPECT_EQ(read.replaceRule, 2);
    EXPECT_EQ(read.grayObjKeepTime, 86400);
    ASSERT_EQ(read.bodies.size(), 2u);
    EXPECT_EQ(u8(read.bodies[1].sourceName), "host5");
    // Gives only the destination id of the job.
    EXPECT_EQ(manager->getDestId(id), dest);

    // A soft-deleted job is still read by its id.
    kt::query("UPDATE t_rt_job SET f_deleted = 1");
    // The flag is read even when every real-time row is soft-deleted.
    manager->getSyncJobInfo(id, read);
    EXPECT_TRUE(read.deleted);
}

TEST_F(MediaSync, JobWhoseSourceServerWasRemovedReadsBack) {
    tqMediaSyncJobInfo job = record("nightly", list({m3, m5, m7}));
    const int64_t id = manager->addMediaSyncJob(job);
    // Removes a source server's row while the job still lists it.
    kt::query("DELETE FROM t_media_svr WHERE f_media_svr_id = " + s(m5));

    tqMediaSyncJobInfo read;
    ASSERT_NO_THROW(manager->getSyncJobInfo(id, read));
    // The missing server leaves an empty name in its place, so positions still line up with the id
    // list.
    EXPECT_EQ(u8(read.sourceMediaSvrNames), "host3,,host7");
    ASSERT_EQ(read.bodies.size(), 3u);
    EXPECT_EQ(u8(read.bodies[1].execBodyMac), "MAC-5");
    // Its body is still read, with the MAC kept and the source name empty.
    EXPECT_EQ(u8(read.bodies[1].sourceName), "");

    std::vector<tqMediaSyncJobInfo> jobs;
    // The list read survives the missing server too, and gives the same names.
    EXPECT_EQ(manager->getMediaSyncJobs(0, 0, jobs), 1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(u8(jobs[0].sourceMediaSvrNames), "host3,,host7");
}

TEST_F(MediaSync, JobWithoutSettingsRowIsNoRowByIdAndLeftOutOfTheLists) {
    const int64_t bare = addRTJob(alpha, ann, "bare", syncKind());
    tqMediaSyncJobInfo read;
    // A job without a settings row and an id with no row at all both give TQ_ERR_NO_ROW.
    expectORMError([&] { manager->getSyncJobInfo(bare, read); }, tqorm::TQ_ERR_NO_ROW);
    expectORMError([&] { manager->getSyncJobInfo(bare + 100, read); }, tqorm::TQ_ERR_NO_ROW);
    expectORMError([&] { manager->getDestId(bare); }, tqorm::TQ_ERR_NO_ROW);

    tqMediaSyncJobInfo job = record("nightly", list({m3}));
    const int64_t id = manager->addMediaSyncJob(job);
    std::vector<tqMediaSyncJobInfo> jobs;
    // The count is of the real-time rows; the page holds the readable jobs.
    EXPECT_EQ(manager->getMediaSyncJobs(0, 0, jobs), 2);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].rtJobId, id);
    std::vector<tqSyncPath> paths;
    // The path list also leaves out the job without settings.
    manager->getAllSyncPath(alpha, paths);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].rtJobId, id);
}

TEST_F(MediaSync, ListHoldsLiveJobsOfEveryAccountAndCountsThemAll) {
    tqMediaSyncJobInfo a = record("a", list({m3}));
    const int64_t ida = manager->addMediaSyncJob(a);
    tqMediaSyncJobInfo b = betaRecord("b", list({b1, b2}));
    const int64_t idb = manager->addMediaSyncJob(b);
    tqMediaSyncJobInfo c = record("c", list({m7}), alpha, bob);
    const int64_t idc = manager->addMediaSyncJob(c);
    tqMediaSyncJobInfo d = record("d", list({m7}));
    const int64_t idd = manager->addMediaSyncJob(d);
    kt::query("UPDATE t_rt_job SET f_deleted = 1 WHERE f_rt_job_id = " + s(idd));
    addRTJob(alpha, ann, "cdp", u8(tqCdpRTJobType()));

    // Starts with two entries to show that the call replaces the vector's contents.
    std::vector<tqMediaSyncJobInfo> jobs(2);
    // The count is 3: a, b and c, from both accounts, in id order. The soft-deleted d and the CDP
    // row are left out.
    EXPECT_EQ(manager->getMediaSyncJobs(0, 0, jobs), 3);
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0].rtJobId, ida);
    EXPECT_EQ(jobs[1].rtJobId, idb);
    EXPECT_EQ(jobs[1].accountId, beta);
    EXPECT_EQ(jobs[1].userId, cid);
    EXPECT_EQ(u8(jobs[1].name), "b");
    EXPECT_EQ(u8(jobs[1].sourceMediaSvrNames), "beta1,beta2");
    EXPECT_EQ(u8(jobs[1].destMediaSvrName), "beta-dest");
    EXPECT_EQ(jobs[1].retryNum, 4);
    EXPECT_EQ(jobs[1].replaceRule, 1);
    // The list reads no bodies, unlike a read by id.
    EXPECT_TRUE(jobs[1].bodies.empty());
    EXPECT_EQ(jobs[2].rtJobId, idc);

    // The first argument is a page number and the second a page size: (1, 1) gives the second job,
    // and (2, 5) starts at 10, past the three jobs, so the page is empty. If (2, 5) were an offset
    // and a limit, it would have given c. (0, 0) gives every job.
    EXPECT_EQ(manager->getMediaSyncJobs(1, 1, jobs), 3);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].rtJobId, idb);
    EXPECT_EQ(manager->getMediaSyncJobs(2, 5, jobs), 3);
    EXPECT_TRUE(jobs.empty());
}

TEST_F(MediaSync, SyncPathsAppendOnePathPerSourceOfTheAccountsLiveJobs) {
    tqMediaSyncJobInfo a = record("a", list({m3, m5, m7}));
    const int64_t ida = manager->addMediaSyncJob(a);
    tqMediaSyncJobInfo b = record("b", list({m7}), alpha, bob);
    b.destMediaSvrId = m3;
    const int64_t idb = manager->addMediaSyncJob(b);
    tqMediaSyncJobInfo gone = record("gone", list({m3}));
    const int64_t idGone = manager->addMediaSyncJob(gone);
    kt::query("UPDATE t_rt_job SET f_deleted = 1 WHERE f_rt_job_id = " + s(idGone));
    tqMediaSyncJobInfo other = betaRecord("other", list({b1}));
    manager->addMediaSyncJob(other);

    // Writes each path as "rtJob:source>dest " so a whole list compares as one string.
    auto text = [](const std::vector<tqSyncPath>& paths) {
        std::string out;
        for (const tqSyncPath& p : paths) {
            out += s(p.rtJobId) + ":" + s(p.sourceMediaSvrId) + ">" + s(p.destMediaSvrId) + " ";
        }
        return out;
    };
    // One path per source, in source list order, grouped by job in id order. The soft-deleted job
    // and beta's job are left out.
    const std::string once = s(ida) + ":" + s(m3) + ">" + s(dest) + " " + s(ida) + ":" + s(m5) + ">" + s(dest) +
                             " " + s(ida) + ":" + s(m7) + ">" + s(dest) + " " + s(idb) + ":" + s(m7) + ">" + s(m3) +
                             " ";
    std::vector<tqSyncPath> paths;
    manager->getAllSyncPath(alpha, paths);
    EXPECT_EQ(text(paths), once);
    // A second call appends to the vector, so the same four paths appear twice.
    manager->getAllSyncPath(alpha, paths);
    EXPECT_EQ(text(paths), once + once);

    const int64_t empty = kt::addAccount("empty");
    // An account with no jobs adds nothing, so the 8 paths from the two calls above remain.
    manager->getAllSyncPath(empty, paths);
    EXPECT_EQ(paths.size(), 8u);
}

}  // namespace
