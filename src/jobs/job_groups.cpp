// Job groups: each user's groups of jobs, one default group per kind.
#include <vector>

#include "core/column_text.h"
#include "core/id_list.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/row_reads.h"
#include "core/transaction.h"
#include "corra/number.h"
#include "jobs/job_manager.h"
#include "jobs/job_owners.h"
#include "jobs/job_rows.h"
#include "jobs/job_steps.h"
#include "relmap/relmap.h"
#include "schema/job_tables.h"
#include "storage/tape_job_manager.h"

using cpp::lang::String;

namespace {

// The catalogue keys of a kind's default group: its name, its description,
// and the failure of its insert.
struct DefaultGroupKeys {
    const char16_t* name;
    const char16_t* description;
    const char16_t* failure;
};

DefaultGroupKeys defaultGroupKeys(tqJobGroupType type) {
    switch (type) {
        case JOB_GROUP_CDP:
            return {u"IDS_USER_DEFAULT_CDP_JOB_GROUP", u"IDS_USER_DEFAULT_CDP_JOB_GROUP_DES",
                    u"IDS_CREATE_DEFAULT_CDP_GROUP_FAILED"};
        case JOB_GROUP_TAPE:
            return {u"IDS_USER_DEFAULT_TAPE_JOB_GROUP", u"IDS_USER_DEFAULT_TAPE_JOB_GROUP_DES",
                    u"IDS_CREATE_DEFAULT_TAPE_GROUP_FAILED"};
        default:
            return {u"IDS_USER_DEFAULT_JOB_GROUP", u"IDS_USER_DEFAULT_JOB_GROUP_DES",
                    u"IDS_CREATE_DEFAULT_GROUP_FAILED"};
    }
}

// The creators a host calls: the owner is checked in the transaction that
// writes the group.
int64_t createDefaultGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, tqJobGroupType type) {
    return tqStep(defaultGroupKeys(type).failure, tqCause::kept, [&] {
        return tqRunTransaction(db, [&] {
            tqRequireAccountUser(db, accountId, userId);
            return tqInsertDefaultJobGroup(db, accountId, userId, type);
        });
    });
}

}  // namespace

int64_t tqInsertDefaultJobGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, tqJobGroupType type) {
    const DefaultGroupKeys keys = defaultGroupKeys(type);
    // Every failure of the step is the mapping layer's: the catalogue's
    // texts are looked up without failing.
    return tqStep(keys.failure, tqCause::kept, [&] {
        tqorm::tqTJobGroup group(db);
        group.f_account_id.setValue(accountId);
        group.f_user_id.setValue(userId);
        group.f_job_group.setValue(tqFitColumn(tqLoadString(keys.name), group.f_job_group));
        group.f_default.setValue(1);
        group.f_description.setValue(tqFitColumn(tqLoadString(keys.description), group.f_description));
        group.f_type.setValue(static_cast<int32_t>(type));
        group.insert();
        return group.f_job_group_id.getValue().int64Value;
    });
}

int64_t tqCreateDefaultJobGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t userId) {
    return createDefaultGroup(db, accountId, userId, JOB_GROUP_NORMAL);
}

int64_t tqCreateDefaultCdpJobGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t userId) {
    return createDefaultGroup(db, accountId, userId, JOB_GROUP_CDP);
}

int64_t tqCreateDefaultTapeJobGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t userId) {
    return createDefaultGroup(db, accountId, userId, JOB_GROUP_TAPE);
}

namespace {

// Whose a group is.
struct GroupOwner {
    int64_t accountId = 0;
    int64_t userId = 0;

