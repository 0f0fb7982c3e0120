// The report manager's queries: chart series over the space samples, the
// media, the accounts and the iSCSI targets.
#include <vector>

#include "accounts/account_manager.h"
#include "core/library.h"
#include "corra/date.h"
#include "history/report_manager.h"
#include "records/media_records.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"
#include "schema/media_tables.h"
#include "schema/report_tables.h"

namespace {

using cpp::lang::String;
using Rows = std::vector<tqorm::tqRecord>;

// Runs a select over `source` with `columns`, `condition` ("True": every
// row) and `order` (ascending, first entry first); a failure raises the
// error for `key`.
Rows selectRows(tqorm::tqDatabase* db, const tqorm::tqTable& source, const std::vector<tqorm::tqField*>& columns,
                const tqorm::tqRawExpr& condition, const std::vector<tqorm::tqField*>& order, const char16_t* key) {
    Rows rows;
    try {
        tqorm::tqSelect select;
        select.addSource(source);
        select.fields = columns;
        select.condition = condition;
        for (tqorm::tqField* column : order) select.orderBy.emplace_back(true, column);
        db->execute(select, &rows);
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(key);
    }
    return rows;
}

// The day of the month of a tick time, as the label of a daily value.
String dayLabel(int64_t ticks) { return String::toString(cpp::global::Date(ticks).getDay()); }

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
    tqorm::tqTReportData data;
    const tqorm::tqRawExpr window(((data.f_data_type == String::toString(type) && data.f_data_name == name) &&
                                   data.f_data_time > String::toString(from)) &&
                                  data.f_data_time < String::toString(to));
    const Rows rows = selectRows(db, data, {&data.f_data_first, &data.f_data_time}, window,
                                 {&data.f_data_time, &data.f_data_id}, key);
    tqReportSeries series;
    series.name = name;
    for (const tqorm::tqRecord& row : rows) {
        series.values.push_back(value(dayLabel(row.toInt64(1)), u"usedSpace", row.toInt64(0)));
    }
    report.series.push_back(series);
}

// The three figures of a target, each labelled with its key.
void addTargetFigures(tqReportSeries& series, int64_t total, int64_t used, int64_t free) {
    series.values.push_back(value(u"totalSpace", u"totalSpace", total));
    series.values.push_back(value(u"usedSpace", u"usedSpace", used));
    series.values.push_back(value(u"freeSpace", u"freeSpace", free));
}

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
    tqGetAccountName(_database, accountId);  // the asking account must exist
    tqorm::tqTAccount account;
    const tqorm::tqRawExpr notEnterprise(account.f_account != String(kEnterpriseAccount));
    const Rows rows = selectRows(_database, account, {&account.f_account, &account.f_use_space}, notEnterprise,
                                 {&account.f_account_id}, u"IDS_GET_ENT_SPACE_REPORT_ERROR");
    tqReportSeries series;
    series.name = tqLoadString(u"IDS_ENT_USED_SPACE_REPORT");
    for (const tqorm::tqRecord& row : rows) {
        series.values.push_back(value(row.toString(0), u"usedSpace", row.toInt64(1)));
    }
    report.series.push_back(series);
}

void tqReportDBManager::getMediaSpaceReport(tqReportinfo& report) {
    tqorm::tqTMedia media;
    const Rows rows = selectRows(_database, media, {&media.f_name, &media.f_data_size, &media.f_disk_size},
                                 tqorm::tqRawExpr(), {&media.f_media_id}, u"IDS_GET_MEDIA_SPACE_REPORT_ERROR");
    std::vector<tqReportSeries> found;
    for (const tqorm::tqRecord& row : rows) {
        tqReportSeries series;
        series.name = row.toString(0);
        series.values.push_back(value(String::EMPTY, u"usedspace", row.toInt64(1)));
        series.values.push_back(value(String::EMPTY, u"totalspace", row.toInt64(2)));
        found.push_back(series);
    }
    appendAll(report, found);
}

