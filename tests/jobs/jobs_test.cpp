// Jobs: adding, editing and deleting them, the name check, and the jobs of
// a cluster binding deleted with it.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "clients/client_bind_manager.h"
#include "core/contract_ids.h"
#include "job_fixture.h"
#include "kelvo_test/table_rows.h"
#include "relmap/relmap.h"

namespace {

using namespace jobs_testing;
using cpp::lang::String;

class Jobs : public JobFixture {};

// One addJob call writes the t_job row and everything that hangs off it: one data source, one job
// client, one directory filter, the Oracle option row and one event plan. An Oracle job makes no
// real-time or tape job, and addJob sets a non-zero create time itself.
TEST_F(Jobs, AddWritesTheRowAndWhatHangsOffIt) {
    tqJobInfo job = record(annNormal, "nightly", u"oracle");
    job.strategyId = 0;
    job.mediaSvrId = mediaSvr;
    const int64_t id = jobs->addJob(alpha, ann, job);
    EXPECT_PRED_FORMAT2(kt::sameColumns, jobRow(id),
                        (kt::NamedRow{{"f_job_group_id", s(annNormal)},
                                      {"f_job_name", "nightly"},
                                      {"f_job_type", kind(u"oracle").toUtf8()},
                                      {"f_compress", "1"},
                                      {"f_encrypt", "1"},
                                      {"f_cluster", "1"},
                                      {"f_max_connect", "6"},
                                      {"f_ent_duplicates", "3"},
                                      {"f_media_svr_id", s(mediaSvr)},
                                      {"f_cluster_bind_id", "0"},
                                      {"f_rt_job_id", "0"},
                                      {"f_deleted", "0"},
                                      {"f_bak_dest", "0"},
                                      {"f_remote_sync", "1"},
                                      {"f_reserved", "0"}}));
    EXPECT_EQ(count("t_data_source", "f_job_id = " + s(id)), "1");
    EXPECT_EQ(count("t_job_clients", "f_job_id = " + s(id)), "1");
    EXPECT_EQ(count("t_dir_filter", "f_job_id = " + s(id)), "1");
    EXPECT_EQ(kt::scalar("SELECT f_reserve_days FROM t_job_oracle WHERE f_job_id = " + s(id)), "7");
    EXPECT_EQ(count("t_event_plan", "f_job_id = " + s(id)), "1");
    EXPECT_EQ(count("t_rt_job"), "0");
    EXPECT_EQ(count("t_tape_job"), "0");
    EXPECT_NE(kt::scalar("SELECT f_create_time FROM t_job WHERE f_job_id = " + s(id)), "0");
}

// For a CDP job, addJob also makes a t_rt_job row owned by the account and user, named like the
// job, with status 3, and a t_rt_body row. It writes the new real-time id back into the record and
// into f_rt_job_id. The record's event plans are not stored.
TEST_F(Jobs, AddCdpJobMakesItsRealTimeJobAndNoEventPlans) {
    tqJobInfo job = record(annCdp, "mirror", u"cdp");
    ASSERT_FALSE(job.eventPlans.empty());
    const int64_t id = jobs->addJob(alpha, ann, job);
    ASSERT_GT(job.rtJobId, 0);
    EXPECT_EQ(kt::scalar("SELECT f_rt_job_id FROM t_job WHERE f_job_id = " + s(id)), s(job.rtJobId));
    EXPECT_PRED_FORMAT2(
        kt::sameColumns,
        kt::namedRow("t_rt_job",
                     {"f_account_id", "f_user_id", "f_rt_job_name", "f_rt_job_type", "f_status", "f_deleted"}, "TRUE"),
        (kt::NamedRow{{"f_account_id", s(alpha)},
                      {"f_user_id", s(ann)},
                      {"f_rt_job_name", "mirror"},
                      {"f_rt_job_type", tqCdpRTJobType().toUtf8()},
                      {"f_status", "3"},
                      {"f_deleted", "0"}}));
    EXPECT_PRED_FORMAT2(kt::sameColumns, kt::namedRow("t_rt_body", {"f_rt_job_id", "f_execbody_mac"}, "TRUE"),
                        (kt::NamedRow{{"f_rt_job_id", s(job.rtJobId)}, {"f_execbody_mac", "MC-1"}}));
    EXPECT_EQ(kt::scalar("SELECT f_file_dup_num FROM t_job_cdp WHERE f_job_id = " + s(id)), "12");
    EXPECT_EQ(count("t_event_plan"), "0");
}

// For a tape job, addJob inserts a t_tape_job row with f_tape_job_deleted 1, which marks a live
// tape job here; deletion sets it to 0. It writes the new id back into the record and into
// f_reserved.
TEST_F(Jobs, AddTapeJobMakesALiveTapeJob) {
    tqJobInfo job = record(annTape, "to tape", u"tapebak");
    job.tapeSetId = 44;
    job.tapeBakType = 2;
    const int64_t id = jobs->addJob(alpha, ann, job);
    ASSERT_GT(job.tapeJobId, 0);
    EXPECT_PRED_FORMAT2(kt::sameColumns,
                        kt::namedRow("t_tape_job",
                                     {"f_tape_job_id", "f_job_id", "f_tape_set_id", "f_tape_job_name",
                                      "f_tape_job_baktype", "f_tape_job_deleted"},
                                     "TRUE"),
                        (kt::NamedRow{{"f_tape_job_id", s(job.tapeJobId)},
                                      {"f_job_id", s(id)},
                                      {"f_tape_set_id", "44"},
                                      {"f_tape_job_name", "to tape"},
                                      {"f_tape_job_baktype", "2"},
                                      {"f_tape_job_deleted", "1"}}));
    EXPECT_EQ(kt::scalar("SELECT f_reserved FROM t_job WHERE f_job_id = " + s(id)), s(job.tapeJobId));
}

// A tape job id beyond 32 bits is not written into f_reserved; the job
// still reaches its tape job by the job's id.
TEST_F(Jobs, ATapeJobIdBeyond32BitsStaysOutOfTheReservedColumn) {
    // The destructor runs at the end of the test whatever its outcome. It empties t_tape_job and
    // sets its counter back, so later tests get small ids again.
    struct ResetCounter {
        ~ResetCounter() {
            kt::exec("DELETE FROM t_tape_job");
            kt::exec("ALTER TABLE t_tape_job AUTO_INCREMENT = 1");
        }
    } reset;
    const int64_t beyond = kt::keyGeneratedFrom(4294967301LL);  // 2^32 + 5, or just above
    kt::exec("ALTER TABLE t_tape_job AUTO_INCREMENT = " + s(beyond));
    tqJobInfo job = record(annTape, "big", u"tapebak");
    job.mediaSvrId = mediaSvr;
    const int64_t id = jobs->addJob(alpha, ann, job);
    EXPECT_EQ(job.tapeJobId, beyond);
    EXPECT_EQ(kt::scalar("SELECT f_reserved FROM t_job WHERE f_job_id = " + s(id)), "0");

    job.jobId = id;
    job.name = u"bigger";
    jobs->editJob(alpha, ann, annTape, job);
    EXPECT_EQ(kt::scalar("SELECT f_tape_job_name FROM t_tape_job"), "bigger");
    // With the media server set above the delete is a soft one: the tape job stays and its flag
    // drops to 0.
    jobs->signedDelJob(alpha, ann, job);
    EXPECT_EQ(kt::scalar("SELECT f_tape_job_deleted FROM t_tape_job"), "0");
}

// Ann has "daily" (ordinary), "cdp one" (CDP) and "tape one" (tape); bob
// has "bobs".
TEST_F(Jobs, NamesAreUniqueWithinTheKindTheyAreCheckedIn) {
    auto add = [&](int64_t user, tqJobInfo job) { return jobs->addJob(alpha, user, job); };
    add(ann, record(annNormal, "daily"));
    add(ann, record(annCdp, "cdp one", u"cdp"));
    add(ann, record(annTape, "tape one", u"tapebak"));
    add(bob, record(bobNormal, "bobs"));

    // Cases run in order on top of the four jobs added first, and each accepted case adds its job
    // too. The comparison ignores letter case and is made per user. A tape job is refused an
    // ordinary job's name but may share another tape job's. A CDP job may take an ordinary job's
    // name but not another CDP job's. A refused add writes nothing and leaves rtJobId at 0.
    const struct {
        const char* what;
        int64_t group;
        const char16_t* category;
        const char* name;
        bool accepted;
    } cases[] = {
        {"same name, another ordinary group", annOther, u"file", "daily", false},
        {"letter case differs only", annOther, u"file", "DAILY", false},
        {"a CDP job named like an ordinary one", annCdp, u"cdp", "daily", true},
        {"two CDP jobs of one name", annCdp, u"cdp", "cdp one", false},
        {"a tape job named like an ordinary one", annTape, u"tapebak", "daily", false},
        {"two tape jobs of one name", annTape, u"tapebak", "tape one", true},
        {"another user's name", annOther, u"file", "bobs", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Rows before = everything();
        tqJobInfo job = record(c.group, c.name, c.category);
        if (c.accepted) {
            EXPECT_GT(jobs->addJob(alpha, ann, job), 0);
        } else {
            kt::expectCatalogueError([&] { jobs->addJob(alpha, ann, job); }, u"IDS_JOB_NAME_HAS_REPEAT");
            EXPECT_EQ(everything(), before);
            EXPECT_EQ(job.rtJobId, 0);
        }
    }
}

// With t_job missing, the duplicate check itself fails. addJob then raises
// IDS_CHK_REPEAT_JOB_NAME_FAILED, carrying the database error code as its cause, rather than
// reporting a duplicate.
TEST_F(Jobs, AFailingNameCheckCarriesItsCause) {
    kt::MissingTable missing("t_job");
    tqJobInfo job = record(annNormal, "daily");
    kt::expectErrorWithCause([&] { jobs->addJob(alpha, ann, job); }, u"IDS_CHK_REPEAT_JOB_NAME_FAILED", 1146);
}

TEST_F(Jobs, AddRefusesMembersOfAnotherAccountOrUser) {
    // Two strategy groups of one name, one per account, so only the account tells alpha's strategy
    // from beta's.
    const int64_t alphaStrategies = kt::insertRow("t_strategy_group", {{"f_account_id", n(alpha)},
                                                                       {"f_strategy_group", "s"}});
    const int64_t betaStrategies = kt::insertRow("t_strategy_group", {{"f_account_id", n(beta)},
                                                                      {"f_strategy_group", "s"}});
    const int64_t ours = kt::addStrategy(alphaStrategies, "ours");
    const int64_t theirs = kt::addStrategy(betaStrategies, "theirs");
    const int64_t ourBind = addBind(alpha, "our cluster");
    const int64_t theirBind = addBind(beta, "their cluster");

    struct Case {
        const char* what;
        int64_t group, strategy, bind;
        const char16_t* key;
    } cases[] = {
        {"bob's group", bobNormal, 0, 0, u"IDS_JOB_GROUP_NOT_EXITS"},
        {"another account's group", cidNormal, 0, 0, u"IDS_JOB_GROUP_NOT_EXITS"},
        {"no such group", cidNormal + 100, 0, 0, u"IDS_JOB_GROUP_NOT_EXITS"},
        {"another account's strategy", annNormal, theirs, 0, u"IDS_SPECIAL_STRATEGY_NOT_EXIST"},
        {"another account's binding", annNormal, 0, theirBind, u"IDS_ACCOUNT_CLIENT_BIND_NOT_EXITS"},
    };
    // Each refusal names something that is not the caller's: a group of another user, a group of
    // another account, no group at all, or a strategy or cluster binding of another account.
    // Nothing is written in any case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tqJobInfo job = record(c.group, "refused");
        job.strategyId = c.strategy;
        job.clusterBindId = c.bind;
        kt::expectCatalogueError([&] { jobs->addJob(alpha, ann, job); }, c.key);
        EXPECT_EQ(everything(), Rows{});
    }
    // The same record with alpha's own strategy and binding is accepted, and both ids are stored.
    tqJobInfo job = record(annNormal, "accepted");
    job.strategyId = ours;
    job.clusterBindId = ourBind;
    const int64_t id = jobs->addJob(alpha, ann, job);
    EXPECT_PRED_FORMAT2(kt::sameColumns,
                        kt::namedRow("t_job", {"f_strategy_id", "f_cluster_bind_id"}, "f_job_id = " + s(id)),
                        (kt::NamedRow{{"f_strategy_id", s(ours)}, {"f_cluster_bind_id", s(ourBind)}}));
}

// A 101-character name raises IDS_SAVE_JOB_INFO_FAILED and writes nothing, while a name of 100
// characters is stored.
TEST_F(Jobs, ANameLongerThanItsColumnIsRefused) {
    tqJobInfo job = record(annNormal, std::string(101, 'x'));
    kt::expectCatalogueError([&] { jobs->addJob(alpha, ann, job); }, u"IDS_SAVE_JOB_INFO_FAILED");
    EXPECT_EQ(everything(), Rows{});
    job.name = String::fromUtf8(std::string(100, 'x'));
    EXPECT_GT(jobs->addJob(alpha, ann, job), 0);
}

// Each later step made to fail: nothing of the job stays, and the record's
// ids are as they were.
TEST_F(Jobs, AddIsAllOrNothing) {
    struct Case {
        const char16_t* category;
        const char* table;
        const char* event;
    } cases[] = {
        {u"cdp", "t_job", "INSERT"},         {u"cdp", "t_rt_body", "INSERT"},
        {u"cdp", "t_job_cdp", "INSERT"},     {u"tapebak", "t_tape_job", "INSERT"},
        {u"tapebak", "t_job", "UPDATE"},     {u"oracle", "t_event_plan", "INSERT"},
        {u"oracle", "t_job_clients", "INSERT"},
    };
    // A tape add updates t_job after inserting the tape job, to store its id in f_reserved, so
    // that update is a step that can fail on its own.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.event);
        tqJobInfo job = record(String(c.category).equals(u"cdp") ? annCdp : annNormal, "fails", c.category);
        {
            kt::FailingStatement failing(c.table, c.event, "1 = 1");
            EXPECT_THROW(jobs->addJob(alpha, ann, job), cpp::lang::Exception);
        }
        EXPECT_EQ(everything(), Rows{});
        EXPECT_EQ(job.rtJobId, 0);
        EXPECT_EQ(job.tapeJobId, 0);
    }
    {
        kt::FailingStatement failing("t_job", "INSERT", "1 = 1");
        tqJobInfo job = record(annNormal, "fails");
        // A failed first insert surfaces as IDS_SAVE_JOB_INFO_FAILED, with the signalled error as
        // its cause.
        kt::expectErrorWithCause([&] { jobs->addJob(alpha, ann, job); }, u"IDS_SAVE_JOB_INFO_FAILED", kSignalled);
    }
}

