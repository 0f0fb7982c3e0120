// Tenant accounts and console servers.
//
// An account is one t_account row with its users, clients, groups and
// settings hanging off its f_account_id. The built-in top account
// "enterprise" (the whole name, case counting) cannot be renamed or deleted,
// is left out of the paged list and the counts, survives expiry, and gives
// its web address to every account addAccount creates.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/account_lookups.h"
#include "core/manager_frame.h"
#include "corra/string.h"
#include "hostrim/hostrim.h"
#include "records/account_records.h"
#include "records/client_records.h"

class tqAccountMgrDBManager {
    TQ_MANAGER_FRAME(tqAccountMgrDBManager);

    // Accounts.

    // tqGetAccountId on the manager's database.
    int64_t getAccountId(const cpp::lang::String& name);
    // Single columns of the account `accountId`. No such account, or a
    // failing read, raises the key named beside each; getCreateTime gives 0
    // instead.
    cpp::lang::String getAccountNameById(int64_t accountId);  // "IDS_GET_ACCOUNT_NAME_BY_ID_ERROR"
    cpp::lang::String getWebUrl(int64_t accountId);           // "IDS_GET_WEB_URL_FAILED_ACCOUNT_NOT_EXITS"
    int64_t getServiceTime(int64_t accountId);                // f_svc_end_time; "IDS_GET_SERVICE_ERROR"
    int64_t getServiceSize(int64_t accountId);                // f_space; "IDS_GET_SERVICE_ERROR"
    int64_t getCreateTime(int64_t accountId);
    // Stores the granted space and the service end, moved to the start of
    // its day (a service end of 0, none, stays 0). No such account, or a
    // failing write, raises "IDS_UPDATE_SERVICE_ERROR".
    void updateService(int64_t accountId, int64_t space, int64_t serviceEnd);
    // Adds `delta` to the used space (f_use_space) / the granted space
    // (f_space) in one statement, so concurrent changes add up; a sum below 0
    // is stored as 0, there is no upper bound. Delta 0 does nothing, not even
    // a read. No such account, or a failing read, raises
    // "IDS_EDIT_ACCOUNT_ERROR"; a failing update
    // "IDS_UPDATE_ACCOUNT_SPACE_ERROR".
    void updateAccountSpace(int64_t accountId, int64_t delta);
    void updateAccountTotalSpace(int64_t accountId, int64_t delta);
    // Stores both values as given; raises as updateAccountSpace.
    void updateAccountSpaceByMedias(int64_t accountId, int64_t space, int64_t useSpace);
    // The account with its user count (tqGetUserCount: users other than
    // "system" and "admin") and client count (tqGetClientCount); `console`
    // stays empty, and createTime is 0 when the deployment's default server
    // names an account. No such account, or a failing read, raises
    // "IDS_GET_ACCOUNT_INFO_BY_ID_ERROR"; the counts raise their own keys.
    tqAccountInfo getAccountInfo(int64_t accountId);
    // Adds the row alone (no space, service end, groups, users or web
    // address; the description only when not empty) and returns its id. A
    // name an account has (as the column compares) raises
    // "IDS_ACCOUNT_HAS_EXITS"; a console server id that is neither 0 (none)
    // nor a console server's "IDS_GET_CONSOLE_NAME_ERROR"; a name too long,
    // a failing lookup or a failing insert "IDS_CREATE_ACCOUNT_ERROR".
    // Nothing is written then.
    int64_t createAccount(const cpp::lang::String& name, const cpp::lang::String& description, int64_t consoleSvrId);
    // Adds an account served by the console server `consoleSvrId`: the row
    // with the default space and service period of the deployment's default
    // server (both 0 when those cannot be read), its default user, client and
    // strategy groups (tqInitAccount), its built-in users (tqInitAdmin, only
    // "admin" enabled) and the web address of "enterprise", and it names the
    // console server, all or nothing: any failure leaves no row of the
    // account. No such console server (0 included) raises
    // "IDS_GET_CONSOLE_NAME_ERROR" before the row is written, no
    // "enterprise" "IDS_FIND_ACCOUNT_ERROR" (error id 1). A name in use
    // raises "IDS_ADD_ACCOUNT_HAS_EXISTS"; a name too long, a failing lookup
    // or a failing insert of the row "IDS_ADD_ACCOUNT_ERROR"; the group and
    // user steps raise their own keys, the web address's read and write the
    // mapping exception. The result holds user 1 and client 0.
    tqAccountInfo addAccount(const cpp::lang::String& name, int64_t consoleSvrId);
    // Renames the account and moves it to another console server; gives the
    // name before the edit. A name another account has raises
    // "IDS_ADD_ACCOUNT_HAS_EXISTS"; then "enterprise" raises
    // "IDS_ENTERPRISE_EDIT_NAME_ERROR" (any edit of it). No such account, a
    // name too long, a failing lookup or update raises "IDS_EDIT_ACCOUNT_ERROR";
    // a console server id that is neither 0 (none) nor a console server's
    // "IDS_GET_CONSOLE_NAME_ERROR", checked in the update's transaction.
    // Nothing is written then.
    cpp::lang::String editAccount(int64_t accountId, const cpp::lang::String& newName, int64_t consoleSvrId);
    // Deletes the account, all or nothing: its users with what goes with
    // each (tqDelAllUsers), its speed windows (tqRemoveAccount) and its row;
    // no other row of the account is touched. Gives the deleted name.
    // "enterprise" raises "IDS_ENTERPRISE_DEL_ERROR" and stays. No such
    // account, or a failing statement, raises "IDS_DEL_ACCOUNT_ERROR"; the
    // library errors of the user and window steps pass on unchanged.
    cpp::lang::String delAccount(int64_t accountId);

