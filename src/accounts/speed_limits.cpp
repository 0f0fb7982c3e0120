// Speed limits by time of day and forbidden execution periods: an account's
// network-transfer values in its row, its windows and periods one row each.
#include <vector>

#include "accounts/system_set_manager.h"
#include "core/library.h"
#include "core/row_reads.h"
#include "core/table_loading.h"
#include "core/transaction.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"

using cpp::lang::String;

namespace {

// Deletes every row of `accountColumn`'s table whose account is
// `accountId`; a failure raises the error for `key`.
void deleteOfAccount(tqorm::tqDatabase* db, const tqorm::tqTable& table, const tqorm::tqField& accountColumn,
                     int64_t accountId, const char16_t* key) {
    tqorm::tqDelete del;
    del.addSource(table);
    del.condition = tqorm::tqRawExpr(accountColumn == String::toString(accountId));
    try {
        db->execute(del);
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(key);
    }
}

// The rows of `table`'s kind of the account, in key order, loaded; a
// failing select raises the error for `key`.
template <class Table>
tqLoadedTables<Table> loadOfAccount(tqorm::tqDatabase* db, int64_t accountId, const char16_t* key) {
    Table table;
    tqorm::tqSelect select;
    select.addSource(table);
    select.addFields(&table.fields);
    select.condition = tqorm::tqRawExpr(table.f_account_id == String::toString(accountId));
    select.orderBy.emplace_back(true, table.fields.front());
    std::vector<tqorm::tqRecord> records;
    try {
        db->execute(select, &records);
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(key);
    }
    return tqLoadTables<Table>(records);
}

}  // namespace

void insertTimeSpeed(tqorm::tqDatabase* db, int64_t accountId, const tqTimeSpeed& window) {
    try {
        tqorm::tqTSpeed row(db);
        row.f_account_id.setValue(accountId);
        row.f_begin_hour.setValue(window.beginHour);
        row.f_begin_minute.setValue(window.beginMinute);
        row.f_end_hour.setValue(window.endHour);
        row.f_end_minute.setValue(window.endMinute);
        row.f_speed.setValue(window.speed);
        row.insert();
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(u"IDS_ADD_TIME_SPEED_ERROR");
    }
}

void insertForbidExecPeriod(tqorm::tqDatabase* db, int64_t accountId, const tqForbidExecPeriod& period) {
    try {
        tqorm::tqTForbidExecPeriod row(db);
        row.f_account_id.setValue(accountId);
        row.f_begin_hour.setValue(period.beginHour);
        row.f_begin_minute.setValue(period.beginMinute);
        row.f_end_hour.setValue(period.endHour);
        row.f_end_minute.setValue(period.endMinute);
        row.insert();
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(u"IDS_ADD_FORBID_EXEC_PERIOD_ERROR");
    }
}

void tqClearTimeSpeeds(tqorm::tqDatabase* db, int64_t accountId) {
    tqorm::tqTSpeed speed;
    deleteOfAccount(db, speed, speed.f_account_id, accountId, u"IDS_CLEAR_SETTING_ERROR");
}

void tqSystemSetDBManager::editNetTransfer(int64_t accountId, const tqNetTransfer& transfer) {
    // A reader never sees the old values with new windows, or none at all.
    tqRunTransaction(_database, [&] {
        tqorm::tqTAccount account(_database);
        account.f_account_id.setValue(accountId);
        tqGetRow(account, u"IDS_ACCOUNT_NOT_FIND");
        account.f_speed.setValue(transfer.defSpeed);
        account.f_retry_time.setValue(transfer.retryInterval);
        account.f_retry_num.setValue(transfer.retryNum);
        try {
            account.update();
        } catch (const tqorm::tqORMException&) {
            throw tqCatalogueError(u"IDS_EDIT_NET_TRANSFER_ERROR");
        }
        tqorm::tqTSpeed speed;
        deleteOfAccount(_database, speed, speed.f_account_id, accountId, u"IDS_CLEAR_TIME_NET_TRANSFER_ERROR");
        for (const tqTimeSpeed& window : transfer.timeSpeeds) insertTimeSpeed(_database, accountId, window);
    });
}

void tqSystemSetDBManager::getNetTransfer(int64_t accountId, tqNetTransfer& transfer) {
    tqorm::tqTAccount account(_database);
    account.f_account_id.setValue(accountId);
    tqGetRow(account, u"IDS_ACCOUNT_NOT_FIND");
    transfer.defSpeed = account.f_speed.getValue().int64Value;
    transfer.retryInterval = account.f_retry_time.getValue().intValue;
    transfer.retryNum = account.f_retry_num.getValue().intValue;
    transfer.timeSpeeds.clear();
    const tqLoadedTables<tqorm::tqTSpeed> loaded =
        loadOfAccount<tqorm::tqTSpeed>(_database, accountId, u"IDS_GET_NET_TRANSFER_ERROR");
    for (const std::unique_ptr<tqorm::tqTSpeed>& row : loaded) {
        tqTimeSpeed window;
        window.beginHour = row->f_begin_hour.getValue().intValue;
        window.beginMinute = row->f_begin_minute.getValue().intValue;
        window.endHour = row->f_end_hour.getValue().intValue;
        window.endMinute = row->f_end_minute.getValue().intValue;
        window.speed = row->f_speed.getValue().int64Value;
        transfer.timeSpeeds.push_back(window);
    }
}

void tqSystemSetDBManager::editForbidExec(int64_t accountId, const tqForbidExec& forbid) {
    tqRunTransaction(_database, [&] {
        tqorm::tqTForbidExecPeriod period;
        deleteOfAccount(_database, period, period.f_account_id, accountId, u"IDS_CLEAR_FORBID_EXEC_PERIOD_ERROR");
        for (const tqForbidExecPeriod& p : forbid.periods) insertForbidExecPeriod(_database, accountId, p);
    });
}

void tqSystemSetDBManager::getForbidExec(int64_t accountId, tqForbidExec& forbid) {
    forbid.periods.clear();
    const tqLoadedTables<tqorm::tqTForbidExecPeriod> loaded =
        loadOfAccount<tqorm::tqTForbidExecPeriod>(_database, accountId, u"IDS_GET_FORBID_EXEC_ERROR");
    for (const std::unique_ptr<tqorm::tqTForbidExecPeriod>& row : loaded) {
        tqForbidExecPeriod p;
        p.beginHour = row->f_begin_hour.getValue().intValue;
        p.beginMinute = row->f_begin_minute.getValue().intValue;
        p.endHour = row->f_end_hour.getValue().intValue;
        p.endMinute = row->f_end_minute.getValue().intValue;
        forbid.periods.push_back(p);
    }
}
