// User lists: an account's users, paged and grouped by user group, for the
// user management, the logs, the audit, sharing and searching.
#include <vector>

#include "accounts/user_lists.h"
#include "accounts/user_manager.h"
#include "accounts/user_rows.h"
#include "accounts/user_steps.h"
#include "core/library.h"
#include "core/paging.h"
#include "core/queries.h"
#include "core/row_reads.h"
#include "relmap/relmap.h"
#include "schema/user_admin_tables.h"
#include "schema/user_tables.h"

using cpp::lang::String;

namespace {


// "account = accountId and f_user <> each name", built left to right.
tqorm::tqRawExpr accountUsersExcept(const tqorm::tqTUser& user, int64_t accountId,
                                    std::initializer_list<const char16_t*> leftOut) {
    tqorm::tqRawExpr condition = tqEquals(user.f_account_id, accountId);
    for (const char16_t* name : leftOut) condition = tqorm::tqRawExpr(condition && user.f_user != String(name));
    return condition;
}

// One page of the account's users other than `leftOut`, from `position`, in
// key order, so that consecutive pages neither overlap nor skip a user; its
// rows load into `user`. A failing select gives no rows.
tqRows loadPage(tqorm::tqDatabase* db, int64_t accountId, std::initializer_list<const char16_t*> leftOut,
                int64_t position, tqorm::tqTUser& user) {
    return tqIgnoringFailure<tqorm::tqORMException>(tqRows(), [&] {
        // Cut along the account's index in key order, which also holds the
        // name: the users skipped and the reserved names left out cost index
        // entries only, and nothing is sorted.
        return tqPageByKeys(db, user, user.fields, accountUsersExcept(user, accountId, leftOut),
                            tqAscending(user.f_user_id), tqorm::kIxUserPage.name(), position, kListPageSize);
    });
}

// The grouped paged list of the users other than `leftOut`.
int64_t groupedPage(tqorm::tqDatabase* db, int64_t accountId, std::initializer_list<const char16_t*> leftOut,
                    int64_t& position, std::vector<tqUserGroupInfo>& groups) {
    tqLoadUserGroups(db, accountId, groups);
    if (groups.empty()) return 0;
    const int64_t total = tqGetUserCount(db, accountId);
    tqorm::tqTUser user;
    const tqRows page = loadPage(db, accountId, leftOut, position, user);
    page.forEach([&] {
        const tqUserInfo info = tqInfoOf<tqUserInfo>(user);
        tqFindUserGroup(info.groupId, groups).users.push_back(info);
        ++position;
    });
    return total;
}

}  // namespace

int64_t tqGetUserCount(tqorm::tqDatabase* db, int64_t accountId) {
    const tqorm::tqTUser user;
    // Counted on the index of account and name, the smallest that holds the
    // condition: the pages' index of key and name would serve as well, but
    // reads longer entries.
    return tqStep(u"IDS_GET_USER_COUNT_ERROR", tqCause::dropped, [&] {
        return tqCountOnIndex(db, user, accountUsersExcept(user, accountId, {u"system", u"admin"}),
                              tqorm::kIxUserByName.name());
    });
}

void tqLoadUserGroups(tqorm::tqDatabase* db, int64_t accountId, std::vector<tqUserGroupInfo>& groups) {
    groups.clear();
    tqorm::tqTUserGroup group;
    // Groups that cannot be read are none: the lists then show no users.
    const tqRows rows = tqIgnoringFailure<tqorm::tqORMException>(tqRows(), [&] {
        // Key order: the first group, where users of an unlisted group land,
        // is the same on every call.
        return tqSelectRows(db, tqSelectOf(group, group.fields, tqEquals(group.f_account_id, accountId),
                                           {tqAscending(group.f_user_group_id)}));
    });
    groups = rows.map([&] { return tqInfoOf<tqUserGroupInfo>(group); });
}

int64_t tqUserDBManager::getUserList(int64_t accountId, int64_t /*userId*/, int64_t& position,
                                     std::vector<tqUserGroupInfo>& groups) {
    return groupedPage(_database, accountId, {u"system", u"admin"}, position, groups);
}

int64_t tqUserDBManager::getUserListForLog(int64_t accountId, int64_t /*userId*/, int64_t& position,
                                           std::vector<tqUserGroupInfo>& groups) {
    return groupedPage(_database, accountId, {u"system"}, position, groups);
}

int64_t tqUserDBManager::getAuditUserList(int64_t accountId, int64_t& position, std::vector<tqUserGroupInfo>& groups) {
    return groupedPage(_database, accountId, {u"system", u"audit"}, position, groups);
}

int64_t tqUserDBManager::getUserListForShare(int64_t accountId, int64_t userId, int64_t& position,
                                             std::vector<tqUserGroupInfo>& groups, bool includeDomainUsers) {
    tqLoadUserGroups(_database, accountId, groups);
    if (groups.empty()) return 0;
    int64_t total = tqGetUserCount(_database, accountId) - 1;
    tqorm::tqTUser user;
    const tqRows page = loadPage(_database, accountId, {u"system", u"audit", u"admin"}, position, user);
    for (std::size_t i = 0; i < page.size(); ++i) {
        page.load(i);
        tqUserInfo info = tqInfoOf<tqUserInfo>(user);
        // The requesting user, and domain users unless asked for, are left
        // out of the page and of the total.
        if (info.id == userId) {
            --total;
            continue;
        }
        if (info.domainId != -1) {
            if (!includeDomainUsers) {
                --total;
                continue;
            }
            info.domain = getDomainById(info.accountId, info.domainId);
        }
        tqFindUserGroup(info.groupId, groups).users.push_back(info);
        ++position;
    }
    return total;
}

int64_t tqUserDBManager::getUserListForSearch(int64_t accountId, int64_t& position, std::vector<tqUserInfo>& users) {
    users.clear();
    const int64_t total = tqGetUserCount(_database, accountId);
    tqorm::tqTUser user;
    const tqRows page = loadPage(_database, accountId, {u"system", u"audit"}, position, user);
    page.forEach([&] {
        users.push_back(tqInfoOf<tqUserInfo>(user));
        ++position;
    });
    return total;
}

void tqUserDBManager::getUserList(int64_t accountId, const std::vector<int64_t>& userIds,
                                  std::vector<tqUserGroupInfo>& groups) {
    tqorm::tqTUser user;
    // The numbers themselves make the list; an empty one leaves "in ()",
    // which the server refuses.
    const tqRows rows = tqSelectRows(
        _database,
        tqSelectOf(user, user.fields,
                   tqEquals(user.f_account_id, accountId) &&
                       tqorm::tqRawExpr(tqorm::tqIn(user.f_user_id, tqorm::tqFormatIdList(userIds))),
                   {tqAscending(user.f_user_group_id), tqAscending(user.f_user_id)}));

    tqUserGroupInfo current;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows.load(i);
        const tqUserInfo info = tqInfoOf<tqUserInfo>(user);
        if (info.groupId != current.id) {
            if (current.id != 0) groups.push_back(current);
            // The account's group only: a group id of another account that a
            // user still carries counts as missing.
            tqorm::tqTUserGroup group(_database);
            group.f_account_id.setValue(accountId);
            group.f_user_group_id.setValue(info.groupId);
            group.get();
            current = tqUserGroupInfo();
            current.accountId = accountId;
            current.id = group.f_user_group_id.getValue().int64Value;
            current.name = group.f_group.getValue().text;
            current.description = group.f_description.getValue().text;
        }
        current.users.push_back(info);
    }
    groups.push_back(current);
}
