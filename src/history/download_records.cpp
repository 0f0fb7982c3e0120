// Download records: storing them, the reads of one account user, and the
// clean-up by age.
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "accounts/account_manager.h"
#include "core/column_text.h"
#include "core/paging.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "corra/date.h"
#include "corra/diagnostics.h"
#include "history/download_rows.h"
#include "history/exec_manager.h"
#include "records/account_records.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"
#include "schema/execution_tables.h"

using cpp::lang::String;

namespace {

// Days the clean-up keeps when the "enterprise" account is not there.
constexpr int64_t kDefaultDownloadDays = 20;

// The account and user of the three reads: account (left), user (right).
tqorm::tqRawExpr userCondition(const tqorm::tqTDownloadRecord& record, int64_t accountId, int64_t userId) {
    return tqorm::tqRawExpr(tqEquals(record.f_account_id, accountId) && tqEquals(record.f_user_id, userId));
}

// Tick values as offsets from the smallest one, so that the arithmetic of
// the age rule is exact over the whole range (no signed overflow).
constexpr uint64_t kSignBit = uint64_t{1} << 63;
uint64_t offsetOf(int64_t ticks) { return static_cast<uint64_t>(ticks) ^ kSignBit; }
int64_t ticksAt(uint64_t offset) {
    return offset >= kSignBit ? static_cast<int64_t>(offset - kSignBit)
                              : std::numeric_limits<int64_t>::min() + static_cast<int64_t>(offset);
}

// Which download times of an account the whole-day rule deletes at `now`:
// those whose age, (now - t) / ticksPerDay truncated toward zero, is at
// least `days`. The set is always "t <= last", or nothing, or everything.
struct AgedOut {
    enum Kind { NOTHING, EVERYTHING, UP_TO } kind;
    int64_t last;
};

AgedOut agedOut(int64_t now, int64_t days) {
    const uint64_t day = static_cast<uint64_t>(cpp::global::Date::ticksPerDay);
    const uint64_t nowOffset = offsetOf(now);
    if (days >= 1) {
        // Age >= days exactly when now - t >= days whole days. A days value
        // beyond the oldest possible age deletes nothing, however large.
        const uint64_t wanted = static_cast<uint64_t>(days);
        if (wanted > nowOffset / day) return {AgedOut::NOTHING, 0};
        return {AgedOut::UP_TO, ticksAt(nowOffset - wanted * day)};
    }
    // days <= 0: truncation toward zero makes the age of a time less than a
    // whole day in the future 0, so the rule holds for
    // now - t > (days - 1) whole days, i.e. t < now + (1 - days) days.
    const uint64_t ahead = uint64_t{1} - static_cast<uint64_t>(days);  // 1 - days, exact
    const uint64_t room = std::numeric_limits<uint64_t>::max() - nowOffset;
    if (ahead > room / day) return {AgedOut::EVERYTHING, 0};
    return {AgedOut::UP_TO, ticksAt(nowOffset + ahead * day - 1)};
}

// Runs a clean-up on the host's timer, which fails nobody: what makes it
// fail is written to the system log as an error, the library's exception
// with `failed` (a format whose one %s takes the exception's text), anything
// else with `unknown`. A lost lock conflict alone passes on, as raised.
template <typename Body>
void loggingFailure(const char16_t* failed, const char16_t* unknown, Body&& body) {
    cpp::diagnostics::SystemLog* log = cpp::diagnostics::SystemLog::getInstance();
    try {
        tqIgnoringFailure<cpp::lang::Exception>(std::forward<Body>(body), [&](const cpp::lang::Exception& e) {
            log->log(cpp::diagnostics::SystemLog::LOG_ERROR, failed, e.toString());
        });
    } catch (const cpp::lang::Exception&) {
        throw;  // the lost lock conflict
    } catch (...) {
        log->log(cpp::diagnostics::SystemLog::LOG_ERROR, unknown);
    }
}

}  // namespace

