// The job manager's steps: the functions its operations are built from, on
// the connection they are given. Only the library calls them, so this
// header is not installed; a host goes through tqJobDBManager
// (jobs/job_manager.h), which checks what these take as given.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "corra/string.h"
#include "jobs/job_manager.h"
#include "records/job_records.h"

// Jobs.

// The job manager's steps on `db`, with the same checks, rows and failures:
// tqRequireJobInGroup is hasJobExist (raises "IDS_SPECIAL_JOB_NOT_EXIST"
// unless the job lies in that group of that account and user, and returns
// nothing); tqDeleteJobOrMarkDeleted is signedDelJob (deletes a job that
// has no media server and is not a CDP job, marks any other deleted under
// its deletion name); tqDelJob and tqClearJobEventPlan are delJob and
// clearJobEventPlan; tqSaveJobEventPlans is saveEventPlan without its check
// of the job, for a caller that holds the job's row in the same transaction.
void tqRequireJobInGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, int64_t jobId, int64_t groupId);
void tqDeleteJobOrMarkDeleted(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, const tqJobInfo& job);
void tqDelJob(tqorm::tqDatabase* db, int64_t jobId);
void tqClearJobEventPlan(tqorm::tqDatabase* db, int64_t jobId);
void tqSaveJobEventPlans(tqorm::tqDatabase* db, int64_t jobId, const tqJobInfo& job, bool isNew);

// Job groups.

// Whether the user has a group of that name and kind, counted with a lock
// (core/row_locks.h: lock the user's row first) so that the answer holds
// until the caller's transaction ends. A failing query is not taken for "no
// such group": its tqorm::tqORMException passes on.
bool tqIsJobGroupExist(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, const cpp::lang::String& name,
                       tqJobGroupType type);

// Inserts the user's default group of that kind (as tqCreateDefaultJobGroup,
// tqCreateDefaultCdpJobGroup and tqCreateDefaultTapeJobGroup do) and returns
// its id, without their check of the owner: for a caller that has checked
// it in the same transaction. A failing insert raises the kind's key with
// the caught exception as cause.
int64_t tqInsertDefaultJobGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, tqJobGroupType type);

// Inserts a group (f_default 0) after the owner and name checks and returns
// its id. Raises as addGroup ("IDS_JOB_USER_NOT_IN_ACCOUNT",
// "IDS_JOB_GROUP_EXISTS", "IDS_ADD_JOB_GROUP_ERROR") before anything is
// written, or when the insert fails. The user's row is locked first; the
// name is looked at again with a lock once the group's row is in (in the
// caller's transaction, or one of its own), and a name stored meanwhile
// raises "IDS_JOB_GROUP_EXISTS" too, the group not kept.
int64_t tqInsertJobGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, const cpp::lang::String& name,
                         const cpp::lang::String& description, tqJobGroupType type);

// Puts the listed jobs whose group belongs to the account and user of group
// `groupId` into that group, in one statement; other listed ids, and every id
// when no group has the id `groupId`, change nothing. An empty list does
// nothing. A list that is not decimal ids, or a failing statement, raises
// "IDS_UPDATE_JOB_GROUP_ERROR" before anything is written.
void tqMoveJobsToGroup(tqorm::tqDatabase* db, int64_t groupId, const cpp::lang::String& jobIdList);

// The moves of addGroup and editGroup for group `groupId`: `jobIdList` into
// it, then each pair of `moves` in order, restricted to the owner of
// `groupId` as described there. Every list and target is read before the
// first move; all or nothing.
void tqAssignJobGroups(tqorm::tqDatabase* db, int64_t groupId, const cpp::lang::String& jobIdList,
                       const std::vector<std::pair<cpp::lang::String, cpp::lang::String>>& moves);

// ---- Strategy groups, strategies and strategy plans: shared functions ----

// Whether the account has a strategy group of that name, counted with a
// lock (core/row_locks.h: lock the account's row first) so that the answer
// holds until the caller's transaction ends. A failing query is not taken
// for "no such group": its tqorm::tqORMException passes on.
bool tqIsStrategyGroupExist(tqorm::tqDatabase* db, int64_t accountId, const cpp::lang::String& name);
// Inserts a group (f_default 0) after the name check and returns its id.
// Raises as addStrategyGroup before anything is written, or when the insert
// fails. The account's row is locked first; the name is looked at again
// with a lock once the group's row is in (in the caller's transaction, or
// one of its own), and a name stored meanwhile raises
// "IDS_STRATEGY_GROUP_EXISTS" too, the group not kept.
int64_t tqInsertStrategyGroup(tqorm::tqDatabase* db, int64_t accountId, const cpp::lang::String& name,
                              const cpp::lang::String& description);
