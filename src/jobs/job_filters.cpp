// Filters of jobs and strategies (one table per kind for each), and the
// option rows of Oracle and CDP jobs that are saved with a job's filters.
#include <vector>

#include "core/column_text.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/transaction.h"
#include "jobs/job_manager.h"
#include "jobs/job_steps.h"
#include "relmap/relmap.h"
#include "schema/job_source_tables.h"
#include "schema/job_tables.h"
#include "schema/strategy_filter_tables.h"

using cpp::lang::String;

namespace {

bool isKnownKind(int32_t kind) { return kind >= FILTER_FILE_TYPE && kind <= FILTER_TIME; }

// Refuses, before anything is written, a filter whose text does not fit
// the text column of its kind in the given table family (job or strategy
// filters); time filters store no text, unknown kinds are not looked at.
template <class FileType, class File, class Dir>
void requireFilterTextsFit(const std::vector<tqFilterInfo>& filters) {
    FileType fileType;
    File file;
    Dir dir;
    for (const tqFilterInfo& filter : filters) {
        const tqorm::tqField* column = nullptr;
        switch (filter.filterType) {
            case FILTER_FILE_TYPE: column = &fileType.f_file_type; break;
            case FILTER_FILE: column = &file.f_file_name; break;
            case FILTER_DIR: column = &dir.f_dir_name; break;
            default: break;
        }
        if (column != nullptr) tqRequireFits(filter.value, *column, u"IDS_FILTER_VALUE_TOO_LONG");
    }
}

// Inserts one filter of a known kind into the table of its kind in the
// given family; `own` sets the owner column (job or strategy id).
template <class FileType, class File, class Dir, class Time, class Own>
void insertFilter(tqorm::tqDatabase* db, const tqFilterInfo& filter, Own own) {
    switch (filter.filterType) {
        case FILTER_FILE_TYPE: {
            FileType row(db);
            own(row);
            row.f_include.setValue(filter.include);
            row.f_file_type.setValue(filter.value);
            row.insert();
            break;
        }
        case FILTER_FILE: {
            File row(db);
            own(row);
            row.f_include.setValue(filter.include);
            row.f_file_name.setValue(filter.value);
            row.insert();
            break;
        }
        case FILTER_DIR: {
            Dir row(db);
            own(row);
            row.f_include.setValue(filter.include);
            row.f_dir_name.setValue(filter.value);
            row.insert();
            break;
        }
        case FILTER_TIME: {
            Time row(db);
            own(row);
            row.f_include.setValue(filter.include);
            row.f_opt_type.setValue(filter.optType);
            row.f_time_unit.setValue(filter.timeUnit);
            row.f_time_scope.setValue(filter.timeScope);
            row.f_time_begin.setValue(filter.timeBegin);
            row.f_time_end.setValue(filter.timeEnd);
            row.insert();
            break;
        }
    }
}

// Appends one filter of `kind` per row of a text filter table: include and
// text; the time members keep their zero defaults.
void loadTextFilters(tqorm::tqDatabase* db, const tqorm::tqTable& table, const tqorm::tqField& owner,
                     int64_t ownerId, tqorm::tqField& include, tqorm::tqField& text, tqorm::tqField& key,
                     tqFilterType kind, std::vector<tqFilterInfo>& filters) {
    const tqRows rows =
        tqSelectRows(db, tqSelectOf(table, {&include, &text}, tqEquals(owner, ownerId), {tqAscending(key)}));
    rows.forEach([&] {
        tqFilterInfo filter;
        filter.filterType = kind;
        filter.include = include.getValue().intValue;
        filter.value = text.getValue().text;
        filters.push_back(filter);
    });
}

// Appends one time filter per row of a time filter table; `value` empty.
template <class Time>
void loadTimeFilters(tqorm::tqDatabase* db, Time& table, const tqorm::tqField& owner, int64_t ownerId,
                     std::vector<tqFilterInfo>& filters) {
    const tqRows rows = tqSelectRows(
        db, tqSelectOf(table,
                       {&table.f_include, &table.f_opt_type, &table.f_time_unit, &table.f_time_scope,
                        &table.f_time_begin, &table.f_time_end},
                       tqEquals(owner, ownerId), {tqAscending(table.f_time_filter_id)}));
    rows.forEach([&] {
        tqFilterInfo filter;
        filter.filterType = FILTER_TIME;
        filter.include = table.f_include.getValue().intValue;
        filter.optType = table.f_opt_type.getValue().intValue;
        filter.timeUnit = table.f_time_unit.getValue().intValue;
        filter.timeScope = table.f_time_scope.getValue().intValue;
        filter.timeBegin = table.f_time_begin.getValue().int64Value;
        filter.timeEnd = table.f_time_end.getValue().int64Value;
        filters.push_back(filter);
    });
}

// The rows of an option table of the job, by id, read into `columns`; the
// last one is the newest.
tqRows optionRows(tqorm::tqDatabase* db, const tqorm::tqTable& table, const tqorm::tqField& jobColumn,
                  tqorm::tqField& key, std::vector<tqorm::tqField*> columns, int64_t jobId) {
    return tqSelectRows(db, tqSelectOf(table, std::move(columns), tqEquals(jobColumn, jobId), {tqAscending(key)}));
}

// Removes the job's rows of both option tables, whatever its kind.
void deleteJobOptions(tqorm::tqDatabase* db, int64_t jobId) {
    const tqorm::tqTJobOracle oracle;
    tqDeleteWhere(db, oracle, tqEquals(oracle.f_job_id, jobId));
    const tqorm::tqTJobCdp cdp;
    tqDeleteWhere(db, cdp, tqEquals(cdp.f_job_id, jobId));
}

}  // namespace

