// Users, user groups, domains, rights and log-in.
//
// The user manager's operations are spread over the files of its areas
// (users.cpp, user_mail_notify.cpp, ...); this header declares them by
// area, then the free functions that work on a connection of the caller's:
// a user's id by name, adding and removing users, the built-in users and
// the default user group.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "clients/visible_clients.h"
#include "core/manager_frame.h"
#include "corra/string.h"
#include "nodebook/nodebook.h"
#include "records/client_records.h"
#include "records/user_records.h"

class tqUserDBManager {
    TQ_MANAGER_FRAME(tqUserDBManager);

    // Shared by the areas.

    // The role of the user `userId` (any account) from its login name. No
    // such user, or a failing read, raises the mapping layer's exception
    // unchanged.
    DEV_USER_TYPE getUserTypeById(int64_t userId);

    // Users. Names are unique within an account as the database compares
    // them (letter case, accents and trailing blanks as the column's
    // collation folds them); the built-in "system", "admin" and "audit" come
    // only from tqInitAdmin: addUser and editUser refuse every role name
    // (tqIsRoleName).

    // tqAddUser for an ordinary user: a role name raises
    // "IDS_USER_NAME_IS_EXISTS" as a taken name does; a failing check raises
    // the mapping exception. A group that is not the account's raises
    // "IDS_ACCOUNT_USER_GROUP_NOT_EXITS", as tqAddUser does.
    int64_t addUser(int64_t accountId, int64_t groupId, const cpp::lang::String& name, const cpp::lang::String& memo,
                    int64_t space, tqAuhenType authenType, const cpp::lang::String& domain);
    // Changes the user's group, quota, memo (when not empty), authentication
    // type and, for an ordinary user, its name (a built-in user keeps its
    // name). A name taken by another user of the account, or a role name,
    // raises "IDS_USER_NAME_IS_EXISTS"; a change of the type that drops or
    // adds the key from or to a password user, or any non-empty verifyCode,
    // needs verifyCode equal to the stored f_login_code
    // ("IDS_VERIFY_CODE_ERROR_EDIT_AUTHEN_TYPE"); a group that is not the
    // account's (another account's, or an id that no group has) raises
    // "IDS_ACCOUNT_USER_GROUP_NOT_EXITS"; nothing is written then. No such
    // user in the account, a name too long, or a failing update raises
    // "IDS_EDIT_USER_ERROR".
    void editUser(int64_t accountId, int64_t groupId, int64_t userId, const cpp::lang::String& name,
                  const cpp::lang::String& memo, int64_t space, tqAuhenType authenType,
                  const cpp::lang::String& verifyCode);
    // tqEditUserPwd on the manager's database.
    void editUserPwd(int64_t accountId, int64_t userId, const cpp::lang::String& password,
                     const cpp::lang::String& email);
    // Stores the e-mail address (also an empty one). No such user raises
    // "IDS_ACCOUNT_USER_NOT_EXITS"; a failing update (or an address too long)
    // "IDS_UPDATE_USER_EMAIL_ERROR".
    void editEmail(int64_t accountId, int64_t userId, const cpp::lang::String& email);
    // Enables or disables the user; "system" and "admin" raise
    // "IDS_ADMIN_CHANGE_ERROR". No such user in the account (a user of
    // another account included) raises the mapping exception.
    void changeUser(int64_t accountId, int64_t userId, bool enable);
    // Stores a verify code in f_login_code, as given (a verify code never
    // logs in). No such user raises "IDS_ACCOUNT_USER_NOT_EXITS"; a code
    // longer than the column (50 characters) "IDS_VERIFY_CODE_TOO_LONG",
    // nothing written; a failing update the mapping exception.
    void setVerifyCode(int64_t accountId, int64_t userId, const cpp::lang::String& code);
    // Stores the authentication type; any failure raises the mapping
    // exception.
    void editAuthType(int64_t accountId, int64_t userId, int64_t authenType);
    // tqInitAdmin with no passwords or e-mail addresses.
    void initAdmin(int64_t accountId, int64_t unused, int32_t flags);
    // tqGetUserId on the manager's database.
    int64_t getUserId(int64_t accountId, const cpp::lang::String& name);
    // Whether the account has a user of that name (as the database compares
    // names); false also when the lookup fails.
    bool existUser(int64_t accountId, cpp::lang::String name);
    // One column of the user of the account; no such user or a failing read
    // raises the mapping exception.
    int32_t getAuthenType(int64_t accountId, int64_t userId);
    cpp::lang::String getUserName(int64_t accountId, int64_t userId);
    cpp::lang::String getUserEmail(int64_t accountId, int64_t userId);
    cpp::lang::String getBackupPassword(int64_t accountId, int64_t userId);
    cpp::lang::String getUserLoginCode(int64_t accountId, int64_t userId);
    // Last log-in, quota, used space and the number of the user's clients.
    tqUserHomeInfo getUserHomeInfo(int64_t accountId, int64_t userId);
    // 0 for a local user, 1 for a domain user.
    int32_t getUserType(int64_t accountId, int64_t userId);
    // tqDelUser without force: a built-in user raises "IDS_ADMIN_DEL_ERROR".
    cpp::lang::String delUser(int64_t accountId, int64_t userId);

