#include "core/transaction.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <typeinfo>

#include "core/step_errors.h"
#include "core/transaction_steps.h"
#include "relmap/relmap.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

std::atomic<milliseconds::rep> retryBudget{kelvo::core::kConflictRetryBudget.count()};

// The pause after lost run `run` (1, 2, ...): a random part of a ceiling
// that doubles with each run, from kFirstPause up to kLongestPause. The
// winner has usually committed after the first; losers of one crowd drawn
// apart come back one by one instead of meeting again all together.
constexpr milliseconds kFirstPause{8};
constexpr milliseconds kLongestPause{256};

microseconds pauseAfter(int run) {
    thread_local std::minstd_rand random(std::random_device{}());
    const int doublings = std::min(run - 1, 5);
    const microseconds ceiling = std::min<microseconds>(kFirstPause * (1 << doublings), kLongestPause);
    std::uniform_int_distribution<microseconds::rep> part(ceiling.count() / 4, ceiling.count());
    return microseconds(part(random));
}

// Raises the error that ended the last run (the one the caller's catch is
// handling) with the server's error as its cause. A plain catalogue error or
// a mapping exception without a cause is raised as a copy with it; one that
// tells the conflict already, has a cause of its own, or is of another class
// (with members of its own) is raised unchanged.
[[noreturn]] void raiseWithConflict(const cpp::lang::Exception& e, const tqorm::tqORMException& conflict) {
    if (!tqTellsLockConflict(e) && e.getCause() == nullptr) {
        if (typeid(e) == typeid(cpp::lang::Exception)) {
            throw cpp::lang::Exception(e.getMessage(), conflict, e.getErrorId(), e.getErrorProvider());
        }
        if (typeid(e) == typeid(tqorm::tqORMException)) {
            throw tqorm::tqORMException(e.getMessage(), conflict, e.getErrorId(), e.getErrorProvider());
        }
    }
    throw;
}

}  // namespace

cpp::lang::Exception tqCatalogueErrorKeepingConflict(const cpp::lang::String& key, const cpp::lang::Exception& e) {
    return tqStepError(key, tqCause::dropped, e);
}

namespace kelvo {
namespace core {

milliseconds setConflictRetryBudget(milliseconds budget) {
    return milliseconds(retryBudget.exchange(budget.count()));
}

void runTransaction(tqorm::tqDatabase* db, const std::function<void()>& body) {
    const Clock::time_point first = Clock::now();
    for (int run = 1;; ++run) {
        microseconds pause{0};
        {
            tqorm::tqTransaction transaction(db);
            try {
                body();
                transaction.commit();
                return;
            } catch (const cpp::lang::Exception& e) {
                const tqorm::tqORMException* conflict = transaction.conflict();
                if (conflict == nullptr) throw;
                if (!transaction.isOutermost()) raiseWithConflict(e, *conflict);
                // No run starts past the budget: then the loss is the caller's.
                pause = pauseAfter(run);
                if (Clock::now() + pause - first > milliseconds(retryBudget.load())) raiseWithConflict(e, *conflict);
            }
        }  // the lost run is rolled back here
        std::this_thread::sleep_for(pause);
    }
}

}  // namespace core
}  // namespace kelvo