    bool operator==(const GroupOwner& other) const {
        return accountId == other.accountId && userId == other.userId;
    }
};

// The owner of group `groupId`, whose row stays locked (jobs are about to
// move into it); false when there is no such group. A failing read raises
// its tqorm::tqORMException.
bool findGroupOwner(tqorm::tqDatabase* db, int64_t groupId, GroupOwner& owner) {
    tqorm::tqTJobGroup group;
    if (!tqTryLockWholeRow(db, group, tqEquals(group.f_job_group_id, groupId))) return false;
    owner.accountId = group.f_account_id.getValue().int64Value;
    owner.userId = group.f_user_id.getValue().int64Value;
    return true;
}

// One statement: the jobs of `ids` (a parsed, non-empty id list) whose group
// belongs to `owner` go into group `groupId`. Raises tqorm::tqORMException.
void moveOwnersJobs(tqorm::tqDatabase* db, int64_t groupId, const GroupOwner& owner, const String& ids) {
    tqorm::tqTJob job;
    tqorm::tqTJobGroup current;
    job.f_job_group_id.setValue(groupId);
    tqUpdateByKey(db, tqUpdateOf({&job, &current}, {&job.f_job_group_id},
                                 tqorm::tqIn(job.f_job_id, ids) && job.f_job_group_id == current.f_job_group_id &&
                                     tqEquals(current.f_account_id, owner.accountId) &&
                                     tqEquals(current.f_user_id, owner.userId)));
}

// One move of tqAssignJobGroups, its list already parsed.
struct Move {
    int64_t target;
    String ids;
};

// The check that no group of the user but the one written has that name
// and kind, the rows of `other`, through the owner's index: the caller
// locks the user's row first.
tqNameCheck groupNameFree(const tqorm::tqTJobGroup& other, int64_t accountId, int64_t userId, const String& name,
                          tqJobGroupType type) {
    return tqOwnedNameCount(other,
                            ((tqEquals(other.f_account_id, accountId) && tqEquals(other.f_user_id, userId)) &&
                             other.f_job_group == name) &&
                                tqEquals(other.f_type, static_cast<int32_t>(type)),
                            other.f_job_group_id, tqorm::kIxJobGroupByOwner.name());
}

}  // namespace

bool tqIsJobGroupExist(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, const String& name,
                       tqJobGroupType type) {
    const tqorm::tqTJobGroup other;
    return tqNameTakenLocked(db, groupNameFree(other, accountId, userId, name, type), 0);
}

int64_t tqInsertJobGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, const String& name,
                         const String& description, tqJobGroupType type) {
    tqorm::tqTJobGroup group(db);
    tqRequireFits(name, group.f_job_group, u"IDS_ADD_JOB_GROUP_ERROR");
    tqRequireFits(description, group.f_description, u"IDS_ADD_JOB_GROUP_ERROR");
    // The user's row, locked for writing first, holds the user's names: a
    // request of the same user waits there until this one commits.
    const tqorm::tqTJobGroup other;
    const tqNameCheck nameFree = groupNameFree(other, accountId, userId, name, type)
                                     .refusing(u"IDS_JOB_GROUP_EXISTS")
                                     .failingAs(u"IDS_ADD_JOB_GROUP_ERROR", tqCause::dropped);
    return tqRunTransaction(db, [&] {
        tqStep(u"IDS_ADD_JOB_GROUP_ERROR", tqCause::dropped, [&] {
            tqLockUserRow(db, userId);
            tqRequireAccountUser(db, accountId, userId);
        });
        return tqInsertUniqueName(db, {nameFree}, [&] {
            group.f_account_id.setValue(accountId);
            group.f_user_id.setValue(userId);
            group.f_job_group.setValue(name);
            group.f_description.setValue(description);
            group.f_type.setValue(static_cast<int32_t>(type));
            tqStep(u"IDS_ADD_JOB_GROUP_ERROR", tqCause::dropped, [&] { group.insert(); });
            return group.f_job_group_id.getValue().int64Value;
        });
    });
}

void tqMoveJobsToGroup(tqorm::tqDatabase* db, int64_t groupId, const String& jobIdList) {
    const String ids = tqIdListText(jobIdList, u"IDS_UPDATE_JOB_GROUP_ERROR");
    if (ids.isEmpty()) return;
    tqStep(u"IDS_UPDATE_JOB_GROUP_ERROR", tqCause::dropped, [&] {
        GroupOwner owner;
        if (!findGroupOwner(db, groupId, owner)) return;
        moveOwnersJobs(db, groupId, owner, ids);
    });
}

void tqAssignJobGroups(tqorm::tqDatabase* db, int64_t groupId, const String& jobIdList,
                       const std::vector<std::pair<String, String>>& moves) {
    // Every list is read before the first write.
    std::vector<Move> plan;
    plan.push_back(Move{groupId, tqIdListText(jobIdList, u"IDS_UPDATE_JOB_GROUP_ERROR")});
    for (const auto& move : moves) {
        const int64_t target = cpp::lang::Int64::getValue(move.first);
        plan.push_back(Move{target, tqIdListText(move.second, u"IDS_UPDATE_JOB_GROUP_ERROR")});
    }

    tqRunTransaction(db, [&] {
        tqStep(u"IDS_UPDATE_JOB_GROUP_ERROR", tqCause::dropped, [&] {
            GroupOwner owner;
            if (!findGroupOwner(db, groupId, owner)) return;
            for (const Move& move : plan) {
                if (move.ids.isEmpty()) continue;
                // A target of another account or user takes no job.
                GroupOwner targetOwner;
                if (move.target != groupId &&
                    (!findGroupOwner(db, move.target, targetOwner) || !(targetOwner == owner))) {
                    continue;
                }
                moveOwnersJobs(db, move.target, owner, move.ids);
            }
        });
    });
}

