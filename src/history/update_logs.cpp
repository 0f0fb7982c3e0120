// The update manager's log: entries added, paged with their display texts,
// and deleted.
#include <vector>

#include "core/library.h"
#include "history/update_manager.h"
#include "hostrim/hostrim.h"
#include "relmap/relmap.h"
#include "schema/update_tables.h"

namespace {

using cpp::lang::String;

// The display text of a code: the catalogue text of its key when `keys`
// names one for it, otherwise the stored number as text.
template <std::size_t N>
String codeText(const tqorm::tqRecord& row, std::size_t column, const char16_t* const (&keys)[N]) {
    const int32_t code = row.toInt(column);
    if (code >= 0 && static_cast<std::size_t>(code) < N) return tqLoadString(keys[code]);
    return row.toString(column);
}

const char16_t* const kTypeKeys[] = {u"IDS_UPDATE_LOGS_INFO", u"IDS_UPDATE_LOGS_WARM", u"IDS_UPDATE_LOGS_ERROR"};
const char16_t* const kCategoryKeys[] = {u"IDS_UPDATE_LOGS_CHECK", u"IDS_UPDATE_LOGS_IMPORT",
                                         u"IDS_UPDATE_LOGS_UPDATE", u"IDS_UPDATE_LOGS_DELETE"};

}  // namespace

void tqUpdateDBManager::insertUpdateLog(int64_t accountId, int32_t type, int32_t category, int64_t time,
                                        const cpp::lang::String& description) {
    tqorm::tqTUpdateLog log(_database);
    log.f_account_id.setValue(accountId);
    log.f_log_type.setValue(type);
    log.f_log_category.setValue(category);
    log.f_log_time.setValue(time);
    log.f_log_desc.setValue(description);
    try {
        log.insert();
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(u"IDS_INSERT_UPDATE_LOG_ERROR");
    }
}

void tqUpdateDBManager::getUpdateLogs(int32_t start, int32_t count, int64_t& total,
                                      std::vector<tqUpdateLog>& entries, int64_t accountId) {
    tqorm::tqTUpdateLog log(_database);
    const tqorm::tqRawExpr ofAccount(log.f_account_id == String::toString(accountId));
    tqorm::tqSelect page;
    page.addSource(log);
    for (tqorm::tqField* column : {&log.f_log_id, &log.f_log_type, &log.f_log_category, &log.f_log_time,
                                   &log.f_log_desc}) {
        page.fields.push_back(column);
    }
    page.condition = ofAccount;
    page.limit = count;
    page.offset = start;
    page.orderBy.emplace_back(false, &log.f_log_id);
    std::vector<tqorm::tqRecord> rows;
    try {
        _database->execute(page, &rows);
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(u"IDS_GET_UPDATE_LOGS_ERROR");
    }

    tqorm::tqSelect counting;
    counting.addSource(log);
    counting.condition = ofAccount;
    counting.countOnly = true;
    std::vector<tqorm::tqRecord> counted;
    _database->execute(counting, &counted);

    std::vector<tqUpdateLog> found;
    found.reserve(rows.size());
    for (const tqorm::tqRecord& row : rows) {
        tqUpdateLog entry;
        entry.id = row.toString(0);
        entry.type = codeText(row, 1, kTypeKeys);
        entry.event = codeText(row, 2, kCategoryKeys);
        entry.time = dateToString(row.toInt64(3));
        entry.description = row.toString(4);
        found.push_back(entry);
    }
    total = counted.front().toInt64(0);
    entries.insert(entries.end(), found.begin(), found.end());
}

bool tqUpdateDBManager::deleteUpdateLog(const cpp::lang::String& logId) {
    tqorm::tqTUpdateLog log(_database);
    tqorm::tqDelete remove;
    remove.addSource(log);
    try {
        // An id that is not a decimal number is refused while the condition
        // is rendered, before anything reaches the database.
        remove.condition = tqorm::tqRawExpr(log.f_log_id == logId);
        _database->execute(remove);
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(u"IDS_DEL_UPDATE_LOG_ERROR");
    }
    return true;
}

bool tqUpdateDBManager::deleteAllUpdateLog() {
    tqorm::tqTUpdateLog log(_database);
    tqorm::tqDelete remove;
    remove.addSource(log);
    try {
        _database->execute(remove);
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(u"IDS_DEL_UPDATE_LOG_ERROR");
    }
    return true;
}
