#include "core/column_text.h"

#include "core/library.h"
#include "relmap/exception.h"

namespace {

// An unbounded text column (LONGTEXT) holds this many bytes.
constexpr std::size_t kTextColumnBytes = 4294967295u;
// A UTF-16 unit is at most three bytes of UTF-8 (a surrogate pair, two
// units, is four): a text of at most this many units fits any unbounded
// column without counting.
constexpr std::size_t kUnitsThatAlwaysFit = kTextColumnBytes / 3;

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Length in UTF-16 units of the character at i.
std::size_t unitsAt(const std::u16string& s, std::size_t i) {
    return isHighSurrogate(s[i]) && i + 1 < s.size() && isLowSurrogate(s[i + 1]) ? 2 : 1;
}

// Bytes of the character at i in UTF-8 (a lone surrogate is written as
// U+FFFD, three bytes).
std::size_t utf8Bytes(const std::u16string& s, std::size_t i) {
    const char16_t c = s[i];
    if (unitsAt(s, i) == 2) return 4;
    if (c < 0x80) return 1;
    if (c < 0x800) return 2;
    return 3;
}

const tqorm::tqFieldType& textColumnOf(const tqorm::tqField& column) {
    if (column.type == nullptr || column.type->getValueType() != tqorm::FT_TEXT) {
        throw tqorm::tqORMException(cpp::lang::String(u"a text length is checked against a bound text column"),
                                    tqorm::TQ_ERR_USAGE);
    }
    return *column.type;
}

// The number of UTF-16 units of the longest prefix that fits: a VARCHAR
// counts characters, an unbounded column bytes.
std::size_t fittingUnits(const std::u16string& s, const tqorm::tqFieldType& type) {
    const bool bytes = type.getLength() == 0;
    if (bytes && s.size() <= kUnitsThatAlwaysFit) return s.size();
    const std::size_t limit = bytes ? kTextColumnBytes : static_cast<std::size_t>(type.getLength());
    std::size_t used = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t cost = bytes ? utf8Bytes(s, i) : 1;
        if (used + cost > limit) break;
        used += cost;
        i += unitsAt(s, i);
    }
    return i;
}

}  // namespace

std::size_t tqCharCount(const cpp::lang::String& text) {
    const std::u16string& s = text.str();
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); i += unitsAt(s, i)) ++count;
    return count;
}

bool tqFitsColumn(const cpp::lang::String& text, const tqorm::tqField& column) {
    return fittingUnits(text.str(), textColumnOf(column)) == text.getLength();
}

cpp::lang::String tqFitColumn(const cpp::lang::String& text, const tqorm::tqField& column) {
    const std::size_t units = fittingUnits(text.str(), textColumnOf(column));
    return units == text.getLength() ? text : text.substring(0, units);
}

void tqRequireFits(const cpp::lang::String& text, const tqorm::tqField& column, const cpp::lang::String& key) {
    if (!tqFitsColumn(text, column)) throw tqCatalogueError(key);
}

void tqRequireFits(std::initializer_list<tqColumnText> texts, const cpp::lang::String& key) {
    for (const tqColumnText& text : texts) tqRequireFits(text.first, text.second, key);
}
