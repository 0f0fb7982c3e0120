#include "history/retention.h"

#include <limits>
#include <optional>

#include "core/queries.h"
#include "corra/date.h"
#include "relmap/relmap.h"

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

namespace {

// Where a chunk stopped: the time and key of the last row it deleted.
struct Position {
    int64_t time;
    int64_t key;
};

// The rows a chunk may take: those of the scope older than the cut-off and,
// after the first chunk, past the last row of the one before it.
tqorm::tqRawExpr chunkCondition(const std::optional<tqorm::tqRawExpr>& scope, const tqorm::tqField& time,
                                const tqorm::tqField& key, int64_t cutOff, const std::optional<Position>& after) {
    tqorm::tqRawExpr condition(tqLess(time, cutOff));
    if (scope) condition = tqorm::tqRawExpr(*scope && condition);
    if (after) {
        condition = tqorm::tqRawExpr(condition && (tqGreater(time, after->time) ||
                                                   (tqEquals(time, after->time) && tqGreater(key, after->key))));
    }
    return condition;
}

}  // namespace

void tqDeleteOlderInChunks(tqorm::tqDatabase* db, const tqorm::tqTable& source,
                           const std::optional<tqorm::tqRawExpr>& scope, tqorm::tqField& time, tqorm::tqField& key,
                           int64_t cutOff) {
    std::optional<Position> after;
    for (;;) {
        const tqorm::tqRawExpr where = chunkCondition(scope, time, key, cutOff, after);
        // The chunk's last row, read from the index alone: none when fewer
        // than a chunk are left, and this chunk is the last.
        tqorm::tqSelect last = tqSelectOf(source, {&time, &key}, where, {tqAscending(time), tqAscending(key)});
        last.limit = 1;
        last.offset = LOG_CLEAR_CHUNK_ROWS - 1;
        const bool full = tqTryReadRow(db, last);

        tqorm::tqDelete chunk = tqDeleteOf(source, where);
        chunk.orderBy = {tqAscending(time), tqAscending(key)};
        chunk.limit = LOG_CLEAR_CHUNK_ROWS;
        const int64_t deleted = db->execute(chunk);
        if (!full || deleted < LOG_CLEAR_CHUNK_ROWS) return;
        after = Position{time.getValue().int64Value, key.getValue().int64Value};
    }
}
