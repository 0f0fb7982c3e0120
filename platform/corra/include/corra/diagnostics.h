// cpp::diagnostics::SystemLog: entries for the system log (syslog, facility
// user, ident "kelvo").
//
// The names of LogType clash with a macro of <syslog.h> (LOG_WARNING): a file
// that uses them must not include <syslog.h> before using them.
#pragma once

#include <mutex>

#include "corra/string.h"

namespace cpp {
namespace diagnostics {

class SystemLog {
public:
    enum LogType { LOG_INFORMATION = 0, LOG_WARNING = 1, LOG_ERROR = 2 };

    // The one instance of the process; it lives until the process ends.
    static SystemLog* getInstance();

    // Writes one entry: `format` and `args` as for cpp::lang::String::format.
    // `type` is a LogType; any other value is written as information. When
    // the system log cannot be reached the entry is lost silently. Safe to
    // call from several threads.
    template <typename... Args>
    void log(int type, const lang::String& format, const Args&... args) {
        write(type, lang::String::format(format, args...));
    }

    // The text of the last entry written, empty before the first.
    lang::String lastEntry() const;

    SystemLog(const SystemLog&) = delete;
    SystemLog& operator=(const SystemLog&) = delete;

private:
    SystemLog();
    void write(int type, const lang::String& text);

    mutable std::mutex mutex_;
    lang::String lastEntry_;
};

}  // namespace diagnostics
}  // namespace cpp
