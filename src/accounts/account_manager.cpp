// The account manager's frame, the account lookups other managers use, and
// the small routines the account manager's files share.
#include "accounts/account_manager.h"

#include <vector>

#include "core/library.h"
#include "core/row_reads.h"
#include "corra/date.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"

using cpp::lang::String;

TQ_MANAGER_FRAME_DEFINE(tqAccountMgrDBManager)

int64_t tqGetAccountId(tqorm::tqDatabase* db, const String& accountName) {
    tqorm::tqTAccount account;
    tqorm::tqSelect select;
    select.addSource(account);
    select.fields.push_back(&account.f_account_id);
    select.condition = tqorm::tqRawExpr(account.f_account == accountName);
    // Names are unique in practice; should two rows share one, the oldest wins.
    select.orderBy.emplace_back(true, &account.f_account_id);
    select.limit = 1;
    std::vector<tqorm::tqRecord> rows;
    try {
        db->execute(select, &rows);
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(u"IDS_FIND_ACCOUNT_ERROR");
    }
    // No such account has its own error id, so callers can tell it from a
    // failing query.
    if (rows.empty()) throw cpp::lang::Exception(tqLoadString(u"IDS_FIND_ACCOUNT_ERROR"), 1);
    return rows.front().toInt64(0);
}

String tqGetAccountName(tqorm::tqDatabase* db, int64_t accountId) {
    tqorm::tqTAccount account(db);
    account.f_account_id.setValue(accountId);
    tqFindRow(account, u"IDS_FIND_ACCOUNT_ERROR");
    return account.f_account.getValue().text;
}

int64_t startOfDay(int64_t ticks) {
    const cpp::global::Date date(ticks);
    return cpp::global::Date(date.fromEpoch(cpp::global::Date::FIELD_YEAR),
                             date.fromEpoch(cpp::global::Date::FIELD_MONTH),
                             date.fromEpoch(cpp::global::Date::FIELD_DAY), 0, 0, 0, 0)
        .getTicks();
}

bool isAccountExist(tqorm::tqDatabase* db, const String& name, int64_t exceptAccountId) {
    tqorm::tqTAccount account;
    tqorm::tqSelect select;
    select.addSource(account);
    select.condition = tqorm::tqRawExpr(account.f_account == name &&
                                        account.f_account_id != String::toString(exceptAccountId));
    select.countOnly = true;
    std::vector<tqorm::tqRecord> rows;
    db->execute(select, &rows);
    return !rows.empty() && rows.front().toInt64(0) > 0;
}

String getConsoleSvrName(tqorm::tqDatabase* db, int64_t consoleSvrId) {
    tqorm::tqTConsoleSvr console(db);
    console.f_console_svr_id.setValue(consoleSvrId);
    tqFindRow(console, u"IDS_GET_CONSOLE_NAME_ERROR");
    return console.f_console_svr_name.getValue().text;
}

int64_t findConsoleSvrIdByMac(tqorm::tqDatabase* db, const String& mac) {
    try {
        tqorm::tqTConsoleSvr console(db);
        console.f_console_svr_mac.setValue(mac);
        console.find();
        return console.f_console_svr_id.getValue().int64Value;
    } catch (const tqorm::tqORMException&) {
        return 0;
    }
}
