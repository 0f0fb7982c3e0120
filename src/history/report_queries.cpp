// The report manager's queries: chart series over the space samples, the
// media, the accounts and the iSCSI targets.
#include <vector>

#include "accounts/account_manager.h"
#include "core/library.h"
#include "core/queries.h"
#include "corra/date.h"
#include "history/report_manager.h"
#include "records/media_records.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"
#include "schema/media_tables.h"
#include "schema/report_tables.h"

namespace {

using cpp::lang::String;


// The day of the month of a tick time, as the label of a daily value.
String dayLabel(int64_t ticks) { return String::toString(cpp::global::Date(ticks).getDay()); }

// Builds one chart point; callers give it a day, an account name, a figure's key or an empty text
// as its label.
tqReportValue value(const String& label, const char16_t* key, int64_t figure) {
    tqReportValue point;
    point.label = label;
    point.key = key;
    point.value = figure;
    return point;
}

// Appends the series of one day series of t_report_data: the rows of
// `type` named `name` strictly between `from` and `to`, in time order.
void appendDailySeries(tqorm::tqDatabase* db, int64_t type, int64_t from, int64_t to, const String& name,
                       tqReportinfo& report, const char16_t* key) {
    // Unbound: the select names its columns, and each step of forEach leaves the current row's
    // values in these members for the lambda to read.
    tqorm::tqTReportData data;
    // Both bounds are strict: with from = 100 and to = 200, rows at 100, 150 and 200 give only the
    // point at 150. Rows of one time come in id order.
    const tqorm::tqSelect select = tqSelectOf(
        data, {&data.f_data_first, &data.f_data_time},
        ((tqEquals(data.f_data_type, type) && data.f_data_name == name) && tqGreater(data.f_data_time, from)) &&
            tqLess(data.f_data_time, to),
        {tqAscending(data.f_data_time), tqAscending(data.f_data_id)});
    // The select runs inside tqStep, so a failure raises `key` before the series exists and the
    // report is left as it was.
    const tqRows rows = tqStep(key, tqCause::dropped, [&] { return tqSelectRows(db, select); });
    // Built whole and pushed once; a name without rows in the range still appends a named series
    // with no values.
    tqReportSeries series;
    series.name = name;
    rows.forEach([&] {
        // The label is only the day of the month, so rows on the 5th of two different months are
        // both labelled 5.
        series.values.push_back(value(dayLabel(data.f_data_time.getValue().int64Value), u"usedSpace",
                                      data.f_data_first.getValue().int64Value));
    });
    report.series.push_back(series);
}

// The three figures of a target, each labelled with its key, from the
// loaded members of a sample or of a target's row.
void addTargetFigures(tqReportSeries& series, const tqorm::tqField& total, const tqorm::tqField& used,
                      const tqorm::tqField& free) {
    // Label and key are the same text; the order is always total, used, free.
    series.values.push_back(value(u"totalSpace", u"totalSpace", total.getValue().int64Value));
    series.values.push_back(value(u"usedSpace", u"usedSpace", used.getValue().int64Value));
    series.values.push_back(value(u"freeSpace", u"freeSpace", free.getValue().int64Value));
}

// Copies the series to the end of the report in the order they were mapped.
void appendAll(tqReportinfo& report, std::vector<tqReportSeries>& series) {
    report.series.insert(report.series.end(), series.begin(), series.end());
}

}  // namespace

void tqReportDBManager::getMediaIncSpaceReport(int64_t from, int64_t to, const cpp::lang::String& mediaName,
                                               tqReportinfo& report) {
    appendDailySeries(_database, REPORT_DATA_MEDIA_INC_SPACE, from, to, mediaName, report,
                      u"IDS_GET_MEDIA_INC_SPACE_REPORT_ERROR");
}

