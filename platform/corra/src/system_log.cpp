#include "corra/diagnostics.h"

namespace {
// Taken before <syslog.h> arrives: it defines LOG_WARNING as a macro, which
// would replace the enumerator's name below this point.
constexpr int kTypeWarning = cpp::diagnostics::SystemLog::LOG_WARNING;
constexpr int kTypeError = cpp::diagnostics::SystemLog::LOG_ERROR;
}  // namespace

#include <syslog.h>

namespace cpp {
namespace diagnostics {

namespace {

int priorityOf(int type) {
    switch (type) {
        case kTypeWarning: return LOG_WARNING;
        case kTypeError: return LOG_ERR;
        default: return LOG_INFO;
    }
}

}  // namespace

SystemLog* SystemLog::getInstance() {
    // Never destroyed, so objects torn down at exit can still log.
    static SystemLog* const instance = new SystemLog();
    return instance;
}

SystemLog::SystemLog() { openlog("kelvo", LOG_PID, LOG_USER); }

lang::String SystemLog::lastEntry() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastEntry_;
}

void SystemLog::write(int type, const lang::String& text) {
    const std::string utf8 = text.toUtf8();
    std::lock_guard<std::mutex> lock(mutex_);
    lastEntry_ = text;
    syslog(priorityOf(type), "%s", utf8.c_str());
}

}  // namespace diagnostics
}  // namespace cpp
