// The user manager's steps: the functions its areas are built from and
// share, on the connection they are given. Only the library calls them, so
// this header is not installed; a host goes through tqUserDBManager and the
// free functions of accounts/user_manager.h, which check what these take as
// given.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "accounts/user_manager.h"
#include "corra/string.h"
#include "nodebook/nodebook.h"
#include "records/client_records.h"
#include "records/user_records.h"

namespace tqorm {
class tqTUser;
}  // namespace tqorm

// Users.

// The role of the user `userId` of the account, from its login name: the
// role lookup of the operations that take an account. No such user in the
// account (a user of another account included), or a failing read, raises
// the mapping layer's exception unchanged, as getUserTypeById does for an
// id no user has.
DEV_USER_TYPE tqGetUserRole(tqorm::tqDatabase* db, int64_t accountId, int64_t userId);
// The user `userId` of the account, loaded into `user` (made with the
// database) and locked until the caller's transaction ends (FOR UPDATE, by
// key): a write the read guards then commits before a deletion of the user,
// or the deletion first and the read finds no user. No such user of the
// account, or a failing read, raises the error for `key`.
void tqReadUserLocked(tqorm::tqTUser& user, int64_t accountId, int64_t userId, const cpp::lang::String& key);
// Whether the name is kept for the built-in users: a name tqGetUserRoleFlag
// gives a role, or one the database takes as equal to "system", "admin" or
// "audit" under t_user.f_user's collation (every lookup of the role by name
// would find such a user, and the lists would hide it as the role). At most
// one statement; a failing one raises the mapping exception.
bool tqIsRoleName(tqorm::tqDatabase* db, const cpp::lang::String& name);
// One rights row of the user, as given: the user is the caller's to check
// (tqAddUser passes the user it has just added, editAuthenPowers an
// ordinary user of the account), since a user id that no user has would
// give the right to the next user some account adds. A code longer than its
// column, or a failing insert, raises "IDS_INSERT_USER_POWER_ERROR".
void tqInsertUserFuncCode(tqorm::tqDatabase* db, int64_t userId, const cpp::lang::String& code);

// User groups.

// Inserts a non-default group. A name in use raises "IDS_GROUP_NAME_EXISTS";
// a failing insert (or a name too long) "IDS_ADD_USER_GROUP_ERROR".
int64_t tqAddUserGroup(tqorm::tqDatabase* db, int64_t accountId, const cpp::lang::String& name,
                       const cpp::lang::String& description);
// Raises "IDS_ACCOUNT_USER_GROUP_NOT_EXITS" unless `groupId` is a user group
// of the account: a group of another account and an id that no group has
// (the next group some account adds would take it) alike. A failing lookup
// raises the same key. Run it in the transaction that puts users into the
// group, before the first write.
void tqRequireAccountGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t groupId);
// Puts the listed users of the account (an id list; others are not
// touched) into the group, which the caller has made sure is a group of
// the account (tqRegroupUsers); nothing for an empty list. A bad list or a
// failing update raises "IDS_UPDATE_USER_GROUP_ERROR".
void tqMoveUsersToGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t groupId,
                        const cpp::lang::String& userIdList);
// tqMoveUsersToGroup of the list into the group (a group of the account:
// addGroup's new one, editGroup's read one), then of each pair (group id
// text, user-id list) of `moves`, all or nothing. Every group id and list
// is parsed before the first write (cpp::lang::FormatException for a group
// id that is no number, "IDS_UPDATE_USER_GROUP_ERROR" for a bad list), and a
// pair that moves someone into anything but a group of the account (another
// account's group, an id that no group has) is refused before the first
// move ("IDS_ACCOUNT_USER_GROUP_NOT_EXITS", tqRequireAccountGroup); a pair
// with an empty list moves nobody and is not looked at.
void tqRegroupUsers(tqorm::tqDatabase* db, int64_t accountId, int64_t groupId, const cpp::lang::String& userIdList,
                    const std::vector<std::pair<cpp::lang::String, cpp::lang::String>>& moves);

// Domains.

// The login names of the users of a domain (any account), in place of what
// `names` held; a failing select leaves it empty.
void tqGetDomainUserNames(tqorm::tqDatabase* db, int64_t domainId, std::vector<cpp::lang::String>& names);

// Function-code trees as groups: for each node (depth first, its own
// entries before its children) each entry's codes go into the group of the
// entry's object (tqAddToGroup).
void tqNodesToGroups(const std::vector<tqNodeObject>& nodes, std::vector<tqGroupInfo>& groups);
// Appends the code, with its display name, to the group whose id is
// `groupCode` (exact), or to a new group of that code.
void tqAddToGroup(const cpp::lang::String& groupCode, const cpp::lang::String& code, std::vector<tqGroupInfo>& groups);

