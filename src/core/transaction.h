// A manager operation's write as one transaction that is run again when it
// loses a lock conflict.
#pragma once

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "corra/exception.h"
#include "corra/string.h"

namespace tqorm {
class tqDatabase;
}

// Runs `body` as one transaction on `db` and returns what body returns:
// begins a tqorm::tqTransaction, runs body, commits. An exception out of
// body or out of the commit rolls everything back (inside a caller's
// transaction: dooms it, as an inner tqTransaction does).
//
// When the thread's transaction lost a lock conflict on the way — the
// server chose it as a deadlock victim (1213; on a cluster also a lost
// certification conflict) or a lock wait timed out (1205), whether body let
// that error through, mapped it to a catalogue error or swallowed it — and
// this call began the transaction (the thread was in none), nothing was
// written: it is rolled back and body runs again from its start, after a
// pause, under the policy a single statement follows too
// (tqorm::tqConflictRetry, relmap/conflict_retry.h): the pause is random and
// grows with each lost run, so that the requests a crowd lost to one winner
// do not meet again at one moment; runs start again until the conflict
// budget has passed since the first began. body must therefore be safe to run again: it writes its
// outputs (a caller's record, a vector) only where a second run writes them
// the same way, never appending twice.
//
// When the conflict persists past the budget, or this call joined a caller's
// transaction (whose own runner, if any, runs the whole again), the error
// that left body or the commit is raised with the server's error (the
// mapping layer's tqorm::tqORMException, 1213 or 1205) as its cause when it
// had none: a catalogue error keeps its message and error id, so a caller
// tells a conflict worth retrying by the cause (tqorm::tqIsLockConflict).
// Any other failure passes on unchanged, at once.
template <typename Body>
auto tqRunTransaction(tqorm::tqDatabase* db, Body&& body) -> decltype(body());

// The library's error for `key` (tqCatalogueError) in place of the failure
// `e`, for a step that maps the mapping layer's failures to its key around a
// tqRunTransaction: with `e` as the cause when `e` or its cause is a lost
// lock conflict (the runner gave up on it), without a cause otherwise. The
// same as tqStepError(key, tqCause::dropped, e) (core/step_errors.h), which
// new code uses, through tqStep.
cpp::lang::Exception tqCatalogueErrorKeepingConflict(const cpp::lang::String& key, const cpp::lang::Exception& e);

namespace kelvo {
namespace core {
// The runner behind tqRunTransaction, for a body without a result.
void runTransaction(tqorm::tqDatabase* db, const std::function<void()>& body);
}  // namespace core
}  // namespace kelvo

template <typename Body>
auto tqRunTransaction(tqorm::tqDatabase* db, Body&& body) -> decltype(body()) {
    using Result = decltype(body());
    if constexpr (std::is_void_v<Result>) {
        kelvo::core::runTransaction(db, [&body] { body(); });
    } else {
        std::optional<Result> result;
        kelvo::core::runTransaction(db, [&result, &body] { result.emplace(body()); });
        return std::move(*result);
    }
}
