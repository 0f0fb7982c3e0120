// Runs the same kind of call from many threads at once and collects what
// went wrong, for tests of operations under concurrent use.
#pragma once

#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "corra/exception.h"

namespace kelvo {
namespace test {

// Starts `threads` threads; thread t makes the calls call(t, 0) ..
// call(t, calls - 1) in order, each one whatever the one before it did.
// Gives one line per call that raised ("thread t call i: " and the
// exception's text with its causes), none when every call returned.
inline std::vector<std::string> runConcurrently(int threads, int calls, const std::function<void(int, int)>& call) {
    std::mutex mutex;
    std::vector<std::string> failures;
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
        running.emplace_back([&, t] {
            for (int i = 0; i < calls; ++i) {
                std::string failure;
                try {
                    call(t, i);
                } catch (const cpp::lang::Exception& e) {
                    failure = e.toString().toUtf8();
                } catch (const std::exception& e) {
                    failure = e.what();
                }
                if (failure.empty()) continue;
                std::lock_guard<std::mutex> lock(mutex);
                failures.push_back("thread " + std::to_string(t) + " call " + std::to_string(i) + ": " + failure);
            }
        });
    }
    for (std::thread& thread : running) thread.join();
    return failures;
}

}  // namespace test
}  // namespace kelvo