// Shared functions of the user manager's areas.

// Copies the columns of a user row into `out` (not its domain name, which
// callers fill); a null row changes nothing.
void tqFillUserInfo(const tqorm::tqTUser* row, tqUserInfo& out);

// The group of `groups` whose id is `groupId`, else the first group, so a
// user whose group is not listed lands in the first one. An empty list has
// no group to give: raises "IDS_USER_GROUP_LIST_EMPTY".
tqUserGroupInfo& tqFindUserGroup(int64_t groupId, std::vector<tqUserGroupInfo>& groups);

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
// The names of the users of an edit of their grants (tqGetEditUserSet's
// `userIds` and their list), read with the users' rows locked until the
// transaction ends, as the first statement of the edit: edits of one user's
// grants then run one after the other, each reading what the one before
// committed, and a deletion of one of the users runs before the edit or
// after it. Only those rows are locked (they are found by key). A user
// deleted since the set was read is taken out of `userIds` and
// `userIdList`, so that no grant names it; a set of one user (isGroup
// false) that is gone raises "IDS_ACCOUNT_USER_NOT_EXITS", as
// tqGetEditUserSet does for a user the account does not have. A list that
// is not decimal ids, or a failing select, raises "IDS_GET_USER_NAME_ERROR".
cpp::lang::String tqLockEditUsers(tqorm::tqDatabase* db, bool isGroup, std::vector<int64_t>& userIds,
                                  cpp::lang::String& userIdList);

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
// The same ids, read with a lock that holds until the caller's transaction
// ends (tqLockOwnedRows, core/row_locks.h), for a step that deletes them
// with their group.
std::vector<int64_t> tqLockGroupUserIds(tqorm::tqDatabase* db, int64_t accountId, int64_t groupId);

// The id of the account's domain `domain`. None, or a failing read, raises
// "IDS_DOMAIN_NOT_EXISTS".
int64_t tqGetDomainId(tqorm::tqDatabase* db, int64_t accountId, const cpp::lang::String& domain);

// Creates the account's domain `domain` and returns its id. A domain of that
// name in the account raises "IDS_DOMAIN_HAS_EXISTS" and inserts nothing; a
// name longer than its column "IDS_DOMAIN_NAME_TOO_LONG", before the lookup;
// a failing lookup or insert raises the mapping layer's exception unchanged.
int64_t tqCreateDomain(tqorm::tqDatabase* db, int64_t accountId, const cpp::lang::String& domain);

// Log-in codes. f_login_code holds the token of a user's last log-in, the
// one-time code a USB key presents next, or a verify code the host set for
// an edit of the user; f_code_kind tells which, so neither of the last two
// is ever taken for a log-in token, and the code is read back as it was
// given.
enum tqLoginCodeKind : int32_t {
    LOGIN_CODE_TOKEN = 0,
    LOGIN_CODE_USB_KEY = 1,
    LOGIN_CODE_VERIFY = 2,
};

// Sets the user row's code and its kind (both members; the caller updates
// the row).
void tqSetLoginCode(tqorm::tqTUser& user, const cpp::lang::String& code, tqLoginCodeKind kind);
// Whether a loaded user row holds a log-in token equal to `code`: exact
// (whole text, letter case), never for a NULL or empty stored code, never
// for a key or verify code.
bool tqIsLoginToken(const tqorm::tqTUser& user, const cpp::lang::String& code);

// The user set of an edit of grants: the ordinary users of the account's
// user group `id` (isGroup true; tqGetGroupUserIds), or the user `id`, which
// must be a user of the account ("IDS_ACCOUNT_USER_NOT_EXITS"). The ids are
// appended to `userIds`; the result is their "," list ("" for a group
// without ordinary users).
cpp::lang::String tqGetEditUserSet(tqorm::tqDatabase* db, int64_t accountId, bool isGroup, int64_t id,
                                   std::vector<int64_t>& userIds);

// Client trees of a user.

// Appends, in key order, the account's clients in `clientIdList`
// (authorised true; nothing read for an empty list) or the undeleted ones
// not in it (authorised false), as members of their client groups' nodes: a
// node already in `groups` is found by its id, a new one appended in order
// of first appearance. The groups of all listed clients are read in one
// select. A bad list or a failing select raises "IDS_GET_CLIENTS_INFO_ERROR",
// a missing group or a failing read of the groups
// "IDS_GET_CLIENT_GROUP_INFO_ERROR". (The user's trees of tqUserDBManager
// let the server pick the user's clients instead of passing their ids.)
void tqLoadClientTree(tqorm::tqDatabase* db, int64_t accountId, const cpp::lang::String& clientIdList,
                      std::vector<tqGroupInfo>& groups, bool authorised);
