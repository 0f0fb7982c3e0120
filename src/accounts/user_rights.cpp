// Permission checks and function codes (rights).
#include <vector>

#include "accounts/user_manager.h"
#include "accounts/user_steps.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/row_reads.h"
#include "core/transaction.h"
#include "core/user_roles.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"
#include "schema/user_admin_tables.h"
#include "schema/user_tables.h"

using cpp::lang::String;

// Clears the output first, so a caller sees an empty list if the select throws anything other than
// tqORMException. The join requires the code's user to belong to accountId, and the codes come out
// in ascending f_func_code_id order, which sets the order later lists and names follow.
void tqUserDBManager::getFuncCodes(int64_t accountId, int64_t userId, std::vector<String>& codes) {
    codes.clear();
    tqorm::tqTFuncCode row;
    tqorm::tqTUser user;
    // Only a user of the account has codes here.
    const tqorm::tqSelect select =
        tqSelectOf({&row, &user}, row.fields,
                   tqEquals(row.f_user_id, userId) && user.f_user_id == row.f_user_id &&
                       tqEquals(user.f_account_id, accountId),
                   {tqAscending(row.f_func_code_id)});
    // Codes that cannot be read grant nothing.
    const tqRows rows =
        tqIgnoringFailure<tqorm::tqORMException>(tqRows(), [&] { return tqSelectRows(_database, select); });
    // The lambda takes no argument and reads the bound `row`, keeping only the code text of each
    // result.
    codes = rows.map([&] { return row.f_func_code.getValue().text; });
}

namespace {

// A linear scan in which a code matches only at the same length and then ignoring case: "Add"
// matches "add", but "add " never matches "add". An empty list matches nothing.
bool holds(const std::vector<String>& codes, const String& funcCode) {
    for (const String& code : codes) {
        if (code.getLength() == funcCode.getLength() && code.compareIgnoreCase(funcCode) == 0) return true;
    }
    return false;
}

}  // namespace

// Checks run in a fixed order, and each failure throws: non-empty login code, user row found,
// token, enabled, role allows the code, and the user holds the code. A missing user and a wrong
// token give the same message.
void tqUserDBManager::checkPermission(int64_t accountId, int64_t userId, const String& loginCode,
                                      const String& funcCode) {
    if (loginCode.isEmpty()) throw tqCatalogueError(u"IDS_USER_LOGIN_CODE_ERROR");
    tqorm::tqTUser user(_database);
    user.f_account_id.setValue(accountId);
    user.f_user_id.setValue(userId);
    tqGetRow(user, u"IDS_USER_LOGIN_CODE_ERROR", tqCause::dropped);
    // Compared here, whole and exact: the column's collation would ignore
    // letter case and trailing blanks. Only a log-in token counts.
    if (!tqIsLoginToken(user, loginCode)) throw tqCatalogueError(u"IDS_USER_LOGIN_CODE_ERROR");
    // Only a stored 0 blocks here; any other value passes.
    if (user.f_enable.getValue().intValue == 0) throw tqCatalogueError(u"IDS_USER_IS_DISABLE");
    // Two gates: the role must allow the code at all, and then the user must have been given it.
    if (!tqCheckFuncCodes(tqGetUserRoleFlag(user.f_user.getValue().text), funcCode)) {
        throw tqCatalogueError(u"IDS_USER_PERMISSION_ERROR");
    }
    std::vector<String> codes;
    getFuncCodes(accountId, userId, codes);
    if (!holds(codes, funcCode)) throw tqCatalogueError(u"IDS_USER_PERMISSION_ERROR");
}

// Checks a code by account name, as that account's "admin" user, with no login code or enabled
// check. The role gate uses DEV_USER_ADMIN whatever that user's stored role is.
void tqUserDBManager::checkPermission(const String& accountName, const String& funcCode) {
    tqorm::tqTAccount account(_database);
    account.f_account.setValue(accountName);
    account.find();
    const int64_t accountId = account.f_account_id.getValue().int64Value;
    const int64_t adminId = tqGetUserId(_database, accountId, u"admin");
    if (!tqCheckFuncCodes(DEV_USER_ADMIN, funcCode)) throw tqCatalogueError(u"IDS_USER_PERMISSION_ERROR");
    std::vector<String> codes;
    getFuncCodes(accountId, adminId, codes);
    if (!holds(codes, funcCode)) throw tqCatalogueError(u"IDS_USER_PERMISSION_ERROR");
}

// Maps each code to its object name and joins them with ", " in getFuncCodes order, so codes A and
// B give "nameA, nameB". No codes give an empty string.
String tqUserDBManager::getAuthPowers(int64_t accountId, int64_t userId) {
    std::vector<String> codes;
    getFuncCodes(accountId, userId, codes);
    String names;
    for (const String& code : codes) {
        if (!names.isEmpty()) names += String(u", ");
        names += tqGetObjectName(code);
    }
    return names;
}

