// Per-account system settings, transfer speeds, forbidden execution periods,
// console servers, and the server-wide clean-up settings.
//
// The per-account values live in columns of the account's t_account row
// and are stored as they come (no value is checked); the mail-server and
// uninstall passwords are stored as given, since the peers read them back,
// and never appear in a message.
#pragma once

#include <cstdint>

#include "core/manager_frame.h"
#include "corra/string.h"
#include "records/account_records.h"

class tqSystemSetDBManager {
    TQ_MANAGER_FRAME(tqSystemSetDBManager);

    // Account settings. "IDS_ACCOUNT_NOT_FIND" is raised for no such account
    // or a failing read, where named.

    // readWebUrl / writeWebUrl: no key of their own, the mapping exception
    // (a missing account included) passes on unchanged; an address longer
    // than its column raises "IDS_WEB_URL_TOO_LONG", writing nothing.
    cpp::lang::String getWebUrl(int64_t accountId);
    void editWebUrl(int64_t accountId, const cpp::lang::String& url);
    // readSmtp.
    void getSMTP(int64_t accountId, cpp::lang::String& smtp, int32_t& port, cpp::lang::String& sender,
                 cpp::lang::String& password);
    // Stores the mail server, port, sender and password.
    // "IDS_ACCOUNT_NOT_FIND"; a failing write (a text too long included)
    // "IDS_EDIT_SMTP_ERROR".
    void editSMTP(int64_t accountId, const cpp::lang::String& smtp, const int32_t& port,
                  const cpp::lang::String& sender, const cpp::lang::String& password);
    // Backup split size (f_partition_size). "IDS_ACCOUNT_NOT_FIND"; a failing
    // write "IDS_EDIT_BAK_SPLIT_ERROR".
    int32_t getBakSplit(int64_t accountId);
    void editBakSplit(int64_t accountId, int32_t size);
    // Size of the execution queue (f_exec_num). "IDS_ACCOUNT_NOT_FIND"; a
    // failing write "IDS_EDIT_EXEC_NUM_ERROR".
    int32_t getExecQueueNum(int64_t accountId);
    void editExecQueueNum(int64_t accountId, int32_t number);
    // Download size and the days download records are kept. No such
    // account, a failing read or write: "IDS_EDIT_DOWNLOAD_SET_FAILED_1".
    void getDownloadSet(int64_t accountId, int64_t& size, int64_t& saveTime);
    void editDownloadSet(int64_t accountId, int64_t size, int64_t saveTime);
    // need 1 stores the password and requires it, need 0 clears it to the
    // empty text and requires none; any other value changes nothing. No such
    // account, or a failing read, raises "IDS_GET_UNINSTALLPWD_FAILED"; a
    // password longer than its column, or a failing write,
    // "IDS_UPDATA_UNINSTALLPWD_FAILED" (nothing is written).
    void setUninstallPwd(int64_t accountId, int32_t need, const cpp::lang::String& password);
    // f_need_uninstall_password / f_uninstall_password. No such account, or a
    // failing read, raises "IDS_GET_UNINSTALLPWD_FAILED".
    int64_t getNeedUninstallPwd(int64_t accountId);
    cpp::lang::String getUninstallPwd(int64_t accountId);

    // Clean-up settings: server-wide, one row per setting type.

    // Updates the type's row, or inserts one when there is none. A failing
    // lookup (never taken for "none"), update or insert raises
    // "IDS_SET_AUTO_CLEAN_FAILED".
    void setAutoClean(int32_t settingType, int32_t value, int32_t status);
    // Whether the type's status is not 0 / the type's value. A type never set,
    // or a failing read, raises "IDS_GET_AUTO_CLEAN_FAILED" (there is no
    // default).
    bool getEnableAutoClean(int32_t settingType);
    int64_t getAutoCleanValue(int32_t settingType);

    // Speed limits and forbidden periods. An edit replaces the account's
    // whole set, all or nothing; reads give the rows in key order (the order
    // they were stored in). Hours, minutes and speeds are stored unchecked.