    // User groups. Every account has one default group, which cannot be
    // deleted.

    // The id of the account's default group. None, or a failing read, raises
    // "IDS_DEF_GROUP_NOT_EXISTS".
    int64_t getDefGroupId(int64_t accountId);
    // tqCreateDefaultUserGroup on the manager's database.
    int64_t createDefGroup(int64_t accountId);
    // Adds a group ("IDS_GROUP_NAME_EXISTS" for a name the account uses) and
    // moves the account's users of `userIds` into it, then those of each
    // pair of `moves` (group id text, user-id list) into that group, all or
    // nothing; every id and list is parsed before the first write
    // (cpp::lang::FormatException for a group id that is no number,
    // "IDS_UPDATE_USER_GROUP_ERROR" for a bad list or a failing move). A
    // pair that moves users into anything but a group of the account
    // (another account's group, an id that no group has) raises
    // "IDS_ACCOUNT_USER_GROUP_NOT_EXITS". Returns the new group's id.
    int64_t addGroup(int64_t accountId, const cpp::lang::String& name, const cpp::lang::String& description,
                     const cpp::lang::String& userIds,
                     const std::vector<std::pair<cpp::lang::String, cpp::lang::String>>& moves);
    // Renames and re-describes a group of the account (no name test), then
    // moves users as addGroup, all or nothing; gives the old name. No such
    // group raises "IDS_ACCOUNT_USER_GROUP_NOT_EXITS"; a failing update (or a
    // name too long) "IDS_ADD_USER_GROUP_ERROR".
    cpp::lang::String editGroup(int64_t accountId, int64_t groupId, const cpp::lang::String& name,
                                const cpp::lang::String& description, const cpp::lang::String& userIds,
                                const std::vector<std::pair<cpp::lang::String, cpp::lang::String>>& moves);
    // The id of the account's group of that name, inserted when there is
    // none ("IDS_ADD_USER_GROUP_ERROR" when that fails).
    int64_t createGroup(int64_t accountId, const cpp::lang::String& name, const cpp::lang::String& description);
    // Enables or disables every user of the account in a group of the
    // account but "system" and "admin"; a user of another account that
    // carries the group's id stays as it is. No such group raises
    // "IDS_ACCOUNT_USER_GROUP_NOT_EXITS", a failing update
    // "IDS_CHANGE_USER_GROUP_ERROR".
    void changeUserGroup(int64_t accountId, int64_t groupId, bool enable);
    // Deletes a group of the account, all or nothing: its ordinary users with
    // it (deleteUsers) or all its users moved to the default group. Gives the
    // default group's id and the deleted group's name. The default group
    // raises "IDS_DEF_GROUP_DEL_ERROR"; the other keys as documented beside
    // the steps.
    int64_t delGroup(int64_t accountId, int64_t groupId, bool deleteUsers, cpp::lang::String& name);
    // The name of a group of the account; a failure raises the mapping
    // exception.
    cpp::lang::String getGroupById(int64_t accountId, int64_t groupId);

