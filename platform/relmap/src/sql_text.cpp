#include "sql_text.h"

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

int64_t tqInt64OfRowText(const String& text, std::size_t position) {
    try {
        return cpp::lang::Int64::getValue(text);
    } catch (const cpp::lang::FormatException& e) {
        throw tqORMException(String::format(u"value %d of the row is not a number", static_cast<long long>(position)),
                             e, TQ_ERR_BAD_VALUE);
    }
}

}  // namespace tqorm
