// Reading a job whole, with its own settings or those of its strategy, and
// deleting a strategy whose jobs keep its settings.
#include <gtest/gtest.h>

#include "core/contract_ids.h"
#include "kelvo_test/table_rows.h"
#include "strategy_testing.h"

namespace {

using namespace strategy_testing;

// Builds the job type string stored in f_job_type from "@", the vendor domain, "/pluginCategory/"
// and the category, so kind("file") ends in "/pluginCategory/file".
std::string kind(const char* category) {
    return "@" + tqVendorDomain().toUtf8() + "/pluginCategory/" + category;
}

// Inserts a t_job row directly, not through the manager, and returns its generated id. The job's
// own values (compress 1, connections 5, duplicates 6, media server 77, backup destination 3,
// create time 1234, encrypt 1) differ from the strategy's 7, 8 and 9, so each test can tell which
// source a read or a deletion used. A strategyId of 0 binds no strategy.
int64_t addKindJob(int64_t groupId, const std::string& name, const std::string& type, int64_t strategyId = 0) {
    return kt::insertRow("t_job", {{"f_job_group_id", n(groupId)},
                                   {"f_strategy_id", n(strategyId)},
                                   {"f_job_name", name},
                                   {"f_job_type", type},
                                   {"f_compress", 1},
                                   {"f_max_connect", 5},
                                   {"f_ent_duplicates", 6},
                                   {"f_media_svr_id", 77},
                                   {"f_bak_dest", 3},
                                   {"f_create_time", 1234},
                                   {"f_encrypt", 1}});
}

// Adds one directory filter of the job's own; the tests check whether it is read, kept or replaced
// by the strategy's filters.
void addJobDirFilter(int64_t jobId, const std::string& dir) {
    kt::insertRow("t_dir_filter", {{"f_job_id", n(jobId)}, {"f_dir_name", dir}});
}

// Users ann (alpha) and bob (beta) with a job group each; alpha's strategy
// "policy" (media used, compress 7, connections 8, duplicates 9) with a
// directory and a time filter.
class JobReadingTest : public StrategyTest {
protected:
    void SetUp() override {
        StrategyTest::SetUp();
        ann = kt::addUser(alpha, "ann");
        bob = kt::addUser(beta, "bob");
        annGroup = addGroup(alpha, ann, "jobs", 0, 1);
        bobGroup = addGroup(beta, bob, "jobs", 0, 1);
        // The strategy's compress, connections and duplicates are 7, 8 and 9. Its directory filter
        // "/s" and its time filter with fields 1 to 5 are what a bound job reads and what a
        // strategy deletion copies; the time filter shows up there as "1,2,3,4,5".
        policy = addStrategyRow(alphaSecond, "policy", "file", 7, 8, 9, 0);
        kt::insertRow("t_strategy_dir_filter", {{"f_strategy_id", n(policy)}, {"f_dir_name", "/s"}});
        kt::insertRow("t_strategy_time_filter", {{"f_strategy_id", n(policy)},
                                                 {"f_include", 0},
                                                 {"f_opt_type", 1},
                                                 {"f_time_unit", 2},
                                                 {"f_time_scope", 3},
                                                 {"f_time_begin", 4},
                                                 {"f_time_end", 5}});
    }

