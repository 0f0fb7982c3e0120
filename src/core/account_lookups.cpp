// Lookups of an account by name and of a console server by MAC.
#include "core/account_lookups.h"

#include <vector>

#include "core/library.h"
#include "core/row_reads.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"

using cpp::lang::String;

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
