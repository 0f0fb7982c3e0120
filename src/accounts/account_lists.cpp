// Account lists, counts and expiry.
#include <vector>

#include "accounts/account_manager.h"
#include "accounts/system_set_manager.h"
#include "accounts/user_lists.h"
#include "clients/client_manager.h"
#include "core/library.h"
#include "core/transaction.h"
#include "core/row_reads.h"
#include "core/table_loading.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"
#include "schema/user_tables.h"

using cpp::lang::String;

namespace {

// The number of all accounts less one, "enterprise"; a failing count raises
// the error for `key`.
int64_t getAccountTotal(tqorm::tqDatabase* db, const char16_t* key) {
    tqorm::tqTAccount account;
    tqorm::tqSelect select;
    select.addSource(account);
    return tqCountRows(db, select, key) - 1;
}

}  // namespace

int64_t tqAccountMgrDBManager::getAccounts(int64_t count, int64_t start, const String& search,
                                           std::vector<tqAccountInfo>& accounts) {
    accounts.clear();
    tqorm::tqTAccount account;
    tqorm::tqSelect select;
    select.addSource(account);
    select.addFields(&account.fields);
    const tqorm::tqRawExpr notEnterprise(account.f_account != String(kEnterpriseAccount));
    if (search.isEmpty()) {
        select.condition = notEnterprise;
    } else {
        // The search is the caller's whole pattern: "%" and "_" are
        // wildcards, a backslash is a plain character.
        select.condition =
            tqorm::tqRawExpr(tqorm::tqLike(account.f_account, tqorm::tqLikePattern(search)) && notEnterprise);
    }
    // Key order: pages neither overlap nor skip an account.
    select.orderBy.emplace_back(true, &account.f_account_id);
    select.limit = count;
    select.offset = start;
    std::vector<tqorm::tqRecord> records;
    try {
        _database->execute(select, &records);
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(u"IDS_GET_ACCOUNTS_ERROR");
    }
    const tqLoadedTables<tqorm::tqTAccount> loaded = tqLoadTables<tqorm::tqTAccount>(records);
    for (const std::unique_ptr<tqorm::tqTAccount>& row : loaded) {
        tqAccountInfo info;
        info.accountId = row->f_account_id.getValue().int64Value;
        info.name = row->f_account.getValue().text;
        info.consoleId = row->f_console_svr_id.getValue().int64Value;
        info.createTime = row->f_create_time.getValue().int64Value;
        info.space = row->f_space.getValue().int64Value;
        info.useSpace = row->f_use_space.getValue().int64Value;
        info.endTime = row->f_svc_end_time.getValue().int64Value;
        info.console = getConsoleSvrName(_database, info.consoleId);
        info.user = tqGetUserCount(_database, info.accountId);
        info.client = tqGetClientCount(_database, info.accountId);
        accounts.push_back(info);
    }
    return getAccountTotal(_database, u"IDS_GET_ACCOUNTS_COUNT_ERROR");
}

void tqAccountMgrDBManager::getAccounts(int64_t accountId, std::vector<tqMemberInfo>& members) {
    members.clear();
    const String name = tqGetAccountName(_database, accountId);
    tqorm::tqTAccount account;
    tqorm::tqSelect select;
    select.addSource(account);
    select.fields = {&account.f_account_id, &account.f_account};
    if (name != String(kEnterpriseAccount)) {
        select.condition = tqorm::tqRawExpr(account.f_account_id == String::toString(accountId));
    }
    select.orderBy.emplace_back(true, &account.f_account_id);
    std::vector<tqorm::tqRecord> rows;
    try {
        _database->execute(select, &rows);
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(u"IDS_GET_ACCOUNTS_ERROR");
    }
    for (const tqorm::tqRecord& row : rows) {
        tqMemberInfo member;
        member.id = String::toString(row.toInt64(0));
        member.name = row.toString(1);
        members.push_back(member);
    }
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
    tqorm::tqSelect select;
    select.addSource(account);
    select.fields.push_back(&account.f_account_id);
    // An end of 0 was never set: such an account does not expire.
    select.condition = tqorm::tqRawExpr(
        account.f_svc_end_time <= String::toString(day) && account.f_svc_end_time > u"0" &&
        tqorm::tqRawExpr(account.f_console_svr_id == String::toString(consoleId) &&
                         account.f_account != String(kEnterpriseAccount)));
    select.orderBy.emplace_back(true, &account.f_account_id);
    std::vector<tqorm::tqRecord> rows;
    try {
        _database->execute(select, &rows);
    } catch (const tqorm::tqORMException&) {
        return;
    }
    if (rows.empty()) return;
    // One run, one transaction: a failing deletion leaves every account of
    // the run in place (each delAccount joins it).
    tqRunTransaction(_database, [&] {
        for (const tqorm::tqRecord& row : rows) delAccount(row.toInt64(0));
    });
}

void tqAccountMgrDBManager::findOverTime(const String& consoleMac, int64_t time,
                                         std::vector<std::pair<tqSMTPInfoBase, String>>& result) {
    result.clear();
    const int64_t consoleId = findConsoleSvrIdByMac(_database, consoleMac);
    const int64_t day = startOfDay(time);
    tqorm::tqTAccount account;
    tqorm::tqTUser user;
    tqorm::tqSelect select;
    select.addSource(account);
    select.addSource(user);
    select.fields = {&user.f_account_id, &user.f_email};
    const tqorm::tqRawExpr endsThatDay(account.f_svc_end_time == String::toString(day) &&
                                       account.f_console_svr_id == String::toString(consoleId));
    const tqorm::tqRawExpr joined(endsThatDay && (account.f_account_id == user.f_account_id));
    select.condition = tqorm::tqRawExpr(joined && user.f_user == u"admin");
    select.orderBy.emplace_back(true, &user.f_user_id);
    std::vector<tqorm::tqRecord> rows;
    try {
        _database->execute(select, &rows);
    } catch (const tqorm::tqORMException&) {
        return;
    }
    for (const tqorm::tqRecord& row : rows) {
        tqSMTPInfoBase smtp;
        readSmtp(_database, row.toInt64(0), smtp.smtp, smtp.port, smtp.sender, smtp.password);
        // An account whose "admin" has no address yet gets the empty text.
        result.emplace_back(smtp, row.isNull(1) ? String() : row.toString(1));
    }
}
