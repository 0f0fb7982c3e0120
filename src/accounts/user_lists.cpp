// User lists: an account's users, paged and grouped by user group, for the
// user management, the logs, the audit, sharing and searching.
#include <vector>

#include "accounts/user_lists.h"
#include "accounts/user_manager.h"
#include "core/library.h"
#include "core/paging.h"
#include "core/row_reads.h"
#include "core/table_loading.h"
#include "relmap/relmap.h"
#include "schema/user_admin_tables.h"
#include "schema/user_tables.h"

using cpp::lang::String;

namespace {


// "account = accountId and f_user <> each name", built left to right.
tqorm::tqRawExpr accountUsersExcept(const tqorm::tqTUser& user, int64_t accountId,
                                    std::initializer_list<const char16_t*> leftOut) {
    tqorm::tqRawExpr condition(user.f_account_id == String::toString(accountId));
    for (const char16_t* name : leftOut) condition = tqorm::tqRawExpr(condition && user.f_user != String(name));
    return condition;
}

// One page of the account's users other than `leftOut`, from `position`, in
// key order, so that consecutive pages neither overlap nor skip a user. A
// failing select gives no rows.
void loadPage(tqorm::tqDatabase* db, int64_t accountId, std::initializer_list<const char16_t*> leftOut,
              int64_t position, tqLoadedTables<tqorm::tqTUser>& rows) {
    tqorm::tqTUser user;
    tqorm::tqSelect select;
    select.addSource(user);
    select.addFields(&user.fields);
    select.condition = accountUsersExcept(user, accountId, leftOut);
    select.orderBy.emplace_back(true, &user.f_user_id);
    select.limit = kListPageSize;
    select.offset = position;
    std::vector<tqorm::tqRecord> records;
    try {
        db->execute(select, &records);
    } catch (const tqorm::tqORMException&) {
        return;
    }
    rows = tqLoadTables<tqorm::tqTUser>(records);
}

tqUserInfo userInfoOf(const tqorm::tqTUser* row) {
    tqUserInfo info;
    tqFillUserInfo(row, info);
    return info;
}

// The grouped paged list of the users other than `leftOut`.
int64_t groupedPage(tqorm::tqDatabase* db, int64_t accountId, std::initializer_list<const char16_t*> leftOut,
                    int64_t& position, std::vector<tqUserGroupInfo>& groups) {
    tqLoadUserGroups(db, accountId, groups);
    if (groups.empty()) return 0;
    const int64_t total = tqGetUserCount(db, accountId);
    tqLoadedTables<tqorm::tqTUser> page;
    loadPage(db, accountId, leftOut, position, page);
    for (const std::unique_ptr<tqorm::tqTUser>& row : page) {
        const tqUserInfo info = userInfoOf(row.get());
        tqFindUserGroup(info.groupId, groups).users.push_back(info);
        ++position;
    }
    return total;
}

}  // namespace

int64_t tqGetUserCount(tqorm::tqDatabase* db, int64_t accountId) {
    tqorm::tqTUser user;
    tqorm::tqSelect select;
    select.addSource(user);
    select.fields.push_back(&user.f_user_id);
    select.condition = accountUsersExcept(user, accountId, {u"system", u"admin"});
    return tqCountRows(db, select, u"IDS_GET_USER_COUNT_ERROR");
}

void tqLoadUserGroups(tqorm::tqDatabase* db, int64_t accountId, std::vector<tqUserGroupInfo>& groups) {
    groups.clear();
    tqorm::tqTUserGroup group;
    tqorm::tqSelect select;
    select.addSource(group);
    select.addFields(&group.fields);
    select.condition = tqorm::tqRawExpr(group.f_account_id == String::toString(accountId));
    // Key order: the first group, where users of an unlisted group land, is
    // the same on every call.
    select.orderBy.emplace_back(true, &group.f_user_group_id);
    std::vector<tqorm::tqRecord> rows;
    try {
        db->execute(select, &rows);
    } catch (const tqorm::tqORMException&) {
        return;
    }
    for (const tqorm::tqRecord& row : rows) {
        tqorm::tqTUserGroup loaded;
        loaded.loadRecord(row);
        tqUserGroupInfo info;
        info.accountId = loaded.f_account_id.getValue().int64Value;
        info.id = loaded.f_user_group_id.getValue().int64Value;
        info.name = loaded.f_group.getValue().text;
        info.description = loaded.f_description.getValue().text;
        info.isDefault = loaded.f_default.getValue().intValue == 1;
        groups.push_back(info);
    }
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
    tqLoadedTables<tqorm::tqTUser> page;
    loadPage(_database, accountId, {u"system", u"audit", u"admin"}, position, page);
    for (const std::unique_ptr<tqorm::tqTUser>& row : page) {
        tqUserInfo info = userInfoOf(row.get());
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
    tqLoadedTables<tqorm::tqTUser> page;
    loadPage(_database, accountId, {u"system", u"audit"}, position, page);
    for (const std::unique_ptr<tqorm::tqTUser>& row : page) {
        users.push_back(userInfoOf(row.get()));
        ++position;
    }
    return total;
}

void tqUserDBManager::getUserList(int64_t accountId, const std::vector<int64_t>& userIds,
                                  std::vector<tqUserGroupInfo>& groups) {
    tqorm::tqTUser user;
    tqorm::tqSelect select;
    select.addSource(user);
    select.addFields(&user.fields);
    // The numbers themselves make the list; an empty one leaves "in ()",
    // which the server refuses.
    select.condition = tqorm::tqRawExpr(user.f_account_id == String::toString(accountId) &&
                                        tqorm::tqRawExpr(tqorm::tqIn(user.f_user_id, tqorm::tqFormatIdList(userIds))));
    select.orderBy.emplace_back(true, &user.f_user_group_id);
    select.orderBy.emplace_back(true, &user.f_user_id);
    std::vector<tqorm::tqRecord> records;
    _database->execute(select, &records);
    const tqLoadedTables<tqorm::tqTUser> rows = tqLoadTables<tqorm::tqTUser>(records);

    tqUserGroupInfo current;
    for (const std::unique_ptr<tqorm::tqTUser>& row : rows) {
        const tqUserInfo info = userInfoOf(row.get());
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
