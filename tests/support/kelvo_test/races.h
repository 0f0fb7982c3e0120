// Requests released at one moment, as a host's threads send them: for tests
// that two requests at once end as if they ran one after the other.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/library.h"
#include "corra/exception.h"
#include "kelvo_test/conflict_budget.h"
#include "relmap/exception.h"

namespace kelvo {
namespace test {

// How one request of a race ended.
struct RaceEnd {
    bool answered = false;     // returned without raising
    std::string message;       // the exception's message (empty when answered)
    std::string detail;        // the exception with its causes, for a failure's text
    bool noRow = false;        // the mapping layer's "no row"
    bool lockError = false;    // a lock conflict (or one as the cause) reached the caller

    // Refused with the library's error for `key`: its catalogue text.
    bool refusedWith(const char16_t* key) const {
        return !answered && message == tqLoadString(key).toUtf8();
    }
};

namespace race_detail {
inline bool anyLockConflict(const cpp::lang::Exception& e) {
    for (const cpp::lang::Exception* c = &e; c != nullptr; c = c->getCause()) {
        if (tqorm::tqIsLockConflict(*c)) return true;
    }
    return false;
}
}  // namespace race_detail

// Starts one thread per body, holds every one at a gate until all have
// started, then opens it so that the bodies run at the same moment; gives
// how each ended, in the order of `bodies`.
inline std::vector<RaceEnd> raceTogether(const std::vector<std::function<void()>>& bodies) {
    std::mutex mutex;
    std::condition_variable gate;
    std::size_t waiting = 0;
    bool open = false;
    std::vector<RaceEnd> ends(bodies.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        threads.emplace_back([&, i] {
            {
                std::unique_lock<std::mutex> lock(mutex);
                if (++waiting == bodies.size()) {
                    open = true;
                    gate.notify_all();
                }
                gate.wait(lock, [&] { return open; });
            }
            RaceEnd& end = ends[i];
            try {
                bodies[i]();
                end.answered = true;
            } catch (const cpp::lang::Exception& e) {
                end.message = e.getMessage().toUtf8();
                end.detail = e.toString().toUtf8();
                end.noRow = tqorm::tqIsNoRow(e);
                end.lockError = race_detail::anyLockConflict(e);
            } catch (const std::exception& e) {
                end.message = end.detail = e.what();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    return ends;
}

// The same body on `threads` threads at once; thread t runs body(t).
inline std::vector<RaceEnd> raceTogether(int threads, const std::function<void(int)>& body) {
    std::vector<std::function<void()>> bodies;
    for (int t = 0; t < threads; ++t) bodies.push_back([&body, t] { body(t); });
    return raceTogether(bodies);
}

// A crowd: as many requests at once as a console service sends after a
// restart, when its agents, media servers and tenants' consoles come back
// together.
constexpr int kCrowd = 32;
// Rounds of a crowd case, each on fresh names or fresh owners.
constexpr int kCrowdRounds = 4;

// While it lives, a transaction lost to a lock conflict is not run again:
// the conflict reaches the caller, so that a crowd whose requests deadlock
// fails the test instead of passing once the losers' second runs do.
class EachRunOnce {
public:
    EachRunOnce() = default;

private:
    ConflictBudget none_{std::chrono::milliseconds(0)};
};

// A test failure's text for the ends of a race: one line per request.
inline std::string describe(const std::vector<RaceEnd>& ends) {
    std::string text;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        text += "request " + std::to_string(i) + ": " + (ends[i].answered ? "answered" : ends[i].detail) + "\n";
    }
    return text;
}

// Every request of `ends` ended without a lock error, and each that did not
// answer was refused as `refused` says (with no `refused`, every request
// must answer); gives how many answered.
inline int answeredOrRefused(const std::vector<RaceEnd>& ends,
                             const std::function<bool(const RaceEnd&)>& refused = nullptr) {
    int answered = 0;
    for (const RaceEnd& end : ends) {
        EXPECT_FALSE(end.lockError) << describe(ends);
        if (end.answered) {
            ++answered;
        } else {
            EXPECT_TRUE(refused && refused(end)) << describe(ends);
        }
    }
    return answered;
}

// Refused with the library's error for `key`.
inline std::function<bool(const RaceEnd&)> refusedWithKey(const char16_t* key) {
    return [key](const RaceEnd& end) { return end.refusedWith(key); };
}

// A flag per request of a race, such as "it inserted the row", each in a
// byte of its own: the requests' threads write their own flags at once,
// which std::vector<bool> cannot take, as it packs the flags into shared
// words that every write reads and writes whole.
using RequestFlags = std::vector<char>;

// How many requests set their flag.
inline int flagged(const RequestFlags& flags) {
    return static_cast<int>(std::count_if(flags.begin(), flags.end(), [](char flag) { return flag != 0; }));
}

// The ids as a list of the form "1,2,3".
inline std::string idList(const std::vector<int64_t>& ids) {
    std::string list;
    for (const int64_t id : ids) list += (list.empty() ? "" : ",") + std::to_string(id);
    return list;
}

// `column IN (...)` of the ids, for the rows of a crowd's owners.
inline std::string inList(const std::string& column, const std::vector<int64_t>& ids) {
    return column + " IN (" + idList(ids) + ")";
}

// How the requests of a crowd case may meet on the server's locks, and so
// whether one that loses a lock conflict may be run again.
enum class Meeting {
    // Of distinct names or owners: none locks what another needs, so each
    // runs once (EachRunOnce) and a lock conflict fails the case.
    Apart,
    // Of one name, queued on their owner's row: they wait for each other
    // but never deadlock, so each runs once too.
    Queued,
    // Of one name or row, locked in no one order: a loser of a deadlock is
    // run again, as a host's call is.
    MayDeadlock,
};

// A crowd case: kCrowd requests released together, round after round.
// `Count` is what the case's count of rows gives (a text, or a number).
template <class Count = std::string>
struct CrowdCase {
    std::string what;
    // Fresh rows (owners, names) the round stands on, made before its
    // requests; empty where the round needs none.
    std::function<void(int round)> setup;
    // Request `t` of round `round`.
    std::function<void(int round, int t)> request;
    // The key every request but the one that answered is refused with, for
    // requests of one name; null where every request answers.
    const char16_t* existsKey;
    // The round's rows afterwards, and what they must come to.
    std::function<Count(int round)> rows;
    Count expected;
    // Whether the requests may meet, and a loser be run again.
    Meeting meets;
    // Checks of what the requests answered, after each round, where they
    // answer more than "done".
    std::function<void()> answers = nullptr;
};

// Runs every case, kCrowdRounds rounds each: every request answers, or
// (with an existsKey) one answers and every other is refused with it; none
// loses a lock conflict; the round's rows come to what the case expects.
template <class Count>
void runCrowd(const std::vector<CrowdCase<Count>>& cases) {
    for (const CrowdCase<Count>& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<EachRunOnce> once;
        if (c.meets != Meeting::MayDeadlock) once.emplace();
        for (int round = 0; round < kCrowdRounds; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            if (c.setup) c.setup(round);
            const auto ends = raceTogether(kCrowd, [&](int t) { c.request(round, t); });
            const int answered =
                answeredOrRefused(ends, c.existsKey != nullptr ? refusedWithKey(c.existsKey) : nullptr);
            EXPECT_EQ(answered, c.existsKey != nullptr ? 1 : kCrowd) << describe(ends);
            EXPECT_EQ(c.rows(round), c.expected);
            if (c.answers) c.answers();
        }
    }
}

}  // namespace test
}  // namespace kelvo
