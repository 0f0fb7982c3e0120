// Strategies: creating, editing and reading them. A strategy belongs to an
// account through its group.
#include <vector>

#include "core/account_lookups.h"
#include "core/column_text.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/row_reads.h"
#include "core/transaction.h"
#include "jobs/job_manager.h"
#include "jobs/job_steps.h"
#include "jobs/strategy_rows.h"
#include "relmap/relmap.h"
#include "schema/strategy_tables.h"

using cpp::lang::String;

namespace {

// The check that no strategy of the account's `groups` (accountGroups) but
// the one written is named `name`, the rows of `other`: through the groups'
// own index (tqNameInGroups), with the account's row, the owner of its
// strategy names and groups, locked first. A failing look raises
// tqorm::tqORMException.
tqNameCheck strategyNameFree(tqorm::tqTStrategy& other, const std::vector<int64_t>& groups, const String& name) {
    return tqNameInGroups(other, other.f_strategy_group_id, other.f_strategy_name, other.f_strategy_id, groups, name);
}

// The account's strategy groups, read plainly once per write (the caller
// locks the account's row first, so no group is added meanwhile). Raises
// tqorm::tqORMException.
std::vector<int64_t> accountGroups(tqorm::tqDatabase* db, int64_t accountId) {
    tqorm::tqTStrategyGroup group;
    return tqSelectIds(db, tqSelectOf(group, {&group.f_strategy_group_id}, tqEquals(group.f_account_id, accountId)));
}

// The first steps of a write of the strategy's name: the account's row,
// the owner of its strategy names and groups, locked; the strategy's group
// checked as one of the account's (else `groupKey`); the check of the name
// in the account's groups, the rows of `other`, refusing a taken one with
// `takenKey`. Raises tqorm::tqORMException.
tqNameCheck lockForName(tqorm::tqDatabase* db, int64_t accountId, const tqStrategyInfo& strategy,
                        tqorm::tqTStrategy& other, const char16_t* groupKey, const char16_t* takenKey) {
    tqLockAccountRow(db, accountId);
    if (!tqIsStrategyGroupInAccount(db, accountId, strategy)) throw tqCatalogueError(groupKey);
    return strategyNameFree(other, accountGroups(db, accountId), strategy.name).refusing(takenKey);
}

// Host texts of a strategy that must fit their columns, checked before any
// write.
void requireStrategyTextsFit(const tqStrategyInfo& strategy, bool withType, const char16_t* key) {
    tqorm::tqTStrategy row;
    tqRequireFits(strategy.name, row.f_strategy_name, key);
    if (withType) tqRequireFits(strategy.type, row.f_strategy_type, key);
    tqRequireFits(strategy.description, row.f_description, key);
}

// Loads the row of the account's strategy `strategyId` into `row`, locked
// until the transaction ends so that the strategy is not deleted under the
// write; false when the account has no such strategy. While the strategy is
// locked it stays in its group (a move writes its row) and the group's
// account never changes, so the group is read without a lock. Raises
// tqorm::tqORMException.
bool loadAccountsStrategy(tqorm::tqDatabase* db, int64_t accountId, int64_t strategyId, tqorm::tqTStrategy& row) {
    if (!tqTryLockWholeRow(db, row, tqEquals(row.f_strategy_id, strategyId))) return false;
    tqorm::tqTStrategyGroup group(db);
    group.f_strategy_group_id.setValue(row.f_strategy_group_id.getValue().int64Value);
    group.f_account_id.setValue(accountId);
    return group.tryGet();
}

// Loads the whole row of the account's strategy `strategyId` into `row`, in
// one select over the strategy and its group. No such strategy of the
// account (one of another account included) raises the mapping layer's "no
// row" (TQ_ERR_NO_ROW), as a get by the key alone does for an unknown id; a
// failing select raises its tqorm::tqORMException.
void loadAccountsStrategyRow(tqorm::tqDatabase* db, int64_t accountId, int64_t strategyId,
                             tqorm::tqTStrategy& row) {
    tqorm::tqTStrategyGroup group;
    tqorm::tqSelect select = tqSelectOf({&row, &group}, row.fields,
                                        (tqEquals(row.f_strategy_id, strategyId) &&
                                         group.f_strategy_group_id == row.f_strategy_group_id) &&
                                            tqEquals(group.f_account_id, accountId));
    select.limit = 1;
    if (!tqTryReadRow(db, select)) {
        throw tqorm::tqORMException(
            String::format(u"the account has no strategy %s", String::toString(strategyId)), tqorm::TQ_ERR_NO_ROW);
    }
}

// loadAccountsStrategy where every failure, no such strategy included, is
// the step's `key`.
void getAccountsStrategy(tqorm::tqDatabase* db, int64_t accountId, int64_t strategyId, tqorm::tqTStrategy& row,
                         const char16_t* key) {
    const bool found =
        tqStep(key, tqCause::dropped, [&] { return loadAccountsStrategy(db, accountId, strategyId, row); });
    if (!found) throw tqCatalogueError(key);
}

}  // namespace

cpp::lang::String tqGetStrategyNames(tqorm::tqDatabase* db, const cpp::lang::String& strategyIdList) {
    tqorm::tqTStrategy strategy;
    return tqJoinNamesOfIds(db, strategy.f_strategy_id, strategy.f_strategy_name, strategyIdList,
                            u"IDS_GET_STRATEGY_NAME_ERROR");
}

