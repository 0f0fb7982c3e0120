// Log-in and password checks.
#include "accounts/account_manager.h"
#include "accounts/agent_channel.h"
#include "accounts/user_manager.h"
#include "accounts/user_steps.h"
#include "core/guid_text.h"
#include "core/library.h"
#include "core/row_reads.h"
#include "corra/date.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"
#include "schema/user_tables.h"

using cpp::lang::String;

namespace {

// A user whose type names neither proof still has a password to give.
bool wantsPassword(int32_t authenType) {
    return (authenType & AUTHEN_TYPE_PASSWORD) != 0 || (authenType & AUTHEN_TYPE_USB_KEY) == 0;
}

// The key proof: the one-time key code or the user's log-in token (a
// log-in of a key user with its token); never an empty or NULL stored code,
// never a verify code.
bool isKeyProof(const tqorm::tqTUser& user, const String& usbKeyCode) {
    const tqorm::tqField& stored = user.f_login_code;
    if (stored.isNull() || stored.getValue().text.isEmpty()) return false;
    const int32_t kind = user.f_code_kind.getValue().intValue;
    if (kind != LOGIN_CODE_TOKEN && kind != LOGIN_CODE_USB_KEY) return false;
    return stored.getValue().text == usbKeyCode;
}

// Verifies the password of a loaded user row: a local user's against its
// stored digest, a domain user's through the local service. Returns whether
// the domain verified it.
bool verifyPassword(tqUserDBManager& manager, const tqorm::tqTUser& user, int64_t accountId, const String& userName,
                    const String& password) {
    const int64_t domainId = user.f_domain_id.getValue().int64Value;
    if (user.f_domain_id.isNull() || domainId == -1) {
        if (tqMD5String(password) != user.f_password.getValue().text) {
            throw tqCatalogueError(u"IDS_USER_PASSWORD_ERROR");
        }
        return false;
    }
    const String domain = manager.getDomain(accountId, domainId);
    tqVerifyPwdCmd command(accountId, domain, userName, password);
    executeCommand(command);
    return true;
}

}  // namespace

tqUserLogin tqUserDBManager::login(const String& accountName, const String& userName, const String& password,
                                   const String& usbKeyCode, const String& loginCode) {
    tqorm::tqTAccount account(_database);
    account.f_account.setValue(accountName);
    tqFindRow(account, u"IDS_ACCOUNT_NOT_EXITS", tqCause::dropped);
    const int64_t accountId = account.f_account_id.getValue().int64Value;

    tqorm::tqTUser user(_database);
    user.f_account_id.setValue(accountId);
    user.f_user.setValue(userName);
    tqFindRow(user, u"IDS_ACCOUNT_USER_NOT_EXITS", tqCause::dropped);
    if (user.f_enable.getValue().intValue == 0) throw tqCatalogueError(u"IDS_USER_IS_DISABLE");

    const int32_t authenType = user.f_authen_type.getValue().intValue;
    if ((authenType & AUTHEN_TYPE_USB_KEY) != 0 && !isKeyProof(user, usbKeyCode)) {
        throw tqCatalogueError(u"IDS_USB_KEY_AUTH_FAILED");
    }
    tqUserLogin result;
    if (!loginCode.isEmpty()) {
        // Only the token of an earlier log-in stands in for the password.
        if (!tqIsLoginToken(user, loginCode)) throw tqCatalogueError(u"IDS_AUTO_LOGIN_AUTH_FAILED");
    } else if (!wantsPassword(authenType)) {
        if (!password.isEmpty()) throw tqCatalogueError(u"IDS_KEY_AUTH_NOT_PASSWORD_ERROR");
    } else {
        result.verifiedByDomain = verifyPassword(*this, user, accountId, userName, password) ? 1 : 0;
    }

    // Only the two columns of the log-in are written, so a change made to
    // the row meanwhile (a user disabled) stays.
    const String code = loginCode.isEmpty() ? makeGUID() : loginCode;
    user.f_login_time.setValue(cpp::global::Date::getCurrentTime());
    tqSetLoginCode(user, code, LOGIN_CODE_TOKEN);
    user.update();

    result.accountId = accountId;
    result.userId = user.f_user_id.getValue().int64Value;
    result.loginCode = code;
    result.userName = user.f_user.getValue().text;
    result.email = user.f_email.getValue().text;
    result.authenType = authenType;
    return result;
}

void tqUserDBManager::checkPassword(int64_t accountId, int64_t userId, const String& password) {
    tqorm::tqTUser user(_database);
    user.f_account_id.setValue(accountId);
    user.f_user_id.setValue(userId);
    tqFindRow(user, u"IDS_ACCOUNT_USER_NOT_EXITS", tqCause::dropped);
    if (user.f_enable.getValue().intValue == 0) throw tqCatalogueError(u"IDS_USER_IS_DISABLE");
    // A domain user's stored digest is the initial password's, never its
    // own: only its domain can tell.
    verifyPassword(*this, user, accountId, user.f_user.getValue().text, password);
}

void tqUserDBManager::checkPassword(const String& accountName, const String& userName, const String& password) {
    const int64_t accountId = tqGetAccountId(_database, accountName);
    checkPassword(accountId, tqGetUserId(_database, accountId, userName), password);
}
