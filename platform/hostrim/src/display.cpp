#include <cstdio>
#include <cstdlib>

#include "corra/date.h"
#include "hostrim/hostrim.h"

cpp::lang::String dateToString(int64_t time) {
    if (time == 0) return cpp::lang::String();
    return cpp::global::Date(time).toString(cpp::global::FULL_DATE_DEFAULT);
}

cpp::lang::String bytesToString(const int64_t& bytes) {
    static const char* const units[] = {"B", "KB", "MB", "GB", "TB"};
    // Work on the magnitude in unsigned form: the negation of INT64_MIN
    // does not fit an int64.
    const bool negative = bytes < 0;
    const unsigned long long magnitude =
        negative ? 0ULL - static_cast<unsigned long long>(bytes) : static_cast<unsigned long long>(bytes);
    std::size_t unit = 0;
    double value = static_cast<double>(magnitude);
    // 1023.95 and up would round to "1024" of this unit: show the next one.
    while (value >= 1023.95 && unit + 1 < sizeof(units) / sizeof(units[0])) {
        value /= 1024.0;
        ++unit;
    }
    char buf[64];
    if (unit == 0) {
        std::snprintf(buf, sizeof(buf), "%s%llu %s", negative ? "-" : "", magnitude, units[0]);
    } else {
        // One decimal, rounded; "2.0" reads better as "2".
        long long tenths = static_cast<long long>(value * 10.0 + 0.5);
        if (tenths % 10 == 0) {
            std::snprintf(buf, sizeof(buf), "%s%lld %s", negative ? "-" : "", tenths / 10, units[unit]);
        } else {
            std::snprintf(buf, sizeof(buf), "%s%lld.%lld %s", negative ? "-" : "", tenths / 10,
                          tenths % 10, units[unit]);
        }
    }
    return cpp::lang::String::fromUtf8(buf);
}
