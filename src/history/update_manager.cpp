// The update manager's package folders and packages.
#include "history/update_manager.h"

#include <vector>

#include "core/column_text.h"
#include "core/library.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"
#include "schema/update_tables.h"

TQ_MANAGER_FRAME_DEFINE(tqUpdateDBManager)

namespace {

using cpp::lang::String;

// Runs a statement; a failure raises the error for `key`.
void run(tqorm::tqDatabase* db, const tqorm::tqSQL& statement, const char16_t* key,
         std::vector<tqorm::tqRecord>* rows = nullptr) {
    try {
        db->execute(statement, rows);
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(key);
    }
}

}  // namespace

// ------------------------------------------------------------ package folder

void tqUpdateDBManager::changePackagePath(cpp::lang::String& path, int64_t accountId) {
    tqorm::tqTUpdateConfigure configure(_database);
    tqRequireFits(path, configure.f_package_path, u"IDS_SAVE_PACKAGE_SAVE_PATH_ERROR");
    tqorm::tqUpdate update;
    update.addSource(configure);
    configure.f_package_path.setValue(path);
    update.fields.push_back(&configure.f_package_path);
    update.condition = tqorm::tqRawExpr(configure.f_account_id == String::toString(accountId));
    run(_database, update, u"IDS_SAVE_PACKAGE_SAVE_PATH_ERROR");
}

void tqUpdateDBManager::insertPackagePath(int64_t accountId, cpp::lang::String& path) {
    tqorm::tqTUpdateConfigure configure(_database);
    tqRequireFits(path, configure.f_package_path, u"IDS_INSERT_PACKAGE_ERROR");
    configure.f_account_id.setValue(accountId);
    configure.f_package_path.setValue(path);
    tqorm::tqInsert insert;
    insert.addSource(configure);
    insert.fields.push_back(&configure.f_account_id);
    insert.fields.push_back(&configure.f_package_path);
    run(_database, insert, u"IDS_INSERT_PACKAGE_ERROR");
}

cpp::lang::String tqUpdateDBManager::getSavePath(int64_t accountId) {
    tqorm::tqTUpdateConfigure configure(_database);
    tqorm::tqSelect select;
    select.addSource(configure);
    select.fields.push_back(&configure.f_package_path);
    select.condition = tqorm::tqRawExpr(configure.f_account_id == String::toString(accountId));
    std::vector<tqorm::tqRecord> rows;
    run(_database, select, u"IDS_GET_PACKAGE_SAVE_PATH_ERROR", &rows);
    return rows.empty() ? String::EMPTY : rows.front().toString(0);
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
    tqorm::tqSelect existing;
    existing.addSource(package);
    existing.fields.push_back(&package.f_package_name);
    existing.condition = tqorm::tqRawExpr(package.f_package_id == String::toString(packageId) &&
                                          package.f_account_id == String::toString(accountId));
    existing.limit = 1;
    std::vector<tqorm::tqRecord> rows;
    run(_database, existing, u"IDS_INSERT_PACKAGE_INFO_ERROR", &rows);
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
    tqorm::tqInsert insert;
    insert.addSource(package);
    for (tqorm::tqField* column :
         {&package.f_package_id, &package.f_account_id, &package.f_package_name, &package.f_package_type,
          &package.f_package_date, &package.f_package_version, &package.f_valid_version, &package.f_package_note,
          &package.f_package_size, &package.f_package_description, &package.f_contract_id}) {
        insert.fields.push_back(column);
    }
    run(_database, insert, u"IDS_INSERT_PACKAGE_INFO_ERROR");
    return true;
}

void tqUpdateDBManager::deletePackage(const cpp::lang::String& name, int64_t accountId) {
    tqorm::tqTPackage package(_database);
    tqorm::tqDelete remove;
    remove.addSource(package);
    remove.condition = tqorm::tqRawExpr(package.f_package_name == name &&
                                        package.f_account_id == String::toString(accountId));
    run(_database, remove, u"IDS_DEL_PACKAGE_ERROR");
}

void tqUpdateDBManager::getAllPackages(int32_t start, int32_t count, int64_t& total,
                                       std::vector<tqPackageProperty>& packages, int64_t accountId) {
    tqorm::tqTPackage package(_database);
    const tqorm::tqRawExpr ofAccount(package.f_account_id == String::toString(accountId));
    tqorm::tqSelect page;
    page.addSource(package);
    for (tqorm::tqField* column :
         {&package.f_package_id, &package.f_package_name, &package.f_package_type, &package.f_package_date,
          &package.f_package_version, &package.f_valid_version, &package.f_package_note, &package.f_package_size,
          &package.f_package_description, &package.f_contract_id}) {
        page.fields.push_back(column);
    }
    page.condition = ofAccount;
    page.limit = count;
    page.offset = start;
    // Packages of one date keep one order from page to page.
    page.orderBy.emplace_back(false, &package.f_package_date);
    page.orderBy.emplace_back(false, &package.f_package_id);
    std::vector<tqorm::tqRecord> rows;
    run(_database, page, u"IDS_GET_ALL_PACKAGE_ERROR", &rows);

    tqorm::tqSelect counting;
    counting.addSource(package);
    counting.condition = ofAccount;
    counting.countOnly = true;
    std::vector<tqorm::tqRecord> counted;
    _database->execute(counting, &counted);

    std::vector<tqPackageProperty> found;
    found.reserve(rows.size());
    for (const tqorm::tqRecord& row : rows) {
        tqPackageProperty property;
        property.id = row.toString(0);
        property.name = row.toString(1);
        property.type = row.toString(2);
        property.date = row.toString(3);
        property.version = row.toString(4);
        property.basever = row.toString(5);
        property.remark = row.toString(6);
        property.size = row.toString(7);
        property.description = row.toString(8);
        property.contractId = row.toString(9);
        found.push_back(property);
    }
    total = counted.front().toInt64(0);
    packages.insert(packages.end(), found.begin(), found.end());
}

bool tqUpdateDBManager::getAvailablePack(const cpp::lang::String& accountName, const cpp::lang::String& contractId,
                                         const cpp::lang::String& /*unused*/, cpp::lang::String& name,
                                         cpp::lang::String& version, cpp::lang::String& validVersion,
                                         int64_t& accountId) {
    tqorm::tqTPackage package(_database);
    const tqorm::tqTAccount account;
    tqorm::tqSelect select;
    select.addSource(package);
    select.addSource(account);
    for (tqorm::tqField* column :
         {&package.f_package_name, &package.f_package_version, &package.f_valid_version, &package.f_account_id}) {
        select.fields.push_back(column);
    }
    select.condition = tqorm::tqRawExpr((package.f_account_id == account.f_account_id &&
                                         account.f_account == accountName) &&
                                        package.f_contract_id == contractId);
    select.orderBy.emplace_back(true, &package.f_package_id);
    select.limit = 1;
    std::vector<tqorm::tqRecord> rows;
    run(_database, select, u"IDS_SELECT_AVAILABLE_PACKAGE_ERROR", &rows);
    if (rows.empty()) return false;
    const tqorm::tqRecord& row = rows.front();
    const String foundName = row.toString(0);
    const String foundVersion = row.toString(1);
    const String foundValidVersion = row.toString(2);
    const int64_t foundAccountId = row.toInt64(3);
    name = foundName;
    version = foundVersion;
    validVersion = foundValidVersion;
    accountId = foundAccountId;
    return true;
}