// Replaces the user's codes with the comma-separated list and returns a log message. When skip is
// set, it returns an empty string and changes nothing.
String tqUserDBManager::editAuthenPowers(int64_t accountId, bool skip, int64_t userId, const String& codes) {
    if (skip) return String();
    const String idList = String::toString(userId);
    String names;
    String oldPowers;
    const String newPowers = tqRunTransaction(_database, [&] {
        // Only an ordinary user of the account has rights to edit. Its row
        // stays locked until the rights are written: a deletion of the user
        // runs before (the user is not found) or after (and takes them).
        tqorm::tqTUser user(_database);
        tqReadUserLocked(user, accountId, userId, u"IDS_ACCOUNT_USER_NOT_EXITS");
        if (tqGetUserRoleFlag(user.f_user.getValue().text) != DEV_USER_NORMAL) {
            throw tqCatalogueError(u"IDS_EDIT_MGRER_POWERS_ERROR");
        }
        names = tqGetUserNames(_database, idList);
        // Read before clearing, since afterwards the list would always be empty.
        oldPowers = getAuthPowers(accountId, userId);
        // All old codes go first, so the stored set becomes exactly the new list.
        tqClearAuthenPowers(_database, idList);
        if (codes.isEmpty()) return String();
        std::vector<String> items = codes.split(u",", true);
        // If splitting yields no items, the whole string is inserted as one code.
        if (items.empty()) items.push_back(codes);
        for (const String& item : items) tqInsertUserFuncCode(_database, userId, item);
        // Read inside the transaction, so it reflects the inserts just made.
        return getAuthPowers(accountId, userId);
    });
    // An empty list clears every right, and the message names the rights the user had.
    if (codes.isEmpty()) return String::format(tqLoadString(u"IDS_CLEAR_AUTH_POWERS"), names, oldPowers);
    // Both sides are lists of display names from getAuthPowers, so the difference is in names, not
    // codes.
    const String removed = tqSubtractList(oldPowers, newPowers);
    return removed.isEmpty()
               ? String::format(tqLoadString(u"IDS_EDIT_AUTH_POWERS_DESC2"), names, newPowers)
               : String::format(tqLoadString(u"IDS_EDIT_AUTH_POWERS_DESC"), names, newPowers, removed);
}

void tqUserDBManager::getUserPowers(int64_t accountId, int64_t userId, std::vector<tqNodeObject>& nodes) {
    const DEV_USER_TYPE role = tqGetUserRole(_database, accountId, userId);
    std::vector<String> codes;
    getFuncCodes(accountId, userId, codes);
    tqGetNodeObjects(role, codes, nodes);
}

// Only ordinary users; the user's own tree is flattened into groups. The return value is always 0.
int64_t tqUserDBManager::getAuthenPowers(int64_t accountId, int64_t userId, int64_t /*unused*/,
                                         std::vector<tqGroupInfo>& groups) {
    if (tqGetUserRole(_database, accountId, userId) != DEV_USER_NORMAL) {
        throw tqCatalogueError(u"IDS_EDIT_MGRER_POWERS_ERROR");
    }
    std::vector<tqNodeObject> tree;
    getUserPowers(accountId, userId, tree);
    tqNodesToGroups(tree, groups);
    return 0;
}

// Starts from the tree for the ordinary role, removes the codes the user holds, and flattens what
// is left.
int64_t tqUserDBManager::getUnauthenPowers(int64_t accountId, bool skip, int64_t userId, int64_t /*unused*/,
                                           std::vector<tqGroupInfo>& groups) {
    if (skip) return 0;
    if (tqGetUserRole(_database, accountId, userId) != DEV_USER_NORMAL) {
        throw tqCatalogueError(u"IDS_EDIT_MGRER_POWERS_ERROR");
    }
    std::vector<String> codes;
    getFuncCodes(accountId, userId, codes);
    std::vector<tqNodeObject> tree;
    tqGetNodeObjects(DEV_USER_NORMAL, tree);
    tqRemoveFuncCodes(codes, tree);
    tqNodesToGroups(tree, groups);
    return 0;
}

// Walks depth-first: a node's own entries are grouped before its children. Each entry's objectCode
// is the group. `groups` is appended to and never cleared.
void tqNodesToGroups(const std::vector<tqNodeObject>& nodes, std::vector<tqGroupInfo>& groups) {
    for (const tqNodeObject& node : nodes) {
        for (const tqNodeEntry& entry : node.entries) {
            for (const String& code : entry.funcCodes) tqAddToGroup(entry.objectCode, code, groups);
        }
        tqNodesToGroups(node.children, groups);
    }
}

// Finds the group by id in a linear scan, or else adds a new one at the end; duplicates are not
// checked. Adding (G1,a), (G2,b), (G1,c) gives [G1:{a,c}, G2:{b}].
void tqAddToGroup(const String& groupCode, const String& code, std::vector<tqGroupInfo>& groups) {
    tqMemberInfo member;
    member.id = code;
    member.name = tqGetObjectName(code);
    for (tqGroupInfo& group : groups) {
        if (group.id == groupCode) {
            group.members.push_back(member);
            return;
        }
    }
    tqGroupInfo group;
    group.id = groupCode;
    group.name = tqGetObjectName(groupCode);
    group.members.push_back(member);
    groups.push_back(group);
}
