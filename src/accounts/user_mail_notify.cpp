// Mail notification: whether a user wants mail about successful and about
// failed backups.
#include "accounts/user_manager.h"
#include "core/library.h"
#include "core/row_reads.h"
#include "relmap/relmap.h"
#include "schema/user_admin_tables.h"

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

tqMailNotifyInfo tqUserDBManager::getMailNotify(int64_t /*accountId*/, int64_t userId) {
    tqMailNotifyInfo info;
    tqorm::tqTMailNotify row(_database);
    row.f_user_id.setValue(userId);
    tqFindRow(row, u"IDS_GET_USER_MAIL_NOTIFY_ERROR");
    info.bakSuccess = row.f_bak_success.getValue().intValue != 0;
    info.bakError = row.f_bak_error.getValue().intValue != 0;
    return info;
}

void tqUserDBManager::editMailNotify(int64_t /*accountId*/, int64_t userId, const tqMailNotifyInfo& info) {
    tqorm::tqTMailNotify row(_database);
    row.f_user_id.setValue(userId);
    try {
        row.find();
        row.f_bak_success.setValue(info.bakSuccess ? 1 : 0);
        row.f_bak_error.setValue(info.bakError ? 1 : 0);
        row.update();
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(u"IDS_EDIT_USER_MAIL_NOTIFY_ERROR");
    }
}
