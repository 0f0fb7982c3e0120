// Jobs, job groups, strategies and strategy groups.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/manager_frame.h"
#include "corra/exception.h"
#include "corra/string.h"
#include "records/client_records.h"
#include "records/job_records.h"

class tqJobDBManager {
    TQ_MANAGER_FRAME(tqJobDBManager);

    // Job groups.
    //
    // `jobIdList` is a host id list ("12,15,31", may be empty) of jobs to put
    // into the group added or edited; each pair of `moves` is a target group
    // id in decimal and a further list of jobs to put into that group,
    // applied in vector order (a job named twice ends in the later group).
    // Moves stay within the owner of the added or edited group: only jobs
    // whose group belongs to the same account and user move, and a pair whose
    // target is not a group of that account and user (an id that no group
    // has included) moves nothing. A list that is not decimal ids raises
    // "IDS_UPDATE_JOB_GROUP_ERROR"; a target text that is not a number
    // raises cpp::lang::FormatException. Each operation writes all or
    // nothing.

    // Creates a group of `type` (not a default group) for user `userId` of
    // the account and applies the moves; returns the new group's id. A
    // userId that is not a user of the account raises
    // "IDS_JOB_USER_NOT_IN_ACCOUNT"; a group of that name and kind that the
    // user has already "IDS_JOB_GROUP_EXISTS"; a name or description too
    // long for its column, or a failing check or insert,
    // "IDS_ADD_JOB_GROUP_ERROR".
    int64_t addGroup(int64_t accountId, int64_t userId, const cpp::lang::String& name,
                     const cpp::lang::String& description, const cpp::lang::String& jobIdList,
                     const std::vector<std::pair<cpp::lang::String, cpp::lang::String>>& moves,
                     tqJobGroupType type);
    // Renames and re-describes the account's group `groupId` (a default group
    // too; the name is not checked against the user's other groups), then
    // applies the moves. No such group of the account raises
    // "IDS_JOB_GROUP_NOT_EXITS"; a text too long for its column, or a failing
    // update, raises "IDS_MODIFY_JOB_GROUP_ERROR".
    void editGroup(int64_t accountId, int64_t groupId, const cpp::lang::String& name,
                   const cpp::lang::String& description, const cpp::lang::String& jobIdList,
                   const std::vector<std::pair<cpp::lang::String, cpp::lang::String>>& moves);
    // Moves every job of the user's group `groupId` (soft-deleted ones too)
    // into the user's default group of the same kind, deletes the group and
    // returns the default group's id. Raises, changing nothing:
    // "IDS_JOB_GROUP_NOT_EXITS" (no such group of the account and user),
    // "IDS_DEF_JOB_GROUP_DEL_ERROR" (it is a default group),
    // "IDS_DEF_JOB_GROUP_NOT_EXISTS" (no default group of its kind),
    // "IDS_MOVE_JOB_TO_GROUP_ERROR" / "IDS_DEL_JOB_GROUP_ERROR" (a failing
    // move / delete).
    int64_t delGroup(int64_t accountId, int64_t userId, int64_t groupId);
    // Sets tree.id, tree.name and tree.description from the group;
    // tree.members is left as it is. No such group, or a failing read, raises
    // "IDS_SPECIAL_JOBGROUP_NOT_EXIST" and leaves the tree untouched.
    void getJobGroupInfo(int64_t groupId, tqJobGroupTree& tree);

    // Jobs: adding, editing and deleting.
    //
    // A job's kind is the contract ID in its f_job_type (tqJobKindId): CDP
    // jobs own a real-time job, tape jobs a tape job of the tape-job manager
    // (found by the job's id; f_reserved also holds the tape job id when it
    // fits 32 bits). Every operation writes all or nothing, inside the
    // caller's transaction when there is one.

