#include "accounts/usb_key_manager.h"

#include <vector>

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

// The keys of serial number `sn` but `exceptKeyId`, found through the
// serial's index: those of another account's users when `ofOthers`, the
// others (this account's, and those whose user is gone) when not.
tqorm::tqSelect keysOfSerial(tqorm::tqDatabase* db, tqorm::tqTUsbKey& keys, int64_t accountId, const String& sn,
                             bool ofOthers, int64_t exceptKeyId) {
    tqorm::tqTUser user;
    const tqorm::tqSelect others = tqSelectOf(user, {&user.f_user_id}, tqNotEquals(user.f_account_id, accountId));
    const tqorm::tqRawExpr otherUser = tqInSelect(keys.f_user_id, others, db->getType());
    tqorm::tqSelect select =
        tqSelectOf(keys, {&keys.f_key_id},
                   (keys.f_sn == sn && (ofOthers ? otherUser : tqorm::tqRawExpr(!otherUser))) &&
                       tqNotEquals(keys.f_key_id, exceptKeyId));
    select.forceIndex = tqorm::kIxUsbKeyBySerial.name();
    return select;
}

// The check that no other account's user has the key `sn`, the rows of
// `keys` (keysOfSerial, through the serial's index, the plain look too).
// Taken, or a failing look, raises "IDS_BIND_KEY_ERROR".
tqNameCheck unboundElsewhere(tqorm::tqDatabase* db, tqorm::tqTUsbKey& keys, int64_t accountId, const String& sn) {
    const auto ofOthers = [db, &keys, accountId, sn](int64_t exceptKeyId) {
        return keysOfSerial(db, keys, accountId, sn, true, exceptKeyId);
    };
    return tqNameCount(ofOthers, tqorm::kIxUsbKeyBySerial.name())
        .refusing(u"IDS_BIND_KEY_ERROR")
        .failingAs(u"IDS_BIND_KEY_ERROR", tqCause::dropped);
}

// Deletes the account's rows of the serial number (and those whose user is
// gone) and the user's own key. Found by a plain read, deleted by key: the
// caller holds the account's row and the user's, so no other request
// writes these rows meanwhile, and a bind of a serial no row has locks no
// gap that binds of other serials would share. A failing read raises the
// mapping exception, a failing delete "IDS_BIND_KEY_ERROR".
void deleteReplacedKeys(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, const String& sn) {
    tqorm::tqTUsbKey keys;
    std::vector<int64_t> ids = tqSelectIds(db, keysOfSerial(db, keys, accountId, sn, false, 0));
    const std::vector<int64_t> own =
        tqSelectIds(db, tqSelectOf(keys, {&keys.f_key_id}, tqEquals(keys.f_user_id, userId)));
    ids.insert(ids.end(), own.begin(), own.end());
    tqDeleteWhereIn(db, keys.f_key_id, tqorm::tqFormatIdList(ids), u"IDS_BIND_KEY_ERROR");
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
            // No row owns a serial number, which any account may try to
            // bind: another account's key is looked for through the
            // serial's index, around this one's insert.
            tqLockAccountRow(_database, accountId);
            tqorm::tqTUser user(_database);
            tqReadUserLocked(user, accountId, userId, u"IDS_ACCOUNT_USER_NOT_EXITS");
            tqorm::tqTUsbKey keys;
            tqInsertUniqueName(_database, {unboundElsewhere(_database, keys, accountId, key.sn)}, [&] {
                deleteReplacedKeys(_database, accountId, userId, key.sn);
                row.f_user_id.setValue(userId);
                row.f_sn.setValue(key.sn);
                row.f_provider.setValue(key.provider);
                row.f_user_pin.setValue(key.pin);
                row.insert();
                return row.f_key_id.getValue().int64Value;
            });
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