// Job filters.

void tqDeleteJobFilters(tqorm::tqDatabase* db, int64_t jobId, const tqJobInfo& /*job*/) {
    tqRunTransaction(db, [&] {
        const tqorm::tqTDirFilter dir;
        tqDeleteWhere(db, dir, tqEquals(dir.f_job_id, jobId));
        const tqorm::tqTFileFilter file;
        tqDeleteWhere(db, file, tqEquals(file.f_job_id, jobId));
        const tqorm::tqTFileTypeFilter fileType;
        tqDeleteWhere(db, fileType, tqEquals(fileType.f_job_id, jobId));
        const tqorm::tqTTimeFilter time;
        tqDeleteWhere(db, time, tqEquals(time.f_job_id, jobId));
        deleteJobOptions(db, jobId);
    });
}

namespace {

// What a save of a job's filters finds under the job.
enum class JobRows {
    kStored,    // a stored job's filters and option row: all replaced
    kSavedNew,  // a job saved as new: any option row left is replaced
    kInserted,  // a job the caller's transaction inserted: none at all
};

void saveJobFilters(tqorm::tqDatabase* db, int64_t jobId, const tqJobInfo& job, JobRows rows) {
    // The whole list is checked before anything is written.
    for (const tqFilterInfo& filter : job.filters) {
        if (!isKnownKind(filter.filterType)) throw tqCatalogueError(u"IDS_UNKNOWN_FILTER_TYPE");
    }
    requireFilterTextsFit<tqorm::tqTFileTypeFilter, tqorm::tqTFileFilter, tqorm::tqTDirFilter>(job.filters);

    tqRunTransaction(db, [&] {
        switch (rows) {
            case JobRows::kStored: tqDeleteJobFilters(db, jobId, job); break;
            // A job has one option row at most: a new one replaces any left.
            case JobRows::kSavedNew: deleteJobOptions(db, jobId); break;
            // Nothing to delete; a delete of the job's absent rows would lock
            // the index gap after the newest job's rows, where the rows of
            // every job added at the same moment go.
            case JobRows::kInserted: break;
        }
        for (const tqFilterInfo& filter : job.filters) {
            insertFilter<tqorm::tqTFileTypeFilter, tqorm::tqTFileFilter, tqorm::tqTDirFilter, tqorm::tqTTimeFilter>(
                db, filter, [jobId](auto& row) { row.f_job_id.setValue(jobId); });
        }
        if (tqIsJobKind(job.jobType, u"oracle")) {
            tqorm::tqTJobOracle row(db);
            row.f_job_id.setValue(jobId);
            row.f_reserve_days.setValue(job.reserveDays);
            row.f_reserve_times.setValue(job.reserveTimes);
            row.insert();
        } else if (tqIsJobKind(job.jobType, u"cdp")) {
            tqorm::tqTJobCdp row(db);
            row.f_job_id.setValue(jobId);
            row.f_tp_interval_hour.setValue(job.tpIntervalHour);
            row.f_tp_interval_minute.setValue(job.tpIntervalMinute);
            row.f_file_dup_num.setValue(job.fileDupNum);
            row.insert();
        }
    });
}

}  // namespace

