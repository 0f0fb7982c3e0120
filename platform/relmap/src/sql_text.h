// Small pieces of SQL text the layer writes on its hot paths (statements
// rendered per call, rows loaded per value). Internal to the mapping layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corra/string.h"
#include "relmap/field.h"

namespace tqorm {

// Appends `name` (tqQuoteIdentifier): raises tqORMException, appending
// nothing, for a name that is not a plain identifier.
void tqAppendQuotedIdentifier(std::u16string& out, const cpp::lang::String& name);

// Appends `text` quoted and escaped (tqQuoteText).
void tqAppendQuotedText(std::u16string& out, const cpp::lang::String& text);

// Appends `table`.`column`: the names were checked to be plain identifiers
// when the definition was built, and a definition never changes after.
inline void tqAppendFullName(std::u16string& out, const tqFieldType& type) { out += type.getFullName().str(); }

// Parses the n units at s (UTF-16 units, or the bytes of a UTF-8 text) when
// they are an integer written exactly as the layer renders numbers itself
// (String::toString): an optional minus, no leading zero, no "-0", within
// the 32-bit or 64-bit range. Such a text renders back to itself, so it can
// be kept instead of being rendered anew. Anything else gives false; the
// callers then take the general path (which accepts more forms, or raises).
template <typename Unit>
bool tqParseCanonicalInteger(const Unit* s, std::size_t n, bool int32, int64_t& value) {
    const bool negative = n > 0 && s[0] == '-';
    std::size_t i = negative ? 1 : 0;
    if (i == n || n - i > 19) return false;
    if (s[i] == '0') {
        value = 0;
        return n == 1;
    }
    uint64_t magnitude = 0;
    for (; i < n; ++i) {
        const Unit c = s[i];
        if (c < '0' || c > '9') return false;
        magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');  // 19 digits always fit
    }
    const uint64_t max = int32 ? uint64_t{2147483647} : uint64_t{9223372036854775807};
    if (magnitude > max + (negative ? 1 : 0)) return false;
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

inline bool tqParseCanonicalInteger(const cpp::lang::String& text, bool int32, int64_t& value) {
    return tqParseCanonicalInteger(text.getBuffer(), text.getLength(), int32, value);
}

// The text of n bytes of UTF-8, converted as String::fromUtf8 converts it;
// one allocation at most (none for a text that fits the String itself).
cpp::lang::String tqTextOfUtf8(const char* utf8, std::size_t n);

// The text of a select of `fields` (every column for none) from the table
// `source`, matching the condition `where`, limit 1: what a tqSelect of
// them renders for "mysql", written without one.
cpp::lang::String tqFirstMatchText(const std::vector<tqField*>& fields, const cpp::lang::String& source,
                                   const std::u16string& where);

// Appends `value` as an SQL literal of `type`'s column, as a comparison
// renders it: a text quoted and escaped; a number checked and written from
// the number (raises tqORMException, TQ_ERR_BAD_VALUE, for a text that is
// not one).
void tqAppendTypedLiteral(std::u16string& out, const tqFieldType& type, const cpp::lang::String& value);

// Value `position` of a row, not written the usual way (a sign, spaces,
// leading zeros), read as a 64-bit number; one that is none raises
// TQ_ERR_BAD_VALUE naming the position.
int64_t tqInt64OfRowText(const cpp::lang::String& text, std::size_t position);

}  // namespace tqorm