int64_t tqGetDefaultJobGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, tqJobGroupType type) {
    tqorm::tqTJobGroup group(db);
    group.f_account_id.setValue(accountId);
    group.f_user_id.setValue(userId);
    group.f_type.setValue(static_cast<int32_t>(type));
    group.f_default.setValue(1);
    tqFindRow(group, u"IDS_DEF_JOB_GROUP_NOT_EXISTS", tqCause::dropped);
    return group.f_job_group_id.getValue().int64Value;
}

int64_t tqJobDBManager::addGroup(int64_t accountId, int64_t userId, const String& name, const String& description,
                                 const String& jobIdList, const std::vector<std::pair<String, String>>& moves,
                                 tqJobGroupType type) {
    return tqRunTransaction(_database, [&] {
        const int64_t groupId = tqInsertJobGroup(_database, accountId, userId, name, description, type);
        tqAssignJobGroups(_database, groupId, jobIdList, moves);
        return groupId;
    });
}

void tqJobDBManager::editGroup(int64_t accountId, int64_t groupId, const String& name, const String& description,
                               const String& jobIdList, const std::vector<std::pair<String, String>>& moves) {
    tqorm::tqTJobGroup group(_database);
    tqRequireFits(name, group.f_job_group, u"IDS_MODIFY_JOB_GROUP_ERROR");
    tqRequireFits(description, group.f_description, u"IDS_MODIFY_JOB_GROUP_ERROR");
    // The group is checked, and locked against its deletion, in the
    // transaction that writes it.
    tqRunTransaction(_database, [&] {
        tqReadAccountRowLocked(group, group.f_job_group_id, group.f_account_id, groupId, accountId,
                               u"IDS_JOB_GROUP_NOT_EXITS");

        group.f_job_group.setValue(name);
        group.f_description.setValue(description);
        tqStep(u"IDS_MODIFY_JOB_GROUP_ERROR", tqCause::dropped, [&] { group.update(); });
        tqAssignJobGroups(_database, groupId, jobIdList, moves);
    });
}

int64_t tqJobDBManager::delGroup(int64_t accountId, int64_t userId, int64_t groupId) {
    // The group is checked in the transaction that deletes it, and locked
    // first: a job added or moved into it at the same moment either commits
    // before (and moves with the others) or waits and finds it gone.
    return tqRunTransaction(_database, [&] {
        tqorm::tqTJobGroup group(_database);
        tqLockWholeRow(_database, group,
                       (tqEquals(group.f_job_group_id, groupId) && tqEquals(group.f_account_id, accountId)) &&
                           tqEquals(group.f_user_id, userId),
                       u"IDS_JOB_GROUP_NOT_EXITS");
        if (group.f_default.getValue().intValue != 0) throw tqCatalogueError(u"IDS_DEF_JOB_GROUP_DEL_ERROR");
        const int64_t defaultId = tqGetDefaultJobGroup(
            _database, accountId, userId, static_cast<tqJobGroupType>(group.f_type.getValue().intValue));

        tqStep(u"IDS_MOVE_JOB_TO_GROUP_ERROR", tqCause::dropped, [&] {
            tqorm::tqTJob job;
            job.f_job_group_id.setValue(defaultId);
            tqUpdateWhere(_database, job, {&job.f_job_group_id}, tqEquals(job.f_job_group_id, groupId));
        });
        tqStep(u"IDS_DEL_JOB_GROUP_ERROR", tqCause::dropped, [&] { group.del(); });
        return defaultId;
    });
}

void tqJobDBManager::getJobGroupInfo(int64_t groupId, tqJobGroupTree& tree) {
    tqorm::tqTJobGroup group(_database);
    group.f_job_group_id.setValue(groupId);
    tqGetRow(group, u"IDS_SPECIAL_JOBGROUP_NOT_EXIST", tqCause::dropped);
    tqFillInfo(tree, group);
}
