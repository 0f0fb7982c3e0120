// Accounts: creating, renaming, deleting and reading them, their service
// period and their space.
#include "accounts/account_manager.h"
#include "accounts/account_rows.h"
#include "accounts/life_cycle.h"
#include "accounts/system_set_manager.h"
#include "accounts/user_lists.h"
#include "accounts/user_manager.h"
#include "accounts/user_steps.h"
#include "clients/client_manager.h"
#include "core/column_text.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/row_reads.h"
#include "core/transaction.h"
#include "corra/date.h"
#include "nodebook/nodebook.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"

using cpp::lang::String;

namespace {

// The account's row, loaded into `account`; no row or a failing read raises
// the error for `key`.
void readAccount(tqorm::tqTAccount& account, int64_t accountId, const char16_t* key) {
    account.f_account_id.setValue(accountId);
    tqGetRow(account, key, tqCause::dropped);
}

// The same, read with a lock (by key) that holds until the caller's
// transaction ends: a deletion of the account runs before (the account is
// not found) or after the write the read decides.
void readAccountLocked(tqorm::tqTAccount& account, int64_t accountId, const char16_t* key) {
    tqLockWholeRow(account.database, account, tqEquals(account.f_account_id, accountId), key);
}

bool isEnterprise(const String& name) { return name == String(kEnterpriseAccount); }

// The check that no account but the one written is named `name` (as the
// column compares), the rows of `other`. No row owns an account's name:
// checked through the name's index, so that accounts of other names are
// added and renamed side by side. A failing lookup is never taken for "no
// such account".
tqNameCheck accountNameFree(const tqorm::tqTAccount& other, const String& name) {
    return tqNameCount(other, other.f_account == name, other.f_account_id, tqorm::kIxAccountByName.name());
}

// Adds `delta` to `column` of the account in one statement (the server adds,
// so concurrent changes add up), a sum below 0 stored as 0.
void addToSpace(tqorm::tqDatabase* db, int64_t accountId, int64_t delta, bool total) {
    if (delta == 0) return;
    tqorm::tqTAccount account(db);
    readAccount(account, accountId, u"IDS_EDIT_ACCOUNT_ERROR");
    tqorm::tqUpdate update = tqUpdateOf(account, {}, tqEquals(account.f_account_id, accountId));
    update.addIncrement(total ? account.f_space : account.f_use_space, delta, true);
    tqStep(u"IDS_UPDATE_ACCOUNT_SPACE_ERROR", tqCause::dropped, [&] { db->execute(update); });
}

// The deployment's default space and the service end it grants from now;
// both 0 when its values cannot be read.
void defaultService(int64_t now, int64_t& space, int64_t& serviceEnd) {
    space = 0;
    serviceEnd = 0;
    // A deployment without usable defaults grants nothing.
    tqIgnoringFailure<cpp::lang::Exception>([&] {
        const tqDefSvrInfo info = tqGetDefSvrInfo();
        cpp::global::Date end(now);
        end.addDays(info.serviceDays);
        const int64_t day = startOfDay(end.getTicks());
        space = info.space;
        serviceEnd = day;
    });
}

// The console server an account row is to name: 0 (none) or a console
// server that exists; any other id raises "IDS_GET_CONSOLE_NAME_ERROR", since
// the next console server registered would take it and with it the
// account's expiry. Run it in the transaction that writes the row.
void requireConsoleSvr(tqorm::tqDatabase* db, int64_t consoleSvrId) {
    if (consoleSvrId != 0) getConsoleSvrName(db, consoleSvrId);
}

}  // namespace

int64_t tqAccountMgrDBManager::getAccountId(const String& name) { return tqGetAccountId(_database, name); }

String tqAccountMgrDBManager::getAccountNameById(int64_t accountId) {
    tqorm::tqTAccount account(_database);
    readAccount(account, accountId, u"IDS_GET_ACCOUNT_NAME_BY_ID_ERROR");
    return account.f_account.getValue().text;
}

String tqAccountMgrDBManager::getWebUrl(int64_t accountId) {
    tqorm::tqTAccount account(_database);
    readAccount(account, accountId, u"IDS_GET_WEB_URL_FAILED_ACCOUNT_NOT_EXITS");
    return account.f_web_url.getValue().text;
}

int64_t tqAccountMgrDBManager::getServiceTime(int64_t accountId) {
    tqorm::tqTAccount account(_database);
    readAccount(account, accountId, u"IDS_GET_SERVICE_ERROR");
    return account.f_svc_end_time.getValue().int64Value;
}