    // Domains: the directory domains the account's domain users come from.

    // The id of the account's domain `domain`. None, or a failing read,
    // raises "IDS_DOMAIN_NOT_EXISTS".
    int64_t getDomainId(int64_t accountId, const cpp::lang::String& domain);
    // Creates the account's domain `domain` and returns its id. A domain of
    // that name in the account raises "IDS_DOMAIN_HAS_EXISTS" and inserts
    // nothing; a name longer than its column "IDS_DOMAIN_NAME_TOO_LONG"; a
    // failing lookup or insert raises the mapping layer's exception
    // unchanged.
    int64_t createDomain(int64_t accountId, const cpp::lang::String& domain);
    // The name of a domain of the account: "IDS_DOMAIN_NOT_EXISTS" /
    // the mapping exception when there is none.
    cpp::lang::String getDomain(int64_t accountId, int64_t domainId);
    cpp::lang::String getDomainById(int64_t accountId, int64_t domainId);
    // Deletes a user of the account that belongs to the named domain (as
    // delUser). No such user: "IDS_ACCOUNT_USER_NOT_EXITS"; no such domain:
    // "IDS_DOMAIN_NOT_EXISTS"; a user of another domain, or a local one:
    // "IDS_DOMAIN_USER_NOT_EXITS".
    void delDomainUser(int64_t accountId, int64_t userId, const cpp::lang::String& domain);

    // Log-in and password checks. Passwords, codes and verify codes never
    // reach a message or a log.

    // Logs a user of the account in with the proofs its authentication
    // type demands (no type at all: the password): the USB-key code (a key
    // code or the user's log-in token), then either a log-in token from an
    // earlier log-in or the password (a domain user's through the local
    // service). Stamps the log-in time and stores the log-in token (the given
    // one, or a new one); nothing else of the row is written. Keys: no such
    // account "IDS_ACCOUNT_NOT_EXITS", user "IDS_ACCOUNT_USER_NOT_EXITS",
    // disabled "IDS_USER_IS_DISABLE", key "IDS_USB_KEY_AUTH_FAILED", token
    // "IDS_AUTO_LOGIN_AUTH_FAILED", a password where none is wanted
    // "IDS_KEY_AUTH_NOT_PASSWORD_ERROR", password "IDS_USER_PASSWORD_ERROR";
    // a domain user's refusal or time-out as the channel raises it.
    tqUserLogin login(const cpp::lang::String& accountName, const cpp::lang::String& userName,
                      const cpp::lang::String& password, const cpp::lang::String& usbKeyCode,
                      const cpp::lang::String& loginCode);
    // Tests the password of an enabled user of the account (a domain user's
    // through the local service) without logging in. Keys as login's.
    void checkPassword(int64_t accountId, int64_t userId, const cpp::lang::String& password);
    void checkPassword(const cpp::lang::String& accountName, const cpp::lang::String& userName,
                       const cpp::lang::String& password);

    // Permission checks and function codes (rights). Codes compare without
    // letter case.