    // Creates the job in group job.groupId with its data sources, filters,
    // option row, event plans (not for a CDP job), and its real-time job
    // (CDP) or tape job (tape); returns the new job id and sets job.rtJobId
    // / job.tapeJobId (only when it succeeds). Only a CDP job owns a
    // real-time job: for any other kind the record's rtJobId is neither
    // stored (f_rt_job_id 0) nor used, and stays as it is. The group,
    // strategy, binding and media server are checked in the transaction
    // that writes the job. Raises before anything is written:
    // "IDS_JOB_GROUP_NOT_EXITS" (the group is not one of that account and
    // user), "IDS_SPECIAL_STRATEGY_NOT_EXIST" (a strategy other than 0 not
    // of the account), "IDS_ACCOUNT_CLIENT_BIND_NOT_EXITS" (a cluster
    // binding above 0 not of the account), "IDS_JOB_MEDIA_SVR_NOT_EXIST"
    // (job.mediaSvrId is neither UNASSIGNED_MEDIA_SVR_ID, the record's
    // default, nor a media server the account may use by the rule that
    // places jobs: storage/media_svr_use.h), "IDS_SAVE_JOB_INFO_FAILED" (a
    // name or kind too long for its column; for a CDP job also a name too
    // long for its real-time job's, 50 characters), "IDS_JOB_NAME_HAS_REPEAT"
    // (the user has a job of that name in a group of the kind the name is
    // checked in: CDP groups for a CDP job, ordinary groups for every other
    // kind; deleted jobs count under their deletion names),
    // "IDS_CHK_REPEAT_JOB_NAME_FAILED" (that check failed; with cause). A
    // failing insert of the job row raises "IDS_SAVE_JOB_INFO_FAILED" with
    // cause; the satellite writers raise their own errors.
    int64_t addJob(int64_t accountId, int64_t userId, tqJobInfo& job);
    // Rewrites job job.jobId, which must be in group `groupId` of that
    // account and user, into group job.groupId (one of theirs): name,
    // backup destination, compression, encryption, and for a job that is
    // not a CDP job cluster, connections, duplicates and remote sync; its
    // data sources, filters, option row and event plans are replaced. The
    // kind, strategy, media server, real-time job and cluster binding are
    // the stored ones, whatever the record says (a job that is not a CDP
    // job has no real-time job, whatever its row holds; job.mediaSvrId is
    // not read). A changed name (letter case counts) is
    // checked as in addJob, the job itself excepted; the real-time job or
    // tape job takes the new name (an unchanged name is mirrored as before:
    // should the stored one be longer than the real-time job's column, it is
    // cut there). The job and both groups are checked in
    // the transaction that writes. Raises before writing:
    // "IDS_SPECIAL_JOB_NOT_EXIST", "IDS_JOB_GROUP_NOT_EXITS",
    // "IDS_SAVE_JOB_INFO_FAILED" (a name too long for its column; a changed
    // name of a CDP job also when too long for its real-time job's, 50
    // characters), the name check's errors.
    void editJob(int64_t accountId, int64_t userId, int64_t groupId, const tqJobInfo& job);
    // Replaces the filters and option row (by the stored kind) of job
    // job.jobId in group job.groupId of that account and user and sets its
    // compression, encryption, cluster, connections and remote sync, for
    // every kind (duplicates stay). Raises "IDS_SPECIAL_JOB_NOT_EXIST" before
    // writing.
    void editJobOption(int64_t accountId, int64_t userId, const tqJobInfo& job);
    // Raises "IDS_SPECIAL_JOB_NOT_EXIST" unless job `jobId` (deleted or
    // not) is in group `groupId` of that account and user. A failing read
    // raises its tqorm::tqORMException.
    void hasJobExist(int64_t accountId, int64_t userId, int64_t jobId, int64_t groupId);
    // Deletes job job.jobId of group job.groupId of that account and user
    // (only jobId and groupId of the record are read): its filters, option
    // rows, data sources and event plans go; a job with no media server
    // (-1) that is not a CDP job is then removed as delJob does; any other
    // job is kept with f_deleted 1 and the name of "IDS_JOB_NAME_DELETED"
    // (old name, deletion time; the old name shortened so that the whole
    // fits), keeps its job clients, and its real-time job or tape job is
    // renamed and marked deleted likewise (the deletion name cut to the
    // real-time job's shorter column). Raises
    // "IDS_SPECIAL_JOB_NOT_EXIST" before writing; a failing step raises its
    // error and leaves the job whole.
    void signedDelJob(int64_t accountId, int64_t userId, const tqJobInfo& job);
    // Removes job `jobId`, its job clients and, for a tape job, its tape
    // job (data sources, filters and event plans are not touched). No such
    // job, or a tape job without its tape job, raises the mapping layer's
    // "no row" and removes nothing.
    void delJob(int64_t jobId);
    // The id of the job whose real-time job is `rtJobId`; none raises the
    // mapping layer's "no row".
    int64_t getJobId(int64_t rtJobId);