void tqSaveJobFilters(tqorm::tqDatabase* db, int64_t jobId, const tqJobInfo& job, bool isNew) {
    saveJobFilters(db, jobId, job, isNew ? JobRows::kSavedNew : JobRows::kStored);
}

void tqSaveNewJobFilters(tqorm::tqDatabase* db, int64_t jobId, const tqJobInfo& job) {
    saveJobFilters(db, jobId, job, JobRows::kInserted);
}

void tqLoadJobFilters(tqorm::tqDatabase* db, tqJobInfo& job) {
    tqLoadJobDirFilters(db, job);
    tqLoadJobFileFilters(db, job);
    tqLoadJobFileTypeFilters(db, job);
    tqLoadJobTimeFilters(db, job);
}

void tqLoadJobDirFilters(tqorm::tqDatabase* db, tqJobInfo& job) {
    tqorm::tqTDirFilter t;
    loadTextFilters(db, t, t.f_job_id, job.jobId, t.f_include, t.f_dir_name, t.f_dir_filter_id, FILTER_DIR,
                    job.filters);
}

void tqLoadJobFileFilters(tqorm::tqDatabase* db, tqJobInfo& job) {
    tqorm::tqTFileFilter t;
    loadTextFilters(db, t, t.f_job_id, job.jobId, t.f_include, t.f_file_name, t.f_file_filter_id, FILTER_FILE,
                    job.filters);
}

void tqLoadJobFileTypeFilters(tqorm::tqDatabase* db, tqJobInfo& job) {
    tqorm::tqTFileTypeFilter t;
    loadTextFilters(db, t, t.f_job_id, job.jobId, t.f_include, t.f_file_type, t.f_type_filter_id,
                    FILTER_FILE_TYPE, job.filters);
}

void tqLoadJobTimeFilters(tqorm::tqDatabase* db, tqJobInfo& job) {
    tqorm::tqTTimeFilter t;
    loadTimeFilters(db, t, t.f_job_id, job.jobId, job.filters);
}

// Application options.

void tqLoadJobOracle(tqorm::tqDatabase* db, tqJobInfo& job) {
    tqorm::tqTJobOracle t;
    optionRows(db, t, t.f_job_id, t.f_job_oracle_id, {&t.f_reserve_days, &t.f_reserve_times}, job.jobId)
        .forEach([&] {
            job.reserveDays = t.f_reserve_days.getValue().intValue;
            job.reserveTimes = t.f_reserve_times.getValue().intValue;
        });
}

void tqLoadJobCdp(tqorm::tqDatabase* db, tqJobInfo& job) {
    tqorm::tqTJobCdp t;
    optionRows(db, t, t.f_job_id, t.f_job_cdp_id, {&t.f_tp_interval_hour, &t.f_tp_interval_minute, &t.f_file_dup_num},
               job.jobId)
        .forEach([&] {
            job.tpIntervalHour = t.f_tp_interval_hour.getValue().intValue;
            job.tpIntervalMinute = t.f_tp_interval_minute.getValue().intValue;
            job.fileDupNum = t.f_file_dup_num.getValue().intValue;
        });
}

