// Filters of jobs and strategies (one table per kind for each), and the
// option rows of Oracle and CDP jobs that are saved with a job's filters.
#include <vector>

#include "core/column_text.h"
#include "core/library.h"
#include "core/transaction.h"
#include "jobs/job_manager.h"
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

// Deletes the rows of `column`'s table whose `column` holds `ownerId`.
void deleteOwned(tqorm::tqDatabase* db, const tqorm::tqTable& table, const tqorm::tqField& column, int64_t ownerId) {
    tqorm::tqDelete del;
    del.addSource(table);
    del.condition = tqorm::tqRawExpr(column == String::toString(ownerId));
    db->execute(del);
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
    tqorm::tqSelect select;
    select.addSource(table);
    select.fields = {&include, &text};
    select.condition = tqorm::tqRawExpr(owner == String::toString(ownerId));
    select.orderBy.emplace_back(true, &key);
    std::vector<tqorm::tqRecord> rows;
    db->execute(select, &rows);
    for (const tqorm::tqRecord& row : rows) {
        tqFilterInfo filter;
        filter.filterType = kind;
        filter.include = row.toInt(0);
        filter.value = row.toString(1);
        filters.push_back(filter);
    }
}

// Appends one time filter per row of a time filter table; `value` empty.
template <class Time>
void loadTimeFilters(tqorm::tqDatabase* db, Time& table, const tqorm::tqField& owner, int64_t ownerId,
                     std::vector<tqFilterInfo>& filters) {
    tqorm::tqSelect select;
    select.addSource(table);
    select.fields = {&table.f_include,    &table.f_opt_type, &table.f_time_unit,
                     &table.f_time_scope, &table.f_time_begin, &table.f_time_end};
    select.condition = tqorm::tqRawExpr(owner == String::toString(ownerId));
    select.orderBy.emplace_back(true, &table.f_time_filter_id);
    std::vector<tqorm::tqRecord> rows;
    db->execute(select, &rows);
    for (const tqorm::tqRecord& row : rows) {
        tqFilterInfo filter;
        filter.filterType = FILTER_TIME;
        filter.include = row.toInt(0);
        filter.optType = row.toInt(1);
        filter.timeUnit = row.toInt(2);
        filter.timeScope = row.toInt(3);
        filter.timeBegin = row.toInt64(4);
        filter.timeEnd = row.toInt64(5);
        filters.push_back(filter);
    }
}

// The rows of an option table of the job, by id; the last one is the
// newest.
std::vector<tqorm::tqRecord> optionRows(tqorm::tqDatabase* db, const tqorm::tqTable& table,
                                        const tqorm::tqField& jobColumn, tqorm::tqField& key,
                                        std::vector<tqorm::tqField*> columns, int64_t jobId) {
    tqorm::tqSelect select;
    select.addSource(table);
    select.fields = std::move(columns);
    select.condition = tqorm::tqRawExpr(jobColumn == String::toString(jobId));
    select.orderBy.emplace_back(true, &key);
    std::vector<tqorm::tqRecord> rows;
    db->execute(select, &rows);
    return rows;
}

// Removes the job's rows of both option tables, whatever its kind.
void deleteJobOptions(tqorm::tqDatabase* db, int64_t jobId) {
    tqorm::tqTJobOracle oracle;
    deleteOwned(db, oracle, oracle.f_job_id, jobId);
    tqorm::tqTJobCdp cdp;
    deleteOwned(db, cdp, cdp.f_job_id, jobId);
}

}  // namespace

// Job filters.

void tqDeleteJobFilters(tqorm::tqDatabase* db, int64_t jobId, const tqJobInfo& /*job*/) {
    tqRunTransaction(db, [&] {
        tqorm::tqTDirFilter dir;
        deleteOwned(db, dir, dir.f_job_id, jobId);
        tqorm::tqTFileFilter file;
        deleteOwned(db, file, file.f_job_id, jobId);
        tqorm::tqTFileTypeFilter fileType;
        deleteOwned(db, fileType, fileType.f_job_id, jobId);
        tqorm::tqTTimeFilter time;
        deleteOwned(db, time, time.f_job_id, jobId);
        deleteJobOptions(db, jobId);
    });
}

void tqSaveJobFilters(tqorm::tqDatabase* db, int64_t jobId, const tqJobInfo& job, bool isNew) {
    // The whole list is checked before anything is written.
    for (const tqFilterInfo& filter : job.filters) {
        if (!isKnownKind(filter.filterType)) throw tqCatalogueError(u"IDS_UNKNOWN_FILTER_TYPE");
    }
    requireFilterTextsFit<tqorm::tqTFileTypeFilter, tqorm::tqTFileFilter, tqorm::tqTDirFilter>(job.filters);

    tqRunTransaction(db, [&] {
        if (isNew) {
            // A job has one option row at most: a new one replaces any left.
            deleteJobOptions(db, jobId);
        } else {
            tqDeleteJobFilters(db, jobId, job);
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
    for (const tqorm::tqRecord& row :
         optionRows(db, t, t.f_job_id, t.f_job_oracle_id, {&t.f_reserve_days, &t.f_reserve_times}, job.jobId)) {
        job.reserveDays = row.toInt(0);
        job.reserveTimes = row.toInt(1);
    }
}

void tqLoadJobCdp(tqorm::tqDatabase* db, tqJobInfo& job) {
    tqorm::tqTJobCdp t;
    for (const tqorm::tqRecord& row :
         optionRows(db, t, t.f_job_id, t.f_job_cdp_id,
                    {&t.f_tp_interval_hour, &t.f_tp_interval_minute, &t.f_file_dup_num}, job.jobId)) {
        job.tpIntervalHour = row.toInt(0);
        job.tpIntervalMinute = row.toInt(1);
        job.fileDupNum = row.toInt(2);
    }
}

// Strategy filters.

void tqDeleteStrategyFilters(tqorm::tqDatabase* db, const tqStrategyInfo& strategy) {
    tqRunTransaction(db, [&] {
        tqorm::tqTStrategyFileFilter file;
        deleteOwned(db, file, file.f_strategy_id, strategy.strategyId);
        tqorm::tqTStrategyDirFilter dir;
        deleteOwned(db, dir, dir.f_strategy_id, strategy.strategyId);
        tqorm::tqTStrategyFileTypeFilter fileType;
        deleteOwned(db, fileType, fileType.f_strategy_id, strategy.strategyId);
        tqorm::tqTStrategyTimeFilter time;
        deleteOwned(db, time, time.f_strategy_id, strategy.strategyId);
    });
}

void tqSaveStrategyFilters(tqorm::tqDatabase* db, const tqStrategyInfo& strategy) {
    requireFilterTextsFit<tqorm::tqTStrategyFileTypeFilter, tqorm::tqTStrategyFileFilter,
                          tqorm::tqTStrategyDirFilter>(strategy.filters);

    tqRunTransaction(db, [&] {
        tqDeleteStrategyFilters(db, strategy);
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
