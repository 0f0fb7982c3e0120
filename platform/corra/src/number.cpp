#include "corra/number.h"

#include <limits>

#include "corra/exception.h"

namespace cpp {
namespace lang {

namespace {

// Parses `text` into the range [min, max]. The value is built as a negative
// number so that the minimum, whose magnitude exceeds the maximum, needs no
// special case.
int64_t parseDecimal(const String& text, int64_t min, int64_t max, const char16_t* typeName) {
    const std::u16string& s = text.str();
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) {
        negative = s[i] == u'-';
        ++i;
    }
    if (i == s.size()) {
        throw FormatException(
            String::format(u"\"%s\" is not a decimal %s.", text, typeName));
    }
    const int64_t limit = negative ? min : -max;
    int64_t value = 0;
    bool outOfRange = false;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c < u'0' || c > u'9') {
            throw FormatException(
                String::format(u"\"%s\" is not a decimal %s.", text, typeName));
        }
        const int digit = c - u'0';
        // The next value, value * 10 - digit, stays >= limit exactly when
        // value >= ceil((limit + digit) / 10); for the negative quotient here
        // C++ division rounds towards zero, which is that ceiling.
        if (value < (limit + digit) / 10) outOfRange = true;
        if (!outOfRange) value = value * 10 - digit;
    }
    if (outOfRange) {
        throw FormatException(
            String::format(u"\"%s\" is outside the range of a %s.", text, typeName));
    }
    return negative ? value : -value;
}

}  // namespace

int32_t Int::getValue(const String& text) {
    return static_cast<int32_t>(parseDecimal(text, std::numeric_limits<int32_t>::min(),
                                             std::numeric_limits<int32_t>::max(),
                                             u"32-bit integer"));
}

String Int::toString(int32_t value) { return String::toString(value); }

int64_t Int64::getValue(const String& text) {
    return parseDecimal(text, std::numeric_limits<int64_t>::min(),
                        std::numeric_limits<int64_t>::max(), u"64-bit integer");
}

String Int64::toString(int64_t value) { return String::toString(value); }

}  // namespace lang
}  // namespace cpp