    // Job schedule state: times the host's scheduler reports and the plan
    // status (tqPlanStatus) kept in step with them. Each loads the job row
    // and writes only the columns named; no such job raises the mapping
    // layer's "no row" and writes nothing.

    // Stores the next backup time and returns what was stored: a stopped
    // job (PLAN_STATUS_STOPPED) keeps no next time and stays stopped (0 is
    // stored and returned); otherwise a time other than 0 is stored with
    // PLAN_STATUS_SCHEDULED, and 0 with PLAN_STATUS_SCHEDULED when the job
    // has an event plan, PLAN_STATUS_NONE when it has none (a failing
    // look-up for plans counts as none).
    int64_t updateNextBakTime(int64_t jobId, int64_t nextTime);
    void updateLastBakTime(int64_t jobId, int64_t lastTime);
    int64_t getLastBakTime(int64_t jobId);
    // Stores any status; PLAN_STATUS_STOPPED also clears the next time.
    void updateJobPlanStatus(int64_t jobId, int32_t status);
    // Stores the count of full copies (f_ent_duplicates).
    void editJobFullNum(int64_t jobId, int32_t fullNum);

    // Job lists and the shell job.

    // Replaces `groups` by the user's groups of kind `type` (by id), each
    // with its jobs (by id; deleted ones only when showDeleted), description
    // empty. For kinds JOB_GROUP_NORMAL and JOB_GROUP_TAPE the members carry
    // their backup times and plan status; for other kinds those are 0. Two
    // selects whatever the number of groups: the groups, then every group's
    // jobs. A failing select raises its tqorm::tqORMException and leaves
    // `groups` empty: no group is listed without its jobs.
    void getJobList(int64_t accountId, int64_t userId, std::vector<tqJobGroupTree>& groups, bool showDeleted,
                    tqJobGroupType type);
    // Replaces `jobs` by (owner user id, job id), by job id, for every job
    // (deleted ones too) of the account that follows the strategy. A
    // failing select raises its tqorm::tqORMException.
    void getTacticJobAndUser(int64_t accountId, int64_t strategyId, std::vector<std::pair<int64_t, int64_t>>& jobs);
    // The id of the user's shell job (f_shell 1 in the user's default
    // ordinary group): a live one as it is, a deleted one revived with the
    // default name (the catalogue text of "IDS_SHELL_JOB_DEFAULT_NAME", cut
    // to its column) and options, and one so made when there is none. No
    // default group raises "IDS_DEF_JOB_GROUP_NOT_EXISTS"; a failing
    // look-up, revival or insert raises "IDS_CREATE_SHELL_JOB_FAILED" with
    // cause.
    int64_t getShellJob(int64_t accountId, int64_t userId);
    // Adds each path of the "|"-separated text (empty pieces skipped) as a
    // desktop data source of job `jobId` on client `clientId`, unless it is
    // there already, and records the client as a job client; all or
    // nothing. The job and the client must be of one account (the client
    // one of the account of the job's group), checked in the transaction
    // that writes: else, an unknown job or client included, the mapping
    // layer's "no row" (TQ_ERR_NO_ROW) is raised before anything is
    // written. Job id 0 raises "IDS_CREATE_SHELL_JOB_FAILED"; a failing
    // statement for a path raises "IDS_SAVE_SHELL_JOB_DATA_SOURCE_FAILED"
    // (formatted with the path) with cause; the job client's own errors
    // pass on.
    void saveShellDataSource(int64_t jobId, int64_t clientId, const cpp::lang::String& paths);
    // The job's f_remote_sync. No such job, or a failing read, raises
    // "IDS_SPECIAL_JOBID_NOT_EXIST".
    int32_t getJobIsSync(int64_t jobId);

    // Job clients: the client machines a job has backed up (t_job_clients),
    // one row per machine code, written when its data sources are saved.