    // `codes` becomes the function codes of the account's user (none for a
    // user of another account, or no user); a failing read leaves it empty.
    void getFuncCodes(int64_t accountId, int64_t userId, std::vector<cpp::lang::String>& codes);
    // Allows a request of an enabled user of the account presenting its
    // current log-in token, when its role may hold the code and it holds it.
    // Keys: "IDS_USER_LOGIN_CODE_ERROR", "IDS_USER_IS_DISABLE",
    // "IDS_USER_PERMISSION_ERROR".
    void checkPermission(int64_t accountId, int64_t userId, const cpp::lang::String& loginCode,
                         const cpp::lang::String& funcCode);
    // Tests what the administrator ("admin") of the named account may do - not
    // who asks. An unknown account raises the mapping exception, a missing
    // "admin" "IDS_GET_USER_ID_ERROR", a code it may not or does not hold
    // "IDS_USER_PERMISSION_ERROR".
    void checkPermission(const cpp::lang::String& accountName, const cpp::lang::String& funcCode);
    // Replaces the rights of an ordinary user of the account by the "," list
    // of codes, all or nothing, and describes the change
    // ("IDS_CLEAR_AUTH_POWERS", "IDS_EDIT_AUTH_POWERS_DESC",
    // "IDS_EDIT_AUTH_POWERS_DESC2"); skip gives "" and changes nothing. A
    // built-in user raises "IDS_EDIT_MGRER_POWERS_ERROR", a user outside the
    // account "IDS_ACCOUNT_USER_NOT_EXITS".
    cpp::lang::String editAuthenPowers(int64_t accountId, bool skip, int64_t userId, const cpp::lang::String& codes);
    // Appends the part of the role's function tree the user holds. No such
    // user in the account (a user of another account included) raises the
    // mapping exception.
    void getUserPowers(int64_t accountId, int64_t userId, std::vector<tqNodeObject>& nodes);
    // Appends the rights an ordinary user holds not yet / holds, as groups
    // (merged into what `groups` holds); always 0. Another role raises
    // "IDS_EDIT_MGRER_POWERS_ERROR"; a user the account does not have the
    // mapping exception.
    int64_t getUnauthenPowers(int64_t accountId, bool skip, int64_t userId, int64_t unused,
                              std::vector<tqGroupInfo>& groups);
    int64_t getAuthenPowers(int64_t accountId, int64_t userId, int64_t unused, std::vector<tqGroupInfo>& groups);

private:
    // The display names of the user's codes, joined by ", ".
    cpp::lang::String getAuthPowers(int64_t accountId, int64_t userId);

public:
    // User lists (accounts/user_lists.h has tqGetUserCount and
    // tqLoadUserGroups). A paged list reads at most 50 users in key order
    // from `position`, the offset of the page's first row, and advances
    // `position` by one per user it lists. Its total is tqGetUserCount (users
    // other than "system" and "admin"), not the number of rows the list can
    // give. The grouped lists put each user under its group of `groups`
    // (tqLoadUserGroups; the first group when its own is not there): an
    // account without groups gives 0 and lists nobody. A failing count
    // raises "IDS_GET_USER_COUNT_ERROR"; a failing page select lists nobody.

    // Users other than "system" and "admin"; `userId` takes no part.
    int64_t getUserList(int64_t accountId, int64_t userId, int64_t& position, std::vector<tqUserGroupInfo>& groups);
    // Users other than "system" (the total is one less than it can list
    // when the account has "admin").
    int64_t getUserListForLog(int64_t accountId, int64_t userId, int64_t& position,
                              std::vector<tqUserGroupInfo>& groups);
    // Users other than "system" and "audit".
    int64_t getAuditUserList(int64_t accountId, int64_t& position, std::vector<tqUserGroupInfo>& groups);
    // Users other than "system", "audit" and "admin", less the requesting
    // user and, unless includeDomainUsers, domain users; those two are left
    // out of the total (which starts one lower) and do not advance
    // `position`. A listed domain user carries its domain's name; a missing
    // domain raises the mapping exception.
    int64_t getUserListForShare(int64_t accountId, int64_t userId, int64_t& position,
                                std::vector<tqUserGroupInfo>& groups, bool includeDomainUsers);
    // Users other than "system" and "audit", flat, in place of what `users`
    // held.
    int64_t getUserListForSearch(int64_t accountId, int64_t& position, std::vector<tqUserInfo>& users);
    // The account's users of `userIds` in groups, appended to `groups` (not
    // emptied): one group per run of users of one group id, each read from
    // t_user_group; no user gives one group with id 0 and no users. An empty
    // `userIds`, a failing select or a missing group (a group of another
    // account counts as missing) raises the mapping exception (the groups
    // appended before stay).
    void getUserList(int64_t accountId, const std::vector<int64_t>& userIds, std::vector<tqUserGroupInfo>& groups);