void tqReportDBManager::getEntIncSpaceReport(int64_t from, int64_t to, const cpp::lang::String& accountName,
                                             tqReportinfo& report) {
    appendDailySeries(_database, REPORT_DATA_ENT_INC_SPACE, from, to, accountName, report,
                      u"IDS_GET_ENT_INC_SPACE_REPORT_ERROR");
}

void tqReportDBManager::getEntSpaceReport(int64_t accountId, tqReportinfo& report) {
    // Called only for its error: a missing account raises before the select, and the name it
    // returns is not used.
    tqGetAccountName(_database, accountId);  // the asking account must exist
    tqorm::tqTAccount account;
    // The asking account does not narrow the list: every account but the one named
    // kEnterpriseAccount, in id order.
    const tqorm::tqSelect select =
        tqSelectOf(account, {&account.f_account, &account.f_use_space}, account.f_account != String(kEnterpriseAccount),
                   {tqAscending(account.f_account_id)});
    const tqRows rows =
        tqStep(u"IDS_GET_ENT_SPACE_REPORT_ERROR", tqCause::dropped, [&] { return tqSelectRows(_database, select); });
    tqReportSeries series;
    // The series name is the text loaded for the key, not the key itself.
    series.name = tqLoadString(u"IDS_ENT_USED_SPACE_REPORT");
    rows.forEach([&] {
        series.values.push_back(
            value(account.f_account.getValue().text, u"usedSpace", account.f_use_space.getValue().int64Value));
    });
    report.series.push_back(series);
}

void tqReportDBManager::getMediaSpaceReport(tqReportinfo& report) {
    tqorm::tqTMedia media;
    // The empty condition selects every medium, in id order.
    const tqorm::tqSelect select = tqSelectOf(media, {&media.f_name, &media.f_data_size, &media.f_disk_size},
                                              tqorm::tqRawExpr(), {tqAscending(media.f_media_id)});
    const tqRows rows =
        tqStep(u"IDS_GET_MEDIA_SPACE_REPORT_ERROR", tqCause::dropped, [&] { return tqSelectRows(_database, select); });
    // One series per row, gathered in row order and appended only once every row has been read.
    std::vector<tqReportSeries> found = rows.map([&] {
        tqReportSeries series;
        series.name = media.f_name.getValue().text;
        series.values.push_back(value(String::EMPTY, u"usedspace", media.f_data_size.getValue().int64Value));
        series.values.push_back(value(String::EMPTY, u"totalspace", media.f_disk_size.getValue().int64Value));
        return series;
    });
    appendAll(report, found);
}

void tqReportDBManager::getISCSISpaceReport(tqReportinfo& report) {
    tqorm::tqTIscsi sample;
    // Time, then id, fixes the order of samples that share a time.
    const tqorm::tqSelect select =
        tqSelectOf(sample, {&sample.f_iscsi_name, &sample.f_iscsi_usedspace, &sample.f_iscsi_totalspace},
                   tqorm::tqRawExpr(), {tqAscending(sample.f_time), tqAscending(sample.f_iscsi_id)});
    const tqRows rows =
        tqStep(u"IDS_GET_MEDIA_SPACE_REPORT_ERROR", tqCause::dropped, [&] { return tqSelectRows(_database, select); });
    std::vector<tqReportSeries> found = rows.map([&] {
        tqReportSeries series;
        series.name = sample.f_iscsi_name.getValue().text;
        // Whole GiB, truncated toward zero.
        series.values.push_back(
            value(String::EMPTY, u"usedspace", sample.f_iscsi_usedspace.getValue().int64Value / TQ_BYTES_PER_GIB));
        // Integer division, as for used space: 1610612736 bytes (1.5 GiB) gives 1, and anything
        // under 1073741824 gives 0.
        series.values.push_back(
            value(String::EMPTY, u"totalspace", sample.f_iscsi_totalspace.getValue().int64Value / TQ_BYTES_PER_GIB));
        return series;
    });
    appendAll(report, found);
}