    int64_t ann = 0, bob = 0, annGroup = 0, bobGroup = 0, policy = 0;
};

using JobReading = JobReadingTest;

// With no strategy, getJobInfo returns the row's own values, the owning user and account found
// through the job's group, and the job's own filters and event plans.
TEST_F(JobReading, AJobOfItsOwn) {
    const int64_t job = addKindJob(annGroup, "own", kind("file"));
    addJobDirFilter(job, "/own");
    addEventPlan(job, 2, 3);
    tqJobInfo info;
    manager->getJobInfo(job, info);
    EXPECT_EQ(info.jobId, job);
    EXPECT_EQ(info.groupId, annGroup);
    EXPECT_EQ(info.name, u"own");
    EXPECT_EQ(info.compress, 1);
    EXPECT_EQ(info.maxConnect, 5);
    EXPECT_EQ(info.entDuplicates, 6);
    EXPECT_EQ(info.mediaSvrId, 77);
    EXPECT_EQ(info.bakDest, 3);
    EXPECT_EQ(info.createTime, 1234);
    EXPECT_EQ(info.encrypt, 1);
    EXPECT_EQ(info.accountId, alpha);
    EXPECT_EQ(info.userId, ann);
    EXPECT_EQ(info.accountName, u"alpha");
    ASSERT_EQ(info.filters.size(), 1u);
    EXPECT_EQ(info.filters[0].value, u"/own");
    EXPECT_EQ(info.eventPlans.size(), 1u);

    // Read twice: the lists twice.
    manager->getJobInfo(job, info);
    // The scalar fields are overwritten, but the two lists are appended to, so one filter and one
    // plan become two.
    EXPECT_EQ(info.filters.size(), 2u);
    EXPECT_EQ(info.eventPlans.size(), 2u);
}

// A job bound to a strategy reads compress, connections, duplicates and filters from the strategy
// instead of its own row. Its own "/own" filter is not returned, and the media server id stays the
// job's 77.
TEST_F(JobReading, AJobThroughItsStrategy) {
    for (bool useMedia : {true, false}) {
        SCOPED_TRACE(useMedia);
        // With no WHERE clause every strategy row is set, policy among them. A strategy media
        // server id of 0 comes back as bakDest 0 and -1 as bakDest -1, so each pass checks one of
        // the two mappings.
        kt::exec("UPDATE t_strategy SET f_media_svr_id = " + std::string(useMedia ? "0" : "-1"));
        const int64_t job = addKindJob(annGroup, useMedia ? "media" : "nomedia", kind("oracle"), policy);
        addJobDirFilter(job, "/own");
        kt::insertRow("t_job_oracle", {{"f_job_id", n(job)}, {"f_reserve_days", 11}});
        tqJobInfo info;
        manager->getJobInfo(job, info);
        EXPECT_EQ(info.strategyId, policy);
        EXPECT_EQ(info.strategyName, u"policy");
        EXPECT_EQ(info.compress, 7);
        EXPECT_EQ(info.maxConnect, 8);
        EXPECT_EQ(info.entDuplicates, 9);
        EXPECT_EQ(info.bakDest, useMedia ? 0 : -1);
        EXPECT_EQ(info.mediaSvrId, 77);
        EXPECT_EQ(info.reserveDays, 0);  // the option row is not read
        ASSERT_EQ(info.filters.size(), 2u);
        // Strategy filters come back with directory filters first, then the time filter.
        EXPECT_EQ(info.filters[0].value, u"/s");
        EXPECT_EQ(info.filters[1].filterType, FILTER_TIME);
        EXPECT_EQ(info.filters[1].timeEnd, 5);
    }
}

// A strategyId with no strategy row leaves the job's own settings in place but yields no filters
// at all. Once a strategy is named, the job's own filters are not read, even when that strategy is
// missing.
TEST_F(JobReading, AMissingStrategyLeavesTheJobsOwnValues) {
    const int64_t job = addKindJob(annGroup, "orphan", kind("file"), 999999);
    addJobDirFilter(job, "/own");
    tqJobInfo info;
    manager->getJobInfo(job, info);
    EXPECT_EQ(info.compress, 1);
    EXPECT_EQ(info.bakDest, 3);
    EXPECT_TRUE(info.strategyName.isEmpty());
    EXPECT_TRUE(info.filters.empty());
}

// The kind in f_job_type decides what else is read. A CDP job gets its t_job_cdp values but no
// event plans, even though one is stored. An Oracle job gets its t_job_oracle values and its event
// plan.
TEST_F(JobReading, OptionRowsAndEventPlansByKind) {
    const int64_t cdp = addKindJob(annGroup, "cdp", kind("cdp"));
    kt::insertRow("t_job_cdp", {{"f_job_id", n(cdp)}, {"f_tp_interval_hour", 4}, {"f_file_dup_num", 7}});
    addEventPlan(cdp, 1, 0);
    const int64_t oracle = addKindJob(annGroup, "ora", kind("oracle"));
    kt::insertRow("t_job_oracle", {{"f_job_id", n(oracle)}, {"f_reserve_days", 11}, {"f_reserve_times", 12}});
    addEventPlan(oracle, 1, 0);

    tqJobInfo cdpInfo;
    manager->getJobInfo(cdp, cdpInfo);
    EXPECT_EQ(cdpInfo.tpIntervalHour, 4);
    EXPECT_EQ(cdpInfo.fileDupNum, 7);
    EXPECT_TRUE(cdpInfo.eventPlans.empty());
    tqJobInfo oracleInfo;
    manager->getJobInfo(oracle, oracleInfo);
    EXPECT_EQ(oracleInfo.reserveDays, 11);
    EXPECT_EQ(oracleInfo.reserveTimes, 12);
    EXPECT_EQ(oracleInfo.eventPlans.size(), 1u);
}

// A tape job cannot be read until a t_tape_job row points at it. The first read raises
// IDS_SPECIAL_TAPE_JOBID_NOT_EXIST with the no-row cause. The second read fills tapeJobId with
// that row's key, and takes the set and backup type from it.
TEST_F(JobReading, TapeJobs) {
    const int64_t tape = addKindJob(annGroup, "tape", kind("tapebak"));
    tqJobInfo info;
    kt::expectErrorWithCause([&] { manager->getJobInfo(tape, info); }, u"IDS_SPECIAL_TAPE_JOBID_NOT_EXIST",
                         tqorm::TQ_ERR_NO_ROW);
    const int64_t tapeJob = kt::insertRow("t_tape_job", {{"f_job_id", n(tape)},
                                                         {"f_tape_set_id", 21},
                                                         {"f_tape_job_name", "tape"},
                                                         {"f_tape_job_baktype", 2},
                                                         {"f_tape_job_deleted", 0}});
    tqJobInfo found;
    manager->getJobInfo(tape, found);
    EXPECT_EQ(found.tapeJobId, tapeJob);
    EXPECT_EQ(found.tapeSetId, 21);
    EXPECT_EQ(found.tapeBakType, 2);
}

// An unknown job id raises IDS_SPECIAL_JOBID_NOT_EXIST with the no-row cause.
TEST_F(JobReading, NoJobOrNoOwner) {
    tqJobInfo info;
    kt::expectErrorWithCause([&] { manager->getJobInfo(999999, info); }, u"IDS_SPECIAL_JOBID_NOT_EXIST",
                         tqorm::TQ_ERR_NO_ROW);
    // A job whose group, or whose group's account, has no row.
    const int64_t lost = addKindJob(888888, "lost", kind("file"));
    // Only the message key is checked here. A job whose group row is missing raises the same key
    // as an unknown job.
    kt::expectCatalogueError([&] { manager->getJobInfo(lost, info); }, u"IDS_SPECIAL_JOBID_NOT_EXIST");
    const int64_t strayGroup = addGroup(777777, ann, "stray", 0);
    const int64_t stray = addKindJob(strayGroup, "stray", kind("file"));
    kt::expectCatalogueError([&] { manager->getJobInfo(stray, info); }, u"IDS_SPECIAL_JOBID_NOT_EXIST");
}

// Adds a plan row and a user link for policy, so before a deletion each of the five tables counted
// by rowsOf holds one row for it ("1,1,1,1,1"). The record names policy by both id and name.
class StrategyDeletion : public JobReadingTest {
protected:
    void SetUp() override {
        JobReadingTest::SetUp();
        kt::insertRow("t_strategy_plan", {{"f_strategy_id", n(policy)}, {"f_plan_type", 0}});
        kt::insertRow("t_user_strategy", {{"f_user_id", n(ann)}, {"f_strategy_id", n(policy)}});
        record.strategyId = policy;
        record.name = u"policy";
    }