int64_t tqAccountMgrDBManager::getServiceSize(int64_t accountId) {
    tqorm::tqTAccount account(_database);
    readAccount(account, accountId, u"IDS_GET_SERVICE_ERROR");
    return account.f_space.getValue().int64Value;
}

int64_t tqAccountMgrDBManager::getCreateTime(int64_t accountId) {
    tqorm::tqTAccount account(_database);
    account.f_account_id.setValue(accountId);
    // No account, or none readable: no creation time to show.
    return tqIgnoringFailure<tqorm::tqORMException>(0, [&] {
        account.get();
        return account.f_create_time.getValue().int64Value;
    });
}

void tqAccountMgrDBManager::updateService(int64_t accountId, int64_t space, int64_t serviceEnd) {
    // Read with a lock in the update's transaction: the expiry run
    // (delOverTime) deletes an account by its service end, so a new end
    // either lands before that run reads it, or finds the account gone.
    tqRunTransaction(_database, [&] {
        tqorm::tqTAccount account(_database);
        readAccountLocked(account, accountId, u"IDS_UPDATE_SERVICE_ERROR");
        account.f_space.setValue(space);
        // 0 is "no service end", not a day of 1970.
        account.f_svc_end_time.setValue(serviceEnd == 0 ? int64_t{0} : startOfDay(serviceEnd));
        tqStep(u"IDS_UPDATE_SERVICE_ERROR", tqCause::dropped, [&] { account.update(); });
    });
}

void tqAccountMgrDBManager::updateAccountSpace(int64_t accountId, int64_t delta) {
    addToSpace(_database, accountId, delta, false);
}

void tqAccountMgrDBManager::updateAccountTotalSpace(int64_t accountId, int64_t delta) {
    addToSpace(_database, accountId, delta, true);
}

void tqAccountMgrDBManager::updateAccountSpaceByMedias(int64_t accountId, int64_t space, int64_t useSpace) {
    tqorm::tqTAccount account(_database);
    readAccount(account, accountId, u"IDS_EDIT_ACCOUNT_ERROR");
    account.f_space.setValue(space);
    account.f_use_space.setValue(useSpace);
    tqStep(u"IDS_UPDATE_ACCOUNT_SPACE_ERROR", tqCause::dropped, [&] { account.update(); });
}

tqAccountInfo tqAccountMgrDBManager::getAccountInfo(int64_t accountId) {
    tqorm::tqTAccount account(_database);
    readAccount(account, accountId, u"IDS_GET_ACCOUNT_INFO_BY_ID_ERROR");
    tqAccountInfo info = tqInfoOf<tqAccountInfo>(account);
    // A deployment that names its own account shows no creation time.
    if (!tqGetDefSvrInfo().accountName.isEmpty()) info.createTime = 0;
    info.user = tqGetUserCount(_database, accountId);
    info.client = tqGetClientCount(_database, accountId);
    return info;
}

int64_t tqAccountMgrDBManager::createAccount(const String& name, const String& description, int64_t consoleSvrId) {
    const tqorm::tqTAccount columns;
    tqRequireFits(name, columns.f_account, u"IDS_CREATE_ACCOUNT_ERROR");
    tqRequireFits(description, columns.f_description, u"IDS_CREATE_ACCOUNT_ERROR");
    const tqNameCheck nameFree = accountNameFree(columns, name).refusing(u"IDS_ACCOUNT_HAS_EXITS");
    return tqStep(u"IDS_CREATE_ACCOUNT_ERROR", tqCause::dropped, [&] {
        const auto insert = [&] {
            requireConsoleSvr(_database, consoleSvrId);
            tqorm::tqTAccount account(_database);
            account.f_account.setValue(name);
            if (!description.isEmpty()) account.f_description.setValue(description);
            account.f_console_svr_id.setValue(consoleSvrId);
            account.f_create_time.setValue(cpp::global::Date::getCurrentTime());
            account.insert();
            return account.f_account_id.getValue().int64Value;
        };
        return tqRunTransaction(_database, [&] { return tqInsertUniqueName(_database, {nameFree}, insert); });
    });
}