    // The machine code of the job's first job client (the lowest row id).
    // None, or a failing read, raises "IDS_CAN_NOT_FIND_JOB_CLUSTER_MAC".
    cpp::lang::String getJobClusterMac(int64_t jobId);
    // The name of the cluster binding the job was made for. No such job
    // raises "IDS_SPECIAL_JOBID_NOT_EXIST", no such binding (a job made for
    // none included) "IDS_SPECIAL_CLUSTER_BIND_ID_NOT_EXIST", each with the
    // tqorm::tqORMException as cause; so does a failing read.
    cpp::lang::String getJobClusterName(int64_t jobId);
    // Appends one record per job client, by row id: mac and name as stored,
    // id the account's client of that machine code (a deleted one too; 0
    // when there is none or the lookup fails), type 0. A job that is not
    // one of the account's (its group is another account's, or there is no
    // such job) has none: nothing is appended. A failing select appends
    // nothing and raises nothing.
    void getJobClients(int64_t accountId, int64_t jobId, std::vector<tqClientInfo>& clients);
    // As getJobClients, with the client's type and its binding for user
    // `userId`: isBind 1 for a client whose type is not 2, and for a client
    // of type 2 only while the user holds it bound (t_user_client.f_bind 1;
    // a failing read counts as not bound). A job client unknown in the
    // account has id 0, type 0 and isBind 1. A job of another account
    // appends nothing.
    void getJobClientsForAudit(int64_t accountId, int64_t userId, int64_t jobId,
                               std::vector<tqClientInfoForAudit>& clients);

    // Job event plans: events that start a job's backup, each with a limit
    // on the number of runs (0: none) and the counter of runs made.

    // Stores job.eventPlans as plans of job `jobId`, every counter 0 (the
    // records' execNum is not stored). isNew false replaces the job's plans,
    // isNew true adds to them. A jobId that no job has (deleted ones count)
    // raises the mapping layer's "no row" (TQ_ERR_NO_ROW) before anything
    // is written. All or nothing, inside the caller's transaction when there
    // is one; a failing statement raises its tqorm::tqORMException.
    void saveEventPlan(int64_t jobId, const tqJobInfo& job, bool isNew);
    // Deletes every plan of the job. A failing delete raises its
    // tqorm::tqORMException.
    void clearJobEventPlan(int64_t jobId);
    // Sets the counter of every plan of every job to 0. A failing update
    // raises "IDS_CLEAR_JOB_EVENT_EXEC_NUM_ERROR".
    void clearJobEventExecNum();
    // Counts one run against the job's plan of that event type (its first,
    // by row id, when it has several): false when counted, true when the
    // plan's limit was reached already and nothing changed. Test and count
    // are one statement, so concurrent calls never count past the limit. No
    // such plan, or a failing read, raises tqJobEventNotExistException; a
    // failing count raises its tqorm::tqORMException.
    bool updateJobEventExecNum(int64_t jobId, int eventType);
    // Appends the ids of the account's jobs that have a plan of that event
    // type and a data source on client `clientId`, once per matching plan,
    // by plan row id; counters and the deleted flag are not looked at. A
    // failing read raises its tqorm::tqORMException; ids appended before it
    // stay.
    void getJobIdsNeedBackupForEvent(int64_t accountId, int64_t clientId, int eventType,
                                     std::vector<int64_t>& jobIds);

    // Jobs of cluster bindings.

    // Deletes every job made for the cluster binding `clusterBindId` (the
    // jobs whose t_job row holds it in f_cluster_bind_id) as signedDelJob
    // does, already deleted ones too (renamed again, or removed when they
    // now meet the rule for removal). All or nothing, inside the caller's
    // transaction when there is one; a failing step raises its error.
    void delClusterJobs(int64_t clusterBindId);
    // ---- Strategy groups, strategies, strategy plans, strategy lists,
    // reading a job whole and strategy deletion ----
    //
    // A strategy belongs to an account through its group
    // (t_strategy_group.f_account_id). Every operation below that writes and
    // is given an account writes only that account's strategies and groups.

    // Strategy groups. `strategyIdList` is a host id list ("12,15,31", may be
    // empty) of strategies to put into the group added or edited; each pair
    // of `moves` is a target group id in decimal and a further list, applied
    // in vector order (a strategy named twice ends in the later group). Only
    // strategies of the account of the added or edited group move, and a pair
    // whose target is not a group of that account (an id that no group has
    // included) moves nothing. A list that is not decimal ids raises
    // "IDS_UPDATE_STRATEGY_GROUP_ERROR"; a target text that is not a number
    // raises cpp::lang::FormatException. Each operation writes all or
    // nothing.