void tqAddClientToGroupNode(tqorm::tqDatabase* db, int64_t clientGroupId, const tqMemberInfo& member,
                            std::vector<tqGroupInfo>& groups);
// As tqLoadClientTree (authorised) for the home tree of the user, with the
// flags of each client (tqUserDBManager::getAuthenClientsForHome); the
// user's rows of the type-2 clients are read in one more select, whose
// failure raises the mapping layer's exception.
void tqLoadAuthenClientTree(tqorm::tqDatabase* db, int64_t accountId, int64_t userId,
                            const cpp::lang::String& clientIdList, std::vector<tqAuthenClientGroup>& groups);
void tqAddAuthenClientToGroupNode(tqorm::tqDatabase* db, int64_t clientGroupId, const tqAuthenClientInfo& info,
                                  std::vector<tqAuthenClientGroup>& groups);

// Authorised clients.

// A (user id, client id) pair of a user authorised for a client.
using tqUserClientPair = std::pair<int64_t, int64_t>;

// Whether the user's row for the client is bound. User 0 gives false
// without a read; no row, or a failing read, raises the mapping exception.
bool tqIsUserClientBound(tqorm::tqDatabase* db, int64_t userId, int64_t clientId);
// isClientAuthedForUser on `db`: the same answer, reads and failures.
bool tqIsClientAuthedForUser(tqorm::tqDatabase* db, int64_t userId, int64_t clientId);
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
// texts (empty texts skipped) for which isClientAuthedForUser holds, read
// on `db`; its failures raise as there, but a failing select of the user's
// bound row raises "IDS_GET_AUTHEN_CLIENTS_ERROR" instead of answering no.
void tqGetAuthedClientPairs(tqorm::tqDatabase* db, std::vector<int64_t> userIds, std::vector<cpp::lang::String> clientIds,
                            std::vector<tqUserClientPair>& pairs);
// The clients of `clientIds` that are the account's, share-locked (by key,
// in key order) until the transaction ends, with their types: a deletion of
// one of them, which locks it for writing before it clears its rows, runs
// before (the client is then absent) or after (and takes the rows written
// here), while grants of one client to other users are written side by
// side. A failing read raises "IDS_GET_CLIENT_INFO_ERROR".
std::map<int64_t, int32_t> tqLockAccountClients(tqorm::tqDatabase* db, int64_t accountId,
                                                const std::vector<int64_t>& clientIds);
// Inserts the user's row for a client that tqLockAccountClients gave
// (`clientTypes`): bound for a client not of type 2, and for a type-2 client
// only when `boundPairs` holds the pair. The user is the caller's to check
// (editAuthenClients passes the account's users only). A client not among
// them (another account's, or none) raises "IDS_GET_CLIENT_INFO_ERROR"; a
// failing insert "IDS_INSERT_USER_CLIENT_ERROR".
void tqInsertUserClient(tqorm::tqDatabase* db, const std::map<int64_t, int32_t>& clientTypes, int64_t userId,
                        int64_t clientId, const std::vector<tqUserClientPair>& boundPairs);

// Authorised strategies.

// Inserts one row as given: the user and the strategy are the caller's to
// check (editAuthenTatics passes the account's users only, and only
// strategies of the account). A failing insert raises
// "IDS_INSERT_USER_STRATEGY_ERROR".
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

// Gives the user `userId`, whose row the caller's transaction has just
// inserted, its default job group, CDP job group and tape job group, in that
// order, without looking for groups it has (a new user has none). Each
// creator raises its own key.
void tqInitNewUser(tqorm::tqDatabase* db, int64_t accountId, int64_t userId);

// tqCreateDefaultUserGroup for the account `accountId`, whose row the
// caller's transaction has just inserted: no default group is looked for (a
// new account has none), so that accounts added at the same moment lock
// nothing they share. Raises as tqCreateDefaultUserGroup.
int64_t tqCreateNewAccountUserGroup(tqorm::tqDatabase* db, int64_t accountId);

// tqInitAdmin, without passwords or e-mail addresses, for the account
// `accountId`, whose row the caller's transaction has just inserted (with
// its default user group): the built-in users' names are not looked for (a
// new account has no users), so that accounts added at the same moment lock
// nothing they share.
void tqInitNewAccountAdmin(tqorm::tqDatabase* db, int64_t accountId, int32_t flags);

// tqInitAccount for the account `accountId`, whose row the caller's
// transaction has just inserted: its default user, client and strategy
// groups, without looking for groups it has (it has none).
void tqInitNewAccount(tqorm::tqDatabase* db, int64_t accountId);