tqAccountInfo tqAccountMgrDBManager::addAccount(const String& name, int64_t consoleSvrId) {
    tqorm::tqTAccount account(_database);
    tqRequireFits(name, account.f_account, u"IDS_ADD_ACCOUNT_ERROR");
    const int64_t now = cpp::global::Date::getCurrentTime();
    int64_t space = 0;
    int64_t serviceEnd = 0;
    defaultService(now, space, serviceEnd);
    // The row, its groups, its built-in users and its web address: all or
    // nothing, so a failed call leaves no account that a retry would find
    // under its name. The console server is read before the row names it:
    // an id that no console server has is refused, and nothing raises once
    // the account is in place.
    const tqorm::tqTAccount other;
    const tqNameCheck nameFree = accountNameFree(other, name).refusing(u"IDS_ADD_ACCOUNT_HAS_EXISTS");
    String console;
    const int64_t id = tqRunTransaction(_database, [&] {
        tqorm::tqTAccount row(_database);
        const auto insert = [&] {
            console = getConsoleSvrName(_database, consoleSvrId);
            row.f_account.setValue(name);
            row.f_console_svr_id.setValue(consoleSvrId);
            row.f_create_time.setValue(now);
            row.f_space.setValue(space);
            row.f_svc_end_time.setValue(serviceEnd);
            row.insert();
            return row.f_account_id.getValue().int64Value;
        };
        const int64_t created = tqStep(u"IDS_ADD_ACCOUNT_ERROR", tqCause::dropped,
                                       [&] { return tqInsertUniqueName(_database, {nameFree}, insert); });
        tqInitNewAccount(_database, created);
        tqInitNewAccountAdmin(_database, created, 2);
        writeWebUrl(_database, created, readWebUrl(_database, tqGetAccountId(_database, kEnterpriseAccount)));
        return created;
    });

    tqAccountInfo info;
    info.accountId = id;
    info.name = name;
    info.consoleId = consoleSvrId;
    info.console = console;
    info.user = 1;
    info.client = 0;
    info.createTime = now;
    info.space = space;
    info.useSpace = 0;
    info.endTime = serviceEnd;
    return info;
}

String tqAccountMgrDBManager::editAccount(int64_t accountId, const String& newName, int64_t consoleSvrId) {
    // The account's row read with a lock, then the new name checked around
    // the rename: a second request for the name waits until this one
    // commits, then finds it taken, while renames to other names go on side
    // by side.
    const tqorm::tqTAccount other;
    const tqNameCheck nameFree = accountNameFree(other, newName)
                                     .refusing(u"IDS_ADD_ACCOUNT_HAS_EXISTS")
                                     .failingAs(u"IDS_EDIT_ACCOUNT_ERROR", tqCause::dropped);
    return tqRunTransaction(_database, [&] {
        tqorm::tqTAccount account(_database);
        readAccountLocked(account, accountId, u"IDS_EDIT_ACCOUNT_ERROR");
        const String oldName = account.f_account.getValue().text;
        const auto rename = [&] {
            if (isEnterprise(oldName)) throw tqCatalogueError(u"IDS_ENTERPRISE_EDIT_NAME_ERROR");
            tqRequireFits(newName, account.f_account, u"IDS_EDIT_ACCOUNT_ERROR");
            account.f_account.setValue(newName);
            account.f_console_svr_id.setValue(consoleSvrId);
            requireConsoleSvr(_database, consoleSvrId);
            tqStep(u"IDS_EDIT_ACCOUNT_ERROR", tqCause::dropped, [&] { account.update(); });
        };
        // The account's own row does not count, so a change of letter case
        // only is accepted; an unchanged name is not looked at.
        if (newName == oldName) {
            rename();
        } else {
            tqRenameUniqueName(_database, {nameFree}, accountId, rename);
        }
        return oldName;
    });
}

String tqAccountMgrDBManager::delAccount(int64_t accountId) {
    tqorm::tqTAccount account(_database);
    // No half-deleted tenant: the users, the windows and the row go together
    // or not at all.
    return tqStep(u"IDS_DEL_ACCOUNT_ERROR", tqCause::dropped, [&] {
        return tqRunTransaction(_database, [&] {
            // The row first, locked until it is deleted: a write that names
            // the account and locks its row (a user added, the transfer
            // settings) runs before and is cleared with it, or after and
            // finds no account.
            readAccountLocked(account, accountId, u"IDS_DEL_ACCOUNT_ERROR");
            const String name = account.f_account.getValue().text;
            // Every later addAccount reads the web address of "enterprise".
            if (isEnterprise(name)) throw tqCatalogueError(u"IDS_ENTERPRISE_DEL_ERROR");
            tqDelAllUsers(_database, accountId);
            tqRemoveAccount(_database, accountId);
            account.del();
            return name;
        });
    });
}