    // Counts the strategy's rows in t_strategy, t_user_strategy, t_strategy_plan and its two
    // filter tables, joined by commas in that order; "0,0,0,0,0" means the strategy is gone from
    // all five.
    static std::string rowsOf(int64_t strategyId) {
        const std::string id = s(strategyId);
        return kt::scalar("SELECT CONCAT_WS(',', "
                          "(SELECT COUNT(*) FROM t_strategy WHERE f_strategy_id = " + id + "), "
                          "(SELECT COUNT(*) FROM t_user_strategy WHERE f_strategy_id = " + id + "), "
                          "(SELECT COUNT(*) FROM t_strategy_plan WHERE f_strategy_id = " + id + "), "
                          "(SELECT COUNT(*) FROM t_strategy_dir_filter WHERE f_strategy_id = " + id + "), "
                          "(SELECT COUNT(*) FROM t_strategy_time_filter WHERE f_strategy_id = " + id + "))");
    }
    // Columns come in the order the tests index them: 0 strategy id, 1 compress, 2 connections, 3
    // duplicates, 4 backup destination, 5 media server, 6 name.
    static Rows jobRow(int64_t jobId) {
        return kt::query("SELECT f_strategy_id, f_compress, f_max_connect, f_ent_duplicates, f_bak_dest, "
                         "f_media_svr_id, f_job_name FROM t_job WHERE f_job_id = " + s(jobId));
    }
    // Directory filters come first, then time filters, each as kind, include flag and value. A
    // time filter's five fields are joined, so policy's copied one reads "1,2,3,4,5".
    static Rows jobFilters(int64_t jobId) {
        return kt::query("SELECT 'dir', f_include, f_dir_name FROM t_dir_filter WHERE f_job_id = " + s(jobId) +
                         " UNION ALL SELECT 'time', f_include, CONCAT_WS(',', f_opt_type, f_time_unit, "
                         "f_time_scope, f_time_begin, f_time_end) FROM t_time_filter WHERE f_job_id = " + s(jobId));
    }