// Strategy filters.

void tqDeleteStrategyFilters(tqorm::tqDatabase* db, const tqStrategyInfo& strategy) {
    tqRunTransaction(db, [&] {
        const tqorm::tqTStrategyFileFilter file;
        tqDeleteWhere(db, file, tqEquals(file.f_strategy_id, strategy.strategyId));
        const tqorm::tqTStrategyDirFilter dir;
        tqDeleteWhere(db, dir, tqEquals(dir.f_strategy_id, strategy.strategyId));
        const tqorm::tqTStrategyFileTypeFilter fileType;
        tqDeleteWhere(db, fileType, tqEquals(fileType.f_strategy_id, strategy.strategyId));
        const tqorm::tqTStrategyTimeFilter time;
        tqDeleteWhere(db, time, tqEquals(time.f_strategy_id, strategy.strategyId));
    });
}

void tqSaveStrategyFilters(tqorm::tqDatabase* db, const tqStrategyInfo& strategy, bool isNew) {
    requireFilterTextsFit<tqorm::tqTStrategyFileTypeFilter, tqorm::tqTStrategyFileFilter,
                          tqorm::tqTStrategyDirFilter>(strategy.filters);

    tqRunTransaction(db, [&] {
        // A new strategy has no filters to delete (a delete of absent rows
        // would lock the gap after the newest strategy's, which strategies
        // added at the same moment share).
        if (!isNew) tqDeleteStrategyFilters(db, strategy);
        const int64_t strategyId = strategy.strategyId;
        for (const tqFilterInfo& filter : strategy.filters) {
            // A filter of an unknown kind is left out.
            if (!isKnownKind(filter.filterType)) continue;
            insertFilter<tqorm::tqTStrategyFileTypeFilter, tqorm::tqTStrategyFileFilter, tqorm::tqTStrategyDirFilter,
                         tqorm::tqTStrategyTimeFilter>(
                db, filter, [strategyId](auto& row) { row.f_strategy_id.setValue(strategyId); });
        }
    });
}

void tqLoadStrategyFilters(tqorm::tqDatabase* db, tqStrategyInfo& strategy) {
    tqLoadStrategyFileTypeFilters(db, strategy);
    tqLoadStrategyFileFilters(db, strategy);
    tqLoadStrategyDirFilters(db, strategy);
    tqLoadStrategyTimeFilters(db, strategy);
}

void tqLoadStrategyFileTypeFilters(tqorm::tqDatabase* db, tqStrategyInfo& strategy) {
    tqorm::tqTStrategyFileTypeFilter t;
    loadTextFilters(db, t, t.f_strategy_id, strategy.strategyId, t.f_include, t.f_file_type, t.f_type_filter_id,
                    FILTER_FILE_TYPE, strategy.filters);
}

void tqLoadStrategyFileFilters(tqorm::tqDatabase* db, tqStrategyInfo& strategy) {
    tqorm::tqTStrategyFileFilter t;
    loadTextFilters(db, t, t.f_strategy_id, strategy.strategyId, t.f_include, t.f_file_name, t.f_file_filter_id,
                    FILTER_FILE, strategy.filters);
}

void tqLoadStrategyDirFilters(tqorm::tqDatabase* db, tqStrategyInfo& strategy) {
    tqorm::tqTStrategyDirFilter t;
    loadTextFilters(db, t, t.f_strategy_id, strategy.strategyId, t.f_include, t.f_dir_name, t.f_dir_filter_id,
                    FILTER_DIR, strategy.filters);
}

void tqLoadStrategyTimeFilters(tqorm::tqDatabase* db, tqStrategyInfo& strategy) {
    tqorm::tqTStrategyTimeFilter t;
    loadTimeFilters(db, t, t.f_strategy_id, strategy.strategyId, strategy.filters);
}