// Each test starts with daily and weekly in ann's ordinary group and the CDP job mirror, all added
// through the manager. mirrorRt is the real-time job addJob made for mirror.
class JobEdits : public JobFixture {
protected:
    void SetUp() override {
        JobFixture::SetUp();
        tqJobInfo job = record(annNormal, "daily");
        daily = jobs->addJob(alpha, ann, job);
        tqJobInfo other = record(annNormal, "weekly");
        weekly = jobs->addJob(alpha, ann, other);
        tqJobInfo cdpJob = record(annCdp, "mirror", u"cdp");
        mirror = jobs->addJob(alpha, ann, cdpJob);
        mirrorRt = cdpJob.rtJobId;
    }
    int64_t daily = 0, weekly = 0, mirror = 0, mirrorRt = 0;
};

// editJob rewrites the row, moving it to annOther, and replaces data sources, filters and event
// plans with the record's; a cleared filter list leaves none. The job type and media server are
// the stored ones.
TEST_F(JobEdits, EditRewritesTheJob) {
    tqJobInfo job = record(annOther, "daily renamed");
    job.jobId = daily;
    job.compress = 0;
    job.maxConnect = 9;
    job.entDuplicates = 8;
    job.remoteSync = 0;
    job.bakDest = 5;
    job.dataSources[0].clientId = pc2;
    job.filters.clear();
    job.eventPlans[0].eventType = 7;
    job.mediaSvrId = 12345;  // not written by an edit
    jobs->editJob(alpha, ann, annNormal, job);
    EXPECT_PRED_FORMAT2(kt::sameColumns, jobRow(daily),
                        (kt::NamedRow{{"f_job_group_id", s(annOther)},
                                      {"f_job_name", "daily renamed"},
                                      {"f_job_type", kind(u"file").toUtf8()},
                                      {"f_compress", "0"},
                                      {"f_encrypt", "1"},
                                      {"f_cluster", "1"},
                                      {"f_max_connect", "9"},
                                      {"f_ent_duplicates", "8"},
                                      {"f_media_svr_id", "-1"},
                                      {"f_cluster_bind_id", "0"},
                                      {"f_rt_job_id", "0"},
                                      {"f_deleted", "0"},
                                      {"f_bak_dest", "5"},
                                      {"f_remote_sync", "0"},
                                      {"f_reserved", "0"}}));
    EXPECT_EQ(kt::query("SELECT f_client_id FROM t_data_source WHERE f_job_id = " + s(daily)), (Rows{{s(pc2)}}));
    EXPECT_EQ(count("t_dir_filter", "f_job_id = " + s(daily)), "0");
    EXPECT_EQ(kt::query("SELECT f_event_type FROM t_event_plan WHERE f_job_id = " + s(daily)), (Rows{{"7"}}));
}