    tqStrategyInfo record;
};

// Deleting policy rewrites every job bound to it, soft-deleted ones included. Each gets strategy
// id 0, the strategy's 7, 8 and 9, backup destination 0 from the strategy's media setting, and the
// strategy's filters in place of its own "/own". A job without a strategy is left as it was.
TEST_F(StrategyDeletion, BoundJobsKeepTheStrategysSettings) {
    const int64_t job = addKindJob(annGroup, "bound", kind("oracle"), policy);
    addJobDirFilter(job, "/own");
    kt::insertRow("t_job_oracle", {{"f_job_id", n(job)}, {"f_reserve_days", 11}, {"f_reserve_times", 12}});
    const int64_t deleted = addKindJob(annGroup, "gone", kind("file"), policy);
    kt::exec("UPDATE t_job SET f_deleted = 1 WHERE f_job_id = " + s(deleted));
    const int64_t untouched = addKindJob(annGroup, "free", kind("file"));
    const Rows freeBefore = jobRow(untouched);

    manager->delStrategy(alpha, record);
    EXPECT_EQ(rowsOf(policy), "0,0,0,0,0");
    for (int64_t id : {job, deleted}) {
        SCOPED_TRACE(id);
        const Rows row = jobRow(id);
        ASSERT_EQ(row.size(), 1u);
        EXPECT_EQ(row[0][0], "0");
        EXPECT_EQ(row[0][1], "7");
        EXPECT_EQ(row[0][2], "8");
        EXPECT_EQ(row[0][3], "9");
        EXPECT_EQ(row[0][4], "0");   // the strategy used media
        EXPECT_EQ(row[0][5], "77");  // the job's own media server stays
        EXPECT_EQ(jobFilters(id), (Rows{{"dir", "1", "/s"}, {"time", "0", "1,2,3,4,5"}}));
    }
    // The option row of the Oracle job keeps its values.
    EXPECT_PRED_FORMAT2(kt::sameColumns,
                        kt::namedRow("t_job_oracle", {"f_reserve_days", "f_reserve_times"}, "f_job_id = " + s(job)),
                        (kt::NamedRow{{"f_reserve_days", "11"}, {"f_reserve_times", "12"}}));
    EXPECT_EQ(jobRow(untouched), freeBefore);
}

// A strategy with no bound jobs is still removed from all five tables.
TEST_F(StrategyDeletion, AStrategyWithoutJobs) {
    manager->delStrategy(alpha, record);
    EXPECT_EQ(rowsOf(policy), "0,0,0,0,0");
}

// None of these calls throws. In each, the id and name do not together name one of alpha's
// strategies, so both strategies keep all their rows and bob's job stays bound to theirs.
TEST_F(StrategyDeletion, AnotherAccountsStrategyIsNotDeleted) {
    const int64_t theirs = addStrategyRow(betaOther, "theirs");
    kt::insertRow("t_strategy_plan", {{"f_strategy_id", n(theirs)}, {"f_plan_type", 0}});
    const int64_t bobJob = addKindJob(bobGroup, "bobs", kind("file"), theirs);
    const std::string before = rowsOf(theirs);
    const std::string policyBefore = rowsOf(policy);

    // An unknown name; alpha's name with beta's id; beta's name from alpha.
    for (const auto& c : {std::make_pair(policy, std::string("nothing")), std::make_pair(theirs, std::string("policy")),
                          std::make_pair(theirs, std::string("theirs"))}) {
        tqStrategyInfo r;
        r.strategyId = c.first;
        r.name = u(c.second);
        manager->delStrategy(alpha, r);
    }
    EXPECT_EQ(rowsOf(theirs), before);
    EXPECT_EQ(rowsOf(policy), policyBefore);
    EXPECT_EQ(jobRow(bobJob)[0][0], s(theirs));
}

// A job of another account, bound to policy by hand, is given neither policy's settings nor its
// filters.
TEST_F(StrategyDeletion, JobsOfAnotherAccountAreNotTouched) {
    const int64_t bobJob = addKindJob(bobGroup, "bobs", kind("file"), policy);
    const Rows before = jobRow(bobJob);
    manager->delStrategy(alpha, record);
    EXPECT_EQ(jobRow(bobJob), before);
    EXPECT_TRUE(jobFilters(bobJob).empty());
}

// Each case makes one statement of the deletion fail, from the user link to the copied time
// filter. delStrategy then raises with the signalled cause, and the job, its filters and the
// strategy's rows are all as before, so the deletion's writes are undone together. The failing
// statement lasts for one pass only.
TEST_F(StrategyDeletion, AFailingStepLeavesEverythingAsItWas) {
    const int64_t job = addKindJob(annGroup, "bound", kind("file"), policy);
    addJobDirFilter(job, "/own");
    const Rows jobBefore = jobRow(job);
    const Rows filtersBefore = jobFilters(job);
    const std::string strategyBefore = rowsOf(policy);
    struct Case {
        const char* table;
        const char* event;
        const char* condition;
    };
    for (const Case& c : {Case{"t_user_strategy", "DELETE", "TRUE"}, Case{"t_strategy_plan", "DELETE", "TRUE"},
                          Case{"t_strategy", "DELETE", "TRUE"}, Case{"t_job", "UPDATE", "TRUE"},
                          Case{"t_time_filter", "INSERT", "TRUE"}}) {
        SCOPED_TRACE(c.table);
        kt::FailingStatement failing(c.table, c.event, c.condition);
        expectORMError([&] { manager->delStrategy(alpha, record); }, kSignalled);
        EXPECT_EQ(jobRow(job), jobBefore);
        EXPECT_EQ(jobFilters(job), filtersBefore);
        EXPECT_EQ(rowsOf(policy), strategyBefore);
    }
}

}  // namespace
