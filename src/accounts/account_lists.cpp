// Account lists, counts and expiry.
#include <vector>

#include "accounts/account_manager.h"
#include "accounts/account_rows.h"
#include "accounts/system_set_manager.h"
#include "accounts/user_lists.h"
#include "clients/client_manager.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/row_reads.h"
#include "core/transaction.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"
#include "schema/user_tables.h"

using cpp::lang::String;

namespace {

// The number of all accounts less one, "enterprise"; a failing count raises
// the error for `key`.
int64_t getAccountTotal(tqorm::tqDatabase* db, const char16_t* key) {
    const tqorm::tqTAccount account;
    return tqStep(key, tqCause::dropped, [&] { return tqCount(db, account, tqorm::tqRawExpr()); }) - 1;
}

}  // namespace

int64_t tqAccountMgrDBManager::getAccounts(int64_t count, int64_t start, const String& search,
                                           std::vector<tqAccountInfo>& accounts) {
    accounts.clear();
    tqorm::tqTAccount account;
    const tqorm::tqRawExpr notEnterprise(account.f_account != String(kEnterpriseAccount));
    // The search is the caller's whole pattern: "%" and "_" are wildcards, a
    // backslash is a plain character.
    const tqorm::tqRawExpr where =
        search.isEmpty()
            ? notEnterprise
            : tqorm::tqRawExpr(tqorm::tqLike(account.f_account, tqorm::tqLikePattern(search)) && notEnterprise);
    // Key order: pages neither overlap nor skip an account.
    const tqRows rows = tqStep(u"IDS_GET_ACCOUNTS_ERROR", tqCause::dropped, [&] {
        return tqSelectRows(_database,
                            tqPageOf(account, account.fields, where, tqAscending(account.f_account_id), start, count));
    });
    rows.forEach([&] {
        tqAccountInfo info = tqInfoOf<tqAccountInfo>(account);
        info.console = getConsoleSvrName(_database, info.consoleId);
        info.user = tqGetUserCount(_database, info.accountId);
        info.client = tqGetClientCount(_database, info.accountId);
        accounts.push_back(info);
    });
    return getAccountTotal(_database, u"IDS_GET_ACCOUNTS_COUNT_ERROR");
}

void tqAccountMgrDBManager::getAccounts(int64_t accountId, std::vector<tqMemberInfo>& members) {
    members.clear();
    const String name = tqGetAccountName(_database, accountId);
    tqorm::tqTAccount account;
    // The enterprise account sees every account, any other only itself.
    const tqorm::tqRawExpr where =
        name != String(kEnterpriseAccount) ? tqorm::tqRawExpr(tqEquals(account.f_account_id, accountId))
                                           : tqorm::tqRawExpr();
    const tqRows rows = tqStep(u"IDS_GET_ACCOUNTS_ERROR", tqCause::dropped, [&] {
        return tqSelectRows(_database, tqSelectOf(account, tqAccountMemberColumns(account), where,
                                                  {tqAscending(account.f_account_id)}));
    });
    members = rows.map([&] { return tqInfoOf<tqMemberInfo>(account); });
}

int64_t tqAccountMgrDBManager::getAccountNumber() {
    return getAccountTotal(_database, u"IDS_GET_ACCOUNTS_NUMBER_ERROR");
}

void tqAccountMgrDBManager::delOverTime(const String& consoleMac, int64_t time) {
    const int64_t consoleId = findConsoleSvrIdByMac(_database, consoleMac);
    // An unknown console server has no accounts to expire: id 0 would name
    // every account that was never given one.
    if (consoleId == 0) return;
    const int64_t day = startOfDay(time);
    tqorm::tqTAccount account;
    // An end of 0 was never set: such an account does not expire.
    const tqorm::tqRawExpr isExpired(tqLessOrEqual(account.f_svc_end_time, day) &&
                                     tqGreater(account.f_svc_end_time, 0) &&
                                     tqorm::tqRawExpr(tqEquals(account.f_console_svr_id, consoleId) &&
                                                      account.f_account != String(kEnterpriseAccount)));
    // A run that cannot read the accounts expires none; the next run tries
    // again.
    const std::vector<int64_t> expired = tqIgnoringFailure<tqorm::tqORMException>(std::vector<int64_t>(), [&] {
        return tqSelectIds(_database, tqSelectOf(account, {&account.f_account_id}, isExpired,
                                                 {tqAscending(account.f_account_id)}));
    });
    if (expired.empty()) return;
    // One run, one transaction: a failing deletion leaves every account of
    // the run in place (each delAccount joins it).
    tqRunTransaction(_database, [&] {
        for (const int64_t id : expired) {
            // Each account read again, locked, before it goes: one whose
            // service was extended, or that was deleted, since the list was
            // read stays as it is.
            const tqorm::tqSelect still = tqSelectOf(
                account, {&account.f_account_id}, tqorm::tqRawExpr(tqEquals(account.f_account_id, id) && isExpired));
            const bool due =
                tqStep(u"IDS_DEL_ACCOUNT_ERROR", tqCause::dropped, [&] { return tqTryLockByKey(_database, still); });
            if (due) delAccount(id);
        }
    });
}

void tqAccountMgrDBManager::findOverTime(const String& consoleMac, int64_t time,
                                         std::vector<std::pair<tqSMTPInfoBase, String>>& result) {
    result.clear();
    const int64_t consoleId = findConsoleSvrIdByMac(_database, consoleMac);
    const int64_t day = startOfDay(time);
    tqorm::tqTAccount account;
    tqorm::tqTUser user;
    const tqorm::tqRawExpr endsThatDay(tqEquals(account.f_svc_end_time, day) &&
                                       tqEquals(account.f_console_svr_id, consoleId));
    const tqorm::tqRawExpr joined(endsThatDay && (account.f_account_id == user.f_account_id));
    const tqorm::tqSelect select = tqSelectOf({&account, &user}, {&user.f_account_id, &user.f_email},
                                              tqorm::tqRawExpr(joined && user.f_user == u"admin"),
                                              {tqAscending(user.f_user_id)});
    // No reminders this run; the next run reads them again.
    const tqRows rows =
        tqIgnoringFailure<tqorm::tqORMException>(tqRows(), [&] { return tqSelectRows(_database, select); });
    rows.forEach([&] {
        tqSMTPInfoBase smtp;
        readSmtp(_database, user.f_account_id.getValue().int64Value, smtp.smtp, smtp.port, smtp.sender,
                 smtp.password);
        // An account whose "admin" has no address yet gets the empty text.
        result.emplace_back(smtp, user.f_email.isNull() ? String() : user.f_email.getValue().text);
    });
}