    // Creates a group (not the default one), applies the moves and returns
    // its id. A name the account's groups already bear raises
    // "IDS_STRATEGY_GROUP_EXISTS"; a text too long for its column, or a
    // failing name check or insert, "IDS_ADD_STRATEGY_GROUP_ERROR".
    int64_t addStrategyGroup(int64_t accountId, const cpp::lang::String& name, const cpp::lang::String& description,
                             const cpp::lang::String& strategyIdList,
                             const std::vector<std::pair<cpp::lang::String, cpp::lang::String>>& moves);
    // Renames and re-describes the account's group `groupId` (the default
    // group too, which stays the default; the name is not checked against
    // the other groups), then applies the moves. No such group of the
    // account raises "IDS_STRATEGY_GROUP_NOT_EXITS"; a text too long for its
    // column, or a failing update, "IDS_MODIFY_STRATEGY_GROUP_ERROR".
    void editStrategyGroup(int64_t accountId, int64_t groupId, const cpp::lang::String& name,
                           const cpp::lang::String& description, const cpp::lang::String& strategyIdList,
                           const std::vector<std::pair<cpp::lang::String, cpp::lang::String>>& moves);
    // Moves the strategies of the account's group `groupId` into the
    // account's default group, deletes the group and returns the default
    // group's id. Raises, changing nothing: "IDS_DEF_STRATEGY_GROUP_NOT_EXISTS"
    // (the account has no default group), "IDS_DEF_STRATEGY_GROUP_DEL_ERROR"
    // (it is the default group), "IDS_STRATEGY_GROUP_NOT_EXITS" (no such
    // group of the account), "IDS_MOVE_STRATEGY_TO_GROUP_ERROR" /
    // "IDS_DEL_STRATEGY_GROUP_ERROR" (a failing move / delete).
    int64_t delStrategyGroup(int64_t accountId, int64_t groupId);

    // Strategies.

    // Stores a new strategy with its filters and plans (f_media_svr_id 0
    // when useMedia, else -1) and sets strategy.strategyId; all or nothing
    // (on failure strategyId keeps its value). Raises, writing nothing:
    // "IDS_ADD_STRATEGY_FAILED1" (groupId is not a group of the account),
    // "IDS_ADD_STRATEGY_FAILED2" (a strategy of the account bears the name),
    // "IDS_ADD_STRATEGY_FAILED" (a text too long for its column; a failing
    // insert, with it as cause), "IDS_FILTER_VALUE_TOO_LONG"; a failing
    // filter or plan write raises its tqorm::tqORMException.
    void addStrategy(int64_t accountId, tqStrategyInfo& strategy);
    // Moves the account's strategy strategy.strategyId into groupId and sets
    // its media use, name and description; kind, options, filters and plans
    // stay. Raises: "IDS_EDIT_STRATEGY_FAILED1" (groupId is not a group of
    // the account), "IDS_EDIT_STRATEGY_FAILED2" (another strategy of the
    // account bears the name), "IDS_STRATEGY_GROUP_NOT_EXITS" (no such
    // strategy of the account), "IDS_EDIT_STRATEGY_FAILED" (a text too long;
    // a failing update, with it as cause). A failing name check raises its
    // tqorm::tqORMException.
    void editStrategy(int64_t accountId, tqStrategyInfo& strategy);
    // Sets compression and connections of the account's strategy
    // strategy.strategyId and replaces its filters; all or nothing. No such
    // strategy of the account raises "IDS_STRATEGY_GROUP_NOT_EXITS"; a
    // failing update "IDS_EDIT_STRATEGY_OPTION_FAILED" with it as cause; a
    // filter text too long "IDS_FILTER_VALUE_TOO_LONG".
    void editStrategyOption(int64_t accountId, tqStrategyInfo& strategy);
    // Fills the record of the account's strategy strategy.strategyId:
    // options, group, name, kind, description; appends its filters and
    // event plans and replaces its schedule plans. No such strategy of the
    // account (another account's included, which reads as an unknown id)
    // raises "IDS_SPECIAL_STRATEGY_NOT_EXIST" with the tqorm::tqORMException
    // as cause ("no row" for a strategy not found) and leaves the record
    // untouched; a failing filter or plan read raises its
    // tqorm::tqORMException and leaves the record partly filled.
    void getStrategyInfo(int64_t accountId, tqStrategyInfo& strategy);

    // Strategy plans.