// Puts the listed strategies of the account of group `groupId` into that
// group, in one statement; other listed ids, and every id when there is no
// group `groupId`, change nothing. An empty list does nothing. A list that
// is not decimal ids, or a failing statement, raises
// "IDS_UPDATE_STRATEGY_GROUP_ERROR" before anything is written.
void tqMoveStrategiesToGroup(tqorm::tqDatabase* db, int64_t groupId, const cpp::lang::String& strategyIdList);
// The moves of addStrategyGroup and editStrategyGroup for group `groupId`:
// the list into it, then each pair of `moves` in order, within the account
// of `groupId` as described there. Every list and target is read before the
// first move; all or nothing.
void tqAssignStrategyGroups(tqorm::tqDatabase* db, int64_t groupId, const cpp::lang::String& strategyIdList,
                            const std::vector<std::pair<cpp::lang::String, cpp::lang::String>>& moves);
// Whether strategy.groupId is a group of the account; false for a group of
// another account, no row, or a failing query.
bool tqIsStrategyGroupInAccount(tqorm::tqDatabase* db, int64_t accountId, const tqStrategyInfo& strategy);
// Whether a strategy in a group of the account is named strategy.name (as
// the database compares texts). A failing query raises its
// tqorm::tqORMException.
bool tqIsStrategyNameUsed(tqorm::tqDatabase* db, int64_t accountId, const tqStrategyInfo& strategy);
// Whether strategy `strategyId` lies in a group of the account: false for
// a strategy of another account and for an id that no strategy has alike.
// The strategy's row is locked (by its key) until the caller's transaction
// ends, so that the answer holds until the write it guards commits; then one
// select of the strategy with its group. For a write of the strategy's own
// rows the lock is for writing, so that two such writes queue; `shared`
// share-locks it instead (LOCK IN SHARE MODE), for a write that only names
// it (a job bound to it): the jobs of one account bound to one strategy are
// then written side by side, while its deletion, which locks it for
// writing, waits for them or goes first. A failing select raises its
// tqorm::tqORMException.
bool tqIsStrategyInAccount(tqorm::tqDatabase* db, int64_t accountId, int64_t strategyId, bool shared = false);

// Deletes every plan row of the strategy. A failing delete raises its
// tqorm::tqORMException.
void tqDeleteStrategyPlans(tqorm::tqDatabase* db, int64_t strategyId);
// Writes strategy.entDuplicates to the strategy's row and replaces its plan
// rows: one per task of strategy.tasks (null entries skipped; the columns of
// its kind set for a daily, weekly or monthly plan, 0 otherwise; next run
// time, run data and the automatic plan's own values are not stored), then
// one of type 5 per event plan (its run counter is not stored). All or
// nothing, inside the caller's transaction when there is one. No row for
// the strategy, or a failing statement, raises its tqorm::tqORMException.
// `isNew`: the strategy's row was inserted by the caller's transaction, so
// it has no plan rows and none is deleted.
void tqSaveStrategyPlans(tqorm::tqDatabase* db, const tqStrategyInfo& strategy, bool isNew = false);
// Deletes the record's schedule plans, then reads the strategy's plan rows:
// types 0 to 4 become new plan objects in strategy.tasks (nextRunTime 0,
// empty run data), type 5 event plans appended to strategy.eventPlans
// (execNum 0); a row of any other type is skipped. A failing select raises
// its tqorm::tqORMException and leaves tasks empty.
void tqLoadStrategyPlans(tqorm::tqDatabase* db, tqStrategyInfo& strategy);

// Job clients.

// Makes sure job `jobId` has a t_job_clients row for the machine code of
// client `clientId`: when it has none, one is inserted, named after the
// client, or for clusterBindId > 0 after that cluster binding when it is
// one of the client's account. Run it where the job's row is locked, so
// that it is made once: the row is looked for plainly, and one inserted is
// looked for again with a lock, through the (job, machine) index, and given
// up for another's committed meanwhile. `newJob`: the job's row was
// inserted by the caller's transaction, so no other can have given it a
// client, and the look after the insert is left out. An unknown client
// raises the mapping layer's "no row"; a failing read or insert raises its
// tqorm::tqORMException.
void tqEnsureJobClient(tqorm::tqDatabase* db, int64_t jobId, int64_t clusterBindId, int64_t clientId,
                       bool newJob = false);

// Job data sources: what a job backs up, each on one client (t_data_source).

// The machine codes of the listed clients that belong to the account of
// job `jobId` (the account of its group), by client id, in one select. A
// client of another account, an unknown one, or any client when the job
// has no row, is missing from the answer; an empty list reads nothing. A
// failing select raises its tqorm::tqORMException.
std::map<int64_t, cpp::lang::String> tqJobAccountClientMacs(tqorm::tqDatabase* db, int64_t jobId,
                                                            const std::set<int64_t>& ids);

