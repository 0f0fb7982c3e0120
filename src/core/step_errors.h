// "This step fails with this key": how a manager operation turns a failure
// of the mapping layer into the library's error for the step's message key.
//
//     const tqRows rows = tqStep(u"IDS_GET_ALL_PACKAGE_ERROR", tqCause::dropped,
//                                [&] { return tqSelectRows(_database, page); });
//
// Every step that has a key says, in the call, whether the error keeps what
// failed as its cause: tqCause::kept where the operation reports the
// server's error behind its message (an operator can read why the rights
// could not be stored), tqCause::dropped where it promises an error without
// one. A step without a key needs nothing: the mapping layer's exception
// then passes on to the caller as raised. Where a body cannot well be a
// lambda, the catch says the same with tqStepError:
//
//     } catch (const tqorm::tqORMException& e) {
//         throw tqStepError(u"IDS_CLEAR_LOG_ERROR", tqCause::dropped, e);
//     }
//
// A step whose failure the operation answers on purpose with a fixed value
// (its header says so: a list that cannot be read is empty, a name that
// cannot be looked up is not taken) says so with tqIgnoringFailure, naming
// the class of failure it ignores: the mapping layer's exception where the
// contract names a failing statement (or "no row"), cpp::lang::Exception
// only where it names any failure of the step:
//
//     return tqIgnoringFailure<tqorm::tqORMException>(false, [&] { return group.tryFind(); });
//
// Everywhere else a failing statement is never taken for "no row": a read
// where only "no row" means absent uses tryGet / tryFind / tqTryReadRow
// and lets the failure raise, through tqStep where the step has a key. An
// operation whose callers catch the library's plain exception only passes
// the mapping layer's failures on through tqWithPlainErrors.
#pragma once

#include <type_traits>
#include <utility>

#include "corra/exception.h"
#include "corra/string.h"
#include "relmap/exception.h"

// Whether a step's error carries the failure behind it (getCause()).
enum class tqCause {
    // The mapping layer's exception (the server's message and error
    // number, or the layer's "no row") becomes the error's cause.
    kept,
    // No cause, with one exception: a lost lock conflict (deadlock 1213,
    // lock wait timeout 1205, tqorm::tqIsLockConflict) always travels as
    // the cause, so that a caller's transaction runner, or the host, tells a
    // failure worth running again from any other.
    dropped,
};

// Whether `failure` or one of its causes is a lost lock conflict
// (tqorm::tqIsLockConflict).
bool tqTellsLockConflict(const cpp::lang::Exception& failure);

// The library's error for `key` (tqCatalogueError: the catalogue text of
// the key, formatted with `value` for a "%s" in it, NO_MAPPED_ERROR_ID) in
// place of the failure `failure`, with or without `failure` as its cause as
// `cause` says.
cpp::lang::Exception tqStepError(const cpp::lang::String& key, tqCause cause, const cpp::lang::Exception& failure,
                                 const cpp::lang::String& value = cpp::lang::String::EMPTY);

// Runs one step of an operation and returns what `body` returns. When body
// raises the mapping layer's exception (tqorm::tqORMException: a failing
// statement or row operation, a value that does not fit its column, "no
// row" from get / find), tqStepError(key, cause, that exception) is raised
// instead. Anything else body raises passes on unchanged: a catalogue error
// of its own (a broken business rule, "not found"), the key of a step
// inside it, a lock conflict already raised as the cause of a catalogue
// error by tqRunTransaction.
//
// Around a tqRunTransaction, the step maps what the runner finally raises:
// the runner has already run the body again for a lost conflict.
template <typename Body>
auto tqStep(const cpp::lang::String& key, tqCause cause, Body&& body) -> decltype(body()) {
    try {
        return std::forward<Body>(body)();
    } catch (const tqorm::tqORMException& e) {
        throw tqStepError(key, cause, e);
    }
}

// The same for a key whose text takes a value ("%s").
template <typename Body>
auto tqStep(const cpp::lang::String& key, const cpp::lang::String& value, tqCause cause, Body&& body)
    -> decltype(body()) {
    try {
        return std::forward<Body>(body)();
    } catch (const tqorm::tqORMException& e) {
        throw tqStepError(key, cause, e, value);
    }
}

// Runs a step whose failure the operation ignores on purpose, as its
// contract says, and returns what `body` returns; when body raises a
// `Failure`, the class the contract names, `onFailure` converted to that
// type instead:
// - tqorm::tqORMException: a failing statement or row operation, "no row"
//   from get / find. The library's own errors raised inside body (the key
//   of a step in it, a broken business rule, a host text refused as too
//   long) pass on to the caller.
// - cpp::lang::Exception: any failure of the step, those errors included.
// A lost lock conflict (tqTellsLockConflict) is never ignored: it passes on
// as raised, so that a transaction the server has given up is not taken
// for one that goes on. Anything else passes on too.
template <typename Failure, typename Fallback, typename Body>
auto tqIgnoringFailure(Fallback&& onFailure, Body&& body) -> decltype(body()) {
    static_assert(std::is_base_of<cpp::lang::Exception, Failure>::value, "a failure of the library's classes");
    try {
        return std::forward<Body>(body)();
    } catch (const Failure& e) {
        if (tqTellsLockConflict(e)) throw;
        return std::forward<Fallback>(onFailure);
    }
}

// The same for a step without a value: its failure ends the step, and the
// operation goes on as if it had done nothing more. `noted` is given the
// failure ignored (to keep it in the system log) and must not raise.
template <typename Failure, typename Body, typename Noted,
          typename = std::enable_if_t<std::is_invocable<Noted&, const Failure&>::value>>
void tqIgnoringFailure(Body&& body, Noted&& noted) {
    static_assert(std::is_base_of<cpp::lang::Exception, Failure>::value, "a failure of the library's classes");
    try {
        std::forward<Body>(body)();
    } catch (const Failure& e) {
        if (tqTellsLockConflict(e)) throw;
        noted(e);
    }
}

template <typename Failure, typename Body>
void tqIgnoringFailure(Body&& body) {
    tqIgnoringFailure<Failure>(std::forward<Body>(body), [](const Failure&) {});
}

// The mapping layer's failure raised again as the library's plain
// exception (cpp::lang::Exception with the same message, error id and
// cause, no longer of the mapping layer's class), for the operations whose
// callers catch the library's exception only. Runs `body` and returns what
// it returns; anything else body raises passes on unchanged.
cpp::lang::Exception tqPlainError(const tqorm::tqORMException& failure);

template <typename Body>
auto tqWithPlainErrors(Body&& body) -> decltype(body()) {
    try {
        return std::forward<Body>(body)();
    } catch (const tqorm::tqORMException& e) {
        throw tqPlainError(e);
    }
}