    // Stores the default speed, retry interval and number of retries and
    // replaces the speed windows. No such account, or a failing read, raises
    // "IDS_ACCOUNT_NOT_FIND" before anything is written; a failing update
    // "IDS_EDIT_NET_TRANSFER_ERROR", a failing delete of the old windows
    // "IDS_CLEAR_TIME_NET_TRANSFER_ERROR", a failing insert
    // "IDS_ADD_TIME_SPEED_ERROR".
    void editNetTransfer(int64_t accountId, const tqNetTransfer& transfer);
    // The three values and the windows (timeSpeeds is emptied first).
    // "IDS_ACCOUNT_NOT_FIND"; a failing select of the windows
    // "IDS_GET_NET_TRANSFER_ERROR".
    void getNetTransfer(int64_t accountId, tqNetTransfer& transfer);
    // Replaces the forbidden periods of the account id (an id without an
    // account is no refusal; the account's row, when there is one, is locked
    // first, so that two edits at once run one after the other). A failing
    // delete raises "IDS_CLEAR_FORBID_EXEC_PERIOD_ERROR", a failing insert
    // "IDS_ADD_FORBID_EXEC_PERIOD_ERROR".
    void editForbidExec(int64_t accountId, const tqForbidExec& forbid);
    // The periods of the account id (periods is emptied first). A failing
    // select raises "IDS_GET_FORBID_EXEC_ERROR".
    void getForbidExec(int64_t accountId, tqForbidExec& forbid);

    // Console servers.

    // Registers a console server and returns its id. A MAC a console server
    // has raises "IDS_CONSOLE_EXISTS"; a text too long, a failing lookup or
    // a failing insert "IDS_CREATE_CONSOLE_ERROR". Names are not checked.
    int64_t createConsole(const cpp::lang::String& mac, const cpp::lang::String& name, const cpp::lang::String& ip,
                          int32_t port);
    // The f_console_svr_id of the console server whose f_console_svr_mac is
    // `mac`; 0 when there is none. Never raises: a failing lookup gives 0 as
    // well, since its callers only list what runs on that server.
    int64_t getConsoleSvrIdByMac(const cpp::lang::String& mac);
    // Address and port of the console server that serves the account; an
    // edit changes them for every account that server serves. No such
    // account or console server, or a failing statement, raises the mapping
    // exception unchanged; an address longer than its column (after the
    // reads) "IDS_IP_ADDRESS_TOO_LONG", writing nothing.
    void getIPAndPort(int64_t accountId, cpp::lang::String& ip, int32_t& port);
    void editIpAndPort(int64_t accountId, const cpp::lang::String& ip, int32_t port);
};

// Shared with the account manager and the life-cycle functions.

// The account's f_web_url (empty when it has none). No such account, or a
// failing read, raises the mapping exception unchanged.
cpp::lang::String readWebUrl(tqorm::tqDatabase* db, int64_t accountId);
// Stores the account's f_web_url. Raises as readWebUrl.
void writeWebUrl(tqorm::tqDatabase* db, int64_t accountId, const cpp::lang::String& url);
// The account's mail-server settings. No such account, or a failing read,
// raises "IDS_ACCOUNT_NOT_FIND".
void readSmtp(tqorm::tqDatabase* db, int64_t accountId, cpp::lang::String& smtp, int32_t& port,
              cpp::lang::String& sender, cpp::lang::String& password);

// One t_speed row of the account. A failing insert raises
// "IDS_ADD_TIME_SPEED_ERROR".
void insertTimeSpeed(tqorm::tqDatabase* db, int64_t accountId, const tqTimeSpeed& window);
// One t_forbid_exec_period row of the account. A failing insert raises
// "IDS_ADD_FORBID_EXEC_PERIOD_ERROR".
void insertForbidExecPeriod(tqorm::tqDatabase* db, int64_t accountId, const tqForbidExecPeriod& period);
// Deletes every speed window of the account (none is no failure). A failing
// delete raises "IDS_CLEAR_SETTING_ERROR".
void tqClearTimeSpeeds(tqorm::tqDatabase* db, int64_t accountId);