TEST_F(JobEdits, TheNameIsCheckedOnlyWhenItChanges) {
    // A case-only rename is the job's own name: accepted.
    tqJobInfo job = record(annNormal, "DAILY");
    job.jobId = daily;
    jobs->editJob(alpha, ann, annNormal, job);
    EXPECT_EQ(kt::scalar("SELECT f_job_name FROM t_job WHERE f_job_id = " + s(daily)), "DAILY");

    // Another job's name is refused before anything is written.
    const Rows before = everything();
    const kt::NamedRow rowBefore = jobRow(daily);
    // This name differs from weekly's only in letter case and is still refused.
    job.name = u"Weekly";
    job.compress = 0;
    job.filters.clear();
    kt::expectCatalogueError([&] { jobs->editJob(alpha, ann, annNormal, job); }, u"IDS_JOB_NAME_HAS_REPEAT");
    EXPECT_EQ(everything(), before);
    EXPECT_PRED_FORMAT2(kt::sameColumns, jobRow(daily), rowBefore);

    // Two jobs already bearing one name (rows written by hand): an edit
    // that keeps the name is not checked.
    kt::exec("UPDATE t_job SET f_job_name = 'DAILY' WHERE f_job_id = " + s(weekly));
    job.name = u"DAILY";
    jobs->editJob(alpha, ann, annNormal, job);
    EXPECT_EQ(kt::scalar("SELECT f_compress FROM t_job WHERE f_job_id = " + s(daily)), "0");
}

