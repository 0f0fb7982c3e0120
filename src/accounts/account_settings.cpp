// Account settings kept in columns of the account's row, and the
// server-wide clean-up settings.
#include "accounts/system_set_manager.h"
#include "core/column_text.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/row_reads.h"
#include "core/transaction.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"

using cpp::lang::String;

namespace {

// The account's row, loaded into `account`; no row or a failing read raises
// the error for `key`.
void readAccount(tqorm::tqTAccount& account, int64_t accountId, const char16_t* key) {
    // Only the key is set before tqGetRow loads the rest of the row.
    account.f_account_id.setValue(accountId);
    tqGetRow(account, key, tqCause::dropped);
}

// Writes what was assigned to the loaded row; a failure raises the error
// for `key`.
void writeAccount(tqorm::tqTAccount& account, const char16_t* key) {
    tqStep(key, tqCause::dropped, [&] { account.update(); });
}

// The row of the clean-up setting type; none or a failing read raises
// "IDS_GET_AUTO_CLEAN_FAILED".
void readCleanSetting(tqorm::tqTCleanSetting& setting, int32_t settingType) {
    // The type is widened to the int64 the column holds before tqFindRow looks the row up.
    setting.f_setting_type.setValue(static_cast<int64_t>(settingType));
    tqFindRow(setting, u"IDS_GET_AUTO_CLEAN_FAILED", tqCause::dropped);
}

}  // namespace

// Unlike the other readers here, the web address's read and write map no failure to a key:
// whatever get or update raises passes to the caller unchanged.
String readWebUrl(tqorm::tqDatabase* db, int64_t accountId) {
    tqorm::tqTAccount account(db);
    account.f_account_id.setValue(accountId);
    account.get();
    return account.f_web_url.getValue().text;
}

void writeWebUrl(tqorm::tqDatabase* db, int64_t accountId, const String& url) {
    tqorm::tqTAccount account(db);
    account.f_account_id.setValue(accountId);
    // This is checked before the row is read: an address too long for the column raises
    // "IDS_WEB_URL_TOO_LONG", and nothing is read or written.
    tqRequireFits(url, account.f_web_url, u"IDS_WEB_URL_TOO_LONG");
    // The row is loaded before the new address is assigned, so the read does not overwrite the
    // assignment.
    account.get();
    account.f_web_url.setValue(url);
    account.update();
}

void readSmtp(tqorm::tqDatabase* db, int64_t accountId, String& smtp, int32_t& port, String& sender,
              String& password) {
    tqorm::tqTAccount account(db);
    // A missing account raises "IDS_ACCOUNT_NOT_FIND", which findOverTime lets pass on.
    readAccount(account, accountId, u"IDS_ACCOUNT_NOT_FIND");
    smtp = account.f_smtp.getValue().text;
    port = account.f_smtp_port.getValue().intValue;
    sender = account.f_sender.getValue().text;
    password = account.f_password.getValue().text;
}

String tqSystemSetDBManager::getWebUrl(int64_t accountId) { return readWebUrl(_database, accountId); }

void tqSystemSetDBManager::editWebUrl(int64_t accountId, const String& url) { writeWebUrl(_database, accountId, url); }

void tqSystemSetDBManager::getSMTP(int64_t accountId, String& smtp, int32_t& port, String& sender, String& password) {
    readSmtp(_database, accountId, smtp, port, sender, password);
}

void tqSystemSetDBManager::editSMTP(int64_t accountId, const String& smtp, const int32_t& port, const String& sender,
                                    const String& password) {
    tqorm::tqTAccount account(_database);
    readAccount(account, accountId, u"IDS_ACCOUNT_NOT_FIND");
    // The three texts are checked together before any of them is assigned: one that is too long
    // raises "IDS_EDIT_SMTP_ERROR" and the row keeps all four values. The port has no such check.
    tqRequireFits({{smtp, account.f_smtp}, {sender, account.f_sender}, {password, account.f_password}},
                  u"IDS_EDIT_SMTP_ERROR");
    account.f_smtp.setValue(smtp);
    account.f_smtp_port.setValue(port);
    account.f_sender.setValue(sender);
    account.f_password.setValue(password);
    // The row is read under "IDS_ACCOUNT_NOT_FIND" but written under the edit's own key, so a
    // caller can tell a missing account from a failed write.
    writeAccount(account, u"IDS_EDIT_SMTP_ERROR");
}

int32_t tqSystemSetDBManager::getBakSplit(int64_t accountId) {
    tqorm::tqTAccount account(_database);
    readAccount(account, accountId, u"IDS_ACCOUNT_NOT_FIND");
    return account.f_partition_size.getValue().intValue;
}

void tqSystemSetDBManager::editBakSplit(int64_t accountId, int32_t size) {
    tqorm::tqTAccount account(_database);
    readAccount(account, accountId, u"IDS_ACCOUNT_NOT_FIND");
    // The size is stored as given, with no range check.
    account.f_partition_size.setValue(size);
    writeAccount(account, u"IDS_EDIT_BAK_SPLIT_ERROR");
}

int32_t tqSystemSetDBManager::getExecQueueNum(int64_t accountId) {
    tqorm::tqTAccount account(_database);
    readAccount(account, accountId, u"IDS_ACCOUNT_NOT_FIND");
    return account.f_exec_num.getValue().intValue;
}

void tqSystemSetDBManager::editExecQueueNum(int64_t accountId, int32_t number) {
    tqorm::tqTAccount account(_database);
    readAccount(account, accountId, u"IDS_ACCOUNT_NOT_FIND");
    account.f_exec_num.setValue(number);
    writeAccount(account, u"IDS_EDIT_EXEC_NUM_ERROR");
}