    // Authorised clients: t_user_client rows, one per user and client; a
    // client of type 2 counts for an ordinary user only when its row is
    // bound (f_bind 1).

    // Adds one bound row (f_bind 1, f_rights 3) for the pair; a second call
    // adds a second row. Only a user and a client (a deleted one included)
    // of one account are bound, checked in the insert's transaction
    // (tqLockUserAndClient): no such user raises
    // "IDS_ACCOUNT_USER_NOT_EXITS", no client of the user's account (none at
    // all, or another account's) "IDS_FIND_CLIENT_ERROR", and nothing is
    // written. A failing read or insert raises the mapping exception.
    void addBind(int64_t userId, int64_t clientId);
    // Whether the user may work with the client, a client of the user's own
    // account: an ordinary user through a bound row only; another role for
    // every client of type 0 or 1, for other clients through a bound row. A
    // client of another account gives false, whatever rows name it. No such
    // user raises the mapping exception; no such client (for a role other
    // than ordinary) "IDS_FIND_CLIENT_ERROR"; a failing row select answers
    // false.
    bool isClientAuthedForUser(int64_t userId, int64_t clientId);
    // Replaces the client set of one user (isGroup false, id = the user) or
    // of every ordinary user of a user group (isGroup true, id = the group)
    // with the clients of `clientIdList` ("3,5"), all or nothing, and
    // describes the change with the catalogue texts
    // "IDS_CLEAR_AUTH_CLIENT_DESC" (users, old clients) for an empty list,
    // "IDS_EDIT_AUTH_CLIENT_DESC" (users, new clients, dropped clients) or
    // "IDS_EDIT_AUTH_CLIENT_DESC2" (users, new clients). A type-2 client keeps
    // a bound row only for a user that was authorised for it before (a
    // failing read of that raises "IDS_GET_AUTHEN_CLIENTS_ERROR"). Clients
    // leaving the set lose their binding to those users (f_user_bind_id 0).
    // Gives the empty text and changes nothing for a group without ordinary
    // users. A user outside the account raises "IDS_ACCOUNT_USER_NOT_EXITS",
    // a client outside the account "IDS_GET_CLIENT_INFO_ERROR", a list that
    // is no host id list (core/id_list.h) cpp::lang::FormatException - before
    // anything is written; the keys of the steps as documented beside them.
    cpp::lang::String editAuthenClients(int64_t accountId, bool isGroup, int64_t id,
                                        const cpp::lang::String& clientIdList);

    // Authorised strategies: t_user_strategy rows, one per user and strategy.

    // As editAuthenClients for strategies: "IDS_CLEAR_AUTH_TACTICS",
    // "IDS_EDIT_AUTH_TACTICS", "IDS_EDIT_AUTH_TACTICS2". Every listed id must
    // be a strategy of the account (in one of its strategy groups): another
    // account's strategy, or an id that no strategy has, is refused with
    // "IDS_INSERT_USER_STRATEGY_ERROR" before anything is written.
    cpp::lang::String editAuthenTatics(int64_t accountId, bool isGroup, int64_t id,
                                       const cpp::lang::String& strategyIdList);
    // The user's strategies of the account as groups by strategy group
    // (`groups` is emptied first); always 0.
    int64_t getAuthenTactics(int64_t accountId, int64_t userId, int64_t unused, std::vector<tqGroupInfo>& groups);
    // The strategies of the account the user does not hold (every one for
    // isGroup true), grouped; always 0.
    int64_t getUnauthenTactics(int64_t accountId, bool isGroup, int64_t userId, int64_t unused,
                               std::vector<tqGroupInfo>& groups);

    // What a user sees: client trees and lists. Members are named
    // "client (host)".