// editJob, editJobOption and signedDelJob share the ownership check. A job that is not in the
// given group, not the user's, or not there at all raises IDS_SPECIAL_JOB_NOT_EXIST. A move into a
// group that is not ann's raises IDS_JOB_GROUP_NOT_EXITS. Nothing is written in any case.
TEST_F(JobEdits, EditOptionEditAndDeleteRefuseAnotherGroupOrOwner) {
    const Rows before = everything();
    struct Case {
        const char* what;
        int64_t fromGroup, toGroup, user;
        const char16_t* key;
    } cases[] = {
        {"not the job's group", annOther, annNormal, ann, u"IDS_SPECIAL_JOB_NOT_EXIST"},
        {"another user", annNormal, annNormal, bob, u"IDS_SPECIAL_JOB_NOT_EXIST"},
        {"no such job", annNormal, annNormal, ann, u"IDS_SPECIAL_JOB_NOT_EXIST"},
        {"into bob's group", annNormal, bobNormal, ann, u"IDS_JOB_GROUP_NOT_EXITS"},
        {"into another account's group", annNormal, cidNormal, ann, u"IDS_JOB_GROUP_NOT_EXITS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tqJobInfo job = record(c.toGroup, "moved");
        // The "no such job" case points at an id one hundred past daily, which has no row.
        job.jobId = std::string(c.what) == "no such job" ? daily + 100 : daily;
        kt::expectCatalogueError([&] { jobs->editJob(alpha, c.user, c.fromGroup, job); }, c.key);
        if (c.key == std::u16string(u"IDS_SPECIAL_JOB_NOT_EXIST")) {
            // editJobOption and signedDelJob take the job's group from the record, so it is set to
            // the group the case claims.
            job.groupId = c.fromGroup;
            kt::expectCatalogueError([&] { jobs->editJobOption(alpha, c.user, job); }, c.key);
            kt::expectCatalogueError([&] { jobs->signedDelJob(alpha, c.user, job); }, c.key);
        }
        EXPECT_EQ(everything(), before);
    }
}

// The kind, real-time job and binding are the stored ones, not the
// record's.
TEST_F(JobEdits, TheStoredKindDecides) {
    tqJobInfo job = record(annNormal, "daily");
    job.jobId = daily;
    job.jobType = kind(u"cdp");  // a file job, whatever the record says
    job.rtJobId = mirrorRt;      // another job's real-time job
    job.cluster = 0;
    job.entDuplicates = 9;
    // The stored type is file, so the record's CDP type and mirror's real-time id are ignored. No
    // CDP option row is written, the event plan is kept and mirror's body is untouched, while
    // cluster and duplicates are written as for any file job.
    jobs->editJob(alpha, ann, annNormal, job);
    EXPECT_PRED_FORMAT2(kt::sameColumns,
                        kt::namedRow("t_job", {"f_job_type", "f_cluster", "f_ent_duplicates", "f_rt_job_id"},
                                     "f_job_id = " + s(daily)),
                        (kt::NamedRow{{"f_job_type", kind(u"file").toUtf8()},
                                      {"f_cluster", "0"},
                                      {"f_ent_duplicates", "9"},
                                      {"f_rt_job_id", "0"}}));
    EXPECT_EQ(count("t_job_cdp", "f_job_id = " + s(daily)), "0");
    EXPECT_EQ(count("t_event_plan", "f_job_id = " + s(daily)), "1");
    EXPECT_PRED_FORMAT2(kt::sameColumns,
                        kt::namedRow("t_rt_body", {"f_execbody_mac", "f_deleted"}, "f_rt_job_id = " + s(mirrorRt)),
                        (kt::NamedRow{{"f_execbody_mac", "MC-1"}, {"f_deleted", "0"}}));

    // editJobOption also goes by the stored type, so the record's Oracle type makes no Oracle
    // option row.
    job.jobType = kind(u"oracle");
    jobs->editJobOption(alpha, ann, job);
    EXPECT_EQ(count("t_job_oracle", "f_job_id = " + s(daily)), "0");
}

// Only a CDP job owns a real-time job: a job of another kind neither takes
// the one its record names when it is added, nor follows one its row names
// (a row written before that was so) when it is edited.
TEST_F(JobEdits, OnlyACdpJobHasARealTimeJob) {
    const Rows bodies = kt::query("SELECT * FROM t_rt_body ORDER BY f_rt_body_id");
    tqJobInfo added = record(annNormal, "with rt");
    added.dataSources[0].clientId = pc2;
    added.rtJobId = mirrorRt;
    const int64_t id = jobs->addJob(alpha, ann, added);
    EXPECT_EQ(kt::scalar("SELECT f_rt_job_id FROM t_job WHERE f_job_id = " + s(id)), "0");
    EXPECT_EQ(added.rtJobId, mirrorRt);  // the record keeps what the host gave
    EXPECT_EQ(kt::query("SELECT * FROM t_rt_body ORDER BY f_rt_body_id"), bodies);

    // The row is made to name mirror's real-time job by hand. editJob neither renames that job nor
    // rewrites its bodies.
    kt::exec("UPDATE t_job SET f_rt_job_id = " + s(mirrorRt) + " WHERE f_job_id = " + s(daily));
    tqJobInfo edited = record(annNormal, "daily renamed");
    edited.jobId = daily;
    edited.dataSources[0].clientId = pc2;
    jobs->editJob(alpha, ann, annNormal, edited);
    EXPECT_EQ(kt::query("SELECT * FROM t_rt_body ORDER BY f_rt_body_id"), bodies);
    EXPECT_EQ(kt::scalar("SELECT f_rt_job_name FROM t_rt_job WHERE f_rt_job_id = " + s(mirrorRt)), "mirror");
}

// Editing a CDP job writes its name, group and compress, but keeps cluster, connections,
// duplicates and remote sync as stored. It renames its real-time job to the new name and stores no
// event plans.
TEST_F(JobEdits, EditOfACdpJobKeepsItsRealTimeColumns) {
    tqJobInfo job = record(annCdp, "mirror two", u"cdp");
    job.jobId = mirror;
    job.cluster = 0;
    job.maxConnect = 1;
    job.entDuplicates = 0;
    job.remoteSync = 0;
    job.compress = 0;
    jobs->editJob(alpha, ann, annCdp, job);
    EXPECT_PRED_FORMAT2(kt::sameColumns, jobRow(mirror),
                        (kt::NamedRow{{"f_job_group_id", s(annCdp)},
                                      {"f_job_name", "mirror two"},
                                      {"f_job_type", kind(u"cdp").toUtf8()},
                                      {"f_compress", "0"},
                                      {"f_encrypt", "1"},
                                      {"f_cluster", "1"},
                                      {"f_max_connect", "6"},
                                      {"f_ent_duplicates", "3"},
                                      {"f_media_svr_id", "-1"},
                                      {"f_cluster_bind_id", "0"},
                                      {"f_rt_job_id", s(mirrorRt)},
                                      {"f_deleted", "0"},
                                      {"f_bak_dest", "0"},
                                      {"f_remote_sync", "1"},
                                      {"f_reserved", "0"}}));
    EXPECT_EQ(kt::scalar("SELECT f_rt_job_name FROM t_rt_job WHERE f_rt_job_id = " + s(mirrorRt)), "mirror two");
    EXPECT_EQ(count("t_event_plan", "f_job_id = " + s(mirror)), "0");
}

// editJobOption writes compress, encrypt, cluster, connections, remote sync and the filters for
// file and CDP jobs alike. It does not write the name or the duplicates, which stay at the 3 the
// job was added with.
TEST_F(JobEdits, EditOptionChangesOptionsOfEveryKindButNotDuplicates) {
    for (const int64_t id : {daily, mirror}) {
        tqJobInfo job = record(id == daily ? annNormal : annCdp, "ignored");
        job.jobId = id;
        job.compress = 0;
        job.encrypt = 0;
        job.cluster = 0;
        job.maxConnect = 2;
        job.remoteSync = 0;
        job.entDuplicates = 99;
        job.filters[0].value = u"cache";
        jobs->editJobOption(alpha, ann, job);
        EXPECT_PRED_FORMAT2(kt::sameColumns,
                            kt::namedRow("t_job",
                                         {"f_job_name", "f_compress", "f_encrypt", "f_cluster", "f_max_connect",
                                          "f_remote_sync", "f_ent_duplicates"},
                                         "f_job_id = " + s(id)),
                            (kt::NamedRow{{"f_job_name", id == daily ? "daily" : "mirror"},
                                          {"f_compress", "0"},
                                          {"f_encrypt", "0"},
                                          {"f_cluster", "0"},
                                          {"f_max_connect", "2"},
                                          {"f_remote_sync", "0"},
                                          {"f_ent_duplicates", "3"}}));
        EXPECT_EQ(kt::query("SELECT f_dir_name FROM t_dir_filter WHERE f_job_id = " + s(id)), (Rows{{"cache"}}));
    }
}

// Editing a tape job rewrites its t_tape_job row's name, set and backup type, and keeps it live
// with flag 1.
TEST_F(JobEdits, EditOfATapeJobRewritesItsTapeJob) {
    tqJobInfo job = record(annTape, "tape", u"tapebak");
    job.tapeSetId = 1;
    const int64_t id = jobs->addJob(alpha, ann, job);
    job.jobId = id;
    job.name = u"tape renamed";
    job.tapeSetId = 2;
    job.tapeBakType = 4;
    jobs->editJob(alpha, ann, annTape, job);
    EXPECT_PRED_FORMAT2(
        kt::sameColumns,
        kt::namedRow("t_tape_job",
                     {"f_tape_job_name", "f_tape_set_id", "f_tape_job_baktype", "f_tape_job_deleted", "f_job_id"},
                     "TRUE"),
        (kt::NamedRow{{"f_tape_job_name", "tape renamed"},
                      {"f_tape_set_id", "2"},
                      {"f_tape_job_baktype", "4"},
                      {"f_tape_job_deleted", "1"},
                      {"f_job_id", s(id)}}));
}

// editJob issues the t_job update and replaces data sources and event plans by deleting the old
// rows. A failure in any of these leaves every table as before.
TEST_F(JobEdits, EditIsAllOrNothing) {
    const Rows before = everything();
    tqJobInfo job = record(annNormal, "daily renamed");
    job.jobId = daily;
    job.eventPlans.clear();
    for (const char* table : {"t_job", "t_data_source", "t_event_plan"}) {
        SCOPED_TRACE(table);
        kt::FailingStatement failing(table, std::string(table) == "t_job" ? "UPDATE" : "DELETE", "1 = 1");
        EXPECT_THROW(jobs->editJob(alpha, ann, annNormal, job), cpp::lang::Exception);
        EXPECT_EQ(everything(), before);
    }
}

// rtJobOf maps each added job to the real-time id its add wrote back into the record.
class JobDeletes : public JobFixture {
protected:
    // A job of ann's added through the manager, with a media server or
    // without, and a job client beside its data source's.
    int64_t add(const std::string& name, const char16_t* category, int64_t media) {
        tqJobInfo job = record(category == std::u16string(u"cdp")
                                   ? annCdp
                                   : (category == std::u16string(u"tapebak") ? annTape : annNormal),
                               name, category);
        job.mediaSvrId = media;
        const int64_t id = jobs->addJob(alpha, ann, job);
        rtJobOf[id] = job.rtJobId;
        return id;
    }
    // signedDelJob checks the record's group against the job's, so del reads the stored group
    // first.
    void del(int64_t id) {
        tqJobInfo job;
        job.jobId = id;
        job.groupId = std::stoll(kt::scalar("SELECT f_job_group_id FROM t_job WHERE f_job_id = " + s(id)));
        jobs->signedDelJob(alpha, ann, job);
    }
    // Gives one digit per table, in the order data sources, directory filters, event plans, Oracle
    // options, CDP options, job clients; "111101" is an Oracle job with every row but a CDP one.
    // This reading holds while each count stays below 10.
    static std::string parts(int64_t id) {
        return count("t_data_source", "f_job_id = " + s(id)) + count("t_dir_filter", "f_job_id = " + s(id)) +
               count("t_event_plan", "f_job_id = " + s(id)) + count("t_job_oracle", "f_job_id = " + s(id)) +
               count("t_job_cdp", "f_job_id = " + s(id)) + count("t_job_clients", "f_job_id = " + s(id));
    }
    std::map<int64_t, int64_t> rtJobOf;
};

// A job without a media server (-1) is removed outright, along with all its rows.
TEST_F(JobDeletes, WithoutMediaServerAJobIsRemoved) {
    const int64_t id = add("gone", u"oracle", -1);
    ASSERT_EQ(parts(id), "111101");
    del(id);
    EXPECT_EQ(count("t_job"), "0");
    EXPECT_EQ(parts(id), "000000");
}

// With a media server the row stays, renamed to its deletion name with a time and marked f_deleted
// 1. Everything but the job clients is removed, and a new job may take the old name.
TEST_F(JobDeletes, WithAMediaServerAJobIsKeptUnderItsDeletionName) {
    const int64_t id = add("kept", u"oracle", mediaSvr);
    del(id);
    EXPECT_EQ(withoutTime(kt::scalar("SELECT f_job_name FROM t_job WHERE f_job_id = " + s(id))), deletedName("kept"));
    EXPECT_EQ(kt::scalar("SELECT f_deleted FROM t_job WHERE f_job_id = " + s(id)), "1");
    EXPECT_EQ(parts(id), "000001");  // the job clients stay

    // The old name is free again.
    tqJobInfo again = record(annNormal, "kept");
    EXPECT_GT(jobs->addJob(alpha, ann, again), id);
}

// A CDP job is kept even without a media server. Its real-time job takes the same deletion name
// and is marked deleted.
TEST_F(JobDeletes, ACdpJobIsAlwaysKeptAndSoIsItsRealTimeJob) {
    const int64_t id = add("mirror", u"cdp", -1);
    del(id);
    const std::string name = kt::scalar("SELECT f_job_name FROM t_job WHERE f_job_id = " + s(id));
    EXPECT_EQ(withoutTime(name), deletedName("mirror"));
    EXPECT_PRED_FORMAT2(kt::sameColumns, kt::namedRow("t_rt_job", {"f_rt_job_name", "f_deleted"}, "TRUE"),
                        (kt::NamedRow{{"f_rt_job_name", name}, {"f_deleted", "1"}}));
    EXPECT_EQ(parts(id), "000001");
}

// The kept tape job takes its job's deletion name and flag 0, and the removed one goes with its
// job, leaving one t_tape_job row. Deleting does not replace the tape-job manager instance.
TEST_F(JobDeletes, TapeJobsFollowTheirJobsAndTheManagerStays) {
    tqTapeJobDBManager* tapes = tqTapeJobDBManager::createInstance(db);
    const int64_t kept = add("tape kept", u"tapebak", mediaSvr);
    const int64_t gone = add("tape gone", u"tapebak", -1);
    del(kept);
    del(gone);
    const std::string name = kt::scalar("SELECT f_job_name FROM t_job WHERE f_job_id = " + s(kept));
    EXPECT_PRED_FORMAT2(kt::sameColumns,
                        kt::namedRow("t_tape_job", {"f_job_id", "f_tape_job_name", "f_tape_job_deleted"}, "TRUE"),
                        (kt::NamedRow{{"f_job_id", s(kept)}, {"f_tape_job_name", name}, {"f_tape_job_deleted", "0"}}));
    EXPECT_EQ(count("t_job", "f_job_id = " + s(gone)), "0");

    // The host's pointer to the tape-job manager is still the manager.
    EXPECT_EQ(tqTapeJobDBManager::getInstance(), tapes);
    std::vector<tqTapeJob> list;
    tapes->getTapeJobs(0, list);
    EXPECT_EQ(list.size(), 1u);
}

// A 100-character name: the deletion name fits the column, keeps the
// deletion time and frees the old name; deleting again still fits.
TEST_F(JobDeletes, ALongNameIsShortenedToFitItsDeletionName) {
    const std::string longName = "L" + std::string(98, 'o') + "g";
    const int64_t bind = addBind(alpha, "cluster");
    tqJobInfo job = record(annNormal, longName);
    job.clusterBindId = bind;
    job.mediaSvrId = mediaSvr;  // kept, not removed
    const int64_t id = jobs->addJob(alpha, ann, job);
    del(id);
    const std::string name = kt::scalar("SELECT f_job_name FROM t_job WHERE f_job_id = " + s(id));
    EXPECT_EQ(String::fromUtf8(name).getLength(), 100u);
    // The time ("<time>" in the pattern) is 19 characters long.
    const std::string kept = longName.substr(0, 100 - (deletedName("").size() - 6 + 19));
    EXPECT_EQ(withoutTime(name), deletedName(kept));

    tqJobInfo again = record(annNormal, longName);
    EXPECT_GT(jobs->addJob(alpha, ann, again), id);

    // The kept job's name is already a full-length deletion name, and renaming it again through
    // delClusterJobs still keeps it at 100 characters.
    jobs->delClusterJobs(bind);  // renamed again from the deletion name
    EXPECT_EQ(String::fromUtf8(kt::scalar("SELECT f_job_name FROM t_job WHERE f_job_id = " + s(id))).getLength(),
              100u);
}

// Each statement of a soft delete made to fail: the job stays whole.
TEST_F(JobDeletes, ASoftDeleteThatFailsLeavesTheJobWhole) {
    const int64_t tape = add("tape", u"tapebak", mediaSvr);
    const int64_t cdp = add("mirror", u"cdp", mediaSvr);
    const Rows before = everything();
    struct Case {
        int64_t job;
        const char* table;
        const char* event;
    } cases[] = {
        {tape, "t_job", "UPDATE"},        {tape, "t_tape_job", "UPDATE"},  {tape, "t_event_plan", "DELETE"},
        {cdp, "t_rt_job", "UPDATE"},      {cdp, "t_job_cdp", "DELETE"},    {tape, "t_data_source", "DELETE"},
    };
    // The failures reach the tape-job and real-time-job updates as well as the removal of event
    // plans, CDP options and data sources, so each of these is a step of the soft delete.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.event);
        kt::FailingStatement failing(c.table, c.event, "1 = 1");
        EXPECT_THROW(del(c.job), cpp::lang::Exception);
        EXPECT_EQ(everything(), before);
    }
    // A hard delete too.
    const int64_t plain = add("plain", u"file", -1);
    const Rows withPlain = everything();
    {
        kt::FailingStatement failing("t_job", "DELETE", "1 = 1");
        EXPECT_THROW(del(plain), cpp::lang::Exception);
    }
    EXPECT_EQ(everything(), withPlain);
}

