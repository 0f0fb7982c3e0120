// Download records: storing them, the reads of one account user, and the
// clean-up by age.
#include <cstdint>
#include <limits>
#include <vector>

#include "accounts/account_manager.h"
#include "core/column_text.h"
#include "corra/date.h"
#include "corra/diagnostics.h"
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
String userCondition(const tqorm::tqTDownloadRecord& record, int64_t accountId, int64_t userId) {
    return tqorm::tqRawExpr(record.f_account_id == String::toString(accountId) &&
                            record.f_user_id == String::toString(userId))
        .text;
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

cpp::diagnostics::SystemLog* systemLog() { return cpp::diagnostics::SystemLog::getInstance(); }

}  // namespace

void tqExecDBManager::saveDownloadUrl(int64_t accountId, int64_t userId, String name, int64_t fileLength,
                                      int64_t downloadTime, String url) {
    tqorm::tqTDownloadRecord record(_database);
    tqRequireFits({{name, record.f_name}, {url, record.f_url}}, u"IDS_DOWNLOAD_RECORD_TEXT_TOO_LONG");
    record.f_account_id.setValue(accountId);
    record.f_user_id.setValue(userId);
    record.f_name.setValue(name);
    record.f_file_length.setValue(fileLength);
    record.f_download_time.setValue(downloadTime);
    record.f_url.setValue(url);
    record.insert();
}

String tqExecDBManager::getDownloadUrl(int64_t accountId, int64_t userId) {
    tqorm::tqTDownloadRecord record;
    tqorm::tqSelect select;
    select.addSource(record);
    select.fields.push_back(&record.f_url);
    select.condition = tqorm::tqRawExpr(userCondition(record, accountId, userId));
    select.orderBy.emplace_back(false, &record.f_download_time);
    select.orderBy.emplace_back(false, &record.f_download_record_id);
    // Only the first row is used.
    select.limit = 1;
    std::vector<tqorm::tqRecord> rows;
    _database->execute(select, &rows);
    return rows.empty() ? String() : rows.front().toString(0);
}

int64_t tqExecDBManager::getDownloadUrlsTotalNum(int64_t accountId, int64_t userId) {
    tqorm::tqTDownloadRecord record;
    tqorm::tqSelect select;
    select.addSource(record);
    select.countOnly = true;
    select.condition = tqorm::tqRawExpr(userCondition(record, accountId, userId));
    std::vector<tqorm::tqRecord> rows;
    _database->execute(select, &rows);
    return rows.at(0).toInt64(0);
}

void tqExecDBManager::getDownloadUrls(int64_t accountId, int64_t userId, int64_t start, int64_t count,
                                      std::vector<tqDownloadRecordInfo>& records) {
    tqorm::tqTDownloadRecord record;
    tqorm::tqSelect select;
    select.addSource(record);
    for (tqorm::tqField* f : {&record.f_file_length, &record.f_download_time, &record.f_name, &record.f_url}) {
        select.fields.push_back(f);
    }
    select.condition = tqorm::tqRawExpr(userCondition(record, accountId, userId));
    // Newest first; the key keeps records of the same time in one order.
    select.orderBy.emplace_back(false, &record.f_download_time);
    select.orderBy.emplace_back(false, &record.f_download_record_id);
    select.limit = count;
    select.offset = start;
    std::vector<tqorm::tqRecord> rows;
    _database->execute(select, &rows);
    for (const tqorm::tqRecord& row : rows) {
        tqDownloadRecordInfo info;
        info.fileLength = row.toInt64(0);
        info.downloadTime = row.toInt64(1);
        info.name = row.toString(2);
        info.url = row.toString(3);
        records.push_back(info);
    }
}

void tqExecDBManager::deleteDownloadRecord(int64_t accountId, int64_t days) {
    try {
        const AgedOut aged = agedOut(cpp::global::Date::getCurrentTime(), days);
        if (aged.kind == AgedOut::NOTHING) return;
        tqorm::tqTDownloadRecord record;
        tqorm::tqDelete statement;
        statement.addSource(record);
        const tqorm::tqEq account = record.f_account_id == String::toString(accountId);
        statement.condition = aged.kind == AgedOut::EVERYTHING
                                  ? tqorm::tqRawExpr(account)
                                  : tqorm::tqRawExpr(account && record.f_download_time <= String::toString(aged.last));
        _database->execute(statement);
    } catch (const cpp::lang::Exception& e) {
        systemLog()->log(cpp::diagnostics::SystemLog::LOG_ERROR,
                         u"Error shows up when consolesvc deleteDownloadRecord on time out. [Error: %s]",
                         e.toString());
    } catch (...) {
        systemLog()->log(cpp::diagnostics::SystemLog::LOG_ERROR,
                         u"Unknown error shows up when consolesvc deleteDownloadRecord on time out.");
    }
}

int64_t tqExecDBManager::cleanDownloadRecord() {
    int64_t days = kDefaultDownloadDays;
    try {
        tqorm::tqTAccount account;
        tqorm::tqSelect select;
        select.addSource(account);
        select.fields.push_back(&account.f_download_save_time);
        select.condition = tqorm::tqRawExpr(account.f_account == String(kEnterpriseAccount));
        // The same row tqGetAccountId names, should two share the name.
        select.orderBy.emplace_back(true, &account.f_account_id);
        select.limit = 1;
        std::vector<tqorm::tqRecord> rows;
        _database->execute(select, &rows);
        if (rows.empty()) return days;
        days = rows.front().toInt64(0);
        deleteDownloadRecord(tqGetAccountId(_database, kEnterpriseAccount), days);
    } catch (const cpp::lang::Exception& e) {
        systemLog()->log(cpp::diagnostics::SystemLog::LOG_ERROR,
                         u"Error shows up when consolesvc cleanDownloadRecord on time out. [Error: %s]",
                         e.toString());
    } catch (...) {
        systemLog()->log(cpp::diagnostics::SystemLog::LOG_ERROR,
                         u"Unknown error shows up when consolesvc cleanDownloadRecord on time out.");
    }
    return days;
}
