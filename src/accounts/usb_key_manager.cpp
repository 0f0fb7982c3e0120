#include "accounts/usb_key_manager.h"

#include "accounts/user_manager.h"
#include "accounts/user_steps.h"
#include "core/column_text.h"
#include "core/guid_text.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/row_reads.h"
#include "core/transaction.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"
#include "schema/device_tables.h"
#include "schema/user_tables.h"

using cpp::lang::String;

TQ_MANAGER_FRAME_DEFINE(tqUSBKeyMgrDBManager)

namespace {

// Deletes the rows of the serial number but those of another account's
// users (a row whose user is gone goes too) and gives the number of the
// serial's rows left: those of another account, counted with a lock so that
// a bind of the serial in another account at the same moment commits before
// the count, or finds this one's row. A failing statement raises the
// mapping exception, the count "IDS_BIND_KEY_ERROR".
int64_t deleteAccountKeysOfSerial(tqorm::tqDatabase* db, int64_t accountId, const String& sn) {
    tqorm::tqTUsbKey keys;
    tqorm::tqTUser user;
    const tqorm::tqSelect others =
        tqSelectOf(user, {&user.f_user_id}, tqNotEquals(user.f_account_id, accountId));
    const tqorm::tqRawExpr ofOthers = tqInSelect(keys.f_user_id, others, db->getType());
    tqDeleteWhere(db, keys, keys.f_sn == sn && !ofOthers);
    return tqStep(u"IDS_BIND_KEY_ERROR", tqCause::dropped, [&] { return tqCountLocked(db, keys, keys.f_sn == sn); });
}

// The user's key row, loaded into `key`; none raises "IDS_FIND_KEY_PIN_ERROR".
void findUserKey(tqorm::tqTUsbKey& key, int64_t userId) {
    key.f_user_id.setValue(userId);
    tqFindRow(key, u"IDS_FIND_KEY_PIN_ERROR", tqCause::dropped);
}

}  // namespace

int32_t getUserAuthenType(tqorm::tqDatabase* db, int64_t accountId, int64_t userId) {
    tqorm::tqTUser user(db);
    user.f_account_id.setValue(accountId);
    user.f_user_id.setValue(userId);
    tqGetRow(user, u"IDS_ACCOUNT_USER_NOT_EXITS", tqCause::dropped);
    return user.f_authen_type.getValue().intValue;
}

void tqUSBKeyMgrDBManager::addUsbKey(int64_t accountId, int64_t userId, const tqUsbKeyInfo& key) {
    tqorm::tqTUsbKey row(_database);
    for (const auto& text : {std::make_pair(&key.sn, &row.f_sn), std::make_pair(&key.provider, &row.f_provider),
                             std::make_pair(&key.pin, &row.f_user_pin)}) {
        tqRequireFits(*text.first, *text.second, u"IDS_BIND_KEY_ERROR");
    }
    // A key belongs to one user and a user has one key: the two deletions
    // and the insert stand or fall together, so a failure never leaves the
    // key bound twice or the user without the key it had. The user is read
    // in the same transaction. A key bound in another account stays there:
    // the bind is refused, and the deletion itself leaves that account's
    // row alone.
    tqStep(u"IDS_BIND_KEY_ERROR", tqCause::dropped, [&] {
        tqRunTransaction(_database, [&] {
            // The account's row first: binds in the account run one after
            // the other, each finding the key where the one before left it.
            // Then the user's row, locked: a deletion of the user runs
            // before (the user is not found) or after (and takes the key).
            tqLockAccountRow(_database, accountId);
            tqorm::tqTUser user(_database);
            tqReadUserLocked(user, accountId, userId, u"IDS_ACCOUNT_USER_NOT_EXITS");
            if (deleteAccountKeysOfSerial(_database, accountId, key.sn) > 0) {
                throw tqCatalogueError(u"IDS_BIND_KEY_ERROR");
            }
            tqorm::tqTUsbKey keys;
            tqDeleteWhere(_database, keys, tqEquals(keys.f_user_id, userId));
            row.f_user_id.setValue(userId);
            row.f_sn.setValue(key.sn);
            row.f_provider.setValue(key.provider);
            row.f_user_pin.setValue(key.pin);
            row.insert();
        });
    });
}

String tqUSBKeyMgrDBManager::getUsbKeyPin(int64_t accountId, int64_t userId, const String& /*unused*/) {
    if ((getUserAuthenType(_database, accountId, userId) & AUTHEN_TYPE_USB_KEY) == 0) {
        throw tqCatalogueError(u"IDS_USB_KEY_AUTHEN_TYPE_NOT_MATCH");
    }
    tqorm::tqTUsbKey key(_database);
    findUserKey(key, userId);
    return key.f_user_pin.getValue().text;
}

void tqUSBKeyMgrDBManager::getUsbKeyLogin(int64_t accountId, int64_t userId, String& accountName, String& userName,
                                          String& code) {
    tqorm::tqTAccount account(_database);
    account.f_account_id.setValue(accountId);
    tqorm::tqTUser user(_database);
    user.f_account_id.setValue(accountId);
    user.f_user_id.setValue(userId);
    tqStep(u"IDS_ACCOUNT_USER_NOT_EXITS", tqCause::dropped, [&] {
        account.get();
        user.get();
    });
    // The code stands in for the key at the next log-in: hand it out only
    // to a user who logs in by key and has one.
    if ((user.f_authen_type.getValue().intValue & AUTHEN_TYPE_USB_KEY) == 0) {
        throw tqCatalogueError(u"IDS_USB_KEY_AUTHEN_TYPE_NOT_MATCH");
    }
    tqorm::tqTUsbKey key(_database);
    findUserKey(key, userId);

    accountName = account.f_account.getValue().text;
    userName = user.f_user.getValue().text;
    code = makeGUID();
    tqSetLoginCode(user, code, LOGIN_CODE_USB_KEY);
    user.update();
}

void tqUSBKeyMgrDBManager::clearUsbKey(int64_t accountId, int64_t userId) {
    tqClearUserUsbKey(_database, accountId, userId);
}

void tqClearUserUsbKey(tqorm::tqDatabase* db, int64_t accountId, int64_t userId) {
    getUserAuthenType(db, accountId, userId);
    tqorm::tqTUsbKey key(db);
    key.f_user_id.setValue(userId);
    tqStep(u"IDS_CLEAR_USB_KEY_ERROR", tqCause::kept, [&] {
        if (key.tryFind()) key.del();
    });
}