    // Stores strategy.entDuplicates and replaces the plan rows of the
    // account's strategy strategy.strategyId by strategy.tasks and
    // strategy.eventPlans, all or nothing. No such strategy of the account
    // raises "IDS_STRATEGY_GROUP_NOT_EXITS"; a failing statement its
    // tqorm::tqORMException.
    void editStrategyPlan(int64_t accountId, const tqStrategyInfo& strategy);
    // Deletes the plan rows of the account's strategy `strategyId`. No such
    // strategy of the account raises "IDS_STRATEGY_GROUP_NOT_EXITS"; a
    // failing delete its tqorm::tqORMException.
    void delStrategyPlan(int64_t accountId, int64_t strategyId);

    // Strategy lists.

    // Empties `strategies` (without deleting what it pointed to) and appends
    // one new full record (getStrategyInfo) per strategy of kind `type` the
    // user may use: for the user named exactly "admin" (letter case counts)
    // every strategy of the account, for any other user those granted to
    // them (t_user_strategy) among the account's strategies, once per grant
    // row. The caller owns and deletes the records. A user id that is not a
    // user of the account, or a failing user read, gives the empty vector. A
    // failing select or getStrategyInfo raises its exception; the records
    // appended before stay, the failing one is freed.
    void getStrategiesForUser(int64_t accountId, int64_t userId, const cpp::lang::String& type,
                              std::vector<tqStrategyInfo*>& strategies);
    // Appends one tree per strategy group of the account, by group id, with
    // its strategies by id (a group without strategies with none); `groups`
    // is not emptied first. Two selects whatever the number of groups: the
    // groups, then every group's strategies. A failing select raises its
    // tqorm::tqORMException and appends nothing.
    void getStrategyList(int64_t accountId, std::vector<tqStrategyGroupTree>& groups);

    // Reading a job whole.

    // Fills `job` from job `jobId` and its satellites without clearing it
    // first (lists are appended to): the t_job row, the tape job of a
    // tape-backup job, data sources, event plans (not for a CDP job), the
    // owner (accountId, userId, accountName from the job's group). A job
    // bound to a strategy takes compression, connections, duplicate setting,
    // bakDest (0 when the strategy uses media, else -1), strategyName and the
    // filters from the strategy (a missing strategy leaves the job's own
    // values and adds no filter); a job without one gets its own filters and
    // its Oracle or CDP option row. Raises "IDS_SPECIAL_JOBID_NOT_EXIST"
    // (no such job, with the tqorm::tqORMException as cause; or no owner row
    // for its group, without cause), "IDS_SPECIAL_TAPE_JOBID_NOT_EXIST" (a
    // tape-backup job without tape-job row, with cause); a failing satellite
    // read raises its exception. What was filled before a failure stays.
    void getJobInfo(int64_t jobId, tqJobInfo& job);

    // Strategy deletion.

    // Deletes the account's strategy strategy.strategyId, all or nothing.
    // Each job of the account bound to it first takes the strategy's
    // compression, connections, duplicate setting, backup destination and
    // filters as its own and is unbound (f_strategy_id 0; its Oracle or CDP
    // option row keeps its values). Then the strategy's grants, plans,
    // filters and row are deleted. Nothing happens, without error, when no
    // strategy of the account bears strategy.name or strategy.strategyId is
    // not a strategy of the account. Any failing step raises its exception
    // and leaves everything as it was.
    void delStrategy(int64_t accountId, tqStrategyInfo& strategy);

    // ---- Job queries for synchronisation, system backup and search ----
    //
    // Read-only; each appends to the vector it is given and never clears it.
    // A failure passes on, and the records appended before it stay.

    // Append {accountId, owner of the job's group, job id} for the jobs of
    // the account's ordinary and CDP groups (tape groups never), group by
    // group and by job id: getJobsSync the live jobs whose f_remote_sync is
    // 1, getJobsNotSync every other job (flag 0, or soft-deleted whatever
    // its flag). A failing select raises its tqorm::tqORMException.
    void getJobsSync(int64_t accountId, std::vector<tqBakJobInfo>& jobs);
    void getJobsNotSync(int64_t accountId, std::vector<tqBakJobInfo>& jobs);
    // Appends one record per system-backup job of the user's ordinary groups
    // (soft-deleted ones too) that has a media server: the job's id, name
    // and kind, its media server, the account's cache server and the job's
    // clients; a job without a media server (-1) is left out. Errors of
    // getJobList and of the media manager pass on (a media server without a
    // row: "IDS_GET_MEDIA_SVR_INFO_BY_ID_ERROR").
    void getSysJobClientsInfos(int64_t accountId, int64_t userId, std::vector<tqJobClientsInfo>& infos);
    // Appends the whole record (getJobInfo) of each file, system-backup and
    // CDP job of the user (soft-deleted ones too): the jobs of ordinary
    // groups first, then those of CDP groups, in getJobList's order. Errors
    // of getJobList and getJobInfo pass on.
    void getSearchJobInfoList(int64_t accountId, int64_t userId, std::vector<tqJobInfo>& jobs);
};

