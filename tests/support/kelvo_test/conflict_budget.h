// The conflict budget (relmap/conflict_retry.h) set for a scope: restored
// when the scope ends, however it ends, so that a failed assertion does not
// leave its budget to the tests after it.
#pragma once

#include <chrono>

#include "relmap/conflict_retry.h"

namespace kelvo {
namespace test {

class ConflictBudget {
public:
    explicit ConflictBudget(std::chrono::milliseconds budget) : replaced_(tqorm::tqSetConflictRetryBudget(budget)) {}
    ~ConflictBudget() { tqorm::tqSetConflictRetryBudget(replaced_); }
    ConflictBudget(const ConflictBudget&) = delete;
    ConflictBudget& operator=(const ConflictBudget&) = delete;

private:
    std::chrono::milliseconds replaced_;
};

}  // namespace test
}  // namespace kelvo
