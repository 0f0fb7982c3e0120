// The account manager's frame, the account lookups other managers use, and
// the small routines the account manager's files share.
#include "accounts/account_manager.h"

#include "core/library.h"
#include "core/queries.h"
#include "core/row_reads.h"
#include "corra/date.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"

using cpp::lang::String;

TQ_MANAGER_FRAME_DEFINE(tqAccountMgrDBManager)

const char16_t* const kEnterpriseAccount = u"enterprise";

int64_t tqGetAccountId(tqorm::tqDatabase* db, const String& accountName) {
    tqorm::tqTAccount account;
    // Names are unique in practice; should two rows share one, the oldest wins.
    tqorm::tqSelect select = tqSelectOf(account, {&account.f_account_id}, account.f_account == accountName,
                                        {tqAscending(account.f_account_id)});
    select.limit = 1;
    const bool found = tqStep(u"IDS_FIND_ACCOUNT_ERROR", tqCause::dropped, [&] { return tqTryReadRow(db, select); });
    // No such account has its own error id, so callers can tell it from a
    // failing query.
    if (!found) throw cpp::lang::Exception(tqLoadString(u"IDS_FIND_ACCOUNT_ERROR"), 1);
    return account.f_account_id.getValue().int64Value;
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
    const tqorm::tqTAccount account;
    return tqCount(db, account,
                   account.f_account == name && account.f_account_id != String::toString(exceptAccountId)) > 0;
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
