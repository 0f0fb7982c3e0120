// Retention by age: the period codes with which the host's timers clear old
// executions and old console logs, the cut-off time each code gives, and
// the deletion of the rows older than a cut-off in bounded chunks.
#pragma once

#include <cstdint>
#include <optional>

#include "relmap/expr.h"

namespace tqorm {
class tqDatabase;
class tqField;
class tqTable;
}  // namespace tqorm

// How long a clean-up by age keeps rows. Any other code keeps nothing older
// than now (0 days).
enum tqClearPeriod : int32_t {
    CLEAR_PERIOD_TWO_YEARS = 0,  // 730 days
    CLEAR_PERIOD_ONE_YEAR = 1,   // 365 days
    CLEAR_PERIOD_HALF_YEAR = 2   // 183 days
};

// The most rows one statement of a clean-up by age deletes, of the console
// logs and of the executions alike. Each deleted row also leaves every
// secondary index of its table, so a chunk of this size keeps its
// locks for some tens of milliseconds even when the table is far larger
// than the server's buffer pool; a larger chunk saves little of the total
// time.
constexpr int64_t LOG_CLEAR_CHUNK_ROWS = 1000;

// The days a period code keeps: 730, 365 or 183 for the three codes, 0 for
// any other value.
int64_t tqRetentionDays(int32_t period);

// The cut-off of a clean-up run at `now` (date ticks): `now` minus the
// code's days of 86400000000 ticks. Only rows whose time is strictly below
// it are old enough to delete. A cut-off below the smallest tick value is
// that value (nothing is older).
int64_t tqRetentionCutOff(int32_t period, int64_t now);

// Deletes the rows of `source` that `scope` matches (none: every row) and
// whose `time` is strictly below `cutOff`, oldest first (by `time`, then by
// `key`), at most LOG_CLEAR_CHUNK_ROWS per DELETE, until none is left.
// `time` and `key` are members of `source` (their values are overwritten),
// an index of which leads with `time` after the columns `scope` fixes by
// equality (the key is appended to every index).
//
// Each chunk is one statement and commits by itself (unless the caller's
// transaction is open: then the chunks join it), so a concurrent writer
// waits for one chunk at most. Each chunk starts where the last one stopped:
// a read of the index entries gives the time and key of the chunk's last
// row, and the next chunk's condition begins just after it, so no chunk
// walks the entries of the rows deleted before it (the server removes them
// from its indexes only later). A row of the scope written during the call
// with a time before the chunks already done stays for the next call.
// A failing statement raises the mapping layer's exception, with the chunks
// before it deleted.
void tqDeleteOlderInChunks(tqorm::tqDatabase* db, const tqorm::tqTable& source,
                           const std::optional<tqorm::tqRawExpr>& scope, tqorm::tqField& time, tqorm::tqField& key,
                           int64_t cutOff);
