// The update manager's log: entries added, paged with their display texts,
// and deleted.
#include <vector>

#include "core/paging.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "history/update_manager.h"
#include "history/update_rows.h"
#include "relmap/relmap.h"
#include "schema/update_tables.h"

void tqUpdateDBManager::insertUpdateLog(int64_t accountId, int32_t type, int32_t category, int64_t time,
                                        const cpp::lang::String& description) {
    tqorm::tqTUpdateLog log(_database);
    log.f_account_id.setValue(accountId);
    log.f_log_type.setValue(type);
    log.f_log_category.setValue(category);
    log.f_log_time.setValue(time);
    log.f_log_desc.setValue(description);
    tqStep(u"IDS_INSERT_UPDATE_LOG_ERROR", tqCause::dropped, [&] { log.insert(); });
}

void tqUpdateDBManager::getUpdateLogs(int32_t start, int32_t count, int64_t& total,
                                      std::vector<tqUpdateLog>& entries, int64_t accountId) {
    tqorm::tqTUpdateLog log(_database);
    const tqorm::tqRawExpr ofAccount = tqEquals(log.f_account_id, accountId);
    // Newest first: the page's keys are cut on the account's index (which
    // holds them in key order), whole rows read for them alone; the count
    // reads the index alone.
    const tqRows rows = tqStep(u"IDS_GET_UPDATE_LOGS_ERROR", tqCause::dropped, [&] {
        return tqPageByKeys(_database, log, tqUpdateLogColumns(log), ofAccount, tqDescending(log.f_log_id),
                            tqorm::kIxUpdateLogByAccount.name(), start, count);
    });
    const int64_t counted = tqCountOnIndex(_database, log, ofAccount, tqorm::kIxUpdateLogByAccount.name());

    const std::vector<tqUpdateLog> found = rows.map([&] { return tqInfoOf<tqUpdateLog>(log); });
    total = counted;
    entries.insert(entries.end(), found.begin(), found.end());
}

bool tqUpdateDBManager::deleteUpdateLog(const cpp::lang::String& logId) {
    const tqorm::tqTUpdateLog log(_database);
    // An id that is not a decimal number is refused while the condition is
    // rendered, before anything reaches the database.
    tqStep(u"IDS_DEL_UPDATE_LOG_ERROR", tqCause::dropped,
           [&] { tqDeleteWhere(_database, log, log.f_log_id == logId); });
    return true;
}

bool tqUpdateDBManager::deleteAllUpdateLog() {
    // By key, in slices: a log written meanwhile neither waits for the
    // delete nor goes with it.
    tqorm::tqTUpdateLog log(_database);
    tqStep(u"IDS_DEL_UPDATE_LOG_ERROR", tqCause::dropped,
           [&] { tqDeleteFound(_database, log, log.f_log_id, tqorm::tqRawExpr()); });
    return true;
}
