// Users, user groups, domains, rights and log-in.
//
// The user manager's operations are spread over the files of its areas
// (users.cpp, user_mail_notify.cpp, ...); this header declares them by
// area, with the small shared functions those areas call.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/manager_frame.h"
#include "corra/string.h"
#include "nodebook/nodebook.h"
#include "records/client_records.h"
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

    // Authorised clients: t_user_client rows, one per user and client; a
    // client of type 2 counts for an ordinary user only when its row is
    // bound (f_bind 1).

    // Adds one bound row (f_bind 1, f_rights 3) for the pair; a second call
    // adds a second row. A failing insert raises the mapping exception.
    void addBind(int64_t userId, int64_t clientId);
    // Whether the user may work with the client: an ordinary user through a
    // bound row only; another role for every client of type 0 or 1 of its own
    // account, for other clients through a bound row. No such user raises the
    // mapping exception; no such client (for a role other than ordinary)
    // "IDS_FIND_CLIENT_ERROR"; a failing row select answers false.
    bool isClientAuthedForUser(int64_t userId, int64_t clientId);
    // Replaces the client set of one user (isGroup false, id = the user) or
    // of every ordinary user of a user group (isGroup true, id = the group)
    // with the clients of `clientIdList` ("3,5"), all or nothing, and
    // describes the change with the catalogue texts
    // "IDS_CLEAR_AUTH_CLIENT_DESC" (users, old clients) for an empty list,
    // "IDS_EDIT_AUTH_CLIENT_DESC" (users, new clients, dropped clients) or
    // "IDS_EDIT_AUTH_CLIENT_DESC2" (users, new clients). A type-2 client keeps
    // a bound row only for a user that was authorised for it before. Clients
    // leaving the set lose their binding to those users (f_user_bind_id 0).
    // Gives the empty text and changes nothing for a group without ordinary
    // users. A user outside the account raises "IDS_ACCOUNT_USER_NOT_EXITS",
    // a client outside the account "IDS_GET_CLIENT_INFO_ERROR", a list item
    // that is no number cpp::lang::FormatException - before anything is
    // written; the keys of the steps as documented beside them.
    cpp::lang::String editAuthenClients(int64_t accountId, bool isGroup, int64_t id,
                                        const cpp::lang::String& clientIdList);

    // Authorised strategies: t_user_strategy rows, one per user and strategy.

    // As editAuthenClients for strategies: "IDS_CLEAR_AUTH_TACTICS",
    // "IDS_EDIT_AUTH_TACTICS", "IDS_EDIT_AUTH_TACTICS2". An id without a
    // strategy row is stored all the same; a strategy of another account is
    // refused with "IDS_INSERT_USER_STRATEGY_ERROR" before anything is
    // written.
    cpp::lang::String editAuthenTatics(int64_t accountId, bool isGroup, int64_t id,
                                       const cpp::lang::String& strategyIdList);
    // The user's strategies of the account as groups by strategy group
    // (`groups` is emptied first); always 0.
    int64_t getAuthenTactics(int64_t accountId, int64_t userId, int64_t unused, std::vector<tqGroupInfo>& groups);
    // The strategies of the account the user does not hold (every one for
    // isGroup true), grouped; always 0.
    int64_t getUnauthenTactics(int64_t accountId, bool isGroup, int64_t userId, int64_t unused,
                               std::vector<tqGroupInfo>& groups);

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

// The user set of an edit of grants: the ordinary users of the account's
// user group `id` (isGroup true; tqGetGroupUserIds), or the user `id`, which
// must be a user of the account ("IDS_ACCOUNT_USER_NOT_EXITS"). The ids are
// appended to `userIds`; the result is their "," list ("" for a group
// without ordinary users).
cpp::lang::String tqGetEditUserSet(tqorm::tqDatabase* db, int64_t accountId, bool isGroup, int64_t id,
                                   std::vector<int64_t>& userIds);
// The numbers of a "," list of an edit, in order, empty items skipped; an
// item that is no number raises cpp::lang::FormatException. Parsed whole
// before an edit writes anything.
std::vector<int64_t> tqParseEditIdList(const cpp::lang::String& list);

// Authorised clients.

// A (user id, client id) pair of a user authorised for a client.
using tqUserClientPair = std::pair<int64_t, int64_t>;