// Deletes every data source of the job. A failing delete raises its
// tqorm::tqORMException.
void tqDeleteJobDataSources(tqorm::tqDatabase* db, int64_t jobId);
// Stores job.dataSources as data sources of job `jobId` (the client texts
// of the records are not stored); isNew false first deletes the job's
// others. Each data source's client gets its job client (tqEnsureJobClient),
// only the first one for a job made for a cluster binding. For
// job.rtJobId > 0 the real-time job's bodies become exactly one per client
// machine of those data sources (tqRTJobDBManager::saveRTBodys; a machine
// new to the job gets status RT_STATUS_INITIAL and the catalogue text for
// a new or an edited job, cut to its column). isNew true is for a job
// whose row, and real-time job's, the caller's transaction inserted: the
// rows under them are looked for without a lock (tqEnsureJobClient,
// tqSaveNewRTJobBodys). Every client must be one of the account that
// owns the job's group, else "IDS_FIND_CLIENT_ERROR" before anything is
// written. All or nothing, inside the caller's transaction when there is
// one; a failing statement raises its tqorm::tqORMException.
void tqSaveJobDataSources(tqorm::tqDatabase* db, int64_t jobId, const tqJobInfo& job, bool isNew);
// Appends the data sources of job.jobId, by row id, with their client's
// name, host name and machine code; a data source whose client row is gone
// is left out. A failing select raises its tqorm::tqORMException.
void tqLoadJobDataSources(tqorm::tqDatabase* db, tqJobInfo& job);

// Job and strategy filters, one table per tqFilterType for jobs and for
// strategies, and the option rows of Oracle and CDP jobs (t_job_oracle,
// t_job_cdp; a job has one at most). The writers are all or nothing and
// run inside the caller's transaction when there is one. The readers
// append to the record's list in row order and set only what their table
// holds (the time members of a text filter are 0, the value of a time
// filter empty). A failing statement raises its tqorm::tqORMException.

// Deletes the job's filters of all four kinds and its rows in both option
// tables, whatever the kind of `job`.
void tqDeleteJobFilters(tqorm::tqDatabase* db, int64_t jobId, const tqJobInfo& job);
// Stores job.filters as filters of job `jobId` (isNew false first deletes
// them as tqDeleteJobFilters does) and replaces its option row: an Oracle
// job gets reserveDays and reserveTimes, a CDP job tpIntervalHour,
// tpIntervalMinute and fileDupNum, another kind none. The list is checked
// before anything is written: a kind outside tqFilterType raises
// "IDS_UNKNOWN_FILTER_TYPE", a value too long for its column
// "IDS_FILTER_VALUE_TOO_LONG" (file types hold 20 characters).
void tqSaveJobFilters(tqorm::tqDatabase* db, int64_t jobId, const tqJobInfo& job, bool isNew);
// tqSaveJobFilters for a job whose row the caller's transaction has just
// inserted: it has neither filters nor an option row, so nothing is deleted
// (nor locked) before the job's are inserted.
void tqSaveNewJobFilters(tqorm::tqDatabase* db, int64_t jobId, const tqJobInfo& job);
// The job's directory, file, file-type, then time filters.
void tqLoadJobFilters(tqorm::tqDatabase* db, tqJobInfo& job);
void tqLoadJobDirFilters(tqorm::tqDatabase* db, tqJobInfo& job);
void tqLoadJobFileFilters(tqorm::tqDatabase* db, tqJobInfo& job);
void tqLoadJobFileTypeFilters(tqorm::tqDatabase* db, tqJobInfo& job);
void tqLoadJobTimeFilters(tqorm::tqDatabase* db, tqJobInfo& job);
// The option members from the job's option row; without one they keep
// their values.
void tqLoadJobOracle(tqorm::tqDatabase* db, tqJobInfo& job);
void tqLoadJobCdp(tqorm::tqDatabase* db, tqJobInfo& job);

// Deletes the strategy's filters of all four kinds.
void tqDeleteStrategyFilters(tqorm::tqDatabase* db, const tqStrategyInfo& strategy);
// Replaces the strategy's filters by strategy.filters; a filter of a kind
// outside tqFilterType is left out. A value too long for its column (50
// characters) raises "IDS_FILTER_VALUE_TOO_LONG" before anything is
// written. `isNew`: the strategy's row was inserted by the caller's
// transaction, so it has no filters and none is deleted.
void tqSaveStrategyFilters(tqorm::tqDatabase* db, const tqStrategyInfo& strategy, bool isNew = false);
// The strategy's file-type, file, directory, then time filters.
void tqLoadStrategyFilters(tqorm::tqDatabase* db, tqStrategyInfo& strategy);
void tqLoadStrategyFileTypeFilters(tqorm::tqDatabase* db, tqStrategyInfo& strategy);
void tqLoadStrategyFileFilters(tqorm::tqDatabase* db, tqStrategyInfo& strategy);
void tqLoadStrategyDirFilters(tqorm::tqDatabase* db, tqStrategyInfo& strategy);
void tqLoadStrategyTimeFilters(tqorm::tqDatabase* db, tqStrategyInfo& strategy);

// Job event plans.

// Appends the plans of job.jobId, by row id, with their counters. A failing
// select raises its tqorm::tqORMException.
void tqLoadJobEventPlans(tqorm::tqDatabase* db, tqJobInfo& job);
