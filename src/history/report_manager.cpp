// The report manager's space and energy samples, and the day series of the
// media.
#include "history/report_manager.h"

#include "core/column_text.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/row_reads.h"
#include "core/transaction.h"
#include "corra/date.h"
#include "relmap/relmap.h"
#include "schema/media_tables.h"
#include "schema/report_tables.h"
#include "storage/media_manager.h"

TQ_MANAGER_FRAME_DEFINE(tqReportDBManager)

namespace {

using cpp::global::Date;
using cpp::lang::String;

// Days from 1970-01-01 to the given date of the proleptic Gregorian
// calendar (negative before it).
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The local calendar day of `ticks`, counted from 1970-01-01: two times on
// the same local day have the same number, on consecutive days numbers one
// apart, whatever years they fall in.
int64_t localDayNumber(int64_t ticks) {
    const Date date(ticks);
    return daysFromCivil(date.getYear(), date.getMonth(), date.getDay());
}

// `ticks` as local wall-clock time counted as if local time were UTC (the
// form Date::setLocalTime takes).
int64_t localWallTicks(int64_t ticks) {
    const Date date(ticks);
    int64_t withinSecond = ticks % Date::ticksPerSecond;
    if (withinSecond < 0) withinSecond += Date::ticksPerSecond;
    return daysFromCivil(date.getYear(), date.getMonth(), date.getDay()) * Date::ticksPerDay +
           date.getHour() * Date::ticksPerHour + date.getMinute() * Date::ticksPerMinute +
           date.getSecond() * Date::ticksPerSecond + withinSecond;
}

// The instant of a local wall-clock time given as localWallTicks gives it.
int64_t fromLocalWall(int64_t wallTicks) {
    Date date;
    date.setLocalTime(wallTicks);
    return date.getTicks();
}

// The members of one t_report_data sample, every column but its key.
void fillSample(tqorm::tqTReportData& row, int64_t type, const String& name, int64_t first, int64_t second,
                int64_t time) {
    row.f_data_type.setValue(type);
    row.f_data_name.setValue(name);
    row.f_data_first.setValue(first);
    row.f_data_second.setValue(second);
    row.f_data_time.setValue(time);
}

// Inserts one day row of a medium's series.
void insertMediaDayRow(tqorm::tqDatabase* db, const String& name, int64_t used, int64_t capacity, int64_t time) {
    tqorm::tqTReportData row(db);
    fillSample(row, REPORT_DATA_MEDIA_INC_SPACE, name, used, capacity, time);
    row.insert();
}

// The same, a failure raising "IDS_ADD_MEDIA_INC_SPACE_REPORT_FAILED".
void addMediaDayRow(tqorm::tqDatabase* db, const String& name, int64_t used, int64_t capacity, int64_t time) {
    tqStep(u"IDS_ADD_MEDIA_INC_SPACE_REPORT_FAILED", tqCause::dropped,
           [&] { insertMediaDayRow(db, name, used, capacity, time); });
}

// The select of the id of the row of the medium `name`'s series on the
// local day that `dayWall` (local wall-clock ticks at the day's start)
// begins, other than `exceptId`: its latest first when there are several.
tqorm::tqSelect mediaDayRow(tqorm::tqTReportData& data, const String& name, int64_t dayWall, int64_t exceptId) {
    const int64_t dayStart = fromLocalWall(dayWall);
    const int64_t nextDayStart = fromLocalWall(dayWall + Date::ticksPerDay);
    return tqPageOf(data, {&data.f_data_id},
                    (((tqEquals(data.f_data_type, REPORT_DATA_MEDIA_INC_SPACE) && data.f_data_name == name) &&
                      tqGreaterOrEqual(data.f_data_time, dayStart)) &&
                     tqLess(data.f_data_time, nextDayStart)) &&
                        tqNotEquals(data.f_data_id, exceptId),
                    tqDescending(data.f_data_time), data.f_data_id, 0, 1);
}

// Inserts one row of a plain sample (the account kinds have no second
// figure: 0, the column's default); a failure, or a name longer than its
// column (nothing sent), raises the error for `key`.
void addSample(tqorm::tqDatabase* db, int64_t type, const String& name, int64_t first, int64_t second,
               int64_t time, const char16_t* key) {
    tqorm::tqTReportData row(db);
    tqRequireFits(name, row.f_data_name, key);
    tqStep(key, tqCause::dropped, [&] {
        fillSample(row, type, name, first, second, time);
        row.insert();
    });
}

}  // namespace

void tqReportDBManager::addMediaSpaceReport(const cpp::lang::String& name, int64_t used, int64_t capacity) {
    addSample(_database, REPORT_DATA_MEDIA_SPACE, name, used, capacity, Date::getCurrentTime(),
              u"IDS_ADD_MEDIA_SPACE_REPORT_FAILED");
}

