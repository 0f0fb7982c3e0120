/*
 * Copies time windows between records and rows, field by field. Speed windows carry a begin and
 * end hour and minute plus a speed. Forbidden execution periods carry the same four time fields
 * and no speed. Values are copied as they are, with no range or order check.
 */
#include "accounts/speed_limit_rows.h"

void tqFillRow(tqorm::tqTSpeed& row, const tqTimeSpeed& window) {
    row.f_begin_hour.setValue(window.beginHour);
    row.f_begin_minute.setValue(window.beginMinute);
    row.f_end_hour.setValue(window.endHour);
    row.f_end_minute.setValue(window.endMinute);
    row.f_speed.setValue(window.speed);
}

void tqFillInfo(tqTimeSpeed& window, const tqorm::tqTSpeed& row) {
    window.beginHour = row.f_begin_hour.getValue().intValue;
    window.beginMinute = row.f_begin_minute.getValue().intValue;
    window.endHour = row.f_end_hour.getValue().intValue;
    window.endMinute = row.f_end_minute.getValue().intValue;
    // The speed is read as a 64-bit value, while the hour and minute fields are read as int.
    window.speed = row.f_speed.getValue().int64Value;
}

void tqFillRow(tqorm::tqTForbidExecPeriod& row, const tqForbidExecPeriod& period) {
    row.f_begin_hour.setValue(period.beginHour);
    row.f_begin_minute.setValue(period.beginMinute);
    row.f_end_hour.setValue(period.endHour);
    row.f_end_minute.setValue(period.endMinute);
}

void tqFillInfo(tqForbidExecPeriod& period, const tqorm::tqTForbidExecPeriod& row) {
    period.beginHour = row.f_begin_hour.getValue().intValue;
    period.beginMinute = row.f_begin_minute.getValue().intValue;
    period.endHour = row.f_end_hour.getValue().intValue;
    period.endMinute = row.f_end_minute.getValue().intValue;
}
