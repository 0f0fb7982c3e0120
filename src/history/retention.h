// Retention by age: the period codes with which the host's timers clear old
// executions and old console logs, and the cut-off time each code gives.
#pragma once

#include <cstdint>

// How long a clean-up by age keeps rows. Any other code keeps nothing older
// than now (0 days).
enum tqClearPeriod : int32_t {
    CLEAR_PERIOD_TWO_YEARS = 0,  // 730 days
    CLEAR_PERIOD_ONE_YEAR = 1,   // 365 days
    CLEAR_PERIOD_HALF_YEAR = 2   // 183 days
};

// The days a period code keeps: 730, 365 or 183 for the three codes, 0 for
// any other value.
int64_t tqRetentionDays(int32_t period);

// The cut-off of a clean-up run at `now` (date ticks): `now` minus the
// code's days of 86400000000 ticks. Only rows whose time is strictly below
// it are old enough to delete. A cut-off below the smallest tick value is
// that value (nothing is older).
int64_t tqRetentionCutOff(int32_t period, int64_t now);
