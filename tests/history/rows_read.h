// How much of its tables a call made the library's connection read: the
// server's own counters of that session, so a test can tell a read of the
// rows it needs from a walk over the table on a small data set, whatever
// plan the server would pick there by itself.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "relmap/relmap.h"

namespace kelvo {
namespace test {

// The session's index entries and rows stepped over so far (the next and
// previous entry of an index, the next row of a scan).
inline int64_t stepsSoFar(tqorm::tqDatabase* db) {
    std::vector<tqorm::tqRecord> rows;
    db->execute(cpp::lang::String(u"SHOW SESSION STATUS WHERE Variable_name IN "
                                  u"('Handler_read_next', 'Handler_read_prev', 'Handler_read_rnd_next')"),
                &rows);
    int64_t steps = 0;
    for (const tqorm::tqRecord& row : rows) steps += row.toInt64(1);
    return steps;
}

// The entries and rows `call` stepped over on `db`'s connection (the
// counting itself, which scans the server's list of counters, left out).
inline int64_t stepsOf(tqorm::tqDatabase* db, const std::function<void()>& call) {
    const int64_t first = stepsSoFar(db);
    const int64_t before = stepsSoFar(db);
    call();
    const int64_t after = stepsSoFar(db);
    return after - before - (before - first);
}

}  // namespace test
}  // namespace kelvo
