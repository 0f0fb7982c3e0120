// Strategy groups: each account's groups of strategies, one of them its
// default group.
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
#include "jobs/job_steps.h"
#include "relmap/relmap.h"
#include "schema/strategy_tables.h"

int64_t tqCreateDefaultStrategyGroup(tqorm::tqDatabase* db, int64_t accountId) {
    // Every failure of the step is the mapping layer's: the catalogue's
    // texts are looked up without failing.
    return tqStep(u"IDS_CREATE_DEFAULT_STRATEGY_GROUP_FAILED", tqCause::kept, [&] {
        tqorm::tqTStrategyGroup group(db);
        group.f_account_id.setValue(accountId);
        group.f_strategy_group.setValue(
            tqFitColumn(tqLoadString(u"IDS_USER_DEFAULT_STRATEGY_GROUP"), group.f_strategy_group));
        group.f_default.setValue(1);
        group.f_description.setValue(
            tqFitColumn(tqLoadString(u"IDS_USER_DEFAULT_STRATEGY_GROUP_DES"), group.f_description));
        group.insert();
        return group.f_strategy_group_id.getValue().int64Value;
    });
}

namespace {

using cpp::lang::String;

// The account of strategy group `groupId`, whose row stays locked
// (strategies are about to move into it); false when there is no such group.
// A failing read raises its tqorm::tqORMException.
bool findGroupAccount(tqorm::tqDatabase* db, int64_t groupId, int64_t& accountId) {
    tqorm::tqTStrategyGroup group;
    if (!tqTryLockWholeRow(db, group, tqEquals(group.f_strategy_group_id, groupId))) return false;
    accountId = group.f_account_id.getValue().int64Value;
    return true;
}

// One statement: the strategies of `ids` (a parsed, non-empty id list)
// whose group belongs to account `accountId` go into group `groupId`.
// Raises tqorm::tqORMException.
void moveAccountsStrategies(tqorm::tqDatabase* db, int64_t groupId, int64_t accountId, const String& ids) {
    tqorm::tqTStrategy strategy;
    tqorm::tqTStrategyGroup current;
    strategy.f_strategy_group_id.setValue(groupId);
    tqUpdateByKey(db, tqUpdateOf({&strategy, &current}, {&strategy.f_strategy_group_id},
                                 tqorm::tqIn(strategy.f_strategy_id, ids) &&
                                     strategy.f_strategy_group_id == current.f_strategy_group_id &&
                                     tqEquals(current.f_account_id, accountId)));
}

// One move of tqAssignStrategyGroups, its list already parsed.
struct Move {
    int64_t target;
    String ids;
};

// The check that no group of the account but the one written is named
// `name`, the rows of `other`, through the account's index: the caller
// locks the account's row first.
tqNameCheck groupNameFree(const tqorm::tqTStrategyGroup& other, int64_t accountId, const String& name) {
    return tqAccountName(other, other.f_account_id, other.f_strategy_group, other.f_strategy_group_id, accountId,
                         name);
}

}  // namespace

bool tqIsStrategyGroupExist(tqorm::tqDatabase* db, int64_t accountId, const String& name) {
    const tqorm::tqTStrategyGroup other;
    return tqNameTakenLocked(db, groupNameFree(other, accountId, name), 0);
}

int64_t tqInsertStrategyGroup(tqorm::tqDatabase* db, int64_t accountId, const String& name,
                              const String& description) {
    tqorm::tqTStrategyGroup group(db);
    tqRequireFits(name, group.f_strategy_group, u"IDS_ADD_STRATEGY_GROUP_ERROR");
    tqRequireFits(description, group.f_description, u"IDS_ADD_STRATEGY_GROUP_ERROR");
    // The account's row owns its group names: a request for the same name
    // waits there until this one commits, then finds the name taken.
    const tqorm::tqTStrategyGroup other;
    const tqNameCheck nameFree = groupNameFree(other, accountId, name)
                                     .refusing(u"IDS_STRATEGY_GROUP_EXISTS")
                                     .failingAs(u"IDS_ADD_STRATEGY_GROUP_ERROR", tqCause::dropped);
    return tqRunTransaction(db, [&] {
        tqStep(u"IDS_ADD_STRATEGY_GROUP_ERROR", tqCause::dropped, [&] { tqLockAccountRow(db, accountId); });
        return tqInsertUniqueName(db, {nameFree}, [&] {
            group.f_account_id.setValue(accountId);
            group.f_strategy_group.setValue(name);
            group.f_description.setValue(description);
            tqStep(u"IDS_ADD_STRATEGY_GROUP_ERROR", tqCause::dropped, [&] { group.insert(); });
            return group.f_strategy_group_id.getValue().int64Value;
        });
    });
}

void tqMoveStrategiesToGroup(tqorm::tqDatabase* db, int64_t groupId, const String& strategyIdList) {
    const String ids = tqIdListText(strategyIdList, u"IDS_UPDATE_STRATEGY_GROUP_ERROR");
    if (ids.isEmpty()) return;
    tqStep(u"IDS_UPDATE_STRATEGY_GROUP_ERROR", tqCause::dropped, [&] {
        int64_t accountId = 0;
        if (!findGroupAccount(db, groupId, accountId)) return;
        moveAccountsStrategies(db, groupId, accountId, ids);
    });
}