bool tqIsStrategyGroupInAccount(tqorm::tqDatabase* db, int64_t accountId, const tqStrategyInfo& strategy) {
    tqorm::tqTStrategyGroup group;
    // A group that cannot be read is no group of the account.
    return tqIgnoringFailure<tqorm::tqORMException>(false, [&] {
        return tqIsAccountRow(db, group, group.f_strategy_group_id, group.f_account_id, strategy.groupId, accountId);
    });
}

bool tqIsStrategyNameUsed(tqorm::tqDatabase* db, int64_t accountId, const tqStrategyInfo& strategy) {
    tqorm::tqTStrategy other;
    return tqNameTaken(db, strategyNameFree(other, accountGroups(db, accountId), strategy.name), 0);
}

bool tqIsStrategyInAccount(tqorm::tqDatabase* db, int64_t accountId, int64_t strategyId, bool shared) {
    tqorm::tqTStrategy strategy;
    // The strategy alone is locked, shared or for writing: while it is, it
    // stays in its group (a move writes its row), the group stays (its
    // deletion moves the strategy first) and the group's account never
    // changes.
    if (!tqLockRow(db, strategy, strategy.f_strategy_id, strategyId, shared)) return false;
    tqorm::tqTStrategyGroup group;
    tqorm::tqSelect select = tqSelectOf({&strategy, &group}, {&strategy.f_strategy_id},
                                        (tqEquals(strategy.f_strategy_id, strategyId) &&
                                         group.f_strategy_group_id == strategy.f_strategy_group_id) &&
                                            tqEquals(group.f_account_id, accountId));
    select.limit = 1;
    return tqTryReadRow(db, select);
}

void tqJobDBManager::addStrategy(int64_t accountId, tqStrategyInfo& strategy) {
    // The record takes the new id only when the strategy is stored whole.
    const int64_t previousId = strategy.strategyId;
    try {
        tqRunTransaction(_database, [&] {
            // The group is checked, and stays locked, in the transaction that
            // writes the strategy; the name is checked around the insert.
            tqorm::tqTStrategy other;
            const tqNameCheck nameFree = lockForName(_database, accountId, strategy, other,
                                                     u"IDS_ADD_STRATEGY_FAILED1", u"IDS_ADD_STRATEGY_FAILED2");
            tqInsertUniqueName(_database, {nameFree}, [&] {
                requireStrategyTextsFit(strategy, true, u"IDS_ADD_STRATEGY_FAILED");
                tqorm::tqTStrategy row(_database);
                tqFillRow(row, strategy);
                tqStep(u"IDS_ADD_STRATEGY_FAILED", tqCause::kept, [&] { row.insert(); });
                strategy.strategyId = row.f_strategy_id.getValue().int64Value;
                return strategy.strategyId;
            });
            // A new strategy: its filters and plans are inserted without
            // deleting any first.
            tqSaveStrategyFilters(_database, strategy, true);
            tqSaveStrategyPlans(_database, strategy, true);
        });
    } catch (...) {
        strategy.strategyId = previousId;
        throw;
    }
}

void tqJobDBManager::editStrategy(int64_t accountId, tqStrategyInfo& strategy) {
    // The strategy and its new group are checked, and stay locked, in the
    // transaction that writes; the name is checked around the update.
    tqRunTransaction(_database, [&] {
        tqorm::tqTStrategy other;
        const tqNameCheck nameFree = lockForName(_database, accountId, strategy, other, u"IDS_EDIT_STRATEGY_FAILED1",
                                                 u"IDS_EDIT_STRATEGY_FAILED2");
        tqRenameUniqueName(_database, {nameFree}, strategy.strategyId, [&] {
            requireStrategyTextsFit(strategy, false, u"IDS_EDIT_STRATEGY_FAILED");
            tqorm::tqTStrategy row(_database);
            getAccountsStrategy(_database, accountId, strategy.strategyId, row, u"IDS_STRATEGY_GROUP_NOT_EXITS");

            row.f_strategy_group_id.setValue(strategy.groupId);
            row.f_media_svr_id.setValue(tqStrategyMediaSvr(strategy));
            row.f_strategy_name.setValue(strategy.name);
            row.f_description.setValue(strategy.description);
            tqStep(u"IDS_EDIT_STRATEGY_FAILED", tqCause::kept, [&] { row.update(); });
        });
    });
}

void tqJobDBManager::editStrategyOption(int64_t accountId, tqStrategyInfo& strategy) {
    tqRunTransaction(_database, [&] {
        tqorm::tqTStrategy row(_database);
        getAccountsStrategy(_database, accountId, strategy.strategyId, row, u"IDS_STRATEGY_GROUP_NOT_EXITS");

        row.f_compress.setValue(strategy.compress);
        row.f_max_connect.setValue(strategy.maxConnect);
        tqStep(u"IDS_EDIT_STRATEGY_OPTION_FAILED", tqCause::kept, [&] { row.update(); });
        tqSaveStrategyFilters(_database, strategy);
    });
}

void tqJobDBManager::getStrategyInfo(int64_t accountId, tqStrategyInfo& strategy) {
    tqorm::tqTStrategy row(_database);
    tqStep(u"IDS_SPECIAL_STRATEGY_NOT_EXIST", tqCause::kept,
           [&] { loadAccountsStrategyRow(_database, accountId, strategy.strategyId, row); });
    tqFillInfo(strategy, row);
    tqLoadStrategyFilters(_database, strategy);
    tqLoadStrategyPlans(_database, strategy);
}
