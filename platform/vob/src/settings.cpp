/*
 * Keeps two process-wide values, a port and a reply-wait cap in milliseconds, each in a
 * function-local atomic that is seeded from an environment variable on first use and can later be
 * overwritten by the setters, which map bad input to the seed's own unset value: 0 for the port,
 * -1 for the wait.
 */
#include "vob/settings.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// The environment's value of `name` when it is a whole decimal number within
// [low, high]; `fallback` otherwise.
int32_t fromEnvironment(const char* name, long low, long high, int32_t fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // Text such as "80x" leaves end on the x, and "70000" for the port is above 65535; both give
    // the fallback.
    if (errno != 0 || *end != '\0' || value < low || value > high) return fallback;
    return static_cast<int32_t>(value);
}

std::atomic<int32_t>& port() {
    static std::atomic<int32_t> value{fromEnvironment("KELVO_VOB_PORT", 1, 65535, 0)};
    return value;
}

std::atomic<int32_t>& replyWait() {
    static std::atomic<int32_t> value{
        fromEnvironment("KELVO_VOB_REPLY_WAIT_MS", 0, INT32_MAX, -1)};
    return value;
}

}  // namespace

int32_t tqVobSettings::getPort() { return port().load(); }

void tqVobSettings::setPort(int32_t value) { port().store(value >= 1 && value <= 65535 ? value : 0); }

int32_t tqVobSettings::getReplyWaitMs() { return replyWait().load(); }

void tqVobSettings::setReplyWaitMs(int32_t milliseconds) {
    replyWait().store(milliseconds < 0 ? -1 : milliseconds);
}
