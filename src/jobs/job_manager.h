// Jobs, job groups, strategies and strategy groups.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/manager_frame.h"
#include "corra/string.h"
#include "records/job_records.h"

// The kind of a job group (t_job_group.f_type).
enum tqJobGroupType {
    JOB_GROUP_NORMAL = 0,  // ordinary backup jobs
    JOB_GROUP_CDP = 1,     // continuous data protection jobs
    JOB_GROUP_TAPE = 3,    // tape jobs
};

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
    // target is not a group of that account and user moves nothing. A list
    // that is not decimal ids raises "IDS_UPDATE_JOB_GROUP_ERROR"; a target
    // text that is not a number raises cpp::lang::FormatException. Each
    // operation writes all or nothing.

    // Creates a group of `type` (not a default group) and applies the moves;
    // returns the new group's id. A group of that name and kind that the user
    // has already raises "IDS_JOB_GROUP_EXISTS"; a name or description too
    // long for its column, or a failing name check or insert, raises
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
};

// Job groups.

// Insert the user's default job group of kind JOB_GROUP_NORMAL /
// JOB_GROUP_CDP (f_default 1, name and description from the catalogue, cut
// to their columns) and return its id. They do not look for an existing
// default group: tqInitUser does. A failing insert raises
// "IDS_CREATE_DEFAULT_GROUP_FAILED" / "IDS_CREATE_DEFAULT_CDP_GROUP_FAILED"
// with the caught exception as cause.
int64_t tqCreateDefaultJobGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t userId);
int64_t tqCreateDefaultCdpJobGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t userId);

// Inserts the account's default strategy group (f_default 1, name and
// description from the catalogue, cut to their columns) and returns its id.
// It does not look for an existing default group. A failing insert raises
// "IDS_CREATE_DEFAULT_STRATEGY_GROUP_FAILED" with the caught exception as
// cause.
int64_t tqCreateDefaultStrategyGroup(tqorm::tqDatabase* db, int64_t accountId);

// Whether the user has a group of that name and kind. A failing query is not
// taken for "no such group": its tqorm::tqORMException passes on.
bool tqIsJobGroupExist(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, const cpp::lang::String& name,
                       tqJobGroupType type);

// Inserts a group (f_default 0) after the name check and returns its id.
// Raises as addGroup ("IDS_JOB_GROUP_EXISTS", "IDS_ADD_JOB_GROUP_ERROR")
// before anything is written, or when the insert fails.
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

// The id of the user's default group of that kind. None, or a failing
// lookup, raises "IDS_DEF_JOB_GROUP_NOT_EXISTS".
int64_t tqGetDefaultJobGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, tqJobGroupType type);

// Strategies.

// The names of the strategies of a host id list ("3,5"), joined by ", " in
// the order the database returns them; empty for an empty list (nothing is
// read). A list that is not decimal ids, or a failing select, raises
// "IDS_GET_STRATEGY_NAME_ERROR".
cpp::lang::String tqGetStrategyNames(tqorm::tqDatabase* db, const cpp::lang::String& strategyIdList);
