// Decimal text of 32- and 64-bit integers.
#pragma once

#include <cstdint>

#include "corra/string.h"

namespace cpp {
namespace lang {

class Int {
public:
    // Strict decimal: an optional '-' or '+', then one or more ASCII digits,
    // nothing else (no spaces, no hexadecimal, not empty). Leading zeros are
    // allowed. Text that is not such a number, or a number outside the int32
    // range, raises cpp::lang::FormatException whose message quotes the text.
    static int32_t getValue(const String& text);
    // Plain decimal, '-' for negative numbers.
    static String toString(int32_t value);
};

class Int64 {
public:
    static constexpr int64_t MAX_VALUE = INT64_MAX;
    // As Int::getValue, for the int64 range.
    static int64_t getValue(const String& text);
    static String toString(int64_t value);
};

}  // namespace lang
}  // namespace cpp