void tqReportDBManager::addEnterpriseSpaceReport(const cpp::lang::String& name, int64_t used) {
    addSample(_database, REPORT_DATA_ENT_SPACE, name, used, 0, Date::getCurrentTime(),
              u"IDS_ADD_ENT_SPACE_REPORT_FAILED");
}

void tqReportDBManager::addEnterpriseIncSpaceReport(const cpp::lang::String& name, int64_t used, int64_t time) {
    addSample(_database, REPORT_DATA_ENT_INC_SPACE, name, used, 0, time,
              u"IDS_ADD_ENT_INC_SPACE_REPORT_FAILED");
}

void tqReportDBManager::addEnergyRecord(int64_t deviceId, int64_t currentEnergy, int64_t maximumEnergy) {
    tqorm::tqTEnergyReport row(_database);
    row.f_device_id.setValue(deviceId);
    row.f_cur_energy.setValue(currentEnergy);
    row.f_max_energy.setValue(maximumEnergy);
    row.f_time_point.setValue(Date::getCurrentTime());
    row.insert();
}

void tqReportDBManager::addMediaIncSpaceReport(int64_t mediaId, int64_t used, int64_t capacity, int64_t time) {
    const char16_t* const kNoMedium = u"IDS_MEDIA_NOT_EXISTS";
    // The medium's row, the owner of its series, is read with a lock held
    // until the sample is stored: two samples of one medium at once run one
    // after the other, and the second finds the day's row the first wrote.
    tqRunTransaction(_database, [&] {
        tqorm::tqTMedia media(_database);
        tqLockWholeRow(_database, media, tqEquals(media.f_media_id, mediaId), kNoMedium);
        const String name = media.f_name.getValue().text;
        const int64_t lastReport = media.f_last_update_report.getValue().int64Value;

        if (lastReport == 0) {
            addMediaDayRow(_database, name, used, capacity, time);
            return;
        }
        const int64_t lastDay = localDayNumber(lastReport);
        const int64_t days = localDayNumber(time) - lastDay;
        if (days < 0) return;  // a sample older than the last report's day

        if (days == 0) {
            // The day's row, found plainly and then locked by its key; or, for
            // a day without one, a row inserted and the day looked at again
            // with a lock through the series' index, beside the new row: a
            // row of the day another sample of the name committed meanwhile
            // (the medium's lock serialises the samples of one medium, but its
            // name may be another medium's too, and this transaction's
            // snapshot may be older than the lock) is then the one, and this
            // one's goes. A locking look before the insert would lock a gap of
            // that index that the series of other media share.
            tqorm::tqTReportData found;
            const int64_t dayWall = lastDay * Date::ticksPerDay;
            tqorm::tqTReportData row(_database);
            const int64_t created = tqRegisterRow(
                _database, row, row.f_data_id,
                [&](int64_t exceptId) { return mediaDayRow(found, name, dayWall, exceptId); },
                tqorm::kIxReportDataBySeries.name(), [&] {
                    tqorm::tqTReportData sample(_database);
                    fillSample(sample, REPORT_DATA_MEDIA_INC_SPACE, name, used, capacity, time);
                    sample.insert();
                    return sample.f_data_id.getValue().int64Value;
                });
            if (created != 0) return;
            row.f_data_first.setValue(used);
            row.f_data_second.setValue(capacity);
            row.f_data_time.setValue(time);
            tqStep(u"IDS_UPDATE_MEDIA_INC_SPACE_DATA_FAILED", tqCause::dropped, [&] { row.update(); });
            return;
        }

        // The days without a report carry the figures last stored on the
        // medium, at the last report's time of day; the sample goes on its
        // own day.
        const int64_t storedUsed = media.f_data_size.getValue().int64Value;
        const int64_t storedCapacity = media.f_disk_size.getValue().int64Value;
        const int64_t lastWall = localWallTicks(lastReport);
        // All or nothing: the rows go with the transaction.
        tqStep(u"IDS_ADD_MEDIA_INC_SPACE_REPORT_FAILED", tqCause::dropped, [&] {
            for (int64_t day = 1; day < days; ++day) {
                insertMediaDayRow(_database, name, storedUsed, storedCapacity,
                                  fromLocalWall(lastWall + day * Date::ticksPerDay));
            }
            insertMediaDayRow(_database, name, used, capacity, time);
        });
    });
}

void tqReportDBManager::addMediaIncSpaceReportForName(const cpp::lang::String& mediaName, int64_t used,
                                                      int64_t capacity, int64_t time) {
    addMediaIncSpaceReport(tqGetMediaId(_database, mediaName), used, capacity, time);
}
