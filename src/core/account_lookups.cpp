// Lookups of an account by name and of a console server by MAC.
#include "core/account_lookups.h"

#include <vector>

#include "core/library.h"
#include "core/queries.h"
#include "core/row_reads.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"

using cpp::lang::String;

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
    tqFindRow(account, u"IDS_FIND_ACCOUNT_ERROR", tqCause::dropped);
    return account.f_account.getValue().text;
}

int64_t findConsoleSvrIdByMac(tqorm::tqDatabase* db, const String& mac) {
    tqorm::tqTConsoleSvr console(db);
    console.f_console_svr_mac.setValue(mac);
    // A MAC that cannot be looked up names no console server.
    return tqIgnoringFailure<cpp::lang::Exception>(
        0, [&] { return console.tryFind() ? console.f_console_svr_id.getValue().int64Value : 0; });
}

bool tqIsAccountRow(tqorm::tqDatabase* db, const tqorm::tqTable& source, tqorm::tqField& idColumn,
                    const tqorm::tqField& accountColumn, int64_t id, int64_t accountId) {
    tqorm::tqSelect select =
        tqSelectOf(source, {&idColumn}, tqEquals(idColumn, id) && tqEquals(accountColumn, accountId));
    // Share-locked through the key alone: a delete of the row waits for the
    // write this check guards (or the check for the delete), while writes
    // that name the same row run side by side.
    select.byKey = true;
    select.forShare = true;
    return tqTryReadRow(db, select);
}

void tqRequireAccountRow(tqorm::tqDatabase* db, const tqorm::tqTable& source, tqorm::tqField& idColumn,
                         const tqorm::tqField& accountColumn, int64_t id, int64_t accountId, const String& key) {
    const bool found =
        tqStep(key, tqCause::dropped, [&] { return tqIsAccountRow(db, source, idColumn, accountColumn, id, accountId); });
    if (!found) throw tqCatalogueError(key);
}
