// The conflict runner's budget, for tests that make a conflict last.
#pragma once

#include <chrono>

namespace kelvo {
namespace core {

// Sets how long tqRunTransaction keeps running a lost transaction again
// (kConflictRetryBudget until set); gives the budget it replaces. Process
// wide: set it before the requests it is meant for start.
std::chrono::milliseconds setConflictRetryBudget(std::chrono::milliseconds budget);

}  // namespace core
}  // namespace kelvo
