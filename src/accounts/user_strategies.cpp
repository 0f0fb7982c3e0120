// Authorised strategies: which strategies a user may use.
#include <set>
#include <vector>

#include "accounts/user_manager.h"
#include "accounts/user_steps.h"
#include "core/id_list.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/row_reads.h"
#include "core/transaction.h"
#include "corra/number.h"
#include "jobs/job_manager.h"
#include "relmap/relmap.h"
#include "schema/strategy_tables.h"

using cpp::lang::String;

void tqInsertUserStrategy(tqorm::tqDatabase* db, int64_t userId, int64_t strategyId) {
    tqorm::tqTUserStrategy row(db);
    row.f_user_id.setValue(userId);
    row.f_strategy_id.setValue(strategyId);
    tqStep(u"IDS_INSERT_USER_STRATEGY_ERROR", tqCause::dropped, [&] { row.insert(); });
}

String tqGetAuthenStrategyIds(tqorm::tqDatabase* db, const String& userIdList) {
    tqorm::tqTUserStrategy grant;
    return tqJoinValuesOfIds(db, grant.f_user_id, grant.f_strategy_id, userIdList, u",",
                             u"IDS_GET_AUTHEN_STRATEGY_ERROR");
}

String tqClearAuthenTactics(tqorm::tqDatabase* db, const String& userIdList) {
    if (userIdList.isEmpty()) return String();
    // Deleted by key: only these rows are locked.
    tqorm::tqTUserStrategy grant;
    const tqOwnedRows rows = tqReadOwnedRows(db, grant.f_user_strategy_id, grant.f_user_id, grant.f_strategy_id,
                                             userIdList, u"IDS_GET_AUTHEN_STRATEGY_ERROR");
    const String oldNames = tqGetStrategyNames(db, rows.values);
    tqDeleteWhereIn(db, grant.f_user_strategy_id, rows.keys, u"IDS_CLEAR_AUTHEN_TATICS_ERROR");
    return oldNames;
}

void tqAddStrategyToGroupNode(tqorm::tqDatabase* db, int64_t strategyGroupId, const tqMemberInfo& member,
                              std::vector<tqGroupInfo>& groups) {
    tqGroupInfo* node = nullptr;
    for (tqGroupInfo& group : groups) {
        if (cpp::lang::Int64::getValue(group.id) == strategyGroupId) {
            node = &group;
            break;
        }
    }
    if (node == nullptr) {
        tqorm::tqTStrategyGroup row(db);
        row.f_strategy_group_id.setValue(strategyGroupId);
        tqGetRow(row, u"IDS_GET_STRATEGY_GROUP_INFO_ERROR", tqCause::dropped);
        tqGroupInfo group;
        group.id = String::toString(row.f_strategy_group_id.getValue().int64Value);
        group.name = row.f_strategy_group.getValue().text;
        groups.push_back(group);
        node = &groups.back();
    }
    node->members.push_back(member);
}

void tqLoadStrategyTree(tqorm::tqDatabase* db, int64_t accountId, const String& strategyIdList,
                        std::vector<tqGroupInfo>& groups, bool authorised) {
    if (authorised && strategyIdList.isEmpty()) return;
    tqorm::tqTStrategy strategy;
    tqorm::tqTStrategyGroup group;
    const tqRows rows = tqStep(u"IDS_GET_TACTIC_INFO_ERROR", tqCause::dropped, [&] {
        const tqorm::tqRawExpr ofAccount(tqEquals(group.f_account_id, accountId) &&
                                         group.f_strategy_group_id == strategy.f_strategy_group_id);
        tqorm::tqRawExpr where = ofAccount;
        if (!strategyIdList.isEmpty()) {
            const tqorm::tqRawExpr listed(
                tqorm::tqIn(strategy.f_strategy_id, tqIdListText(strategyIdList, u"IDS_GET_TACTIC_INFO_ERROR")));
            where = authorised ? tqorm::tqRawExpr(ofAccount && listed) : tqorm::tqRawExpr(ofAccount && !listed);
        }
        // Strategies by key, so the tree comes out the same on every call.
        const tqorm::tqSelect select = tqSelectOf(
            {&strategy, &group}, {&strategy.f_strategy_id, &strategy.f_strategy_name, &strategy.f_strategy_group_id},
            where, {tqAscending(strategy.f_strategy_id)});
        return tqSelectRows(db, select);
    });
    rows.forEach([&] {
        tqMemberInfo member;
        member.id = String::toString(strategy.f_strategy_id.getValue().int64Value);
        member.name = strategy.f_strategy_name.getValue().text;
        tqAddStrategyToGroupNode(db, strategy.f_strategy_group_id.getValue().int64Value, member, groups);
    });
}

