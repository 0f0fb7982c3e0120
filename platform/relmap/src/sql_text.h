// Small pieces of SQL text the layer writes on its hot paths (statements
// rendered per call, rows loaded per value). Internal to the mapping layer.
#pragma once

#include <cstdint>
#include <string>

#include "corra/string.h"
#include "relmap/field.h"

namespace tqorm {

// Appends `name` (tqQuoteIdentifier): raises tqORMException, appending
// nothing, for a name that is not a plain identifier.
void tqAppendQuotedIdentifier(std::u16string& out, const cpp::lang::String& name);

// Appends `table`.`column`: the names were checked to be plain identifiers
// when the definition was built, and a definition never changes after.
inline void tqAppendFullName(std::u16string& out, const tqFieldType& type) {
    out += u'`';
    out += type.getTableName().str();
    out += u"`.`";
    out += type.getColumnName().str();
    out += u'`';
}

// Parses the n units at s when they are an integer written exactly as the layer renders
// numbers itself (String::toString): an optional minus, no leading zero, no
// "-0", within the 32-bit or 64-bit range. Such a text renders back to
// itself, so it can be kept instead of being rendered anew. Anything else
// gives false; the callers then take the general path (which accepts more
// forms, or raises).
inline bool tqParseCanonicalInteger(const char16_t* s, std::size_t n, bool int32, int64_t& value) {
    const bool negative = n > 0 && s[0] == u'-';
    std::size_t i = negative ? 1 : 0;
    if (i == n || n - i > 19) return false;
    if (s[i] == u'0') {
        value = 0;
        return n == 1;
    }
    uint64_t magnitude = 0;
    for (; i < n; ++i) {
        const char16_t c = s[i];
        if (c < u'0' || c > u'9') return false;
        magnitude = magnitude * 10 + static_cast<uint64_t>(c - u'0');  // 19 digits always fit
    }
    const uint64_t max = int32 ? uint64_t{2147483647} : uint64_t{9223372036854775807};
    if (magnitude > max + (negative ? 1 : 0)) return false;
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

inline bool tqParseCanonicalInteger(const cpp::lang::String& text, bool int32, int64_t& value) {
    return tqParseCanonicalInteger(text.getBuffer(), text.getLength(), int32, value);
}

}  // namespace tqorm