void tqReportDBManager::getISCSIIncSpaceReport(int64_t from, int64_t to, const cpp::lang::String& targetName,
                                               const cpp::lang::String& /*unused1*/,
                                               const cpp::lang::String& /*unused2*/, tqReportinfo& report) {
    tqorm::tqTIscsi sample;
    // Unlike the daily series, the lower bound counts: with from = 100 and to = 200, a sample at
    // 100 is kept and one at 200 is not.
    const tqorm::tqSelect select =
        tqSelectOf(sample, {&sample.f_iscsi_usedspace, &sample.f_time},
                   (sample.f_iscsi_targetname == targetName && tqGreaterOrEqual(sample.f_time, from)) &&
                       tqLess(sample.f_time, to),
                   {tqAscending(sample.f_time), tqAscending(sample.f_iscsi_id)});
    const tqRows rows = tqStep(u"IDS_GET_MEDIA_INC_SPACE_REPORT_ERROR", tqCause::dropped,
                               [&] { return tqSelectRows(_database, select); });
    tqReportSeries series;
    series.name = targetName;
    // `first` keeps the first sample even when its used space is 0, the starting value of
    // `previous`.
    bool first = true;
    int64_t previous = 0;
    rows.forEach([&] {
        const int64_t used = sample.f_iscsi_usedspace.getValue().int64Value;
        // Only changes make points: used values 5, 5, 7, 7, 5 give the points 5, 7 and 5, each
        // labelled with the day of the sample where it changed.
        if (first || used != previous) {
            series.values.push_back(value(dayLabel(sample.f_time.getValue().int64Value), u"usedSpace", used));
            previous = used;
            first = false;
        }
    });
    report.series.push_back(series);
}

void tqReportDBManager::getISCSISpaceInfo(const cpp::lang::String& targetName, tqReportinfo& report) {
    tqorm::tqTIscsi sample;
    // No time bound: every sample of the target, oldest first.
    const tqorm::tqSelect select = tqSelectOf(
        sample, {&sample.f_iscsi_totalspace, &sample.f_iscsi_usedspace, &sample.f_iscsi_freespace},
        sample.f_iscsi_targetname == targetName, {tqAscending(sample.f_time), tqAscending(sample.f_iscsi_id)});
    const tqRows rows = tqStep(u"IDS_GET_MEDIA_INC_SPACE_REPORT_ERROR", tqCause::dropped,
                               [&] { return tqSelectRows(_database, select); });
    tqReportSeries series;
    series.name = targetName;
    // Each sample adds three values to the one series, so four samples give twelve values.
    rows.forEach([&] {
        addTargetFigures(series, sample.f_iscsi_totalspace, sample.f_iscsi_usedspace, sample.f_iscsi_freespace);
    });
    // Pushed even when the target has no samples, as a named series without values.
    report.series.push_back(series);
}

void tqReportDBManager::getISCSISpaceAllInfo(tqReportinfo& report) {
    tqorm::tqTIscsiInfo info;
    // Ordered by target name; each t_iscsi_info row gives its own series.
    const tqorm::tqSelect select = tqSelectOf(
        info, {&info.f_iscsi_totalspace, &info.f_iscsi_usedspace, &info.f_iscsi_freespace, &info.f_iscsi_targetname},
        tqorm::tqRawExpr(), {tqAscending(info.f_iscsi_targetname)});
    const tqRows rows = tqStep(u"IDS_GET_MEDIA_INC_SPACE_REPORT_ERROR", tqCause::dropped,
                               [&] { return tqSelectRows(_database, select); });
    std::vector<tqReportSeries> found = rows.map([&] {
        tqReportSeries series;
        series.name = info.f_iscsi_targetname.getValue().text;
        // The same three figures as getISCSISpaceInfo, taken from the target's current row instead
        // of its samples.
        addTargetFigures(series, info.f_iscsi_totalspace, info.f_iscsi_usedspace, info.f_iscsi_freespace);
        return series;
    });
    appendAll(report, found);
}
