// Update packages, the folder where an account's packages are saved, and
// the update log.
//
// A package belongs to one account: its key is the pair (package id,
// account id), the id chosen by the caller. An account has at most one save
// folder (t_update_configure). Update-log entries carry a level and a
// category code (UPDATE_LOG_TYPE_*, UPDATE_LOG_CATEGORY_*), stored as given
// and turned into catalogue texts only when listed.
//
// Unless an operation says otherwise, a failing statement raises the
// library's error for the key named beside the operation (tqCatalogueError:
// the catalogue text, NO_MAPPED_ERROR_ID, no cause but a lost lock conflict:
// core/step_errors.h, tqCause::dropped).
#pragma once

#include <cstdint>
#include <vector>

#include "core/manager_frame.h"
#include "corra/string.h"
#include "records/update_records.h"

// f_log_type of t_update_log.
constexpr int32_t UPDATE_LOG_TYPE_INFO = 0;     // "IDS_UPDATE_LOGS_INFO"
constexpr int32_t UPDATE_LOG_TYPE_WARNING = 1;  // "IDS_UPDATE_LOGS_WARM"
constexpr int32_t UPDATE_LOG_TYPE_ERROR = 2;    // "IDS_UPDATE_LOGS_ERROR"

// f_log_category of t_update_log.
constexpr int32_t UPDATE_LOG_CATEGORY_CHECK = 0;   // "IDS_UPDATE_LOGS_CHECK"
constexpr int32_t UPDATE_LOG_CATEGORY_IMPORT = 1;  // "IDS_UPDATE_LOGS_IMPORT"
constexpr int32_t UPDATE_LOG_CATEGORY_UPDATE = 2;  // "IDS_UPDATE_LOGS_UPDATE"
constexpr int32_t UPDATE_LOG_CATEGORY_DELETE = 3;  // "IDS_UPDATE_LOGS_DELETE"

class tqUpdateDBManager {
    TQ_MANAGER_FRAME(tqUpdateDBManager);

    // ------------------------------------------------------ package folder

    // Replaces the account's save folder; an account without a row keeps
    // none (nothing raised). `path` is not changed. A failing update, or a
    // path longer than its column (nothing written):
    // "IDS_SAVE_PACKAGE_SAVE_PATH_ERROR"
    void changePackagePath(cpp::lang::String& path, int64_t accountId);
    // Stores the account's first save folder; an account that has one
    // already breaks the key. `path` is not changed. A failing insert, or a
    // path longer than its column (nothing written): "IDS_INSERT_PACKAGE_ERROR"
    void insertPackagePath(int64_t accountId, cpp::lang::String& path);
    // The account's save folder, or the empty text when it has none.
    // "IDS_GET_PACKAGE_SAVE_PATH_ERROR"
    cpp::lang::String getSavePath(int64_t accountId);

    // ------------------------------------------------------------ packages

    // Stores a package of the account `accountId`. False, with nothing
    // written, when the account already has a package with that id (another
    // account's package of the same id does not count); true when the row
    // was written. A failing look-up or insert, or a text longer than its
    // column (before the look-up, nothing written), raises
    // "IDS_INSERT_PACKAGE_INFO_ERROR".
    bool insertPackageInfo(int64_t packageId, const cpp::lang::String& name, const cpp::lang::String& type,
                           const cpp::lang::String& date, const cpp::lang::String& version,
                           const cpp::lang::String& validVersion, const cpp::lang::String& note, int64_t size,
                           const cpp::lang::String& description, int64_t accountId,
                           const cpp::lang::String& contractId);
    // Deletes every package of that name of the account; other accounts'
    // stay. "IDS_DEL_PACKAGE_ERROR"
    void deletePackage(const cpp::lang::String& name, int64_t accountId);
    // Appends (does not empty first) the account's packages from position
    // `start`, at most `count` (0: all from `start`), latest date first and
    // then highest id first, each field as text; `total` becomes the number
    // of all the account's packages. A failing page select raises
    // "IDS_GET_ALL_PACKAGE_ERROR"; a failing count passes on (the mapping
    // layer's tqorm::tqORMException). Either way nothing is appended and
    // `total` is unchanged.
    void getAllPackages(int32_t start, int32_t count, int64_t& total, std::vector<tqPackageProperty>& packages,
                        int64_t accountId);
    // The package (lowest id) of contract `contractId` of the account named
    // `accountName`: its name, version, valid version and account id, and
    // true. False, outputs unchanged, when there is none (no such account
    // included). `unused` is not read. "IDS_SELECT_AVAILABLE_PACKAGE_ERROR"
    bool getAvailablePack(const cpp::lang::String& accountName, const cpp::lang::String& contractId,
                          const cpp::lang::String& unused, cpp::lang::String& name, cpp::lang::String& version,
                          cpp::lang::String& validVersion, int64_t& accountId);

    // ---------------------------------------------------------- update log

    // Adds an entry; type and category are stored as given, also outside
    // the codes. "IDS_INSERT_UPDATE_LOG_ERROR"
    void insertUpdateLog(int64_t accountId, int32_t type, int32_t category, int64_t time,
                         const cpp::lang::String& description);
    // Appends (does not empty first) the account's entries from position
    // `start`, at most `count` (0: all from `start`), newest id first; type
    // and event are the catalogue texts of the codes, or the number as text
    // for any other value; time is the display date (dateToString). `total`
    // becomes the number of all the account's entries. Failures as
    // getAllPackages, the page's key being "IDS_GET_UPDATE_LOGS_ERROR".
    void getUpdateLogs(int32_t start, int32_t count, int64_t& total, std::vector<tqUpdateLog>& entries,
                       int64_t accountId);
    // Deletes the entry `logId` (a decimal id; of whichever account: the host
    // gates this administrator operation) / every entry of every account.
    // True when they return. A failing delete, or an id that is not a
    // decimal number, raises "IDS_DEL_UPDATE_LOG_ERROR".
    bool deleteUpdateLog(const cpp::lang::String& logId);
    bool deleteAllUpdateLog();
};