void tqSystemSetDBManager::getDownloadSet(int64_t accountId, int64_t& size, int64_t& saveTime) {
    tqorm::tqTAccount account(_database);
    account.f_account_id.setValue(accountId);
    tqFindRow(account, u"IDS_EDIT_DOWNLOAD_SET_FAILED_1", tqCause::dropped);
    size = account.f_download_size.getValue().int64Value;
    saveTime = account.f_download_save_time.getValue().int64Value;
}

void tqSystemSetDBManager::editDownloadSet(int64_t accountId, int64_t size, int64_t saveTime) {
    tqorm::tqTAccount account(_database);
    account.f_account_id.setValue(accountId);
    // Reading and editing share one key: a missing account and a failing write both raise
    // "IDS_EDIT_DOWNLOAD_SET_FAILED_1".
    tqFindRow(account, u"IDS_EDIT_DOWNLOAD_SET_FAILED_1", tqCause::dropped);
    account.f_download_size.setValue(size);
    account.f_download_save_time.setValue(saveTime);
    writeAccount(account, u"IDS_EDIT_DOWNLOAD_SET_FAILED_1");
}

void tqSystemSetDBManager::setUninstallPwd(int64_t accountId, int32_t need, const String& password) {
    tqorm::tqTAccount account(_database);
    readAccount(account, accountId, u"IDS_GET_UNINSTALLPWD_FAILED");
    // Only a need of 1 or 0 changes the columns: 1 stores the password and sets the flag, and 0
    // empties both. Any other value, such as 2, leaves them as read but still runs the update.
    if (need == 1) {
        // The length is checked only when a password is stored; one that is too long raises the
        // update's key before anything is assigned.
        tqRequireFits(password, account.f_uninstall_password, u"IDS_UPDATA_UNINSTALLPWD_FAILED");
        account.f_uninstall_password.setValue(password);
        account.f_need_uninstall_password.setValue(1);
    } else if (need == 0) {
        // Turning the requirement off also empties the stored password, so a later need of 1 must
        // supply the password again.
        account.f_uninstall_password.setValue(String());
        account.f_need_uninstall_password.setValue(0);
    }
    writeAccount(account, u"IDS_UPDATA_UNINSTALLPWD_FAILED");
}

int64_t tqSystemSetDBManager::getNeedUninstallPwd(int64_t accountId) {
    tqorm::tqTAccount account(_database);
    account.f_account_id.setValue(accountId);
    tqFindRow(account, u"IDS_GET_UNINSTALLPWD_FAILED", tqCause::dropped);
    // The flag is read as an int and widened to the int64 result.
    return account.f_need_uninstall_password.getValue().intValue;
}

String tqSystemSetDBManager::getUninstallPwd(int64_t accountId) {
    tqorm::tqTAccount account(_database);
    account.f_account_id.setValue(accountId);
    tqFindRow(account, u"IDS_GET_UNINSTALLPWD_FAILED", tqCause::dropped);
    // This returns the stored text even when the flag is 0; only a need of 0 in setUninstallPwd
    // empties it.
    return account.f_uninstall_password.getValue().text;
}

void tqSystemSetDBManager::setAutoClean(int32_t settingType, int32_t value, int32_t status) {
    // The whole transaction runs inside one step, so any failure in it, the insert and the update
    // included, raises "IDS_SET_AUTO_CLEAN_FAILED".
    tqStep(u"IDS_SET_AUTO_CLEAN_FAILED", tqCause::dropped, [&] {
        tqRunTransaction(_database, [&] {
            // Only "no row" leads to an insert: a failing lookup must not add
            // a second row of the type. No row owns a type: a registration
            // (tqRegisterRow), so that two requests for a new type at once
            // store one row (the later drops its own and updates the
            // other's), while other types go on side by side.
            const int64_t type = settingType;
            tqorm::tqTCleanSetting setting(_database), found(_database);
            // Selects, in id order, the ids of the type's rows other than `exceptId`; this is the
            // query tqRegisterRow is given for the type.
            const auto ofType = [&](int64_t exceptId) {
                return tqSelectOf(found, {&found.f_setting_id},
                                  tqEquals(found.f_setting_type, type) && tqNotEquals(found.f_setting_id, exceptId),
                                  {tqAscending(found.f_setting_id)});
            };
            const int64_t created = tqRegisterRow(_database, setting, setting.f_setting_id, ofType,
                                                  tqorm::kIxCleanSettingByType.name(), [&] {
                                                      tqorm::tqTCleanSetting row(_database);
                                                      row.f_setting_type.setValue(type);
                                                      row.f_setting_value.setValue(static_cast<int64_t>(value));
                                                      row.f_setting_status.setValue(static_cast<int64_t>(status));
                                                      row.insert();
                                                      return row.f_setting_id.getValue().int64Value;
                                                  });
            // A non-zero id is a row this call inserted with value and status already set. On 0,
            // the update below writes value and status through `setting` instead.
            if (created != 0) return;
            setting.f_setting_value.setValue(static_cast<int64_t>(value));
            setting.f_setting_status.setValue(static_cast<int64_t>(status));
            setting.update();
        });
    });
}

bool tqSystemSetDBManager::getEnableAutoClean(int32_t settingType) {
    tqorm::tqTCleanSetting setting(_database);
    // A type with no row raises "IDS_GET_AUTO_CLEAN_FAILED" rather than reporting the setting as
    // disabled.
    readCleanSetting(setting, settingType);
    // Any non-zero status counts as enabled.
    return setting.f_setting_status.getValue().int64Value != 0;
}

int64_t tqSystemSetDBManager::getAutoCleanValue(int32_t settingType) {
    tqorm::tqTCleanSetting setting(_database);
    readCleanSetting(setting, settingType);
    return setting.f_setting_value.getValue().int64Value;
}
