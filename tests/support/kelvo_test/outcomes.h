// How a call under test must end, for the tables of cases that call many
// operations and check each one's ending the same way: it answers (raises
// nothing), it is refused with the library's error for a key, or the
// mapping layer's "no row" or another exception of it reaches the caller.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <functional>

#include "corra/exception.h"
#include "kelvo_test/manager_db.h"
#include "relmap/exception.h"

namespace kelvo {
namespace test {

// Runs the call it is given and checks how it ended; null for a call that
// must answer.
using Outcome = std::function<void(const std::function<void()>& call)>;

// The call answers: it raises nothing.
inline Outcome answers() { return nullptr; }

// The library's error for `key` (expectCatalogueError).
inline Outcome refusedWith(const char16_t* key) {
    return [key](const std::function<void()>& call) { expectCatalogueError(call, key); };
}

// The mapping layer's "no row" reaches the caller: the not-found answer of
// the lookups and by-id writes that pass it on.
inline Outcome refusedNoRow() {
    return [](const std::function<void()>& call) {
        try {
            call();
            ADD_FAILURE() << "no exception; expected the mapping layer's \"no row\"";
        } catch (const cpp::lang::Exception& e) {
            EXPECT_TRUE(tqorm::tqIsNoRow(e)) << e.toString().toUtf8();
        }
    };
}

// Any exception of the mapping layer reaches the caller.
inline Outcome passesMappingError() {
    return [](const std::function<void()>& call) { EXPECT_THROW(call(), tqorm::tqORMException); };
}

// Runs `call` and checks that it ends as `outcome` says.
inline void expectOutcome(const Outcome& outcome, const std::function<void()>& call) {
    if (outcome) {
        outcome(call);
        return;
    }
    try {
        call();
    } catch (const cpp::lang::Exception& e) {
        ADD_FAILURE() << "raised " << e.getMessage().toUtf8();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "raised " << e.what();
    } catch (...) {
        ADD_FAILURE() << "raised";
    }
}

}  // namespace test
}  // namespace kelvo
