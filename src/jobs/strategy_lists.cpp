// Strategy lists: the strategies a user may use, and an account's strategy
// groups with their strategies.
#include <memory>
#include <vector>

#include "core/row_reads.h"
#include "jobs/job_manager.h"
#include "relmap/relmap.h"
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
    tqorm::tqSelect select;
    select.addSource(strategy);
    select.addSource(group);
    select.fields.push_back(&strategy.f_strategy_id);
    if (all) {
        select.condition = tqorm::tqRawExpr(strategy.f_strategy_type == type &&
                                            strategy.f_strategy_group_id == group.f_strategy_group_id &&
                                            group.f_account_id == String::toString(accountId));
        select.orderBy.emplace_back(true, &strategy.f_strategy_id);
    } else {
        // A grant counts only for a strategy of the account.
        select.addSource(grant);
        select.condition = tqorm::tqRawExpr(strategy.f_strategy_type == type &&
                                            strategy.f_strategy_id == grant.f_strategy_id &&
                                            grant.f_user_id == String::toString(userId) &&
                                            strategy.f_strategy_group_id == group.f_strategy_group_id &&
                                            group.f_account_id == String::toString(accountId));
        select.orderBy.emplace_back(true, &grant.f_user_strategy_id);
    }
    return tqSelectIds(db, select);
}

}  // namespace

void tqJobDBManager::getStrategiesForUser(int64_t accountId, int64_t userId, const String& type,
                                          std::vector<tqStrategyInfo*>& strategies) {
    strategies.clear();
    tqorm::tqTUser user(_database);
    user.f_user_id.setValue(userId);
    user.f_account_id.setValue(accountId);
    try {
        if (!user.tryGet()) return;
    } catch (const tqorm::tqORMException&) {
        return;
    }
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
    tqorm::tqSelect groupSelect;
    groupSelect.addSource(group);
    groupSelect.fields = {&group.f_strategy_group_id, &group.f_strategy_group, &group.f_description};
    groupSelect.condition = tqorm::tqRawExpr(group.f_account_id == String::toString(accountId));
    groupSelect.orderBy.emplace_back(true, &group.f_strategy_group_id);
    std::vector<tqorm::tqRecord> groupRows;
    _database->execute(groupSelect, &groupRows);

    for (const tqorm::tqRecord& groupRow : groupRows) {
        tqStrategyGroupTree tree;
        tree.id = groupRow.toInt64(0);
        tree.name = groupRow.toString(1);
        // A group without description has none, not the text "NULL".
        tree.description = groupRow.isNull(2) ? String() : groupRow.toString(2);

        tqorm::tqTStrategy strategy;
        tqorm::tqSelect select;
        select.addSource(strategy);
        select.fields = {&strategy.f_strategy_id, &strategy.f_strategy_name, &strategy.f_strategy_type,
                         &strategy.f_description};
        select.condition = tqorm::tqRawExpr(strategy.f_strategy_group_id == String::toString(tree.id));
        select.orderBy.emplace_back(true, &strategy.f_strategy_id);
        std::vector<tqorm::tqRecord> rows;
        _database->execute(select, &rows);
        for (const tqorm::tqRecord& row : rows) {
            tqStrategyTree member;
            member.id = row.toInt64(0);
            member.name = row.toString(1);
            member.type = row.toString(2);
            member.description = row.isNull(3) ? String() : row.toString(3);
            tree.members.push_back(member);
        }
        groups.push_back(tree);
    }
}
