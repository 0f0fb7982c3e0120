#include "history/retention.h"

#include <limits>

#include "corra/date.h"

int64_t tqRetentionDays(int32_t period) {
    switch (period) {
        case CLEAR_PERIOD_TWO_YEARS: return 730;
        case CLEAR_PERIOD_ONE_YEAR: return 365;
        case CLEAR_PERIOD_HALF_YEAR: return 183;
        default: return 0;
    }
}

int64_t tqRetentionCutOff(int32_t period, int64_t now) {
    const int64_t span = tqRetentionDays(period) * cpp::global::Date::ticksPerDay;
    // Only a `now` near the start of the tick range could go below it.
    if (now < std::numeric_limits<int64_t>::min() + span) return std::numeric_limits<int64_t>::min();
    return now - span;
}
