// Speed limits by time of day and forbidden execution periods: an account's
// network-transfer values in its row, its windows and periods one row each.
#include <vector>

#include "accounts/speed_limit_rows.h"
#include "accounts/system_set_manager.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/row_reads.h"
#include "core/transaction.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"

using cpp::lang::String;

namespace {

// Deletes every row of `accountColumn`'s table whose account is
// `accountId`; a failure raises the error for `key`. The rows are found by
// a plain read and deleted by key (none: nothing is sent): a delete by
// account would lock the gap where an account without rows has them, which
// the rows of other accounts written at the same moment share. The caller
// holds the account's row, as every writer of these rows does, so none is
// added meanwhile.
void deleteOfAccount(tqorm::tqDatabase* db, const tqorm::tqTable& table, tqorm::tqField& keyColumn,
                     const tqorm::tqField& accountColumn, int64_t accountId, const char16_t* key) {
    tqStep(key, tqCause::dropped, [&] {
        const std::vector<int64_t> ids =
            tqSelectIds(db, tqSelectOf(table, {&keyColumn}, tqEquals(accountColumn, accountId)));
        tqDeleteWhereIn(db, keyColumn, tqorm::tqFormatIdList(ids), key);
    });
}

// The rows of `Table` of the account, in key order, as records (Info); a
// failing select raises the error for `key`.
template <class Info, class Table>
std::vector<Info> readOfAccount(tqorm::tqDatabase* db, int64_t accountId, const char16_t* key) {
    Table row;
    const tqRows rows = tqStep(key, tqCause::dropped, [&] {
        return tqSelectRows(db, tqSelectOf(row, row.fields, tqEquals(row.f_account_id, accountId),
                                           {tqAscending(*row.fields.front())}));
    });
    return rows.map([&] { return tqInfoOf<Info>(row); });
}

}  // namespace

void insertTimeSpeed(tqorm::tqDatabase* db, int64_t accountId, const tqTimeSpeed& window) {
    tqStep(u"IDS_ADD_TIME_SPEED_ERROR", tqCause::dropped, [&] {
        tqorm::tqTSpeed row(db);
        row.f_account_id.setValue(accountId);
        tqFillRow(row, window);
        row.insert();
    });
}

void insertForbidExecPeriod(tqorm::tqDatabase* db, int64_t accountId, const tqForbidExecPeriod& period) {
    tqStep(u"IDS_ADD_FORBID_EXEC_PERIOD_ERROR", tqCause::dropped, [&] {
        tqorm::tqTForbidExecPeriod row(db);
        row.f_account_id.setValue(accountId);
        tqFillRow(row, period);
        row.insert();
    });
}

void tqClearTimeSpeeds(tqorm::tqDatabase* db, int64_t accountId) {
    tqorm::tqTSpeed speed;
    deleteOfAccount(db, speed, speed.f_speed_id, speed.f_account_id, accountId, u"IDS_CLEAR_SETTING_ERROR");
}

void tqSystemSetDBManager::editNetTransfer(int64_t accountId, const tqNetTransfer& transfer) {
    // A reader never sees the old values with new windows, or none at all.
    tqRunTransaction(_database, [&] {
        // The account's row read with a lock before its windows are
        // replaced: a deletion of the account (which clears them) runs
        // before (the account is not found) or after; two edits run one
        // after the other.
        tqorm::tqTAccount account(_database);
        tqLockWholeRow(_database, account, tqEquals(account.f_account_id, accountId), u"IDS_ACCOUNT_NOT_FIND");
        account.f_speed.setValue(transfer.defSpeed);
        account.f_retry_time.setValue(transfer.retryInterval);
        account.f_retry_num.setValue(transfer.retryNum);
        tqStep(u"IDS_EDIT_NET_TRANSFER_ERROR", tqCause::dropped, [&] { account.update(); });
        tqorm::tqTSpeed speed;
        deleteOfAccount(_database, speed, speed.f_speed_id, speed.f_account_id, accountId,
                        u"IDS_CLEAR_TIME_NET_TRANSFER_ERROR");
        for (const tqTimeSpeed& window : transfer.timeSpeeds) insertTimeSpeed(_database, accountId, window);
    });
}

void tqSystemSetDBManager::getNetTransfer(int64_t accountId, tqNetTransfer& transfer) {
    tqorm::tqTAccount account(_database);
    account.f_account_id.setValue(accountId);
    tqGetRow(account, u"IDS_ACCOUNT_NOT_FIND", tqCause::dropped);
    transfer.defSpeed = account.f_speed.getValue().int64Value;
    transfer.retryInterval = account.f_retry_time.getValue().intValue;
    transfer.retryNum = account.f_retry_num.getValue().intValue;
    transfer.timeSpeeds.clear();
    transfer.timeSpeeds =
        readOfAccount<tqTimeSpeed, tqorm::tqTSpeed>(_database, accountId, u"IDS_GET_NET_TRANSFER_ERROR");
}

void tqSystemSetDBManager::editForbidExec(int64_t accountId, const tqForbidExec& forbid) {
    tqRunTransaction(_database, [&] {
        // The account's row first (an account that is not there is no
        // refusal here): two edits of the account's periods run one after
        // the other, the second replacing what the first wrote.
        tqLockAccountRow(_database, accountId);
        tqorm::tqTForbidExecPeriod period;
        deleteOfAccount(_database, period, period.f_forbid_exec_period_id, period.f_account_id, accountId,
                        u"IDS_CLEAR_FORBID_EXEC_PERIOD_ERROR");
        for (const tqForbidExecPeriod& p : forbid.periods) insertForbidExecPeriod(_database, accountId, p);
    });
}

void tqSystemSetDBManager::getForbidExec(int64_t accountId, tqForbidExec& forbid) {
    forbid.periods.clear();
    forbid.periods = readOfAccount<tqForbidExecPeriod, tqorm::tqTForbidExecPeriod>(_database, accountId,
                                                                                   u"IDS_GET_FORBID_EXEC_ERROR");
}
