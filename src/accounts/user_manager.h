// Users, user groups, domains, rights and log-in.
//
// The user manager's operations are spread over the files of its areas
// (users.cpp, user_mail_notify.cpp, ...); this header declares them by
// area, with the small shared functions those areas call.
#pragma once

#include <cstdint>
#include <vector>

#include "core/manager_frame.h"
#include "corra/string.h"
#include "nodebook/nodebook.h"
#include "records/user_records.h"

namespace tqorm {
class tqTUser;
}

class tqUserDBManager {
    TQ_MANAGER_FRAME(tqUserDBManager);

    // Shared by the areas.

    // The role of the user `userId` (any account) from its login name. No
    // such user, or a failing read, raises the mapping layer's exception
    // unchanged.
    DEV_USER_TYPE getUserTypeById(int64_t userId);

    // Mail notification: one row of switches per user. The account id takes
    // no part.

    // The user's switches. No row, or a failing read, raises
    // "IDS_GET_USER_MAIL_NOTIFY_ERROR".
    tqMailNotifyInfo getMailNotify(int64_t accountId, int64_t userId);
    // Stores both switches in the user's row (writes only those columns). No
    // row (none is created), or a failing read or update, raises
    // "IDS_EDIT_USER_MAIL_NOTIFY_ERROR".
    void editMailNotify(int64_t accountId, int64_t userId, const tqMailNotifyInfo& info);
};

// The f_user_id of the user `name` of the account `accountId`. No such user,
// or a failing lookup, raises "IDS_GET_USER_ID_ERROR" (NO_MAPPED_ERROR_ID, no
// cause). Changes nothing.
int64_t tqGetUserId(tqorm::tqDatabase* db, int64_t accountId, const cpp::lang::String& name);

// Shared functions of the user manager's areas.

// Copies the columns of a user row into `out` (not its domain name, which
// callers fill); a null row changes nothing.
void tqFillUserInfo(const tqorm::tqTUser* row, tqUserInfo& out);

// The group of `groups` whose id is `groupId`, else the first group, so a
// user whose group is not listed lands in the first one. An empty list has
// no group to give: raises "IDS_USER_GROUP_LIST_EMPTY".
tqUserGroupInfo& tqFindUserGroup(int64_t groupId, std::vector<tqUserGroupInfo>& groups);

// Orders source-client members by name (exact, case-sensitive).
bool tqMemberNameLess(const tqSourceClientMember& a, const tqSourceClientMember& b);

// True when `flag` is 0 or shares a bit with `value`.
bool tqHasFlag(int32_t value, int32_t flag);

// The items of the ", "-separated `first` less those of `second`: each item
// of second takes away at most one equal item (exact) of first; the rest
// keep their order, empty items are skipped, joined by ", ".
cpp::lang::String tqSubtractList(const cpp::lang::String& first, const cpp::lang::String& second);

// The login names of a host id list of users ("3,5"), joined by ", " in the
// order the database returns them; empty for an empty list (nothing is
// read). A list that is not decimal ids, or a failing select, raises
// "IDS_GET_USER_NAME_ERROR".
cpp::lang::String tqGetUserNames(tqorm::tqDatabase* db, const cpp::lang::String& userIdList);

// The MD5 text every stored or compared password of the user manager is.
cpp::lang::String tqMD5String(const cpp::lang::String& text);

// The id of the account's default user group. None, or a failing read,
// raises "IDS_DEF_GROUP_NOT_EXISTS".
int64_t tqGetDefGroupId(tqorm::tqDatabase* db, int64_t accountId);

// The ids of the users of a group of the account, the built-in "system",
// "admin" and "audit" left out, in key order: appended to `ids` (not emptied
// first) and returned as a "," list ("3,5"). A failing select raises
// "IDS_GET_USER_GROUP_USERS_ERROR".
cpp::lang::String tqGetGroupUserIds(tqorm::tqDatabase* db, int64_t accountId, int64_t groupId,
                                    std::vector<int64_t>& ids);

// The id of the account's domain `domain`. None, or a failing read, raises
// "IDS_DOMAIN_NOT_EXISTS".
int64_t tqGetDomainId(tqorm::tqDatabase* db, int64_t accountId, const cpp::lang::String& domain);

// Creates the account's domain `domain` and returns its id. A domain of that
// name in the account raises "IDS_DOMAIN_HAS_EXISTS" and inserts nothing; a
// failing lookup or insert raises the mapping layer's exception unchanged.
int64_t tqCreateDomain(tqorm::tqDatabase* db, int64_t accountId, const cpp::lang::String& domain);

// Log-in codes. f_login_code holds the token of a user's last log-in, or the
// one-time code a USB key presents next. The two kinds are told apart by
// the key code's prefix, so a key code is never taken for a log-in token;
// every code without it (those stored before included) is a log-in token.

// A new one-time USB-key code: the prefix and a new GUID text.
cpp::lang::String tqMakeUsbKeyCode();
// Whether a stored code is a USB-key code.
bool tqIsUsbKeyCode(const cpp::lang::String& code);

// Mail notification rows, created and removed with their user.

// Inserts the user's row with both switches on. A failing insert raises
// "IDS_INSERT_USER_MAIL_NOTIFY_ERROR".
void tqAddMailNotify(tqorm::tqDatabase* db, int64_t userId);
// Deletes the user's rows (none is no failure). A failing delete raises
// "IDS_DEL_MAIL_NOTIFY_ERROR".
void tqDelMailNotify(tqorm::tqDatabase* db, int64_t userId);