    // The client groups of the account with the clients the user holds a
    // row for (bound or not, deleted ones too); `groups` is emptied first;
    // always 0. Nothing is read for a user without rows.
    int64_t getAuthenClients(int64_t accountId, int64_t userId, int64_t unused, std::vector<tqGroupInfo>& groups);
    // The undeleted clients of the account the user holds no row for (all of
    // them for isGroup true), grouped; always 0.
    int64_t getUnauthenClients(int64_t accountId, bool isGroup, int64_t userId, int64_t unused,
                               std::vector<tqGroupInfo>& groups);
    // The home tree: the user's clients with type, state and binding flags,
    // grouped; always 0. A binding (f_user_bind_id) to a user who holds no
    // row for the client counts as no binding.
    int64_t getAuthenClientsForHome(int64_t accountId, int64_t userId, int64_t unused,
                                    std::vector<tqAuthenClientGroup>& groups);
    // Appends the clients of the account the user may see
    // (::getAllClientsForUser, clients/visible_clients.h), or only those on
    // line. No such user in the account (a user of another account
    // included) raises the mapping exception.
    void getAllClientsForUser(int64_t accountId, int64_t userId, std::vector<tqMemberInfo>& members);
    void getAllClientsOnlineForUser(int64_t accountId, int64_t userId, std::vector<tqMemberInfo>& members);

    // Appends, per client group (or per cluster binding of the binding type
    // `type` 1 or 2), the account's clients the user may see that carry the
    // agent of a plug-in category (any, for a text that names none). Clients
    // of no client group come in a group with id 0 and an empty name; when
    // no client passes, one such group without members is appended. Nothing
    // is appended for a user who sees no client. A client whose binding is
    // gone or cannot be read is left out; a group (or binding) row of a new
    // group that cannot be read raises the mapping exception. No such user
    // in the account (a user of another account included) raises the
    // mapping exception.
    void getBackupClients(int64_t accountId, int64_t userId, const cpp::lang::String& category, int32_t type,
                          std::vector<tqSourceClientGroup>& groups);

    // User space.

    // The user's used space and the quota that applies to it: its own, else
    // the account's, else Int64::MAX_VALUE. No such user in the account
    // raises "IDS_ACCOUNT_USER_NOT_EXITS".
    void getUserSpace(int64_t accountId, int64_t userId, int64_t& useSpace, int64_t& space);
    // Adds `delta` to the user's used space and, for a machine code, to the
    // client's, each in one statement (no lower bound), both or neither. No
    // such user: "IDS_ACCOUNT_USER_NOT_EXITS"; no such client of the account:
    // "IDS_FIND_CLIENT_ERROR" (both before anything is written); the user's
    // update: "IDS_UPDATE_USER_SPACE_ERROR"; the client's:
    // "IDS_UPDATE_CLIENT_SPACE_ERROR". A failure leaves both rows as they
    // were.
    void updateUserSpace(int64_t accountId, int64_t userId, const cpp::lang::String& machineCode, int64_t delta);
    // Name, quota and used space of the user of the account; accountId and
    // id from the arguments. No such user in the account (a user of another
    // account included) raises the mapping exception.
    void getUserInfo(int64_t accountId, int64_t userId, tqUserInfo& info);

    // Domain user lists, in place of what `domains` held.

    // One record per domain of the account with its users' login names; a
    // failing select gives no record (or no names).
    void getDomainUsers(int64_t accountId, std::vector<tqDomainInfo>& domains);
    // One record per user group (ascending id) holding domain users, with
    // entries "name#memo#"; the record's domain is that of the user met
    // first. A failing select gives no record; a missing domain or group
    // raises the mapping exception.
    void getDomainUsersEx(int64_t accountId, std::vector<tqDomainInfo>& domains);