// Whether the user's row for the client is bound. User 0 gives false
// without a read; no row, or a failing read, raises the mapping exception.
bool tqIsUserClientBound(tqorm::tqDatabase* db, int64_t userId, int64_t clientId);
// The client ids of the rows of the users of `userIdList`, bound or not,
// one per row, joined by ","; "" for an empty list. A failing select (or a
// list that is not decimal ids) raises "IDS_GET_AUTHEN_CLIENTS_ERROR".
cpp::lang::String tqGetAuthenClientIds(tqorm::tqDatabase* db, const cpp::lang::String& userIdList);
// Deletes every row of the users of `userIdList` and gives the names of the
// clients they had (", "); nothing for an empty list. Raises
// "IDS_GET_AUTHEN_CLIENTS_ERROR", "IDS_GET_CLIENT_NAME_ERROR" or, for the
// delete, "IDS_CLEAR_AUTHEN_CLIENTS_ERROR".
cpp::lang::String tqClearAuthenClients(tqorm::tqDatabase* db, const cpp::lang::String& userIdList);
// Appends to `pairs` each (user, client) of the given users and client-id
// texts (empty texts skipped) for which isClientAuthedForUser holds.
void tqGetAuthedClientPairs(tqorm::tqDatabase* db, std::vector<int64_t> userIds, std::vector<cpp::lang::String> clientIds,
                            std::vector<tqUserClientPair>& pairs);
// Inserts the user's row for a client of the account: bound for a client
// not of type 2, and for a type-2 client only when `boundPairs` holds the
// pair. No such client in the account, or a failing read, raises
// "IDS_GET_CLIENT_INFO_ERROR"; a failing insert "IDS_INSERT_USER_CLIENT_ERROR".
void tqInsertUserClient(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, int64_t clientId,
                        const std::vector<tqUserClientPair>& boundPairs);

// Authorised strategies.

// Inserts one row. A failing insert raises "IDS_INSERT_USER_STRATEGY_ERROR".
void tqInsertUserStrategy(tqorm::tqDatabase* db, int64_t userId, int64_t strategyId);
// The strategy ids of the rows of the users of `userIdList`, one per row,
// joined by ","; "" for an empty list. Raises "IDS_GET_AUTHEN_STRATEGY_ERROR".
cpp::lang::String tqGetAuthenStrategyIds(tqorm::tqDatabase* db, const cpp::lang::String& userIdList);
// Deletes every row of the users and gives the names of the strategies they
// had; nothing for an empty list. Raises "IDS_GET_AUTHEN_STRATEGY_ERROR",
// "IDS_GET_STRATEGY_NAME_ERROR" or, for the delete,
// "IDS_CLEAR_AUTHEN_TATICS_ERROR".
cpp::lang::String tqClearAuthenTactics(tqorm::tqDatabase* db, const cpp::lang::String& userIdList);
// Appends the account's strategies, as members of group nodes in the order
// their groups first occur (strategies by key): those in `strategyIdList`
// (authorised true; nothing is read for an empty list), or those not in it
// (authorised false; every strategy for an empty list). Raises
// "IDS_GET_TACTIC_INFO_ERROR" or "IDS_GET_STRATEGY_GROUP_INFO_ERROR".
void tqLoadStrategyTree(tqorm::tqDatabase* db, int64_t accountId, const cpp::lang::String& strategyIdList,
                        std::vector<tqGroupInfo>& groups, bool authorised);
// Appends `member` to the node of the strategy group (a new node, read from
// t_strategy_group, when there is none yet). A missing group or failing
// read raises "IDS_GET_STRATEGY_GROUP_INFO_ERROR".
void tqAddStrategyToGroupNode(tqorm::tqDatabase* db, int64_t strategyGroupId, const tqMemberInfo& member,
                              std::vector<tqGroupInfo>& groups);

// Mail notification rows, created and removed with their user.

// Inserts the user's row with both switches on. A failing insert raises
// "IDS_INSERT_USER_MAIL_NOTIFY_ERROR".
void tqAddMailNotify(tqorm::tqDatabase* db, int64_t userId);
// Deletes the user's rows (none is no failure). A failing delete raises
// "IDS_DEL_MAIL_NOTIFY_ERROR".
void tqDelMailNotify(tqorm::tqDatabase* db, int64_t userId);
