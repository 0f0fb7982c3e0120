// The update manager's package folders and packages.
#include "history/update_manager.h"

#include <vector>

#include "core/column_text.h"
#include "core/library.h"
#include "core/queries.h"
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
    tqorm::tqTPackage package(_database);
    tqRequireFits({{name, package.f_package_name},
                   {type, package.f_package_type},
                   {date, package.f_package_date},
                   {version, package.f_package_version},
                   {validVersion, package.f_valid_version},
                   {contractId, package.f_contract_id}},
                  u"IDS_INSERT_PACKAGE_INFO_ERROR");
    // The account's own package of that id, by the table's key: another
    // account's package of the same id is no obstacle.
    tqorm::tqSelect existing = tqSelectOf(package, {&package.f_package_name},
                                          tqEquals(package.f_package_id, packageId) &&
                                              tqEquals(package.f_account_id, accountId));
    existing.limit = 1;
    const tqRows rows = tqStep(u"IDS_INSERT_PACKAGE_INFO_ERROR", tqCause::dropped,
                               [&] { return tqSelectRows(_database, existing); });
    if (!rows.empty()) return false;

    package.f_package_id.setValue(packageId);
    package.f_account_id.setValue(accountId);
    package.f_package_name.setValue(name);
    package.f_package_type.setValue(type);
    package.f_package_date.setValue(date);
    package.f_package_version.setValue(version);
    package.f_valid_version.setValue(validVersion);
    package.f_package_note.setValue(note);
    package.f_package_size.setValue(size);
    package.f_package_description.setValue(description);
    package.f_contract_id.setValue(contractId);
    tqStep(u"IDS_INSERT_PACKAGE_INFO_ERROR", tqCause::dropped, [&] { package.insert(); });
    return true;
}

void tqUpdateDBManager::deletePackage(const cpp::lang::String& name, int64_t accountId) {
    const tqorm::tqTPackage package(_database);
    tqStep(u"IDS_DEL_PACKAGE_ERROR", tqCause::dropped, [&] {
        tqDeleteWhere(_database, package, package.f_package_name == name && tqEquals(package.f_account_id, accountId));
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
