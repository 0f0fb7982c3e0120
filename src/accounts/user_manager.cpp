// The user manager's frame and the small functions its areas share.
#include "accounts/user_manager.h"

#include <algorithm>

#include "accounts/usb_key_manager.h"
#include "accounts/user_rows.h"
#include "accounts/user_steps.h"
#include "core/column_text.h"
#include "core/id_list.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/row_reads.h"
#include "core/transaction.h"
#include "core/user_roles.h"
#include "corra/number.h"
#include "hostrim/hostrim.h"
#include "relmap/relmap.h"
#include "schema/user_admin_tables.h"
#include "schema/user_tables.h"

using cpp::lang::String;

// Lookups and helpers shared by the user manager's areas: a user's role from its login name, the
// group a listed user is filed under, subtraction of ", " lists, name joins and locked reads of
// the users an edit touches, the default group, domains and log-in codes. The free functions work
// on a connection the caller passes. Most failing or empty reads raise a catalogue key through
// tqStep or tqFindRow. tqCreateDomain locks the account row before it inserts, and tqLockEditUsers
// can shrink the caller's id vector and list text in place.
TQ_MANAGER_FRAME_DEFINE(tqUserDBManager)

DEV_USER_TYPE tqUserDBManager::getUserTypeById(int64_t userId) {
    tqorm::tqTUser user(_database);
    user.f_user_id.setValue(userId);
    user.get();
    // The role comes from the login name, so renaming a user to a role name would change its role.
    return tqGetUserRoleFlag(user.f_user.getValue().text);
}

// Like getUserTypeById, but the account is part of the key, so a user of another account is not
// found and get() raises.
DEV_USER_TYPE tqGetUserRole(tqorm::tqDatabase* db, int64_t accountId, int64_t userId) {
    tqorm::tqTUser user(db);
    user.f_account_id.setValue(accountId);
    user.f_user_id.setValue(userId);
    user.get();
    return tqGetUserRoleFlag(user.f_user.getValue().text);
}

void tqFillUserInfo(const tqorm::tqTUser* row, tqUserInfo& out) {
    // A null row leaves `out` exactly as it was.
    if (row != nullptr) tqFillInfo(out, *row);
}

// An id that no listed group has falls back to the first group, which tqLoadUserGroups puts in key
// order. An empty vector raises, since there is no group to return a reference to.
tqUserGroupInfo& tqFindUserGroup(int64_t groupId, std::vector<tqUserGroupInfo>& groups) {
    if (groups.empty()) throw tqCatalogueError(u"IDS_USER_GROUP_LIST_EMPTY");
    for (tqUserGroupInfo& group : groups) {
        if (group.id == groupId) return group;
    }
    return groups.front();
}

// A zero flag always counts as held. For example, tqHasFlag(5, 0) and tqHasFlag(5, 4) are true,
// and tqHasFlag(5, 2) is false.
bool tqHasFlag(int32_t value, int32_t flag) { return flag == 0 || (value & flag) != 0; }

namespace {

// The ", "-separated items of a list; a text without separator is one item.
std::vector<String> listItems(const String& list) {
    std::vector<String> items = list.split(u", ", true);
    // When split yields nothing, the whole text is kept as the single item.
    if (items.empty()) items.push_back(list);
    return items;
}

}  // namespace

// Each item of `second` removes at most one equal item of `first`. For example, "a, b, a" minus
// "a" gives items [b, a], which join to "b, a". Empty items are dropped from the result.
String tqSubtractList(const String& first, const String& second) {
    std::vector<String> items = listItems(first);
    for (const String& taken : listItems(second)) {
        const auto it = std::find(items.begin(), items.end(), taken);
        if (it != items.end()) items.erase(it);
    }
    String out;
    for (const String& item : items) {
        if (item.isEmpty()) continue;
        if (!out.isEmpty()) out += String(u", ");
        out += item;
    }
    return out;
}

String tqGetUserNames(tqorm::tqDatabase* db, const String& userIdList) {
    tqorm::tqTUser user;
    return tqJoinNamesOfIds(db, user.f_user_id, user.f_user, userIdList, u"IDS_GET_USER_NAME_ERROR");
}

String tqLockEditUsers(tqorm::tqDatabase* db, bool isGroup, std::vector<int64_t>& userIds, String& userIdList) {
    const String key = u"IDS_GET_USER_NAME_ERROR";
    // An empty id list returns the empty text before anything is locked.
    const String ids = tqIdListText(userIdList, key);
    if (ids.isEmpty()) return String();
    tqorm::tqTUser user;
    const tqorm::tqSelect select =
        tqSelectOf(user, {&user.f_user_id, &user.f_user}, tqorm::tqIn(user.f_user_id, ids));
    // The rows are locked here, so the names and ids read stay valid until the caller's
    // transaction ends.
    const tqRows rows = tqStep(key, tqCause::dropped, [&] { return tqLockRowsByKey(db, select, false); });
    String names;
    std::vector<int64_t> present;
    rows.forEach([&] {
        if (!names.isEmpty()) names += String(u", ");
        names += user.f_user.getValue().text;
        present.push_back(user.f_user_id.getValue().int64Value);
    });
    // All ids were found, so the caller's vector and list stay unchanged.
    if (present.size() == userIds.size()) return names;
    // A single-user edit must not continue without its user. A group edit instead goes on with the
    // users that remain.
    if (!isGroup) throw tqCatalogueError(u"IDS_ACCOUNT_USER_NOT_EXITS");
    // Deleted since the set was read: their rows went with them.
    const auto gone = [&](int64_t id) { return std::find(present.begin(), present.end(), id) == present.end(); };
    userIds.erase(std::remove_if(userIds.begin(), userIds.end(), gone), userIds.end());
    // The list text is rebuilt from the pruned vector, so both of the caller's forms stay in step.
    userIdList = tqorm::tqFormatIdList(userIds);
    return names;
}

