#include "sql_text.h"

#include <cstring>

#include "corra/number.h"
#include "relmap/exception.h"

namespace tqorm {

using cpp::lang::String;

String tqTextOfUtf8(const char* utf8, std::size_t n) {
    // No byte gives more than one unit: a short value is converted on the
    // stack and copied once into its text, a long one straight into it.
    constexpr std::size_t kOnStack = 128;
    if (n <= kOnStack) {
        char16_t units[kOnStack];
        return String(units, String::convertFromUtf8(utf8, n, units));
    }
    std::u16string text(n, u'\0');
    text.resize(String::convertFromUtf8(utf8, n, &text[0]));
    return String(std::move(text));
}

namespace {

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

void tqUtf8Of(const String& text, std::string& out) {
    const char16_t* const p = text.getBuffer();
    const std::size_t n = text.getLength();
    // The ASCII start (usually all of an SQL statement), four units at a time.
    out.resize(n);
    char* const o = &out[0];
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint64_t units;
        std::memcpy(&units, p + i, sizeof units);
        if ((units & 0xFF80FF80FF80FF80ull) != 0) break;
        for (std::size_t k = 0; k < 4; ++k) o[i + k] = static_cast<char>(p[i + k]);
    }
    for (; i < n && p[i] < 0x80; ++i) o[i] = static_cast<char>(p[i]);
    if (i == n) return;
    out.resize(i);
    for (; i < n; ++i) {
        uint32_t c = p[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // a lone surrogate has no UTF-8 form
        }
        appendUtf8(out, c);
    }
}

void tqAppendTypedLiteral(std::u16string& out, const tqFieldType& type, const String& value) {
    if (type.getValueType() == FT_TEXT) {
        tqAppendQuotedText(out, value);
        return;
    }
    // A number already written as it would be rendered (a key taken from a
    // loaded member, say) is its own literal.
    int64_t number = 0;
    if (tqParseCanonicalInteger(value, false, number)) {
        out += value.str();
        return;
    }
    try {
        out += String::toString(cpp::lang::Int64::getValue(value.trim())).str();
    } catch (const cpp::lang::FormatException& e) {
        throw tqORMException(
            String::format(u"column %s takes a number, not \"%s\"", type.getColumnName(), value), e,
            TQ_ERR_BAD_VALUE);
    }
}

}  // namespace tqorm
