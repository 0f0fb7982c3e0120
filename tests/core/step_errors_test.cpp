// tqStep: the mapping layer's failure becomes the step's key, its cause kept
// or dropped as the call says (a lost lock conflict always kept); anything
// else passes on unchanged. tqIgnoringFailure: a failure the operation
// answers with a fixed value. tqWithPlainErrors: the mapping layer's
// failure as the library's plain exception.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "core/library.h"
#include "core/step_errors.h"
#include "corra/exception.h"
#include "relmap/exception.h"

namespace {

using cpp::lang::String;

const char16_t* const kKey = u"IDS_DEL_UPDATE_LOG_ERROR";

std::string u8(const String& s) { return s.toUtf8(); }

// What a step raised: its message, whether it had a cause and the cause's id.
struct Raised {
    std::string message;
    bool orm = false;
    int causeId = 0;  // 0: no cause
};

template <typename F>
Raised raisedBy(F&& f) {
    try {
        f();
    } catch (const tqorm::tqORMException& e) {
        return {u8(e.getMessage()), true, e.getCause() != nullptr ? e.getCause()->getErrorId() : 0};
    } catch (const cpp::lang::Exception& e) {
        return {u8(e.getMessage()), false, e.getCause() != nullptr ? e.getCause()->getErrorId() : 0};
    }
    ADD_FAILURE() << "nothing raised";
    return {};
}

TEST(Step, ReturnsWhatTheBodyReturns) {
    EXPECT_EQ(42, tqStep(kKey, tqCause::dropped, [] { return 42; }));
    int runs = 0;
    tqStep(kKey, tqCause::kept, [&] { ++runs; });
    EXPECT_EQ(1, runs);
}

TEST(Step, TheMappingLayersFailureBecomesTheKey) {
    const std::string text = u8(tqLoadString(kKey));
    const struct {
        const char* label;
        tqCause cause;
        int failureId;
        int causeId;
    } cases[] = {
        {"server error, dropped", tqCause::dropped, 1146, 0},
        {"server error, kept", tqCause::kept, 1146, 1146},
        {"no row, kept", tqCause::kept, tqorm::TQ_ERR_NO_ROW, tqorm::TQ_ERR_NO_ROW},
        {"deadlock, dropped", tqCause::dropped, tqorm::TQ_ERR_DEADLOCK, tqorm::TQ_ERR_DEADLOCK},
        {"lock wait, dropped", tqCause::dropped, tqorm::TQ_ERR_LOCK_WAIT_TIMEOUT, tqorm::TQ_ERR_LOCK_WAIT_TIMEOUT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Raised r = raisedBy([&] {
            tqStep(kKey, c.cause, [&] { throw tqorm::tqORMException(String(u"server says no"), c.failureId); });
        });
        EXPECT_FALSE(r.orm);
        EXPECT_EQ(text, r.message);
        EXPECT_EQ(c.causeId, r.causeId);
    }
}

// A conflict that already travels as the cause of another error counts too.
TEST(Step, AConflictBehindAnotherErrorIsKept) {
    const tqorm::tqORMException conflict(String(u"deadlock"), tqorm::TQ_ERR_DEADLOCK);
    const Raised r = raisedBy([&] {
        tqStep(kKey, tqCause::dropped,
               [&] { throw tqorm::tqORMException(String(u"later statement"), conflict, tqorm::TQ_ERR_DEADLOCK); });
    });
    EXPECT_EQ(tqorm::TQ_ERR_DEADLOCK, r.causeId);
    EXPECT_TRUE(tqTellsLockConflict(tqStepError(kKey, tqCause::dropped, conflict)));
    EXPECT_FALSE(tqTellsLockConflict(tqStepError(kKey, tqCause::kept, tqorm::tqORMException(String(u"x"), 1146))));
}

// Errors of the library's own (a business rule, an inner step's key) and
// other exceptions pass on unchanged.
TEST(Step, OtherErrorsPassOn) {
    const Raised inner = raisedBy([] {
        tqStep(kKey, tqCause::kept, [] {
            tqStep(u"IDS_INSERT_UPDATE_LOG_ERROR", tqCause::dropped,
                   [] { throw tqorm::tqORMException(String(u"inner"), 1062); });
        });
    });
    EXPECT_EQ(u8(tqLoadString(u"IDS_INSERT_UPDATE_LOG_ERROR")), inner.message);
    EXPECT_EQ(0, inner.causeId);

    const Raised own =
        raisedBy([] { tqStep(kKey, tqCause::kept, [] { throw tqCatalogueError(u"IDS_MEDIA_NOT_EXISTS"); }); });
    EXPECT_EQ(u8(tqLoadString(u"IDS_MEDIA_NOT_EXISTS")), own.message);

    EXPECT_THROW(tqStep(kKey, tqCause::kept, [] { throw cpp::lang::FormatException(String(u"not a number")); }),
                 cpp::lang::FormatException);
}

// The form for a key whose text takes a value.
TEST(Step, AKeyWithAValue) {
    const Raised r = raisedBy([] {
        tqStep(u"IDS_CONSOLE_CONFIG_NOT_EXIST", String(u"/etc/x"), tqCause::kept,
               [] { throw tqorm::tqORMException(String(u"no"), 2002); });
    });
    EXPECT_EQ(u8(String::format(tqLoadString(u"IDS_CONSOLE_CONFIG_NOT_EXIST"), String(u"/etc/x"))), r.message);
    EXPECT_EQ(2002, r.causeId);
}

// A failure the operation ignores on purpose gives the fallback, whatever
// raised it; a lost lock conflict, and what is not the library's
// exception, pass on.
TEST(IgnoringFailure, AFailureGivesTheFallbackAndAConflictPassesOn) {
    EXPECT_EQ(int64_t{7}, tqIgnoringFailure(0, [] { return int64_t{7}; }));
    const tqorm::tqORMException conflict(String(u"deadlock"), tqorm::TQ_ERR_DEADLOCK);
    const struct {
        const char* label;
        std::function<void()> fail;
        bool ignored;
    } cases[] = {
        {"server error", [] { throw tqorm::tqORMException(String(u"no table"), 1146); }, true},
        {"no row", [] { throw tqorm::tqORMException(String(u"no row"), tqorm::TQ_ERR_NO_ROW); }, true},
        {"an inner step's key", [] { throw tqCatalogueError(u"IDS_MEDIA_NOT_EXISTS"); }, true},
        {"deadlock", [] { throw tqorm::tqORMException(String(u"deadlock"), tqorm::TQ_ERR_DEADLOCK); }, false},
        {"lock wait", [] { throw tqorm::tqORMException(String(u"wait"), tqorm::TQ_ERR_LOCK_WAIT_TIMEOUT); }, false},
        {"a key caused by a conflict", [&] { throw tqStepError(kKey, tqCause::dropped, conflict); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.ignored) {
            EXPECT_EQ(int64_t{-1}, tqIgnoringFailure(-1, [&] {
                          c.fail();
                          return int64_t{7};
                      }));
            bool ranThrough = true;
            tqIgnoringFailure([&] {
                c.fail();
                ranThrough = false;
            });
            EXPECT_TRUE(ranThrough);
        } else {
            try {
                tqIgnoringFailure(false, [&] {
                    c.fail();
                    return true;
                });
                ADD_FAILURE() << "ignored";
            } catch (const cpp::lang::Exception& e) {
                EXPECT_TRUE(tqTellsLockConflict(e));
            }
            EXPECT_THROW(tqIgnoringFailure(c.fail), cpp::lang::Exception);
        }
    }
    EXPECT_THROW(tqIgnoringFailure(0, []() -> int { throw std::runtime_error("not ours"); }), std::runtime_error);
}

// The mapping layer's failure becomes the library's plain exception with
// the same message, error id and cause; the library's own errors pass on.
TEST(PlainErrors, TheMappingLayersFailureLosesItsClassOnly) {
    EXPECT_EQ(3, tqWithPlainErrors([] { return 3; }));
    const tqorm::tqORMException server(String(u"server says no"), 1146);
    for (const tqorm::tqORMException& failure :
         {server, tqorm::tqORMException(String(u"later statement"), server, 1205)}) {
        SCOPED_TRACE(u8(failure.getMessage()));
        try {
            tqWithPlainErrors([&] { throw failure; });
            ADD_FAILURE() << "nothing raised";
        } catch (const tqorm::tqORMException&) {
            ADD_FAILURE() << "still the mapping layer's class";
        } catch (const cpp::lang::Exception& e) {
            EXPECT_EQ(u8(failure.getMessage()), u8(e.getMessage()));
            EXPECT_EQ(failure.getErrorId(), e.getErrorId());
            EXPECT_EQ(failure.getCause() != nullptr, e.getCause() != nullptr);
            if (e.getCause() != nullptr) {
                EXPECT_EQ(1146, e.getCause()->getErrorId());
            }
        }
    }
    const Raised own = raisedBy([] { tqWithPlainErrors([] { throw tqCatalogueError(kKey); }); });
    EXPECT_EQ(u8(tqLoadString(kKey)), own.message);
}

}  // namespace
