// tqStep: the mapping layer's failure becomes the step's key, its cause kept
// or dropped as the call says (a lost lock conflict always kept); anything
// else passes on unchanged. tqIgnoringFailure: a failure of the class the
// operation names answered with a fixed value. tqWithPlainErrors: the
// mapping layer's failure as the library's plain exception.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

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

// Runs each form of tqIgnoringFailure<Failure> (a value, a step without
// one, a step whose failure is noted) on a body that raises as `fail` does;
// checks that each gave its fallback (noting the failure) when `ignored`,
// and otherwise let the failure reach the caller as raised.
template <typename Failure>
void expectIgnored(const std::function<void()>& fail, bool ignored) {
    const Raised raised = raisedBy(fail);
    std::vector<std::string> noted;
    const std::function<void()> forms[] = {
        [&] {
            EXPECT_EQ(int64_t{-1}, tqIgnoringFailure<Failure>(-1, [&] {
                          fail();
                          return int64_t{7};
                      }));
        },
        [&] { tqIgnoringFailure<Failure>(fail); },
        [&] { tqIgnoringFailure<Failure>(fail, [&](const Failure& e) { noted.push_back(u8(e.getMessage())); }); },
    };
    for (const auto& form : forms) {
        if (ignored) {
            EXPECT_NO_THROW(form());
        } else {
            const Raised passed = raisedBy(form);
            EXPECT_EQ(raised.message, passed.message);
            EXPECT_EQ(raised.orm, passed.orm);
            EXPECT_EQ(raised.causeId, passed.causeId);
        }
    }
    EXPECT_EQ(ignored ? std::vector<std::string>{raised.message} : std::vector<std::string>{}, noted);
}

// A failure the operation ignores on purpose gives the fallback only when it
// is of the class the call names: the mapping layer's class leaves the
// library's own errors (an inner step's key, a broken rule) to the caller,
// the library's exception takes them too. A lost lock conflict, and what is
// not the library's exception, always pass on.
TEST(IgnoringFailure, OnlyTheNamedClassGivesTheFallback) {
    EXPECT_EQ(int64_t{7}, tqIgnoringFailure<tqorm::tqORMException>(0, [] { return int64_t{7}; }));
    EXPECT_EQ(int64_t{7}, tqIgnoringFailure<cpp::lang::Exception>(0, [] { return int64_t{7}; }));
    const tqorm::tqORMException server(String(u"no table"), 1146);
    const tqorm::tqORMException conflict(String(u"deadlock"), tqorm::TQ_ERR_DEADLOCK);
    enum Ignored { BY_BOTH, BY_ANY_ONLY, BY_NEITHER };
    const struct {
        const char* label;
        std::function<void()> fail;
        Ignored ignored;
    } cases[] = {
        {"server error", [&] { throw server; }, BY_BOTH},
        {"no row", [] { throw tqorm::tqORMException(String(u"no row"), tqorm::TQ_ERR_NO_ROW); }, BY_BOTH},
        {"an inner step's key", [] { throw tqCatalogueError(u"IDS_MEDIA_NOT_EXISTS"); }, BY_ANY_ONLY},
        {"an inner step's key caused by the server",
         [&] { throw tqStepError(kKey, tqCause::kept, server); }, BY_ANY_ONLY},
        {"a text that is no number", [] { throw cpp::lang::FormatException(String(u"not a number")); }, BY_ANY_ONLY},
        {"deadlock", [&] { throw conflict; }, BY_NEITHER},
        {"lock wait", [] { throw tqorm::tqORMException(String(u"wait"), tqorm::TQ_ERR_LOCK_WAIT_TIMEOUT); },
         BY_NEITHER},
        {"a key caused by a conflict", [&] { throw tqStepError(kKey, tqCause::dropped, conflict); }, BY_NEITHER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        {
            SCOPED_TRACE("the mapping layer's class");
            expectIgnored<tqorm::tqORMException>(c.fail, c.ignored == BY_BOTH);
        }
        {
            SCOPED_TRACE("the library's exception");
            expectIgnored<cpp::lang::Exception>(c.fail, c.ignored != BY_NEITHER);
        }
    }
    const auto notOurs = []() -> int { throw std::runtime_error("not ours"); };
    EXPECT_THROW(tqIgnoringFailure<tqorm::tqORMException>(0, notOurs), std::runtime_error);
    EXPECT_THROW(tqIgnoringFailure<cpp::lang::Exception>(0, notOurs), std::runtime_error);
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