String tqMD5String(const String& text) { return genMD5String2(text); }

int64_t tqGetDefGroupId(tqorm::tqDatabase* db, int64_t accountId) {
    tqorm::tqTUserGroup group(db);
    group.f_account_id.setValue(accountId);
    // The default group is the account's row with f_default set to 1.
    group.f_default.setValue(1);
    tqFindRow(group, u"IDS_DEF_GROUP_NOT_EXISTS", tqCause::dropped);
    return group.f_user_group_id.getValue().int64Value;
}

namespace {

// The select of the ids of the users of the account's group, into `user`,
// in key order: the built-in users left out.
tqorm::tqSelect groupUsers(tqorm::tqTUser& user, int64_t accountId, int64_t groupId) {
    // The built-in users are matched by name with a negated IN over the quoted names.
    const tqorm::tqRawExpr builtIn(tqorm::tqIn(user.f_user, tqorm::tqQuoteTextList({u"system", u"admin", u"audit"})));
    return tqSelectOf(user, {&user.f_user_id},
                      tqEquals(user.f_account_id, accountId) && tqEquals(user.f_user_group_id, groupId) && !builtIn,
                      {tqAscending(user.f_user_id)});
}

}  // namespace

String tqGetGroupUserIds(tqorm::tqDatabase* db, int64_t accountId, int64_t groupId, std::vector<int64_t>& ids) {
    tqorm::tqTUser user;
    const std::vector<int64_t> found = tqStep(u"IDS_GET_USER_GROUP_USERS_ERROR", tqCause::dropped,
                                              [&] { return tqSelectIds(db, groupUsers(user, accountId, groupId)); });
    // The ids are appended to what `ids` already holds, while the returned text lists only this
    // group's ids.
    ids.insert(ids.end(), found.begin(), found.end());
    return tqorm::tqFormatIdList(found);
}

std::vector<int64_t> tqLockGroupUserIds(tqorm::tqDatabase* db, int64_t accountId, int64_t groupId) {
    tqorm::tqTUser user;
    // This is the same selection as tqGetGroupUserIds, but the rows are locked, for callers that
    // go on to change them.
    return tqStep(u"IDS_GET_USER_GROUP_USERS_ERROR", tqCause::dropped,
                  [&] { return tqLockOwnedRows(db, groupUsers(user, accountId, groupId)); });
}

int64_t tqGetDomainId(tqorm::tqDatabase* db, int64_t accountId, const String& domain) {
    tqorm::tqTDomain row(db);
    row.f_account_id.setValue(accountId);
    row.f_domain.setValue(domain);
    tqFindRow(row, u"IDS_DOMAIN_NOT_EXISTS", tqCause::dropped);
    return row.f_domain_id.getValue().int64Value;
}

int64_t tqCreateDomain(tqorm::tqDatabase* db, int64_t accountId, const String& domain) {
    const tqorm::tqTDomain other;
    // The length is checked before the transaction, so a name that is too long opens nothing.
    tqRequireFits(domain, other.f_domain, u"IDS_DOMAIN_NAME_TOO_LONG");
    const tqNameCheck nameFree =
        tqAccountName(other, other.f_account_id, other.f_domain, other.f_domain_id, accountId, domain)
            .refusing(u"IDS_DOMAIN_HAS_EXISTS");
    return tqRunTransaction(db, [&] {
        // The account's row, the owner of its domain names, first: a second
        // request for the name waits until this one commits, then finds it.
        // A failing lookup must not lead to a second domain of the name.
        tqLockAccountRow(db, accountId);
        // The insert runs only when nameFree finds no domain of that name in the account.
        // Otherwise it raises "IDS_DOMAIN_HAS_EXISTS".
        return tqInsertUniqueName(db, {nameFree}, [&] {
            tqorm::tqTDomain row(db);
            row.f_account_id.setValue(accountId);
            row.f_domain.setValue(domain);
            row.insert();
            return row.f_domain_id.getValue().int64Value;
        });
    });
}

String tqGetEditUserSet(tqorm::tqDatabase* db, int64_t accountId, bool isGroup, int64_t id,
                        std::vector<int64_t>& userIds) {
    if (isGroup) return tqGetGroupUserIds(db, accountId, id, userIds);
    // The edit rewrites the user's rows: only a user of the account.
    getUserAuthenType(db, accountId, id);
    userIds.push_back(id);
    return String::toString(id);
}

void tqSetLoginCode(tqorm::tqTUser& user, const String& code, tqLoginCodeKind kind) {
    user.f_login_code.setValue(code);
    // The kind is stored beside the code. tqIsLoginToken and the key check use it to tell a log-in
    // token from other codes.
    user.f_code_kind.setValue(static_cast<int32_t>(kind));
}

bool tqIsLoginToken(const tqorm::tqTUser& user, const String& code) {
    const tqorm::tqField& stored = user.f_login_code;
    // A NULL or empty stored code never matches, even when `code` is empty.
    if (stored.isNull() || stored.getValue().text.isEmpty()) return false;
    // Only a code stored as a token can stand in for a password, so a stored verify code never
    // logs in.
    if (user.f_code_kind.getValue().intValue != LOGIN_CODE_TOKEN) return false;
    return stored.getValue().text == code;
}
