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

// Whether a strategy of the account's `groups` (accountGroups) other than
// `exceptId` (0: none excepted) is named `name` (tqNameInGroups). Plain,
// the first look of a write before it stores the name; `locked`, once the
// write has stored the name in its own strategy `exceptId`, with the
// account's row, the owner of its strategy names and groups, locked first
// (a locking read before the insert would hold the gap after the newest
// group, which every new group's strategies share). Raises
// tqorm::tqORMException.
bool nameTaken(tqorm::tqDatabase* db, const std::vector<int64_t>& groups, const String& name, int64_t exceptId,
               bool locked) {
    tqorm::tqTStrategy strategy;
    return tqNameInGroups(db, strategy, strategy.f_strategy_group_id, strategy.f_strategy_name,
                          strategy.f_strategy_id, groups, name, exceptId, locked);
}

// The account's strategy groups, read plainly once per write (the caller
// locks the account's row first, so no group is added meanwhile). Raises
// tqorm::tqORMException.
std::vector<int64_t> accountGroups(tqorm::tqDatabase* db, int64_t accountId) {
    tqorm::tqTStrategyGroup group;
    return tqSelectIds(db, tqSelectOf(group, {&group.f_strategy_group_id}, tqEquals(group.f_account_id, accountId)));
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
    return nameTaken(db, accountGroups(db, accountId), strategy.name, 0, false);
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
            // writes the strategy; the account's row, locked first, holds the
            // account's strategy names: looked at plainly, then again with a
            // lock once the strategy's row bears the name.
            tqLockAccountRow(_database, accountId);
            if (!tqIsStrategyGroupInAccount(_database, accountId, strategy)) {
                throw tqCatalogueError(u"IDS_ADD_STRATEGY_FAILED1");
            }
            const std::vector<int64_t> groups = accountGroups(_database, accountId);
            if (nameTaken(_database, groups, strategy.name, 0, false)) {
                throw tqCatalogueError(u"IDS_ADD_STRATEGY_FAILED2");
            }
            requireStrategyTextsFit(strategy, true, u"IDS_ADD_STRATEGY_FAILED");

            tqorm::tqTStrategy row(_database);
            tqFillRow(row, strategy);
            tqStep(u"IDS_ADD_STRATEGY_FAILED", tqCause::kept, [&] { row.insert(); });
            strategy.strategyId = row.f_strategy_id.getValue().int64Value;
            if (nameTaken(_database, groups, strategy.name, strategy.strategyId, true)) {
                throw tqCatalogueError(u"IDS_ADD_STRATEGY_FAILED2");
            }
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
    // transaction that writes; the account's row, locked first, holds the
    // account's strategy names: the name is looked at plainly, then again
    // with a lock once the strategy's row bears it.
    tqRunTransaction(_database, [&] {
        tqLockAccountRow(_database, accountId);
        if (!tqIsStrategyGroupInAccount(_database, accountId, strategy)) {
            throw tqCatalogueError(u"IDS_EDIT_STRATEGY_FAILED1");
        }
        const std::vector<int64_t> groups = accountGroups(_database, accountId);
        if (nameTaken(_database, groups, strategy.name, 0, false) &&
            nameTaken(_database, groups, strategy.name, strategy.strategyId, false)) {
            throw tqCatalogueError(u"IDS_EDIT_STRATEGY_FAILED2");
        }
        requireStrategyTextsFit(strategy, false, u"IDS_EDIT_STRATEGY_FAILED");
        tqorm::tqTStrategy row(_database);
        getAccountsStrategy(_database, accountId, strategy.strategyId, row, u"IDS_STRATEGY_GROUP_NOT_EXITS");

        row.f_strategy_group_id.setValue(strategy.groupId);
        row.f_media_svr_id.setValue(tqStrategyMediaSvr(strategy));
        row.f_strategy_name.setValue(strategy.name);
        row.f_description.setValue(strategy.description);
        tqStep(u"IDS_EDIT_STRATEGY_FAILED", tqCause::kept, [&] { row.update(); });
        if (nameTaken(_database, groups, strategy.name, strategy.strategyId, true)) {
            throw tqCatalogueError(u"IDS_EDIT_STRATEGY_FAILED2");
        }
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
