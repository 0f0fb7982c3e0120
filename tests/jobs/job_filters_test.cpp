// Job and strategy filters, and the option rows of Oracle and CDP jobs.
#include <gtest/gtest.h>

#include "core/contract_ids.h"
#include "jobs/job_manager.h"
#include "jobs/job_steps.h"
#include "jobs_testing.h"
#include "relmap/relmap.h"

namespace {

using namespace jobs_testing;
using cpp::lang::String;

String kind(const char* category) {
    return String(u"@") + tqVendorDomain() + String(u"/pluginCategory/") + String::fromUtf8(category);
}

// The time members are set to 9 so the reads can show that a text filter drops them and they come
// back as 0.
tqFilterInfo textFilter(int32_t type, const std::string& value, int32_t include = 1) {
    tqFilterInfo f;
    f.filterType = static_cast<tqFilterType>(type);
    f.include = include;
    f.value = String::fromUtf8(value);
    // Not stored for a text filter.
    f.optType = 9;
    f.timeUnit = 9;
    f.timeScope = 9;
    f.timeBegin = 9;
    f.timeEnd = 9;
    return f;
}

// The value is set only so the reads can show that a time filter comes back with an empty value.
tqFilterInfo timeFilter(int32_t include, int32_t optType, int32_t timeUnit, int32_t timeScope, int64_t begin,
                        int64_t end) {
    tqFilterInfo f;
    f.filterType = FILTER_TIME;
    f.include = include;
    f.value = u"not stored";
    f.optType = optType;
    f.timeUnit = timeUnit;
    f.timeScope = timeScope;
    f.timeBegin = begin;
    f.timeEnd = end;
    return f;
}

// The filter types in the order they were read, used to check each owner's ordering.
std::vector<int> kinds(const std::vector<tqFilterInfo>& filters) {
    std::vector<int> k;
    for (const tqFilterInfo& f : filters) k.push_back(f.filterType);
    return k;
}

class Filters : public kt::ManagerTest {
protected:
    // All rows of a job's filters and options in one dump. The option tables reuse the columns:
    // oracle gives reserve days and reserve times; CDP gives the hour, then "minute,duplicates".
    static Rows jobFilterRows() {
        return kt::query(
            "SELECT 'dir', f_job_id, f_include, f_dir_name FROM t_dir_filter "
            "UNION ALL SELECT 'file', f_job_id, f_include, f_file_name FROM t_file_filter "
            "UNION ALL SELECT 'type', f_job_id, f_include, f_file_type FROM t_file_type_filter "
            "UNION ALL SELECT 'time', f_job_id, f_include, CONCAT_WS(',', f_opt_type, f_time_unit, f_time_scope, "
            "f_time_begin, f_time_end) FROM t_time_filter "
            "UNION ALL SELECT 'oracle', f_job_id, f_reserve_days, f_reserve_times FROM t_job_oracle "
            "UNION ALL SELECT 'cdp', f_job_id, f_tp_interval_hour, CONCAT_WS(',', f_tp_interval_minute, "
            "f_file_dup_num) FROM t_job_cdp");
    }
    // The strategy's four filter tables; a strategy has no option rows.
    static Rows strategyFilterRows() {
        return kt::query(
            "SELECT 'dir', f_strategy_id, f_include, f_dir_name FROM t_strategy_dir_filter "
            "UNION ALL SELECT 'file', f_strategy_id, f_include, f_file_name FROM t_strategy_file_filter "
            "UNION ALL SELECT 'type', f_strategy_id, f_include, f_file_type FROM t_strategy_file_type_filter "
            "UNION ALL SELECT 'time', f_strategy_id, f_include, CONCAT_WS(',', f_opt_type, f_time_unit, "
            "f_time_scope, f_time_begin, f_time_end) FROM t_strategy_time_filter");
    }
    static tqJobInfo jobOfKind(int64_t jobId, const char* category) {
        tqJobInfo job;
        job.jobId = jobId;
        job.jobType = kind(category);
        return job;
    }
};

// Directories, files, file types, then time filters for a job; file types,
// files, directories, then time filters for a strategy.
TEST_F(Filters, ReadBackByKindInEachOwnersOrder) {
    // The list is saved in the order directory, file type, time, file, so the reads below show
    // that each owner sorts by kind rather than keeping this order.
    const std::vector<tqFilterInfo> list{textFilter(FILTER_DIR, "C:\\data", 0), textFilter(FILTER_FILE_TYPE, "*.doc"),
                                         timeFilter(1, 2, 3, 4, 500, 600), textFilter(FILTER_FILE, "a.txt")};
    tqJobInfo job = jobOfKind(5, "file");
    job.filters = list;
    tqSaveJobFilters(db, 5, job, true);
    tqStrategyInfo strategy;
    strategy.strategyId = 5;
    strategy.filters = list;
    tqSaveStrategyFilters(db, strategy);

    tqJobInfo readJob;
    readJob.jobId = 5;
    tqLoadJobFilters(db, readJob);
    // Job order is directory, file, file type, time; the strategy read that follows gives file
    // type, file, directory, time.
    EXPECT_EQ(kinds(readJob.filters), (std::vector<int>{2, 1, 0, 3}));
    tqStrategyInfo readStrategy;
    readStrategy.strategyId = 5;
    tqLoadStrategyFilters(db, readStrategy);
    EXPECT_EQ(kinds(readStrategy.filters), (std::vector<int>{0, 1, 2, 3}));

    for (const std::vector<tqFilterInfo>* read : {&readJob.filters, &readStrategy.filters}) {
        for (const tqFilterInfo& f : *read) {
            if (f.filterType == FILTER_TIME) {
                // The "not stored" value comes back empty, and every time member comes back as
                // saved.
                EXPECT_TRUE(f.value.isEmpty());
                EXPECT_EQ(f.include, 1);
                EXPECT_EQ(f.optType, 2);
                EXPECT_EQ(f.timeUnit, 3);
                EXPECT_EQ(f.timeScope, 4);
                EXPECT_EQ(f.timeBegin, 500);
                EXPECT_EQ(f.timeEnd, 600);
            } else {
                // Only include and value; the time members are 0.
                EXPECT_EQ(f.include, f.filterType == FILTER_DIR ? 0 : 1);
                EXPECT_EQ(f.value.toUtf8(), f.filterType == FILTER_DIR ? "C:\\data"
                                            : f.filterType == FILTER_FILE ? "a.txt"
                                                                          : "*.doc");
                EXPECT_EQ(f.optType + f.timeUnit + f.timeScope, 0);
                EXPECT_EQ(f.timeBegin + f.timeEnd, 0);
            }
        }
    }

    // Reading again appends.
    tqLoadJobFilters(db, readJob);
    // The second load adds the same four filters again: 4 + 4 = 8.
    EXPECT_EQ(readJob.filters.size(), 8u);
}

// A job filter of an unknown kind is refused before anything is written;
// a strategy leaves it out.
TEST_F(Filters, UnknownKindLeavesTheOldFilters) {
    tqJobInfo job = jobOfKind(5, "oracle");
    job.reserveDays = 7;
    job.filters = {textFilter(FILTER_FILE, "old.txt")};
    tqSaveJobFilters(db, 5, job, true);
    const Rows before = jobFilterRows();

    job.reserveDays = 8;
    // Kind 7 sits between two valid filters, so a save that wrote filters one by one would already
    // have stored the directory.
    job.filters = {textFilter(FILTER_DIR, "D:\\"), textFilter(7, "seven"), textFilter(FILTER_FILE, "new.txt")};
    // The refusal comes the same way for an edit and for a save as new. The dump also holds the
    // oracle row, so the new reserveDays of 8 is not written either.
    for (bool isNew : {false, true}) {
        kt::expectCatalogueError([&] { tqSaveJobFilters(db, 5, job, isNew); }, u"IDS_UNKNOWN_FILTER_TYPE");
        EXPECT_EQ(jobFilterRows(), before);
    }

    tqStrategyInfo strategy;
    strategy.strategyId = 6;
    strategy.filters = job.filters;
    // The strategy skips kind 7 without any error and stores the other two, each with include 1
    // from textFilter.
    tqSaveStrategyFilters(db, strategy);
    EXPECT_EQ(strategyFilterRows(), (Rows{{"dir", "6", "1", "D:\\"}, {"file", "6", "1", "new.txt"}}));
}

// Texts are checked against their columns before anything is written: a
// job's file types hold 20 characters, a strategy's texts 50.
TEST_F(Filters, TooLongTextsAreRefusedWhole) {
    std::string twenty;
    for (int i = 0; i < 20; ++i) twenty += "\xC3\xA9";  // 20 characters, 40 bytes
    const std::string fifty(50, 'x');
    struct Case {
        int32_t type;
        std::string value;
        bool jobFits;
        bool strategyFits;
    };
    // A job's file types hold 20 characters, so 21 fail, while a job's files and directories still
    // take 51. The strategy refuses 51 characters of either kind.
    const std::vector<Case> cases{{FILTER_FILE_TYPE, twenty, true, true},
                                  {FILTER_FILE_TYPE, twenty + "x", false, true},
                                  {FILTER_FILE, fifty + "x", true, false},
                                  {FILTER_DIR, fifty, true, true},
                                  {FILTER_DIR, fifty + "x", true, false}};
    auto holds = [](const std::vector<tqFilterInfo>& filters, const std::string& value) {
        for (const tqFilterInfo& f : filters) {
            if (f.value.toUtf8() == value) return true;
        }
        return false;
    };
    // Each case uses its own owner id, starting at 11, for both the job and the strategy.
    int64_t owner = 10;
    for (const Case& c : cases) {
        ++owner;
        tqJobInfo job = jobOfKind(owner, "file");
        // Each owner first stores a "kept" filter, which a refused save must leave in place.
        job.filters = {textFilter(FILTER_FILE, "kept")};
        tqSaveJobFilters(db, owner, job, true);
        tqStrategyInfo strategy;
        strategy.strategyId = owner;
        strategy.filters = job.filters;
        tqSaveStrategyFilters(db, strategy);
        const Rows jobBefore = jobFilterRows(), strategyBefore = strategyFilterRows();

        // A valid directory filter comes before the one being checked, so a refusal that leaves
        // the dump unchanged shows that not even that first filter was written.
        job.filters = {textFilter(FILTER_DIR, "first"), textFilter(c.type, c.value)};
        strategy.filters = job.filters;
        tqJobInfo readJob;
        readJob.jobId = owner;
        if (c.jobFits) {
            tqSaveJobFilters(db, owner, job, false);
            tqLoadJobFilters(db, readJob);
            EXPECT_TRUE(holds(readJob.filters, c.value)) << owner;
        } else {
            kt::expectCatalogueError([&] { tqSaveJobFilters(db, owner, job, false); }, u"IDS_FILTER_VALUE_TOO_LONG");
            EXPECT_EQ(jobFilterRows(), jobBefore) << owner;
        }
        tqStrategyInfo readStrategy;
        readStrategy.strategyId = owner;
        if (c.strategyFits) {
            tqSaveStrategyFilters(db, strategy);
            tqLoadStrategyFilters(db, readStrategy);
            EXPECT_TRUE(holds(readStrategy.filters, c.value)) << owner;
        } else {
            kt::expectCatalogueError([&] { tqSaveStrategyFilters(db, strategy); }, u"IDS_FILTER_VALUE_TOO_LONG");
            EXPECT_EQ(strategyFilterRows(), strategyBefore) << owner;
        }
    }
}

TEST_F(Filters, OptionRowsAreReplaced) {
    // A CDP job from a default record: 1 hour, 0 minutes, 30 duplicates.
    tqSaveJobFilters(db, 5, jobOfKind(5, "cdp"), true);
    // A record left at its defaults stores a CDP row of 1 hour, 0 minutes and 30 duplicates.
    EXPECT_EQ(jobFilterRows(), (Rows{{"cdp", "5", "1", "0,30"}}));

    tqJobInfo oracle = jobOfKind(6, "oracle");
    oracle.reserveDays = 3;
    oracle.reserveTimes = 4;
    tqSaveJobFilters(db, 6, oracle, true);
    oracle.reserveDays = 5;
    // A job has one option row, also after a second save as new.
    tqSaveJobFilters(db, 6, oracle, true);
    EXPECT_EQ(jobFilterRows(), (Rows{{"oracle", "6", "5", "4"}, {"cdp", "5", "1", "0,30"}}));
    oracle.reserveTimes = 9;
    // An edit updates the same row, and reserve times become 9.
    tqSaveJobFilters(db, 6, oracle, false);
    EXPECT_EQ(jobFilterRows(), (Rows{{"oracle", "6", "5", "9"}, {"cdp", "5", "1", "0,30"}}));

    // Saved as another kind, the job keeps no row of its old kind.
    tqJobInfo cdp = jobOfKind(6, "cdp");
    cdp.tpIntervalHour = 2;
    cdp.tpIntervalMinute = 15;
    cdp.fileDupNum = 3;
    // Saving job 6 as CDP removes its oracle row, and saving job 5 as a file job removes its CDP
    // row, so only 6's new CDP row is left.
    tqSaveJobFilters(db, 6, cdp, false);
    tqSaveJobFilters(db, 5, jobOfKind(5, "file"), false);
    EXPECT_EQ(jobFilterRows(), (Rows{{"cdp", "6", "2", "15,3"}}));

    tqJobInfo read;
    read.jobId = 6;
    tqLoadJobCdp(db, read);
    EXPECT_EQ(read.tpIntervalHour, 2);
    EXPECT_EQ(read.tpIntervalMinute, 15);
    EXPECT_EQ(read.fileDupNum, 3);
    // No row: the members keep their values.
    read.reserveDays = 11;
    tqLoadJobOracle(db, read);
    EXPECT_EQ(read.reserveDays, 11);
    read.jobId = 5;
    // Job 5 has no CDP row, so fileDupNum keeps the 3 loaded from job 6.
    tqLoadJobCdp(db, read);
    EXPECT_EQ(read.fileDupNum, 3);

    // Deleting clears both option tables, whatever the record's kind.
    kt::insertRow("t_job_oracle", {{"f_job_id", 6}, {"f_reserve_days", 1}});
    tqDeleteJobFilters(db, 6, jobOfKind(6, "file"));
    EXPECT_TRUE(jobFilterRows().empty());
}

TEST_F(Filters, AFailingStepLeavesTheOldFilters) {
    tqJobInfo job = jobOfKind(5, "cdp");
    job.filters = {textFilter(FILTER_FILE, "old.txt"), timeFilter(0, 1, 1, 1, 1, 1)};
    tqSaveJobFilters(db, 5, job, true);
    tqStrategyInfo strategy;
    strategy.strategyId = 5;
    strategy.filters = job.filters;
    tqSaveStrategyFilters(db, strategy);
    const Rows jobBefore = jobFilterRows(), strategyBefore = strategyFilterRows();

    job.filters = {textFilter(FILTER_DIR, "new"), timeFilter(1, 2, 2, 2, 2, 2)};
    strategy.filters = job.filters;
    {
        // Every CDP insert fails, which is the last step of the edit; the old file and time
        // filters must survive it.
        kt::FailingStatement failing("t_job_cdp", "INSERT", "TRUE");
        expectORMError([&] { tqSaveJobFilters(db, 5, job, false); }, kSignalled);
    }
    {
        // The new time filter has include 1, so its insert fails after the directory filter is
        // already in.
        kt::FailingStatement failing("t_strategy_time_filter", "INSERT", "NEW.f_include = 1");
        expectORMError([&] { tqSaveStrategyFilters(db, strategy); }, kSignalled);
    }
    {
        // A failing delete of time filters undoes the deletes of the other kinds.
        kt::FailingStatement failing("t_time_filter", "DELETE", "TRUE");
        expectORMError([&] { tqDeleteJobFilters(db, 5, job); }, kSignalled);
    }
    EXPECT_EQ(jobFilterRows(), jobBefore);
    EXPECT_EQ(strategyFilterRows(), strategyBefore);

    tqDeleteStrategyFilters(db, strategy);
    // A strategy delete clears all four of its filter tables.
    EXPECT_TRUE(strategyFilterRows().empty());
    kt::MissingTable missing("t_file_filter");
    tqJobInfo read;
    read.jobId = 5;
    // With one filter table missing, the job's whole load fails with the database error 1146.
    expectORMError([&] { tqLoadJobFilters(db, read); }, 1146);
}

}  // namespace
