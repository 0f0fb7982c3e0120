// Mail notification: whether a user wants mail about successful and about
// failed backups.
#include "accounts/user_manager.h"
#include "accounts/user_steps.h"
#include "core/library.h"
#include "core/queries.h"
#include "relmap/relmap.h"
#include "schema/user_admin_tables.h"
#include "schema/user_tables.h"

using cpp::lang::String;

void tqAddMailNotify(tqorm::tqDatabase* db, int64_t userId) {
    tqorm::tqTMailNotify row(db);
    row.f_user_id.setValue(userId);
    row.f_bak_success.setValue(1);
    row.f_bak_error.setValue(1);
    tqStep(u"IDS_INSERT_USER_MAIL_NOTIFY_ERROR", tqCause::dropped, [&] { row.insert(); });
}

void tqDelMailNotify(tqorm::tqDatabase* db, int64_t userId) {
    const tqorm::tqTMailNotify row;
    tqStep(u"IDS_DEL_MAIL_NOTIFY_ERROR", tqCause::dropped,
           [&] { tqDeleteWhere(db, row, tqEquals(row.f_user_id, userId)); });
}

namespace {

// The rows of the user `userId` of the account: the user must be the
// account's, so another account's switches are neither read nor written.
tqorm::tqRawExpr accountUserRows(const tqorm::tqTMailNotify& row, const tqorm::tqTUser& user, int64_t accountId,
                                 int64_t userId) {
    return tqorm::tqRawExpr(tqEquals(row.f_user_id, userId) && user.f_user_id == row.f_user_id &&
                            tqEquals(user.f_account_id, accountId));
}

// The switches of the account's user: its first row (by key). No row, or a
// failing select, raises the error for `key`.
tqMailNotifyInfo readSwitches(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, const char16_t* key) {
    tqorm::tqTMailNotify row;
    tqorm::tqTUser user;
    tqorm::tqSelect select = tqSelectOf({&row, &user}, {&row.f_bak_success, &row.f_bak_error},
                                        accountUserRows(row, user, accountId, userId), {tqAscending(row.f_notify_id)});
    select.limit = 1;
    tqReadRow(db, select, key, tqCause::dropped);
    tqMailNotifyInfo info;
    info.bakSuccess = row.f_bak_success.getValue().intValue != 0;
    info.bakError = row.f_bak_error.getValue().intValue != 0;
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
    row.f_bak_success.setValue(info.bakSuccess ? 1 : 0);
    row.f_bak_error.setValue(info.bakError ? 1 : 0);
    // The account is part of the update itself, not only of the read.
    const tqorm::tqUpdate update = tqUpdateOf({&row, &user}, {&row.f_bak_success, &row.f_bak_error},
                                              accountUserRows(row, user, accountId, userId));
    tqStep(key, tqCause::dropped, [&] { _database->execute(update); });
}