// The plan status of a job (t_job.f_plan_status).
enum tqPlanStatus {
    PLAN_STATUS_NONE = 0,       // no next backup time and no event plan
    PLAN_STATUS_SCHEDULED = 1,  // a next backup time is set, or the job has an event plan
    PLAN_STATUS_STOPPED = 2,    // the schedule is stopped; no next backup time is kept
};

// Job kinds.

// The contract ID of the plug-in category `category` ("cdp", "oracle",
// "tapebak", "sysbak", "file"): "@", the vendor domain (tqVendorDomain()),
// "/pluginCategory/", then the category. A job's kind is compared with it
// as a whole text, letter case included (tqIsJobKind).
cpp::lang::String tqJobKindId(const cpp::lang::String& category);
// Whether `jobType` is the contract ID of the plug-in category `category`.
bool tqIsJobKind(const cpp::lang::String& jobType, const cpp::lang::String& category);

// Job groups.

// Insert the user's default job group of kind JOB_GROUP_NORMAL /
// JOB_GROUP_CDP (f_default 1, name and description from the catalogue, cut
// to their columns) and return its id. They do not look for an existing
// default group: tqInitUser does. A userId that is not a user of the
// account (a user of another account, or none) raises
// "IDS_JOB_USER_NOT_IN_ACCOUNT", checked in the transaction that writes the
// group, and nothing is written. A failing read or insert raises
// "IDS_CREATE_DEFAULT_GROUP_FAILED" / "IDS_CREATE_DEFAULT_CDP_GROUP_FAILED"
// with the caught exception as cause. Each runs in the caller's
// transaction, if any.
int64_t tqCreateDefaultJobGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t userId);
int64_t tqCreateDefaultCdpJobGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t userId);

// Inserts the account's default strategy group (f_default 1, name and
// description from the catalogue, cut to their columns) and returns its id.
// It does not look for an existing default group. A failing insert raises
// "IDS_CREATE_DEFAULT_STRATEGY_GROUP_FAILED" with the caught exception as
// cause.
int64_t tqCreateDefaultStrategyGroup(tqorm::tqDatabase* db, int64_t accountId);

// The id of the user's default group of that kind. None, or a failing
// lookup, raises "IDS_DEF_JOB_GROUP_NOT_EXISTS".
int64_t tqGetDefaultJobGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, tqJobGroupType type);

// Strategies and strategy groups.

// The names of the strategies of a host id list ("3,5"), joined by ", " in
// the order the database returns them; empty for an empty list (nothing is
// read). A list that is not decimal ids, or a failing select, raises
// "IDS_GET_STRATEGY_NAME_ERROR".
cpp::lang::String tqGetStrategyNames(tqorm::tqDatabase* db, const cpp::lang::String& strategyIdList);

// The id of the account's default strategy group. None, or a failing
// lookup, raises "IDS_DEF_STRATEGY_GROUP_NOT_EXISTS".
int64_t tqGetDefaultStrategyGroup(tqorm::tqDatabase* db, int64_t accountId);

// Raised by tqJobDBManager::updateJobEventExecNum when the job has no plan
// of the event type: the catalogue text of "IDS_JOB_EVENT_NOT_EXIST",
// NO_MAPPED_ERROR_ID, and as cause the failure when the plan could not be
// read. The host has always received this text as a thrown
// cpp::lang::String, so the exception is that text as well: a handler for
// cpp::lang::String still catches it, one for cpp::lang::Exception now does.
class tqJobEventNotExistException : public cpp::lang::Exception, public cpp::lang::String {
public:
    tqJobEventNotExistException();
    explicit tqJobEventNotExistException(const cpp::lang::Exception& cause);
    using cpp::lang::Exception::toString;

    tqJobEventNotExistException* clone() const override;
    [[noreturn]] void raise() const override;
    const char16_t* getClassName() const override;
};
