// Strategy lists: the strategies a user may use, and an account's strategy
// groups with their strategies.
#include <cstddef>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "core/id_index.h"
#include "core/queries.h"
#include "core/row_reads.h"
#include "jobs/job_manager.h"
#include "jobs/strategy_rows.h"
#include "relmap/relmap.h"
#include "schema/schema_generator.h"
#include "schema/strategy_tables.h"
#include "schema/user_tables.h"

using cpp::lang::String;

namespace {

// The ids of the strategies of kind `type` in the account: all of them
// (`all`), or those granted to user `userId` (once per grant row).
std::vector<int64_t> strategyIdsOfKind(tqorm::tqDatabase* db, int64_t accountId, bool all, int64_t userId,
                                       const String& type) {
    tqorm::tqTStrategy strategy;
    tqorm::tqTStrategyGroup group;
    tqorm::tqTUserStrategy grant;
    if (all) {
        const tqorm::tqSelect select = tqSelectOf({&strategy, &group}, {&strategy.f_strategy_id},
                                                  strategy.f_strategy_type == type &&
                                                      strategy.f_strategy_group_id == group.f_strategy_group_id &&
                                                      tqEquals(group.f_account_id, accountId),
                                                  {tqAscending(strategy.f_strategy_id)});
        return tqSelectIds(db, select);
    }
    // A grant counts only for a strategy of the account.
    const tqorm::tqSelect select = tqSelectOf({&strategy, &group, &grant}, {&strategy.f_strategy_id},
                                              strategy.f_strategy_type == type &&
                                                  strategy.f_strategy_id == grant.f_strategy_id &&
                                                  tqEquals(grant.f_user_id, userId) &&
                                                  strategy.f_strategy_group_id == group.f_strategy_group_id &&
                                                  tqEquals(group.f_account_id, accountId),
                                              {tqAscending(grant.f_user_strategy_id)});
    return tqSelectIds(db, select);
}

}  // namespace

void tqJobDBManager::getStrategiesForUser(int64_t accountId, int64_t userId, const String& type,
                                          std::vector<tqStrategyInfo*>& strategies) {
    strategies.clear();
    tqorm::tqTUser user(_database);
    user.f_user_id.setValue(userId);
    user.f_account_id.setValue(accountId);
    // A user that cannot be read is unknown: no strategies.
    if (!tqIgnoringFailure<tqorm::tqORMException>(false, [&] { return user.tryGet(); })) return;
    // Only this exact name is the administrator here; "Admin" is not.
    const bool isAdmin = user.f_user.getValue().text == String(u"admin");

    for (int64_t id : strategyIdsOfKind(_database, accountId, isAdmin, userId, type)) {
        std::unique_ptr<tqStrategyInfo> record(new tqStrategyInfo());
        record->strategyId = id;
        getStrategyInfo(accountId, *record);
        strategies.push_back(record.get());
        record.release();
    }
}

void tqJobDBManager::getStrategyList(int64_t accountId, std::vector<tqStrategyGroupTree>& groups) {
    tqorm::tqTStrategyGroup group;
    const tqRows groupRows = tqSelectRows(
        _database, tqSelectOf(group, tqStrategyGroupListColumns(group), tqEquals(group.f_account_id, accountId),
                              {tqAscending(group.f_strategy_group_id)}));
    // A group or strategy without description has none, not the text "NULL".
    std::vector<tqStrategyGroupTree> trees = groupRows.map([&] { return tqInfoOf<tqStrategyGroupTree>(group); });
    if (trees.empty()) return;

    // The strategies of every group in one statement, group by group, each
    // group's in id order: the order of the group's index, so the server
    // sorts nothing. The trees are appended only once all are read.
    const tqIdIndex treeOf = tqIndexById(trees);
    tqorm::tqTStrategy strategy;
    std::vector<tqorm::tqField*> columns{&strategy.f_strategy_group_id};
    for (tqorm::tqField* column : tqStrategyListColumns(strategy)) columns.push_back(column);
    tqorm::tqSelect select =
        tqSelectOf(strategy, columns, tqorm::tqIn(strategy.f_strategy_group_id, tqorm::tqFormatIdList(treeOf.ids)),
                   {tqAscending(strategy.f_strategy_group_id), tqAscending(strategy.f_strategy_id)});
    // Named, as the server would not: when the groups hold most strategies
    // it reads the whole table and sorts it instead.
    select.forceIndex = kelvo::schema::referenceIndex(strategy.f_strategy_group_id);
    const tqRows rows = tqSelectRows(_database, select);
    rows.forEach([&] {
        trees[treeOf.at.at(strategy.f_strategy_group_id.getValue().int64Value)].members.push_back(
            tqInfoOf<tqStrategyTree>(strategy));
    });
    groups.insert(groups.end(), std::make_move_iterator(trees.begin()), std::make_move_iterator(trees.end()));
}