    // Account lists and expiry.

    // Up to `count` accounts other than "enterprise" from position `start`,
    // in key order, with console-server name and user and client counts, in
    // place of what `accounts` held. A non-empty `search` is a LIKE pattern
    // on the name: its wildcards are the caller's, a backslash in it is a
    // plain character, its text is escaped.
    // Returns the number of all accounts less one ("enterprise"), whatever
    // the search. A failing select raises "IDS_GET_ACCOUNTS_ERROR", a failing
    // count "IDS_GET_ACCOUNTS_COUNT_ERROR"; a missing console server
    // "IDS_GET_CONSOLE_NAME_ERROR" (the entries made so far stay).
    int64_t getAccounts(int64_t count, int64_t start, const cpp::lang::String& search,
                        std::vector<tqAccountInfo>& accounts);
    // Id and name of the accounts the account `accountId` may pick, in key
    // order, in place of what `members` held: every account for
    // "enterprise", itself for any other. No such account raises
    // "IDS_FIND_ACCOUNT_ERROR"; a failing select "IDS_GET_ACCOUNTS_ERROR".
    void getAccounts(int64_t accountId, std::vector<tqMemberInfo>& members);
    // The number of all accounts less one ("enterprise"). A failing count
    // raises "IDS_GET_ACCOUNTS_NUMBER_ERROR".
    int64_t getAccountNumber();
    // Deletes (delAccount, one account at a time, in key order) the accounts
    // of the console server with MAC `consoleMac` whose stored service end is
    // at or before the day of `time`. Accounts without a service end (0) and
    // "enterprise" stay. A MAC no console server has, a failing lookup or a
    // failing select deletes nothing. The run is all or nothing: a failing
    // delAccount ends it with its error and leaves every account in place.
    void delOverTime(const cpp::lang::String& consoleMac, int64_t time);
    // For each "admin" user of the accounts of the console server with MAC
    // `consoleMac` (console 0 when no server has it) whose service ends on
    // the day of `time`, the account's mail-server settings and that user's
    // e-mail address, in place of what `result` held. A failing lookup or
    // select gives nothing; readSmtp's "IDS_ACCOUNT_NOT_FIND" passes on.
    void findOverTime(const cpp::lang::String& consoleMac, int64_t time,
                      std::vector<std::pair<tqSMTPInfoBase, cpp::lang::String>>& result);

    // Console servers, in key order, in place of what the vector held.

    // Id (as text) and name of each. A failing select raises
    // "IDS_GET_CONSOLES_ERROR".
    void getConsoles(std::vector<tqMemberInfo>& consoles);
    // Each with its IP address in both ip and address. Raises as getConsoles.
    void getConsoleSvrs(std::vector<tqConsoleSvrInfo>& consoles);
};

// Shared by the account manager's files.

// The start (00:00 local time) of the day of `ticks`.
int64_t startOfDay(int64_t ticks);

// The f_console_svr_name of the console server `consoleSvrId`. None, or a
// failing read, raises "IDS_GET_CONSOLE_NAME_ERROR".
cpp::lang::String getConsoleSvrName(tqorm::tqDatabase* db, int64_t consoleSvrId);
