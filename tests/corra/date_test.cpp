/*
 * Tests cpp::global::Date against fixed instants. In UTC, ticks map to calendar fields, to the
 * field-by-number accessor and back through the constructor. Local time follows fixed and
 * daylight-saving zones. Bad calendar values and pattern numbers raise ArgumentException. The file
 * also covers text patterns, day and second arithmetic with overflow, and the current time. Tests
 * that read local fields first pin the zone with a ScopedTimeZone, since their results depend on
 * it. As the cases show, a millisecond is 1000 ticks.
 */
#include <gtest/gtest.h>

#include "kelvo_test/files.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

#include "corra/date.h"
#include "corra/exception.h"

using cpp::global::Date;
using cpp::global::FullDatePattern;
using cpp::global::TimePattern;
using cpp::lang::ArgumentException;
using cpp::lang::String;

namespace {

using kelvo::test::ScopedTimeZone;

// Multiplying epoch seconds by this gives the ticks that the cases compare against.
constexpr int64_t kSecond = Date::ticksPerSecond;

// One instant in ticks, with every field expected of it in UTC; dayOfWeek counts from Sunday as 0,
// so the epoch, a Thursday, has 4.
struct CalendarCase {
    int64_t ticks;
    int year, month, day, dayOfYear, hour, minute, second, millisecond, dayOfWeek;
};

// Lets gtest name a failing parameter by its ticks instead of printing the struct's bytes.
void PrintTo(const CalendarCase& c, std::ostream* os) { *os << "ticks " << c.ticks; }

// As a fixture member the zone stays in force for each parameterized test's whole run, so local
// fields equal UTC ones.
class DateCalendarInUtc : public ::testing::TestWithParam<CalendarCase> {
protected:
    ScopedTimeZone zone_{"UTC", "UTC0"};
};

TEST_P(DateCalendarInUtc, FieldsOfTicks) {
    const CalendarCase& c = GetParam();
    const Date d(c.ticks);
    EXPECT_EQ(d.getYear(), c.year);
    EXPECT_EQ(d.getMonth(), c.month);
    EXPECT_EQ(d.getDay(), c.day);
    EXPECT_EQ(d.getDayOfYear(), c.dayOfYear);
    EXPECT_EQ(d.getHour(), c.hour);
    EXPECT_EQ(d.getMinute(), c.minute);
    EXPECT_EQ(d.getSecond(), c.second);
    EXPECT_EQ(d.getMillisecond(), c.millisecond);
    // fromEpoch takes a field number: the cases bind 8 to day of week, 0 to year and 3 to day of
    // year.
    EXPECT_EQ(d.fromEpoch(8), c.dayOfWeek);
    EXPECT_EQ(d.fromEpoch(0), c.year);
    EXPECT_EQ(d.fromEpoch(3), c.dayOfYear);
}

TEST_P(DateCalendarInUtc, ConstructorGivesTicksToTheMillisecond) {
    const CalendarCase& c = GetParam();
    const Date d(c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond);
    // Ticks below a millisecond are not expressible through the constructor.
    const int64_t expected = c.ticks - ((c.ticks % 1000) + 1000) % 1000;
    // For ticks -1: -1 % 1000 is -1, plus 1000 is 999, so expected is -1000, the start of that
    // millisecond; adding 1000 makes negative ticks round down.
    EXPECT_EQ(d.getTicks(), expected);
}

// The instants cover the epoch, one tick before it, 1900 (a century that is not a leap year), a
// leap day, the last moment of a 366-day year, and the first and last days of years 1 and 9999.
INSTANTIATE_TEST_SUITE_P(
    Instants, DateCalendarInUtc,
    ::testing::Values(
        CalendarCase{0, 1970, 1, 1, 1, 0, 0, 0, 0, 4},
        // Before 1970 the fields must round down, not towards zero.
        CalendarCase{-1, 1969, 12, 31, 365, 23, 59, 59, 999, 3},
        CalendarCase{-14182939500000, 1969, 7, 20, 201, 20, 17, 40, 500, 0},
        CalendarCase{-2208988800000000, 1900, 1, 1, 1, 0, 0, 0, 0, 1},
        CalendarCase{951827696789000, 2000, 2, 29, 60, 12, 34, 56, 789, 2},
        CalendarCase{1735689599999000, 2024, 12, 31, 366, 23, 59, 59, 999, 2},
        CalendarCase{-62135596800000000, 1, 1, 1, 1, 0, 0, 0, 0, 1},
        CalendarCase{253402300799999000, 9999, 12, 31, 365, 23, 59, 59, 999, 5}));

TEST(DateLocalTime, FixedOffsetZone) {
    // In the POSIX TZ form, CST-8 is eight hours east of UTC, so the epoch reads 08:00 local.
    ScopedTimeZone zone("Asia/Shanghai", "CST-8");
    const Date epoch(0);
    EXPECT_EQ(epoch.getHour(), 8);
    EXPECT_EQ(epoch.toString(FullDatePattern(0)), String(u"1970-01-01 08:00:00"));

    const Date newYear(2024, 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(newYear.getTicks(), 1704038400 * kSecond);  // 2023-12-31 16:00 UTC
    EXPECT_EQ(newYear.getYear(), 2024);
    EXPECT_EQ(newYear.getDayOfYear(), 1);
}

// The offset must be the one in effect at the given time, not the current one.
TEST(DateLocalTime, OffsetFollowsDaylightSavingTime) {
    // The POSIX rule puts daylight time from the second Sunday of March to the first Sunday of
    // November.
    ScopedTimeZone zone("America/New_York", "EST5EDT,M3.2.0,M11.1.0");
    struct {
        int month, day;
        int64_t utcSeconds;
        int offsetHours;
    } const cases[] = {
        {1, 15, 1705338000, -5},  // 2024-01-15 12:00 EST = 17:00 UTC
        {7, 1, 1719849600, -4},   // 2024-07-01 12:00 EDT = 16:00 UTC
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.month);
        const Date d(2024, c.month, c.day, 12, 0, 0, 0);
        EXPECT_EQ(d.getTicks(), c.utcSeconds * kSecond);
        EXPECT_EQ(d.getHour(), 12);

        // The same wall-clock time, as ticks read as if local time were UTC.
        const int64_t localTicks = (c.utcSeconds + c.offsetHours * 3600) * kSecond + 123;
        Date viaSetter;
        // For January: 1705338000 - 18000 is 1705320000 s, noon read as UTC; setLocalTime must add
        // the five hours back and keep the 123 sub-second ticks.
        viaSetter.setLocalTime(localTicks);
        EXPECT_EQ(viaSetter.getTicks(), c.utcSeconds * kSecond + 123);
    }
}

// Next to a change the offset at the wall-clock value read as UTC is the
// wrong one; the conversion has to correct for it.
TEST(DateLocalTime, AroundDaylightSavingChanges) {
    // In 2024 the changes fall on March 10 and November 3.
    ScopedTimeZone zone("America/New_York", "EST5EDT,M3.2.0,M11.1.0");
    struct {
        int month, day, hour;
        int64_t utcSeconds;
        const char16_t* readBack;
    } const cases[] = {
        {3, 10, 1, 1710052200, u"01:30"},   // EST, before the change
        {3, 10, 2, 1710055800, u"03:30"},   // skipped: moved forward by the hour
        {3, 10, 3, 1710055800, u"03:30"},   // EDT, just after the change
        {11, 3, 0, 1730608200, u"00:30"},   // EDT, before the change
        {11, 3, 2, 1730619000, u"02:30"},   // EST, just after the repeated hour
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(String::format(u"%d-%d %d:30", c.month, c.day, c.hour).toUtf8());
        // On 2024-03-10 the 02:00 hour does not exist; asking for 02:30 gives the same instant as
        // 03:30 EDT, 1710055800, and reads back as 03:30.
        const Date d(2024, c.month, c.day, c.hour, 30, 0, 0);
        EXPECT_EQ(d.getTicks(), c.utcSeconds * kSecond);
        EXPECT_EQ(d.toTimeString(TimePattern(2)), String(c.readBack));
    }

    // 01:30 on 2024-11-03 happens twice: 05:30 UTC and 06:30 UTC.
    const Date repeated(2024, 11, 3, 1, 30, 0, 0);
    // Either instant of the repeated hour is accepted; only the wall-clock read-back is fixed.
    EXPECT_TRUE(repeated.getTicks() == 1730611800 * kSecond ||
                repeated.getTicks() == 1730615400 * kSecond)
        << repeated.getTicks();
    EXPECT_EQ(repeated.toTimeString(TimePattern(2)), String(u"01:30"));
}

TEST(DateConstructor, RejectsInvalidCalendarValues) {
    ScopedTimeZone zone("UTC", "UTC0");
    struct {
        int y, mo, d, h, mi, s, ms;
        const char16_t* argument;
    } const cases[] = {
        {2024, 0, 1, 0, 0, 0, 0, u"month"},   {2024, 13, 1, 0, 0, 0, 0, u"month"},
        {2024, 1, 0, 0, 0, 0, 0, u"day"},     {2024, 1, 32, 0, 0, 0, 0, u"day"},
        {2024, 2, 30, 0, 0, 0, 0, u"day"},    {2023, 2, 29, 0, 0, 0, 0, u"day"},
        {1900, 2, 29, 0, 0, 0, 0, u"day"},    {2024, 4, 31, 0, 0, 0, 0, u"day"},
        {2024, 1, 1, 24, 0, 0, 0, u"hour"},   {2024, 1, 1, -1, 0, 0, 0, u"hour"},
        {2024, 1, 1, 0, 60, 0, 0, u"minute"}, {2024, 1, 1, 0, 0, 60, 0, u"second"},
        {2024, 1, 1, 0, 0, 0, 1000, u"millisecond"},
        {2024, 1, 1, 0, 0, 0, -1, u"millisecond"},
        {0, 1, 1, 0, 0, 0, 0, u"year"},       {10000, 1, 1, 0, 0, 0, 0, u"year"},
    };
    // Each row holds one value out of range and the argument name the exception must carry.
    // 1900-02-29 fails because a century year is a leap year only when divisible by 400, as 2000
    // below is. Years 0 and 10000 bound the accepted range to 1..9999.
    for (const auto& c : cases) {
        SCOPED_TRACE(String::format(u"%d-%d-%d %d:%d:%d.%d", c.y, c.mo, c.d, c.h, c.mi, c.s,
                                    c.ms)
                         .toUtf8());
        try {
            Date(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms);
            ADD_FAILURE() << "no exception";
        } catch (const ArgumentException& e) {
            EXPECT_EQ(e.getArgumentName(), String(c.argument));
        }
    }
    // Leap days that do exist.
    EXPECT_EQ(Date(2000, 2, 29, 0, 0, 0, 0).getDayOfYear(), 60);
    EXPECT_EQ(Date(2024, 2, 29, 0, 0, 0, 0).getDayOfYear(), 60);
}

TEST(DateFields, UnknownFieldIsRejected) {
    const Date d(0);
    // Field numbers run 0 to 8, and one past either end throws.
    EXPECT_THROW(d.fromEpoch(-1), ArgumentException);
    EXPECT_THROW(d.fromEpoch(9), ArgumentException);
}

TEST(DateText, Patterns) {
    ScopedTimeZone zone("UTC", "UTC0");
    const Date d(2024, 3, 5, 7, 8, 9, 10);
    // Patterns 0 and 2 both keep seconds and 1 drops them; for times, 0 and 1 keep seconds and 2
    // drops them; the 10 milliseconds never show.
    EXPECT_EQ(d.toString(FullDatePattern(0)), String(u"2024-03-05 07:08:09"));
    EXPECT_EQ(d.toString(FullDatePattern(1)), String(u"2024-03-05 07:08"));
    EXPECT_EQ(d.toString(FullDatePattern(2)), String(u"2024-03-05 07:08:09"));
    EXPECT_EQ(d.toTimeString(TimePattern(0)), String(u"07:08:09"));
    EXPECT_EQ(d.toTimeString(TimePattern(1)), String(u"07:08:09"));
    EXPECT_EQ(d.toTimeString(TimePattern(2)), String(u"07:08"));

    // Tick -1 rounds down to the last second of 1969, not up to the epoch.
    EXPECT_EQ(Date(-1).toString(cpp::global::FULL_DATE_LONG), String(u"1969-12-31 23:59:59"));
    // Years of other widths, as "%04d" writes them.
    const int64_t second = cpp::global::Date::ticksPerSecond;
    EXPECT_EQ(Date(253402300800LL * second).toString(FullDatePattern(0)), String(u"10000-01-01 00:00:00"));
    EXPECT_EQ(Date(-62135596800LL * second).toString(FullDatePattern(1)), String(u"0001-01-01 00:00"));
    // This instant is 731 days (366 + 365) before 0001-01-01, giving year -1, which %04d writes as
    // -001, the sign taking one of the four places.
    EXPECT_EQ(Date(-62198755200LL * second).toString(FullDatePattern(0)), String(u"-001-01-01 00:00:00"));

    // Pattern numbers outside 0..2 throw.
    EXPECT_THROW(d.toString(FullDatePattern(3)), ArgumentException);
    EXPECT_THROW(d.toString(FullDatePattern(-1)), ArgumentException);
    EXPECT_THROW(d.toTimeString(TimePattern(3)), ArgumentException);
}

TEST(DateArithmetic, AddDaysAndSeconds) {
    ScopedTimeZone zone("UTC", "UTC0");
    Date d(2024, 2, 28, 23, 0, 0, 0);
    d.addDays(1);
    EXPECT_EQ(d.toString(FullDatePattern(0)), String(u"2024-02-29 23:00:00"));
    d.addSeconds(3600);
    EXPECT_EQ(d.toString(FullDatePattern(0)), String(u"2024-03-01 00:00:00"));
    // From 2024-03-01, going back 366 days lands on 2023-03-01 because the span holds 2024-02-29.
    d.addDays(-366);
    EXPECT_EQ(d.toString(FullDatePattern(0)), String(u"2023-03-01 00:00:00"));

    // A default Date is the epoch: one second back gives exactly -kSecond ticks.
    Date epoch;
    epoch.addSeconds(-1);
    EXPECT_EQ(epoch.getTicks(), -kSecond);
}

TEST(DateArithmetic, OverflowIsRejectedAndLeavesTheDate) {
    Date nearEnd(INT64_MAX - 10);
    EXPECT_THROW(nearEnd.addSeconds(1), ArgumentException);
    // A failed add must leave the ticks as they were.
    EXPECT_EQ(nearEnd.getTicks(), INT64_MAX - 10);

    Date epoch;
    EXPECT_THROW(epoch.addDays(INT_MAX), ArgumentException);  // 2^31 days exceed the range
    // INT64_MAX / 2 seconds overflows once multiplied by kSecond, even though the seconds alone
    // fit.
    EXPECT_THROW(epoch.addSeconds(INT64_MAX / 2), ArgumentException);
    EXPECT_EQ(epoch.getTicks(), 0);
}

TEST(DateNow, MatchesTheSystemClock) {
    // time() reads the kernel's coarse clock, which can lag the precise one
    // by a tick: a second of slack on either side keeps the check honest
    // without failing at a second's boundary.
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    const int64_t now = Date::getCurrentTime();
    const int64_t after = static_cast<int64_t>(std::time(nullptr));
    EXPECT_GE(now, (before - 1) * kSecond);
    // Together the bounds accept now in [before - 1, after + 2) seconds, a second of slack on each
    // side of what time() saw.
    EXPECT_LT(now, (after + 2) * kSecond);
}

}  // namespace
