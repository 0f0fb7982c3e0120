// USB log-in keys of users: which key (serial number, provider, PIN) belongs
// to which user, and the one-time code with which a key logs in.
#pragma once

#include <cstdint>

#include "core/manager_frame.h"
#include "corra/string.h"
#include "records/user_records.h"

class tqUSBKeyMgrDBManager {
    TQ_MANAGER_FRAME(tqUSBKeyMgrDBManager);

    // Binds `key` to the user: the key leaves any other user of the account,
    // the user's earlier key goes, then the key's row is stored - all or
    // nothing. The user must exist in the account
    // ("IDS_ACCOUNT_USER_NOT_EXITS", read in the transaction of the writes,
    // after the lengths below); a serial number bound to a user of
    // another account, a serial number, provider or PIN too long for its
    // column, or a failing write, raises "IDS_BIND_KEY_ERROR" and changes
    // nothing.
    void addUsbKey(int64_t accountId, int64_t userId, const tqUsbKeyInfo& key);

    // The PIN of the user's key, as stored. The user must exist in the
    // account ("IDS_ACCOUNT_USER_NOT_EXITS") and log in by key
    // ("IDS_USB_KEY_AUTHEN_TYPE_NOT_MATCH"); no key row, or a failing read,
    // raises "IDS_FIND_KEY_PIN_ERROR".
    cpp::lang::String getUsbKeyPin(int64_t accountId, int64_t userId, const cpp::lang::String& unused);

    // Issues the one-time code with which the user's key logs in: stores it
    // as the user's f_login_code and gives the account's and the user's names
    // and the code. Only for a user of the account ("IDS_ACCOUNT_USER_NOT_EXITS")
    // whose authentication type has the key bit
    // ("IDS_USB_KEY_AUTHEN_TYPE_NOT_MATCH") and who has a key
    // ("IDS_FIND_KEY_PIN_ERROR"); nothing is written then. A failing update
    // raises the mapping layer's exception (the out-arguments are set). The
    // code is a new GUID text stored as a USB-key code (LOGIN_CODE_USB_KEY):
    // it serves as the key's proof of one log-in, never as a log-in token.
    void getUsbKeyLogin(int64_t accountId, int64_t userId, cpp::lang::String& accountName,
                        cpp::lang::String& userName, cpp::lang::String& code);

    // tqClearUserUsbKey on the manager's database.
    void clearUsbKey(int64_t accountId, int64_t userId);
};

// The f_authen_type of the user of the account: the test that the user
// exists there. No such user, or a failing read, raises
// "IDS_ACCOUNT_USER_NOT_EXITS".
int32_t getUserAuthenType(tqorm::tqDatabase* db, int64_t accountId, int64_t userId);

// Unbinds the user's key. The user must exist in the account
// ("IDS_ACCOUNT_USER_NOT_EXITS"); a user without a key is no failure. A
// failing read or delete of the key raises "IDS_CLEAR_USB_KEY_ERROR" with
// the cause, so a key is never reported gone while it is still bound.
void tqClearUserUsbKey(tqorm::tqDatabase* db, int64_t accountId, int64_t userId);
