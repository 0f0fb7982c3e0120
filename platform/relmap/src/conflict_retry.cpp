/*
 * Paces resends of a statement that lost a lock conflict: each next call counts a loss, draws a
 * random pause, and tells whether that pause still ends within the budget counted from
 * construction. The budget is process-wide and read once per object.
 */
#include "relmap/conflict_retry.h"

#include <algorithm>
#include <atomic>
#include <random>

namespace tqorm {

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

std::atomic<milliseconds::rep> budgetInForce{kConflictRetryBudget.count()};

constexpr milliseconds kFirstPause{8};
constexpr milliseconds kLongestPause{256};

}  // namespace

milliseconds tqSetConflictRetryBudget(milliseconds budget) {
    // Returns the previous budget; objects already made keep theirs.
    return milliseconds(budgetInForce.exchange(budget.count()));
}

tqConflictRetry::tqConflictRetry()
    : first_(std::chrono::steady_clock::now()), budget_(budgetInForce.load()) {}

bool tqConflictRetry::next(microseconds& pause) {
    thread_local std::minstd_rand random(std::random_device{}());
    ++lost_;
    // Third loss: doublings 2, ceiling 32 ms, pause 8000 to 32000 µs; from the sixth loss on the
    // ceiling stays at 256 ms.
    const int doublings = std::min(lost_ - 1, 5);
    const microseconds ceiling = std::min<microseconds>(kFirstPause * (1 << doublings), kLongestPause);
    std::uniform_int_distribution<microseconds::rep> part(ceiling.count() / 4, ceiling.count());
    pause = microseconds(part(random));
    // No run starts past the budget.
    return std::chrono::steady_clock::now() + pause - first_ <= budget_;
}

}  // namespace tqorm
