// How work lost to a lock conflict is run again: one policy for a statement
// sent on its own and for a whole transaction (the library's transaction
// runner), so that a crowd's losers of either kind come back the same way.
#pragma once

#include <chrono>

namespace tqorm {

// How long after its first run began lost work still starts a run again; a
// conflict lost after that is raised. Long enough for a crowd of requests on
// one row to pass one by one, far below the server's own lock wait timeout.
constexpr std::chrono::milliseconds kConflictRetryBudget{10000};

// Sets the budget of every tqConflictRetry made from now on (process wide;
// kConflictRetryBudget until set) and gives the one it replaces. For tests
// that make a conflict last, or that must see a conflict reach the caller.
std::chrono::milliseconds tqSetConflictRetryBudget(std::chrono::milliseconds budget);

// The runs of one piece of work (a statement, a transaction) that may lose
// lock conflicts; made as its first run begins.
class tqConflictRetry {
public:
    tqConflictRetry();

    // After a lost run: true with `pause` set when another run is to start
    // after that pause, within the budget; false when none is (the loss is
    // the caller's). The pause is a random part of a ceiling that doubles
    // with each lost run (8 ms to 256 ms): the winner has usually committed
    // after the first, and the losers of one crowd, drawn apart, come back
    // one by one instead of meeting again all together.
    bool next(std::chrono::microseconds& pause);

private:
    std::chrono::steady_clock::time_point first_;
    std::chrono::milliseconds budget_;
    int lost_ = 0;
};

}  // namespace tqorm