    // Mail notification: one row of switches per user. Only the rows of the
    // account's users count: a user of another account has no row here.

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

// Users.

// Adds a user to the account, all or nothing, and returns its id: the row
// (initial password, backup key, domain id or -1, creation time), the
// user's default job groups (tqInitUser), its mail-notification row and the
// default rights of its role. `groupId` must be a user group of the
// account: another account's group, or an id that no group has, raises
// "IDS_ACCOUNT_USER_GROUP_NOT_EXITS" (as does a failing look-up of it),
// checked in the transaction that writes the user. A name the account has (as
// the database compares names) raises "IDS_USER_NAME_IS_EXISTS"; nothing is
// written then. An unknown domain is created; a failing or refused insert of
// the row raises "IDS_ADD_USER_ERROR"; the other steps raise their own keys.
int64_t tqAddUser(tqorm::tqDatabase* db, int64_t accountId, int64_t groupId, const cpp::lang::String& name,
                  const cpp::lang::String& memo, int64_t space, tqAuhenType authenType,
                  const cpp::lang::String& domain);
// Whether the account has a user of that name (as the database compares
// names). A failing lookup raises the mapping exception: it is never taken
// for "no such user".
bool tqExistUser(tqorm::tqDatabase* db, int64_t accountId, const cpp::lang::String& name);
// Stores the MD5 text of the password of a local user (a domain user's is
// never stored) and, when given, the e-mail address. No such user raises
// "IDS_ACCOUNT_USER_NOT_EXITS"; a failing update (or an address too long)
// "IDS_UPDATE_USER_ERROR".
void tqEditUserPwd(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, const cpp::lang::String& password,
                   const cpp::lang::String& email);
// Writes f_enable only. No such user raises "IDS_ACCOUNT_USER_NOT_EXITS"; a
// failing update the mapping exception.
void tqEnableUser(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, bool enable);
// Deletes a user of the account with all that hangs on it (USB key, mail
// notification, rights, authorised clients and strategies), all or
// nothing, and gives its name. Without force a built-in user raises
// "IDS_ADMIN_DEL_ERROR". No such user: "IDS_ACCOUNT_USER_NOT_EXITS"; a
// failing delete of the row: "IDS_DEL_USER_ERROR".
cpp::lang::String tqDelUser(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, bool force);
// Deletes every user of the account, built-in ones included, all or
// nothing. A failing select raises "IDS_DEL_ALL_USER_ERROR".
void tqDelAllUsers(tqorm::tqDatabase* db, int64_t accountId);
// Deletes the rights rows of the users of an id list; nothing for an empty
// list. A failing delete raises "IDS_CLEAR_AUTHEN_POWERS_ERROR".
void tqClearAuthenPowers(tqorm::tqDatabase* db, const cpp::lang::String& userIdList);
// Creates the built-in users "system", "admin" and "audit" of the account
// in its default group, all or nothing; `flags` bits 1, 2, 4 keep them
// enabled. A disabled "system" gets no password; the others get theirs
// (with the e-mail) when given. No default group raises
// "IDS_DEF_GROUP_NOT_EXISTS" before any user exists.
void tqInitAdmin(tqorm::tqDatabase* db, int64_t accountId, int32_t flags, const cpp::lang::String& systemPassword,
                 const cpp::lang::String& systemEmail, const cpp::lang::String& adminPassword,
                 const cpp::lang::String& adminEmail, const cpp::lang::String& auditPassword,
                 const cpp::lang::String& auditEmail);
// Creates the built-in "admin" of an account of a NAS deployment, with the
// password and e-mail when given, all or nothing.
void tqInitAdminForNas(tqorm::tqDatabase* db, int64_t accountId, const cpp::lang::String& password,
                       const cpp::lang::String& email);

// User groups.

// Inserts the account's default user group (catalogue text of
// "IDS_DEFAULT_USER_GROUP" as name and description; "DefaultGroup" /
// "Default user group set in advance" for a NAS deployment; each cut to its
// column) and returns its id. A default group present raises "IDS_DEFAULT_USER_GROUP_EXISTS"; a
// failing lookup or insert "IDS_CREATE_DEFAULT_USER_GROUP_ERROR".
int64_t tqCreateDefaultUserGroup(tqorm::tqDatabase* db, int64_t accountId);
int64_t tqCreateDefaultUserGroupForNas(tqorm::tqDatabase* db, int64_t accountId);