int64_t tqUserDBManager::getAuthenTactics(int64_t accountId, int64_t userId, int64_t /*unused*/,
                                          std::vector<tqGroupInfo>& groups) {
    groups.clear();
    tqLoadStrategyTree(_database, accountId, tqGetAuthenStrategyIds(_database, String::toString(userId)), groups, true);
    return 0;
}

int64_t tqUserDBManager::getUnauthenTactics(int64_t accountId, bool isGroup, int64_t userId, int64_t /*unused*/,
                                            std::vector<tqGroupInfo>& groups) {
    groups.clear();
    const String held = isGroup ? String() : tqGetAuthenStrategyIds(_database, String::toString(userId));
    tqLoadStrategyTree(_database, accountId, held, groups, false);
    return 0;
}

namespace {

// Refuses, before anything is written, a listed id that is not a strategy
// of the account (in one of its strategy groups): another account's
// strategy, and an id that no strategy has, since the next strategy some
// account adds would take it. The listed strategies stay share-locked until
// the transaction ends: a deletion of one of them, which locks it for
// writing before it clears its grants, runs before (the strategy is refused
// here) or after (and clears the grants written here), while grants of one
// strategy to other users are written side by side.
void requireAccountStrategies(tqorm::tqDatabase* db, int64_t accountId, const std::vector<int64_t>& strategyIds) {
    const std::set<int64_t> listed(strategyIds.begin(), strategyIds.end());
    if (listed.empty()) return;
    const String key = u"IDS_INSERT_USER_STRATEGY_ERROR";
    tqorm::tqTStrategy strategy;
    tqorm::tqTStrategyGroup group;
    const String ids = tqorm::tqFormatIdList(strategyIds);
    const bool own = tqStep(key, tqCause::dropped, [&] {
        // The account's own, read plainly through the strategies' groups (a
        // strategy never moves to another account's group); then the
        // strategies alone locked, not every group of the account that the
        // join reads.
        const int64_t ofAccount =
            tqCount(db, tqSelectOf({&strategy, &group}, {},
                                   tqorm::tqIn(strategy.f_strategy_id, ids) &&
                                       group.f_strategy_group_id == strategy.f_strategy_group_id &&
                                       tqEquals(group.f_account_id, accountId)));
        return ofAccount == static_cast<int64_t>(listed.size()) &&
               tqLockRowsByKey(db, tqSelectOf(strategy, {&strategy.f_strategy_id},
                                              tqorm::tqIn(strategy.f_strategy_id, ids)),
                               true)
                       .size() == listed.size();
    });
    if (!own) throw tqCatalogueError(key);
}

}  // namespace

String tqUserDBManager::editAuthenTatics(int64_t accountId, bool isGroup, int64_t id, const String& strategyIdList) {
    std::vector<int64_t> userIds;
    const String userIdList = tqGetEditUserSet(_database, accountId, isGroup, id, userIds);
    if (userIdList.isEmpty()) return String::EMPTY;
    const std::vector<int64_t> strategyIds = tqParseIdList(strategyIdList);
    const String strategies = tqorm::tqFormatIdList(strategyIds);

    return tqRunTransaction(_database, [&] {
        // The users first, then the strategies, all locked and tested in
        // the write's transaction before anything is written.
        std::vector<int64_t> users = userIds;
        String userList = userIdList;
        const String userNames = tqLockEditUsers(_database, isGroup, users, userList);
        if (users.empty()) return String(String::EMPTY);
        requireAccountStrategies(_database, accountId, strategyIds);
        const String oldNames = tqClearAuthenTactics(_database, userList);
        String description;
        if (strategyIds.empty()) {
            description = String::format(tqLoadString(u"IDS_CLEAR_AUTH_TACTICS"), userNames, oldNames);
        } else {
            for (const int64_t userId : users) {
                for (const int64_t strategyId : strategyIds) tqInsertUserStrategy(_database, userId, strategyId);
            }
            const String newNames = tqGetStrategyNames(_database, strategies);
            const String removed = tqSubtractList(oldNames, newNames);
            description = removed.isEmpty()
                              ? String::format(tqLoadString(u"IDS_EDIT_AUTH_TACTICS2"), userNames, newNames)
                              : String::format(tqLoadString(u"IDS_EDIT_AUTH_TACTICS"), userNames, newNames, removed);
        }
        return description;
    });
}
