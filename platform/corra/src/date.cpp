#include "corra/date.h"

#include <cstdio>
#include <ctime>

#include "corra/exception.h"

namespace cpp {
namespace global {

namespace {

using lang::ArgumentException;
using lang::String;

// Division rounding towards negative infinity, so that instants before 1970
// fall into the right second (tick -1 is 23:59:59.999999, not 00:00:00).
int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

int64_t floorMod(int64_t a, int64_t b) { return a - floorDiv(a, b) * b; }

// The broken-down local time of a UTC second.
std::tm localFields(int64_t utcSeconds) {
    std::tm fields{};
    const std::time_t t = static_cast<std::time_t>(utcSeconds);
    if (localtime_r(&t, &fields) == nullptr) {
        throw ArgumentException(String(u"The time cannot be converted to local time."),
                                String(u"ticks"));
    }
    return fields;
}

// Seconds east of UTC in effect at a UTC second.
int64_t utcOffsetAt(int64_t utcSeconds) { return localFields(utcSeconds).tm_gmtoff; }

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return (month == 2 && isLeapYear(year)) ? 29 : days[month - 1];
}

// Days from 1970-01-01 to a proleptic Gregorian date.
int64_t daysFromCivil(int year, int month, int day) {
    const int64_t y = year - (month <= 2 ? 1 : 0);
    const int64_t era = floorDiv(y, 400);
    const int64_t yearOfEra = y - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void checkRange(int value, int low, int high, const char16_t* name) {
    if (value < low || value > high) {
        throw ArgumentException(String::format(u"The %s %d is out of range (%d to %d).",
                                               name, value, low, high),
                                String(name));
    }
}

[[noreturn]] void throwOutOfRange() {
    throw ArgumentException(String(u"The result is outside the range of a date."),
                            String(u"ticks"));
}

// base + count * unit; throwOutOfRange when that leaves the 64-bit range.
int64_t addTicks(int64_t base, int64_t count, int64_t unit) {
    int64_t delta = 0;
    int64_t sum = 0;
    if (__builtin_mul_overflow(count, unit, &delta) || __builtin_add_overflow(base, delta, &sum)) {
        throwOutOfRange();
    }
    return sum;
}

// Appends `value` as printf's "%0<width>d" writes it: written digit by
// digit for the usual values (a date's fields), through snprintf for the
// others (a negative year, one past 9999).
void appendNumber(std::u16string& out, int value, int width) {
    if (value >= 0 && value < (width == 2 ? 100 : 10000)) {
        char16_t digits[4];
        for (int i = width - 1; i >= 0; --i, value /= 10) digits[i] = static_cast<char16_t>(u'0' + value % 10);
        out.append(digits, static_cast<std::size_t>(width));
        return;
    }
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, width == 2 ? "%02d" : "%04d", value);
    for (const char* c = buffer; *c != '\0'; ++c) out += static_cast<char16_t>(*c);
}

// "HH:MM", then ":SS" with seconds.
void appendTime(std::u16string& out, const std::tm& f, bool seconds) {
    appendNumber(out, f.tm_hour, 2);
    out += u':';
    appendNumber(out, f.tm_min, 2);
    if (!seconds) return;
    out += u':';
    appendNumber(out, f.tm_sec, 2);
}

}  // namespace

int64_t Date::getCurrentTime() {
    std::timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * ticksPerSecond + now.tv_nsec / 1000;
}

Date::Date(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    checkRange(year, 1, 9999, u"year");
    checkRange(month, 1, 12, u"month");
    checkRange(day, 1, daysInMonth(year, month), u"day");
    checkRange(hour, 0, 23, u"hour");
    checkRange(minute, 0, 59, u"minute");
    checkRange(second, 0, 59, u"second");
    checkRange(millisecond, 0, 999, u"millisecond");
    // Years 1-9999 stay far inside the tick range, so this cannot overflow.
    const int64_t localTicks = daysFromCivil(year, month, day) * ticksPerDay +
                               hour * ticksPerHour + minute * ticksPerMinute +
                               second * ticksPerSecond + millisecond * ticksPerMillisecond;
    setLocalTime(localTicks);
}

void Date::setLocalTime(int64_t localTicks) {
    const int64_t localSeconds = floorDiv(localTicks, ticksPerSecond);
    const int64_t fraction = floorMod(localTicks, ticksPerSecond);
    // The offset depends on the instant, which is what we are looking for:
    // guess with the offset at the wall-clock value read as UTC, then correct
    // once with the offset at the guess. When the corrected instant does not
    // show the wanted wall-clock time either, the time lies in a gap and the
    // first guess stands: it reads the time with the offset from before the
    // gap, which moves it forward by the gap's length.
    const int64_t firstOffset = utcOffsetAt(localSeconds);
    int64_t utcSeconds = localSeconds - firstOffset;
    const int64_t secondOffset = utcOffsetAt(utcSeconds);
    if (secondOffset != firstOffset && utcOffsetAt(localSeconds - secondOffset) == secondOffset) {
        utcSeconds = localSeconds - secondOffset;
    }
    ticks_ = addTicks(fraction, utcSeconds, ticksPerSecond);
}

void Date::addDays(int days) { ticks_ = addTicks(ticks_, days, ticksPerDay); }

void Date::addSeconds(int64_t seconds) { ticks_ = addTicks(ticks_, seconds, ticksPerSecond); }

int Date::fromEpoch(int field) const {
    if (field < FIELD_YEAR || field > FIELD_DAY_OF_WEEK) {
        throw ArgumentException(String::format(u"Unknown date field %d.", field),
                                String(u"field"));
    }
    const std::tm f = localFields(floorDiv(ticks_, ticksPerSecond));
    switch (field) {
        case FIELD_YEAR: return f.tm_year + 1900;
        case FIELD_MONTH: return f.tm_mon + 1;
        case FIELD_DAY: return f.tm_mday;
        case FIELD_DAY_OF_YEAR: return f.tm_yday + 1;
        case FIELD_HOUR: return f.tm_hour;
        case FIELD_MINUTE: return f.tm_min;
        case FIELD_SECOND: return f.tm_sec;
        case FIELD_MILLISECOND:
            return static_cast<int>(floorMod(ticks_, ticksPerSecond) / ticksPerMillisecond);
        default: return f.tm_wday;  // FIELD_DAY_OF_WEEK
    }
}

String Date::toString(FullDatePattern pattern) const {
    if (pattern != FULL_DATE_DEFAULT && pattern != FULL_DATE_SHORT && pattern != FULL_DATE_LONG) {
        throw ArgumentException(
            String::format(u"Unknown date pattern %d.", static_cast<int>(pattern)),
            String(u"pattern"));
    }
    const std::tm f = localFields(floorDiv(ticks_, ticksPerSecond));
    std::u16string text;
    text.reserve(20);
    appendNumber(text, f.tm_year + 1900, 4);
    text += u'-';
    appendNumber(text, f.tm_mon + 1, 2);
    text += u'-';
    appendNumber(text, f.tm_mday, 2);
    text += u' ';
    appendTime(text, f, pattern != FULL_DATE_SHORT);
    return String(std::move(text));
}

String Date::toTimeString(TimePattern pattern) const {
    if (pattern != TIME_DEFAULT && pattern != TIME_LONG && pattern != TIME_SHORT) {
        throw ArgumentException(
            String::format(u"Unknown time pattern %d.", static_cast<int>(pattern)),
            String(u"pattern"));
    }
    const std::tm f = localFields(floorDiv(ticks_, ticksPerSecond));
    std::u16string text;
    appendTime(text, f, pattern != TIME_SHORT);
    return String(std::move(text));
}

}  // namespace global
}  // namespace cpp