void tqExecDBManager::saveDownloadUrl(int64_t accountId, int64_t userId, String name, int64_t fileLength,
                                      int64_t downloadTime, String url) {
    tqorm::tqTDownloadRecord record(_database);
    tqRequireFits({{name, record.f_name}, {url, record.f_url}}, u"IDS_DOWNLOAD_RECORD_TEXT_TOO_LONG");
    tqDownloadRecordInfo info;
    info.name = name;
    info.fileLength = fileLength;
    info.downloadTime = downloadTime;
    info.url = url;
    record.f_account_id.setValue(accountId);
    record.f_user_id.setValue(userId);
    tqFillRow(record, info);
    record.insert();
}

String tqExecDBManager::getDownloadUrl(int64_t accountId, int64_t userId) {
    tqorm::tqTDownloadRecord record;
    // The first row of the newest-first page.
    tqorm::tqSelect newest = tqPageOf(record, {&record.f_url}, userCondition(record, accountId, userId),
                                      tqDescending(record.f_download_time), record.f_download_record_id, 0, 1);
    newest.forceIndex = tqorm::kIxDownloadRecordByTime.name();
    return tqTryReadRow(_database, newest) ? record.f_url.getValue().text : String();
}

int64_t tqExecDBManager::getDownloadUrlsTotalNum(int64_t accountId, int64_t userId) {
    const tqorm::tqTDownloadRecord record;
    return tqCountOnIndex(_database, record, userCondition(record, accountId, userId),
                          tqorm::kIxDownloadRecordByTime.name());
}

void tqExecDBManager::getDownloadUrls(int64_t accountId, int64_t userId, int64_t start, int64_t count,
                                      std::vector<tqDownloadRecordInfo>& records) {
    tqorm::tqTDownloadRecord record;
    std::vector<tqorm::tqField*> columns = tqDownloadRecordColumns(record);
    columns.push_back(&record.f_download_record_id);
    // Newest first; the key keeps records of the same time in one order.
    // The page's keys are cut on the index, whole rows read for them alone.
    const tqRows rows = tqPageByKeys(_database, record, record.f_download_record_id, std::move(columns),
                                     userCondition(record, accountId, userId), tqDescending(record.f_download_time),
                                     tqorm::kIxDownloadRecordByTime.name(), start, count);
    rows.forEach([&] { records.push_back(tqInfoOf<tqDownloadRecordInfo>(record)); });
}

// The system log lines of the two clean-ups below keep the words they have
// always had, which readers of the log may search for.
void tqExecDBManager::deleteDownloadRecord(int64_t accountId, int64_t days) {
    const auto deleteAged = [&] {
        const AgedOut aged = agedOut(cpp::global::Date::getCurrentTime(), days);
        if (aged.kind == AgedOut::NOTHING) return;
        tqorm::tqTDownloadRecord record;
        const tqorm::tqRawExpr account = tqEquals(record.f_account_id, accountId);
        if (aged.kind == AgedOut::EVERYTHING) {
            tqDeleteWhere(_database, record, account);
        } else {
            // The aged ones alone are locked, not every record of the
            // account that the index's range passes.
            tqDeleteFound(_database, record, record.f_download_record_id,
                          account && tqLessOrEqual(record.f_download_time, aged.last));
        }
    };
    loggingFailure(u"Error shows up when consolesvc deleteDownloadRecord on time out. [Error: %s]",
                   u"Unknown error shows up when consolesvc deleteDownloadRecord on time out.", deleteAged);
}

int64_t tqExecDBManager::cleanDownloadRecord() {
    int64_t days = kDefaultDownloadDays;
    const auto clean = [&] {
        tqorm::tqTAccount account;
        // The same row tqGetAccountId names, should two share the name.
        tqorm::tqSelect select = tqSelectOf(account, {&account.f_download_save_time},
                                            account.f_account == String(kEnterpriseAccount), {tqAscending(account.f_account_id)});
        select.limit = 1;
        if (!tqTryReadRow(_database, select)) return;
        days = account.f_download_save_time.getValue().int64Value;
        deleteDownloadRecord(tqGetAccountId(_database, kEnterpriseAccount), days);
    };
    loggingFailure(u"Error shows up when consolesvc cleanDownloadRecord on time out. [Error: %s]",
                   u"Unknown error shows up when consolesvc cleanDownloadRecord on time out.", clean);
    return days;
}
