// Mail notification: whether a user wants mail about successful and about
// failed backups.
#include <vector>

#include "accounts/user_manager.h"
#include "core/library.h"
#include "relmap/relmap.h"
#include "schema/user_admin_tables.h"
#include "schema/user_tables.h"

using cpp::lang::String;

void tqAddMailNotify(tqorm::tqDatabase* db, int64_t userId) {
    tqorm::tqTMailNotify row(db);
    row.f_user_id.setValue(userId);
    row.f_bak_success.setValue(1);
    row.f_bak_error.setValue(1);
    try {
        row.insert();
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(u"IDS_INSERT_USER_MAIL_NOTIFY_ERROR");
    }
}

void tqDelMailNotify(tqorm::tqDatabase* db, int64_t userId) {
    tqorm::tqTMailNotify row;
    tqorm::tqDelete del;
    del.addSource(row);
    del.condition = tqorm::tqRawExpr(row.f_user_id == String::toString(userId));
    try {
        db->execute(del);
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(u"IDS_DEL_MAIL_NOTIFY_ERROR");
    }
}

namespace {

// The rows of the user `userId` of the account: the user must be the
// account's, so another account's switches are neither read nor written.
tqorm::tqRawExpr accountUserRows(const tqorm::tqTMailNotify& row, const tqorm::tqTUser& user, int64_t accountId,
                                 int64_t userId) {
    return tqorm::tqRawExpr(row.f_user_id == String::toString(userId) && user.f_user_id == row.f_user_id &&
                            user.f_account_id == String::toString(accountId));
}

// The switches of the account's user: its first row (by key). No row, or a
// failing select, raises the error for `key`.
tqMailNotifyInfo readSwitches(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, const char16_t* key) {
    tqorm::tqTMailNotify row;
    tqorm::tqTUser user;
    tqorm::tqSelect select;
    select.addSource(row);
    select.addSource(user);
    select.fields = {&row.f_bak_success, &row.f_bak_error};
    select.condition = accountUserRows(row, user, accountId, userId);
    select.orderBy.emplace_back(true, &row.f_notify_id);
    select.limit = 1;
    std::vector<tqorm::tqRecord> rows;
    try {
        db->execute(select, &rows);
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(key);
    }
    if (rows.empty()) throw tqCatalogueError(key);
    tqMailNotifyInfo info;
    info.bakSuccess = rows.front().toInt(0) != 0;
    info.bakError = rows.front().toInt(1) != 0;
    return info;
}

}  // namespace

tqMailNotifyInfo tqUserDBManager::getMailNotify(int64_t accountId, int64_t userId) {
    return readSwitches(_database, accountId, userId, u"IDS_GET_USER_MAIL_NOTIFY_ERROR");
}

void tqUserDBManager::editMailNotify(int64_t accountId, int64_t userId, const tqMailNotifyInfo& info) {
    const char16_t* const key = u"IDS_EDIT_USER_MAIL_NOTIFY_ERROR";
    // The user must have a row: none is created.
    readSwitches(_database, accountId, userId, key);
    tqorm::tqTMailNotify row;
    tqorm::tqTUser user;
    tqorm::tqUpdate update;
    update.addSource(row);
    update.addSource(user);
    row.f_bak_success.setValue(info.bakSuccess ? 1 : 0);
    row.f_bak_error.setValue(info.bakError ? 1 : 0);
    update.fields = {&row.f_bak_success, &row.f_bak_error};
    // The account is part of the update itself, not only of the read.
    update.condition = accountUserRows(row, user, accountId, userId);
    try {
        _database->execute(update);
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(key);
    }
}
