// cpp::global::Date: a point in time.
//
// Inside, a Date is a count of ticks: signed 64-bit microseconds since
// 1970-01-01 00:00:00 UTC. Instants before 1970 have negative ticks.
//
// Everything calendar-like (the constructor from year/month/day..., the
// calendar fields, the text forms) is in LOCAL time, the time zone of the
// process as the C library sees it (TZ). The system uses local time for its
// calendar throughout; only the ticks are UTC. A program that changes TZ at
// run time must call tzset() for the change to take effect here.
#pragma once

#include <cstdint>

#include "corra/string.h"

namespace cpp {
namespace global {

// Both pattern enumerations have int as their underlying type, so a caller
// may convert any int (FullDatePattern(2)); the text functions reject values
// that are not enumerators.
//
// Text forms of a date with its time of day (all zero-padded, 24-hour clock):
//   FULL_DATE_DEFAULT  "YYYY-MM-DD HH:MM:SS"
//   FULL_DATE_SHORT    "YYYY-MM-DD HH:MM"
//   FULL_DATE_LONG     "YYYY-MM-DD HH:MM:SS"
enum FullDatePattern : int { FULL_DATE_DEFAULT = 0, FULL_DATE_SHORT = 1, FULL_DATE_LONG = 2 };

// Text forms of the time of day alone:
//   TIME_DEFAULT  "HH:MM:SS"
//   TIME_LONG     "HH:MM:SS"
//   TIME_SHORT    "HH:MM"
enum TimePattern : int { TIME_DEFAULT = 0, TIME_LONG = 1, TIME_SHORT = 2 };

class Date {
public:
    static constexpr int64_t ticksPerMillisecond = 1000;
    static constexpr int64_t ticksPerSecond = 1000000;
    static constexpr int64_t ticksPerMinute = 60 * ticksPerSecond;
    static constexpr int64_t ticksPerHour = 60 * ticksPerMinute;
    static constexpr int64_t ticksPerDay = 24 * ticksPerHour;

    // Field numbers of fromEpoch.
    enum Field {
        FIELD_YEAR = 0,
        FIELD_MONTH = 1,         // 1-12
        FIELD_DAY = 2,           // day of the month, 1-31
        FIELD_DAY_OF_YEAR = 3,   // 1-366
        FIELD_HOUR = 4,          // 0-23
        FIELD_MINUTE = 5,        // 0-59
        FIELD_SECOND = 6,        // 0-59 (60 only if the C library reports a leap second)
        FIELD_MILLISECOND = 7,   // 0-999
        FIELD_DAY_OF_WEEK = 8,   // 0 Sunday ... 6 Saturday
    };

    // Now, as UTC ticks, to the microsecond.
    static int64_t getCurrentTime();

    // The epoch, 1970-01-01 00:00:00 UTC (ticks 0).
    Date() = default;
    explicit Date(int64_t ticks) : ticks_(ticks) {}
    // A local wall-clock time. Year 1-9999, month 1-12, day 1 to the length of
    // the month (leap years counted), hour 0-23, minute 0-59, second 0-59,
    // millisecond 0-999; anything else raises cpp::lang::ArgumentException
    // naming the argument. A wall-clock time that occurs twice (clocks turned
    // back) gives one of the two instants; one that is skipped (clocks turned
    // forward) is moved forward by the length of the gap (02:30 becomes 03:30).
    Date(int year, int month, int day, int hour, int minute, int second, int millisecond);

    int64_t getTicks() const { return ticks_; }
    void setTicks(int64_t ticks) { ticks_ = ticks; }
    // `localTicks` is a local wall-clock time counted as if local time were
    // UTC; the Date becomes that instant, using the UTC offset in effect at
    // that time (not the offset in effect now). Ambiguous and skipped
    // wall-clock times resolve as for the calendar constructor. A result
    // outside the tick range raises cpp::lang::ArgumentException.
    void setLocalTime(int64_t localTicks);

    // Move by whole 24-hour days / seconds (negative moves back). Across a
    // daylight-saving change the local hour shifts accordingly. A result
    // outside the tick range raises cpp::lang::ArgumentException and leaves
    // the Date unchanged.
    void addDays(int days);
    void addSeconds(int64_t seconds);

    // A calendar field in local time (see Field); any other field number
    // raises cpp::lang::ArgumentException.
    int fromEpoch(int field) const;
    int getYear() const { return fromEpoch(FIELD_YEAR); }
    int getMonth() const { return fromEpoch(FIELD_MONTH); }
    int getDay() const { return fromEpoch(FIELD_DAY); }
    int getDayOfYear() const { return fromEpoch(FIELD_DAY_OF_YEAR); }
    int getHour() const { return fromEpoch(FIELD_HOUR); }
    int getMinute() const { return fromEpoch(FIELD_MINUTE); }
    int getSecond() const { return fromEpoch(FIELD_SECOND); }
    int getMillisecond() const { return fromEpoch(FIELD_MILLISECOND); }

    // Local date and time as text (see FullDatePattern / TimePattern). A value
    // that is none of the enumerators raises cpp::lang::ArgumentException.
    lang::String toString(FullDatePattern pattern) const;
    lang::String toTimeString(TimePattern pattern) const;

private:
    int64_t ticks_ = 0;
};

}  // namespace global
}  // namespace cpp
