#include <cstdint>
#include <cstdlib>

#include "corra/exception.h"
#include "nodebook/nodebook.h"

using cpp::lang::Exception;
using cpp::lang::String;

namespace {

// The environment variable `name` as a decimal number from 0 to `max`;
// `fallback` when it is unset. Anything but plain digits within the range,
// the empty text included, raises naming the variable.
int64_t decimalSetting(const char* name, int64_t max, int64_t fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr) return fallback;
    bool valid = *text != '\0';
    int64_t value = 0;
    for (const char* p = text; valid && *p != '\0'; ++p) {
        const int digit = *p - '0';
        valid = digit >= 0 && digit <= 9 && value <= (max - digit) / 10;
        if (valid) value = value * 10 + digit;
    }
    if (!valid) {
        throw Exception(String::format(
            u"The deployment setting %s is '%s'; it must be a decimal number from 0 to %s.", name,
            text, max));
    }
    return value;
}

}  // namespace

tqDefSvrInfo tqGetDefSvrInfo() {
    tqDefSvrInfo info;
    // An empty account is a deliberate choice (no default server), so only
    // an unset variable falls back to the built-in account.
    const char* account = std::getenv("KELVO_DEFAULT_ACCOUNT");
    info.accountName = account != nullptr ? String::fromUtf8(account) : String(u"enterprise");
    info.serviceDays = static_cast<int32_t>(decimalSetting("KELVO_DEFAULT_SERVICE_DAYS", INT32_MAX, 365));
    info.space = decimalSetting("KELVO_DEFAULT_SPACE", INT64_MAX, int64_t{1} << 40);
    return info;
}
