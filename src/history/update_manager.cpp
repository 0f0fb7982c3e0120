// The update manager's package folders and packages.
#include "history/update_manager.h"

#include <vector>

#include "core/column_text.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/transaction.h"
#include "history/update_rows.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"
#include "schema/update_tables.h"

TQ_MANAGER_FRAME_DEFINE(tqUpdateDBManager)

using cpp::lang::String;

// ------------------------------------------------------------ package folder

void tqUpdateDBManager::changePackagePath(cpp::lang::String& path, int64_t accountId) {
    tqorm::tqTUpdateConfigure configure(_database);
    tqRequireFits(path, configure.f_package_path, u"IDS_SAVE_PACKAGE_SAVE_PATH_ERROR");
    configure.f_package_path.setValue(path);
    tqStep(u"IDS_SAVE_PACKAGE_SAVE_PATH_ERROR", tqCause::dropped, [&] {
        tqUpdateWhere(_database, configure, {&configure.f_package_path}, tqEquals(configure.f_account_id, accountId));
    });
}

void tqUpdateDBManager::insertPackagePath(int64_t accountId, cpp::lang::String& path) {
    tqorm::tqTUpdateConfigure configure(_database);
    tqRequireFits(path, configure.f_package_path, u"IDS_INSERT_PACKAGE_ERROR");
    configure.f_account_id.setValue(accountId);
    configure.f_package_path.setValue(path);
    tqStep(u"IDS_INSERT_PACKAGE_ERROR", tqCause::dropped, [&] { configure.insert(); });
}

cpp::lang::String tqUpdateDBManager::getSavePath(int64_t accountId) {
    tqorm::tqTUpdateConfigure configure(_database);
    const tqorm::tqSelect select =
        tqSelectOf(configure, {&configure.f_package_path}, tqEquals(configure.f_account_id, accountId));
    const tqRows rows =
        tqStep(u"IDS_GET_PACKAGE_SAVE_PATH_ERROR", tqCause::dropped, [&] { return tqSelectRows(_database, select); });
    return rows.loadFirst() ? configure.f_package_path.getValue().text : String::EMPTY;
}

// ------------------------------------------------------------------ packages

bool tqUpdateDBManager::insertPackageInfo(int64_t packageId, const cpp::lang::String& name,
                                          const cpp::lang::String& type, const cpp::lang::String& date,
                                          const cpp::lang::String& version, const cpp::lang::String& validVersion,
                                          const cpp::lang::String& note, int64_t size,
                                          const cpp::lang::String& description, int64_t accountId,
                                          const cpp::lang::String& contractId) {
    const char16_t* const kInsertError = u"IDS_INSERT_PACKAGE_INFO_ERROR";
    const tqorm::tqTPackage columns(_database);
    tqRequireFits({{name, columns.f_package_name},
                   {type, columns.f_package_type},
                   {date, columns.f_package_date},
                   {version, columns.f_package_version},
                   {validVersion, columns.f_valid_version},
                   {contractId, columns.f_contract_id}},
                  kInsertError);
    // The look-up and the insert in one transaction, the account's row (the
    // owner of its packages) locked first: of two requests for one package
    // at once the second waits there, then finds the package and answers
    // false. The look-up is a plain read, the transaction's first, so its
    // snapshot is taken once the account's lock is granted and sees the
    // package the request before committed; the table's key refuses a
    // second row of the package in any case. A locking read of a package not
    // stored yet would lock the gap of the key where it goes, which packages
    // of other accounts stored at the same moment share.
    return tqRunTransaction(_database, [&] {
        tqStep(kInsertError, tqCause::dropped, [&] { tqLockAccountRow(_database, accountId); });
        // The account's own package of that id, by the table's key: another
        // account's package of the same id is no obstacle.
        tqorm::tqTPackage row(_database);
        tqorm::tqSelect existing = tqSelectOf(row, {&row.f_package_name},
                                              tqEquals(row.f_package_id, packageId) &&
                                                  tqEquals(row.f_account_id, accountId));
        existing.limit = 1;
        const tqRows rows = tqStep(kInsertError, tqCause::dropped, [&] { return tqSelectRows(_database, existing); });
        if (!rows.empty()) return false;

        row.f_package_id.setValue(packageId);
        row.f_account_id.setValue(accountId);
        row.f_package_name.setValue(name);
        row.f_package_type.setValue(type);
        row.f_package_date.setValue(date);
        row.f_package_version.setValue(version);
        row.f_valid_version.setValue(validVersion);
        row.f_package_note.setValue(note);
        row.f_package_size.setValue(size);
        row.f_package_description.setValue(description);
        row.f_contract_id.setValue(contractId);
        tqStep(kInsertError, tqCause::dropped, [&] { row.insert(); });
        return true;
    });
}

void tqUpdateDBManager::deletePackage(const cpp::lang::String& name, int64_t accountId) {
    tqorm::tqTPackage package(_database);
    // No index leads with the name: found plainly, deleted by key.
    tqStep(u"IDS_DEL_PACKAGE_ERROR", tqCause::dropped, [&] {
        tqDeleteFound(_database, package, package.f_package_id,
                      package.f_package_name == name && tqEquals(package.f_account_id, accountId));
    });
}

void tqUpdateDBManager::getAllPackages(int32_t start, int32_t count, int64_t& total,
                                       std::vector<tqPackageProperty>& packages, int64_t accountId) {
    tqorm::tqTPackage package(_database);
    const tqorm::tqRawExpr ofAccount = tqEquals(package.f_account_id, accountId);
    // Packages of one date keep one order from page to page.
    const tqorm::tqSelect page = tqPageOf(package, tqPackageListColumns(package), ofAccount,
                                          tqDescending(package.f_package_date), package.f_package_id, start, count);
    const tqRows rows =
        tqStep(u"IDS_GET_ALL_PACKAGE_ERROR", tqCause::dropped, [&] { return tqSelectRows(_database, page); });
    const int64_t counted = tqCount(_database, package, ofAccount);

    const std::vector<tqPackageProperty> found = rows.map([&] { return tqInfoOf<tqPackageProperty>(package); });
    total = counted;
    packages.insert(packages.end(), found.begin(), found.end());
}

bool tqUpdateDBManager::getAvailablePack(const cpp::lang::String& accountName, const cpp::lang::String& contractId,
                                         const cpp::lang::String& /*unused*/, cpp::lang::String& name,
                                         cpp::lang::String& version, cpp::lang::String& validVersion,
                                         int64_t& accountId) {
    tqorm::tqTPackage package(_database);
    const tqorm::tqTAccount account;
    tqorm::tqSelect select = tqSelectOf(
        {&package, &account},
        {&package.f_package_name, &package.f_package_version, &package.f_valid_version, &package.f_account_id},
        (package.f_account_id == account.f_account_id && account.f_account == accountName) &&
            package.f_contract_id == contractId,
        {tqAscending(package.f_package_id)});
    select.limit = 1;
    const tqRows rows = tqStep(u"IDS_SELECT_AVAILABLE_PACKAGE_ERROR", tqCause::dropped,
                               [&] { return tqSelectRows(_database, select); });
    if (!rows.loadFirst()) return false;
    name = package.f_package_name.getValue().text;
    version = package.f_package_version.getValue().text;
    validVersion = package.f_valid_version.getValue().text;
    accountId = package.f_account_id.getValue().int64Value;
    return true;
}