void tqReportDBManager::getISCSISpaceReport(tqReportinfo& report) {
    tqorm::tqTIscsi sample;
    const Rows rows = selectRows(_database, sample,
                                 {&sample.f_iscsi_name, &sample.f_iscsi_usedspace, &sample.f_iscsi_totalspace},
                                 tqorm::tqRawExpr(), {&sample.f_time, &sample.f_iscsi_id},
                                 u"IDS_GET_MEDIA_SPACE_REPORT_ERROR");
    std::vector<tqReportSeries> found;
    for (const tqorm::tqRecord& row : rows) {
        tqReportSeries series;
        series.name = row.toString(0);
        // Whole GiB, truncated toward zero.
        series.values.push_back(value(String::EMPTY, u"usedspace", row.toInt64(1) / TQ_BYTES_PER_GIB));
        series.values.push_back(value(String::EMPTY, u"totalspace", row.toInt64(2) / TQ_BYTES_PER_GIB));
        found.push_back(series);
    }
    appendAll(report, found);
}

void tqReportDBManager::getISCSIIncSpaceReport(int64_t from, int64_t to, const cpp::lang::String& targetName,
                                               const cpp::lang::String& /*unused1*/,
                                               const cpp::lang::String& /*unused2*/, tqReportinfo& report) {
    tqorm::tqTIscsi sample;
    const tqorm::tqRawExpr window((sample.f_iscsi_targetname == targetName &&
                                   sample.f_time >= String::toString(from)) &&
                                  sample.f_time < String::toString(to));
    const Rows rows = selectRows(_database, sample, {&sample.f_iscsi_usedspace, &sample.f_time}, window,
                                 {&sample.f_time, &sample.f_iscsi_id}, u"IDS_GET_MEDIA_INC_SPACE_REPORT_ERROR");
    tqReportSeries series;
    series.name = targetName;
    bool first = true;
    int64_t previous = 0;
    for (const tqorm::tqRecord& row : rows) {
        const int64_t used = row.toInt64(0);
        if (first || used != previous) {
            series.values.push_back(value(dayLabel(row.toInt64(1)), u"usedSpace", used));
            previous = used;
            first = false;
        }
    }
    report.series.push_back(series);
}

void tqReportDBManager::getISCSISpaceInfo(const cpp::lang::String& targetName, tqReportinfo& report) {
    tqorm::tqTIscsi sample;
    const tqorm::tqRawExpr ofTarget(sample.f_iscsi_targetname == targetName);
    const Rows rows = selectRows(
        _database, sample, {&sample.f_iscsi_totalspace, &sample.f_iscsi_usedspace, &sample.f_iscsi_freespace},
        ofTarget, {&sample.f_time, &sample.f_iscsi_id}, u"IDS_GET_MEDIA_INC_SPACE_REPORT_ERROR");
    tqReportSeries series;
    series.name = targetName;
    for (const tqorm::tqRecord& row : rows) addTargetFigures(series, row.toInt64(0), row.toInt64(1), row.toInt64(2));
    report.series.push_back(series);
}

void tqReportDBManager::getISCSISpaceAllInfo(tqReportinfo& report) {
    tqorm::tqTIscsiInfo info;
    const Rows rows = selectRows(_database, info,
                                 {&info.f_iscsi_totalspace, &info.f_iscsi_usedspace, &info.f_iscsi_freespace,
                                  &info.f_iscsi_targetname},
                                 tqorm::tqRawExpr(), {&info.f_iscsi_targetname},
                                 u"IDS_GET_MEDIA_INC_SPACE_REPORT_ERROR");
    std::vector<tqReportSeries> found;
    for (const tqorm::tqRecord& row : rows) {
        tqReportSeries series;
        series.name = row.toString(3);
        addTargetFigures(series, row.toInt64(0), row.toInt64(1), row.toInt64(2));
        found.push_back(series);
    }
    appendAll(report, found);
}