void tqAssignStrategyGroups(tqorm::tqDatabase* db, int64_t groupId, const String& strategyIdList,
                            const std::vector<std::pair<String, String>>& moves) {
    // Every list is read before the first write.
    std::vector<Move> plan;
    plan.push_back(Move{groupId, tqIdListText(strategyIdList, u"IDS_UPDATE_STRATEGY_GROUP_ERROR")});
    for (const auto& move : moves) {
        const int64_t target = cpp::lang::Int64::getValue(move.first);
        plan.push_back(Move{target, tqIdListText(move.second, u"IDS_UPDATE_STRATEGY_GROUP_ERROR")});
    }

    tqRunTransaction(db, [&] {
        tqStep(u"IDS_UPDATE_STRATEGY_GROUP_ERROR", tqCause::dropped, [&] {
            int64_t accountId = 0;
            if (!findGroupAccount(db, groupId, accountId)) return;
            for (const Move& move : plan) {
                if (move.ids.isEmpty()) continue;
                // A target of another account takes no strategy.
                int64_t targetAccount = 0;
                if (move.target != groupId &&
                    (!findGroupAccount(db, move.target, targetAccount) || targetAccount != accountId)) {
                    continue;
                }
                moveAccountsStrategies(db, move.target, accountId, move.ids);
            }
        });
    });
}

int64_t tqGetDefaultStrategyGroup(tqorm::tqDatabase* db, int64_t accountId) {
    tqorm::tqTStrategyGroup group(db);
    group.f_account_id.setValue(accountId);
    group.f_default.setValue(1);
    tqFindRow(group, u"IDS_DEF_STRATEGY_GROUP_NOT_EXISTS", tqCause::dropped);
    return group.f_strategy_group_id.getValue().int64Value;
}

int64_t tqJobDBManager::addStrategyGroup(int64_t accountId, const String& name, const String& description,
                                         const String& strategyIdList,
                                         const std::vector<std::pair<String, String>>& moves) {
    return tqRunTransaction(_database, [&] {
        const int64_t groupId = tqInsertStrategyGroup(_database, accountId, name, description);
        tqAssignStrategyGroups(_database, groupId, strategyIdList, moves);
        return groupId;
    });
}

void tqJobDBManager::editStrategyGroup(int64_t accountId, int64_t groupId, const String& name,
                                       const String& description, const String& strategyIdList,
                                       const std::vector<std::pair<String, String>>& moves) {
    tqorm::tqTStrategyGroup group(_database);
    tqRequireFits(name, group.f_strategy_group, u"IDS_MODIFY_STRATEGY_GROUP_ERROR");
    tqRequireFits(description, group.f_description, u"IDS_MODIFY_STRATEGY_GROUP_ERROR");
    // The group is checked, and locked against its deletion, in the
    // transaction that writes it.
    tqRunTransaction(_database, [&] {
        tqReadAccountRowLocked(group, group.f_strategy_group_id, group.f_account_id, groupId, accountId,
                               u"IDS_STRATEGY_GROUP_NOT_EXITS");

        group.f_strategy_group.setValue(name);
        group.f_description.setValue(description);
        tqStep(u"IDS_MODIFY_STRATEGY_GROUP_ERROR", tqCause::dropped, [&] { group.update(); });
        tqAssignStrategyGroups(_database, groupId, strategyIdList, moves);
    });
}

int64_t tqJobDBManager::delStrategyGroup(int64_t accountId, int64_t groupId) {
    // The group is checked in the transaction that deletes it, and locked
    // before its strategies move: a strategy added or moved into it at the
    // same moment either commits first (and moves with the others) or waits
    // and finds it gone. The default group is never deleted (this refuses
    // it), so it is read without a lock.
    return tqRunTransaction(_database, [&] {
        const int64_t defaultId = tqGetDefaultStrategyGroup(_database, accountId);
        if (groupId == defaultId) throw tqCatalogueError(u"IDS_DEF_STRATEGY_GROUP_DEL_ERROR");
        tqorm::tqTStrategyGroup group(_database);
        tqReadAccountRowLocked(group, group.f_strategy_group_id, group.f_account_id, groupId, accountId,
                               u"IDS_STRATEGY_GROUP_NOT_EXITS");

        tqStep(u"IDS_MOVE_STRATEGY_TO_GROUP_ERROR", tqCause::dropped, [&] {
            tqorm::tqTStrategy strategy;
            strategy.f_strategy_group_id.setValue(defaultId);
            tqUpdateWhere(_database, strategy, {&strategy.f_strategy_group_id},
                          tqEquals(strategy.f_strategy_group_id, groupId));
        });
        tqStep(u"IDS_DEL_STRATEGY_GROUP_ERROR", tqCause::dropped, [&] { group.del(); });
        return defaultId;
    });
}