// delJob removes the row, its job clients and its tape job but leaves the data source. A second
// call finds no row.
TEST_F(JobDeletes, DelJobRemovesRowClientsAndTapeJob) {
    const int64_t id = add("tape", u"tapebak", mediaSvr);
    jobs->delJob(id);
    EXPECT_EQ(count("t_job"), "0");
    EXPECT_EQ(count("t_job_clients"), "0");
    EXPECT_EQ(count("t_tape_job"), "0");
    EXPECT_EQ(count("t_data_source"), "1");  // left for the caller
    expectORMError([&] { jobs->delJob(id); }, tqorm::TQ_ERR_NO_ROW);
}

// getJobId finds the job whose f_rt_job_id is the given real-time job. A media sync real-time job
// belongs to no job, so it raises the no-row error.
TEST_F(JobDeletes, GetJobIdFindsTheJobOfARealTimeJob) {
    const int64_t id = add("mirror", u"cdp", -1);
    EXPECT_EQ(jobs->getJobId(rtJobOf[id]), id);
    const int64_t sync = addRTJob(alpha, ann, "sync", tqMediaSyncJobType().toUtf8());
    expectORMError([&] { jobs->getJobId(sync); }, tqorm::TQ_ERR_NO_ROW);
}

// Deleting a cluster binding deletes the jobs made for it.
TEST_F(JobDeletes, DeletingABindingDeletesItsJobs) {
    const int64_t bind = addBind(alpha, "cluster");
    const int64_t otherBind = addBind(alpha, "other");
    auto addFor = [&](int64_t b, const std::string& name, int64_t media) {
        tqJobInfo job = record(annNormal, name);
        job.clusterBindId = b;
        job.mediaSvrId = media;
        return jobs->addJob(alpha, ann, job);
    };
    const int64_t kept = addFor(bind, "kept", mediaSvr);
    const int64_t gone = addFor(bind, "gone", -1);
    const int64_t other = addFor(otherBind, "other", -1);

    // delBind returns the binding's name and deletes its jobs. The one with a media server is kept
    // under its deletion name, the other is removed, and the other binding's job is untouched. The
    // manager instance is created for the call and deleted after it.
    tqClientBindDBManager::createInstance(db);
    EXPECT_EQ(tqClientBindDBManager::getInstance()->delBind(alpha, bind).toUtf8(), "cluster");
    tqClientBindDBManager::delInstance();
    const std::string first = kt::scalar("SELECT f_job_name FROM t_job WHERE f_job_id = " + s(kept));
    EXPECT_EQ(withoutTime(first), deletedName("kept"));
    EXPECT_EQ(count("t_job", "f_job_id = " + s(gone)), "0");
    EXPECT_PRED_FORMAT2(kt::sameColumns, kt::namedRow("t_job", {"f_job_name", "f_deleted"}, "f_job_id = " + s(other)),
                        (kt::NamedRow{{"f_job_name", "other"}, {"f_deleted", "0"}}));

    // A binding's jobs deleted before are renamed again.
    jobs->delClusterJobs(bind);
    // The expected name is the deletion name built from the first deletion name with its time
    // removed.
    EXPECT_EQ(withoutTime(kt::scalar("SELECT f_job_name FROM t_job WHERE f_job_id = " + s(kept))),
              deletedName(withoutTime(first)));
    // A binding without jobs: nothing happens.
    const Rows before = everything();
    jobs->delClusterJobs(otherBind + 100);
    EXPECT_EQ(everything(), before);
}

// When the update of the kept job fails, delBind throws, and the binding row stays with every
// table as before, so the binding and its jobs go together or not at all.
TEST_F(JobDeletes, ABindingWhoseJobsCannotBeDeletedStays) {
    const int64_t bind = addBind(alpha, "cluster");
    tqJobInfo job = record(annNormal, "kept");
    job.clusterBindId = bind;
    job.mediaSvrId = mediaSvr;
    jobs->addJob(alpha, ann, job);
    const Rows before = everything();
    tqClientBindDBManager::createInstance(db);
    {
        kt::FailingStatement failing("t_job", "UPDATE", "1 = 1");
        EXPECT_THROW(tqClientBindDBManager::getInstance()->delBind(alpha, bind), cpp::lang::Exception);
    }
    tqClientBindDBManager::delInstance();
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(count("t_client_cluster_bind"), "1");
}

}  // namespace
