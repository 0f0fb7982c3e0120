/*
 * Implements String, a wrapper around a std::u16string text_, with UTF-8 conversion in both
 * directions, comparisons, searches, editing methods that return new Strings, decimal formatting
 * and a small printf-like formatter. UTF-8 decoding writes into a buffer sized to the byte count,
 * since no byte yields more than one unit, and then shrinks it. Both directions first convert
 * leading ASCII blocks, with SSE2 when available and with 64-bit word tests otherwise, and then go
 * on unit by unit. Invalid input becomes U+FFFD instead of raising an error. Case handling covers
 * ASCII letters only.
 */
#include "corra/string.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cpp {
namespace lang {

const String String::EMPTY;

namespace {

// Only A to Z are lowered; every other unit, including non-ASCII letters, is returned as is.
char16_t foldAscii(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Expects a code point no larger than 0x10FFFF; e.g. U+00E9 gives 0xC3 0xA9.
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

// ASCII runs, the usual content of names, numbers, keys and SQL text, are
// converted a block at a time: each function handles the leading blocks
// that are all ASCII and returns how many units it converted (the caller
// goes on unit by unit from there).
#if defined(__SSE2__)
std::size_t widenAscii(const unsigned char* in, std::size_t n, char16_t* out) {
    const __m128i zero = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        // movemask gathers the high bit of all 16 bytes. Any non-ASCII byte stops the loop at this
        // block, and the caller decodes it.
        if (_mm_movemask_epi8(bytes) != 0) break;  // a byte with its high bit set
        // Unpacking against zero puts a zero high byte next to each byte, which turns every byte
        // into a 16-bit unit.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(bytes, zero));
    }
    // Then one block of 8: most names and numbers are shorter than 16.
    if (i + 8 <= n) {
        // Loads only 8 bytes, so it reads no further than the n bytes it was given.
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i));
        if ((_mm_movemask_epi8(bytes) & 0xFF) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(bytes, zero));
            i += 8;
        }
    }
    return i;
}

std::size_t narrowAscii(const char16_t* in, std::size_t n, char* out) {
    // A unit is ASCII exactly when its bits under 0xFF80 are all zero.
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        // All 8 units pass only when every compare lane is all ones, which makes the byte mask
        // 0xFFFF.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, high), zero)) != 0xFFFF) break;
        // The saturating pack leaves ASCII values unchanged; only its low 8 bytes, one per unit,
        // are stored.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(units, units));
    }
    return i;
}
#else
std::size_t widenAscii(const unsigned char* in, std::size_t n, char16_t* out) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, in + i, sizeof w);
        if ((w & 0x8080808080808080ull) != 0) break;
        for (std::size_t k = 0; k < 8; ++k) out[i + k] = in[i + k];
    }
    return i;
}

std::size_t narrowAscii(const char16_t* in, std::size_t n, char* out) {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint64_t w;
        std::memcpy(&w, in + i, sizeof w);
        // The mask repeats every 16 bits, so it tests all four units however the word's bytes are
        // ordered.
        if ((w & 0xFF80FF80FF80FF80ull) != 0) break;
        for (std::size_t k = 0; k < 4; ++k) out[i + k] = static_cast<char>(in[i + k]);
    }
    return i;
}
#endif

// Writes the UTF-16 form of n bytes of UTF-8 to `begin` and returns the
// number of units written, at most n: no UTF-8 byte gives more than one
// UTF-16 unit (a four-byte sequence gives two). An invalid sequence becomes
// U+FFFD.
std::size_t utf8ToUtf16(const char* s, std::size_t n, char16_t* const begin) {
    char16_t* o = begin;
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    std::size_t i = 0;
    while (i < n) {
        // widenAscii may stop before the first non-ASCII byte; the loop below copies the ASCII
        // bytes up to it.
        const std::size_t run = widenAscii(p + i, n - i, o);
        i += run;
        o += run;
        while (i < n && p[i] < 0x80) *o++ = p[i++];
        if (i == n) break;

        unsigned char c = p[i];
        uint32_t cp = 0;
        std::size_t len = 0;
        uint32_t min = 0;
        // Lead bytes 110xxxxx, 1110xxxx and 11110xxx start sequences of 2, 3 and 4 bytes. A stray
        // continuation byte, or a byte of 0xF8 or more, becomes one U+FFFD.
        if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F; len = 2; min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F; len = 3; min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07; len = 4; min = 0x10000;
        } else {
            *o++ = u'\uFFFD';
            ++i;
            continue;
        }
        std::size_t k = 1;
        // Stops at the first byte that is not a continuation byte, or at the end of the input; k
        // counts the bytes taken.
        for (; k < len && i + k < n && (p[i + k] & 0xC0) == 0x80; ++k) {
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Rejects cut-short, overlong (e.g. C0 80 gives 0, below 0x80), too-large and surrogate
        // values. One U+FFFD replaces the k bytes taken, so a byte that broke a sequence is
        // decoded afresh.
        if (k < len || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            *o++ = u'\uFFFD';
            i += k;
            continue;
        }
        if (cp < 0x10000) {
            *o++ = static_cast<char16_t>(cp);
        } else {
            // A surrogate pair; e.g. U+1F600 minus 0x10000 is 0xF600, which gives 0xD83D and
            // 0xDE00.
            cp -= 0x10000;
            *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
            *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        }
        i += len;
    }
    return static_cast<std::size_t>(o - begin);
}

std::u16string utf8ToUtf16(const char* s, std::size_t n) {
    // Sized for the worst case of one unit per byte, then cut to the number actually written.
    std::u16string out(n, u'\0');
    out.resize(utf8ToUtf16(s, n, &out[0]));
    return out;
}

template <typename T>
String decimal(T value) {
    // Written from the last digit backwards; the magnitude is taken unsigned
    // so that the most negative value needs no special case.
    char16_t buffer[24];
    // 24 units hold the 20 digits of the largest 64-bit value plus a sign.
    char16_t* const end = buffer + sizeof buffer / sizeof buffer[0];
    char16_t* p = end;
    using Unsigned = typename std::make_unsigned<T>::type;
    Unsigned magnitude = static_cast<Unsigned>(value);
    bool negative = false;
    if constexpr (std::is_signed<T>::value) {
        negative = value < 0;
        // Negation in unsigned arithmetic; e.g. INT32_MIN gives a magnitude of 0x80000000 =
        // 2147483648, which has no positive int32 form.
        if (negative) magnitude = static_cast<Unsigned>(0 - magnitude);
    }
    do {
        *--p = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) *--p = u'-';
    return String(p, static_cast<std::size_t>(end - p));
}

}  // namespace

String::String(const char16_t* text) {
    if (text != nullptr) text_ = text;
}

// A null text gives an empty string whatever length is passed.
String::String(const char16_t* text, std::size_t length)
    : text_(text != nullptr ? text : u"", text != nullptr ? length : 0) {}

void String::assignUtf8(const char* utf8, std::size_t length) {
    // No byte gives more than one unit: a short text is converted on the
    // stack and copied into the buffer, a long one converted in it.
    constexpr std::size_t kOnStack = 256;
    if (utf8 == nullptr) {
        text_.clear();
    } else if (length <= kOnStack) {
        // Fits, since length <= kOnStack and no byte gives more than one unit.
        char16_t units[kOnStack];
        const std::size_t n = utf8ToUtf16(utf8, length, units);
        text_.clear();
        text_.append(units, n);
    } else {
        text_.resize(length);
        text_.resize(utf8ToUtf16(utf8, length, &text_[0]));
    }
}

void String::assign(const char16_t* text, std::size_t length) {
    if (text == nullptr) {
        text_.clear();
        return;
    }
    // Emptied and appended to: the buffer kept, without the general
    // replacement's handling of a text taken from the buffer itself, which
    // only a text that lies in it needs.
    const char16_t* const buffer = text_.data();
    const std::less<const char16_t*> before;  // a total order, for pointers into different objects too
    // True when text lies wholly before the buffer or wholly after its capacity, i.e. the two
    // ranges do not overlap.
    if (!before(text, buffer + text_.capacity()) || !before(buffer, text + length)) {
        text_.clear();
        text_.append(text, length);
    } else {
        text_.assign(text, length);
    }
}

String String::fromUtf8(const std::string& utf8) {
    return String(utf8ToUtf16(utf8.data(), utf8.size()));
}

String String::fromUtf8(const char* utf8) {
    if (utf8 == nullptr) return String();
    return String(utf8ToUtf16(utf8, std::strlen(utf8)));
}

std::size_t String::convertFromUtf8(const char* utf8, std::size_t length, char16_t* out) {
    return utf8 == nullptr ? 0 : utf8ToUtf16(utf8, length, out);
}

std::string String::toUtf8() const {
    std::string out;
    toUtf8(out);
    return out;
}

void String::toUtf8(std::string& out) const {
    // The ASCII start of the text (usually all of it, e.g. an SQL statement)
    // is narrowed in one go; the rest is encoded unit by unit.
    const std::size_t n = text_.size();
    const char16_t* const p = text_.data();
    // ASCII needs one byte per unit, so an all-ASCII text is finished after this pass with no
    // further allocation.
    out.resize(n);
    char* const o = &out[0];
    std::size_t ascii = narrowAscii(p, n, o);
    for (; ascii < n && p[ascii] < 0x80; ++ascii) o[ascii] = static_cast<char>(p[ascii]);
    if (ascii == n) return;
    // Cut back to the ASCII prefix; the rest is appended, growing out as needed.
    out.resize(ascii);
    for (std::size_t i = ascii; i < n; ++i) {
        uint32_t c = text_[i];
        // A high surrogate followed by a low one gives one code point; e.g. 0xD83D 0xDE00 gives
        // 0x1F600, which appendUtf8 writes as four bytes.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text_.size() && text_[i + 1] >= 0xDC00 &&
            text_[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text_[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // a lone surrogate has no UTF-8 form
        }
        appendUtf8(out, c);
    }
}

int String::compare(const String& other) const {
    // Compares unit values, then squashes the result to -1, 0 or 1.
    int r = text_.compare(other.text_);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int String::compareIgnoreCase(const String& other) const {
    std::size_t n = std::min(text_.size(), other.text_.size());
    for (std::size_t i = 0; i < n; ++i) {
        char16_t a = foldAscii(text_[i]);
        char16_t b = foldAscii(other.text_[i]);
        if (a != b) return a < b ? -1 : 1;
    }
    // When all shared units match, the shorter string sorts first.
    if (text_.size() == other.text_.size()) return 0;
    return text_.size() < other.text_.size() ? -1 : 1;
}

bool String::startsWith(const String& prefix) const {
    // The compared length is clamped to this string's size, so a prefix longer than the string
    // never matches.
    return text_.compare(0, prefix.text_.size(), prefix.text_) == 0;
}

bool String::endsWith(const String& suffix) const {
    return text_.size() >= suffix.text_.size() &&
           text_.compare(text_.size() - suffix.text_.size(), suffix.text_.size(), suffix.text_) == 0;
}

std::size_t String::find(const String& what, std::size_t from) const {
    // A start past the end gives NO_POSITION; an empty `what` searched from the very end is found
    // at size().
    if (from > text_.size()) return NO_POSITION;
    std::size_t pos = text_.find(what.text_, from);
    return pos == std::u16string::npos ? NO_POSITION : pos;
}

std::size_t String::find(char16_t what, std::size_t from) const {
    std::size_t pos = text_.find(what, from);
    return pos == std::u16string::npos ? NO_POSITION : pos;
}

String String::remove(std::size_t pos, std::size_t count) const {
    // A start past the end returns an unchanged copy; erase clamps count to the units that are
    // left.
    if (pos >= text_.size()) return *this;
    std::u16string out = text_;
    out.erase(pos, count);
    return String(std::move(out));
}

String String::trim(char16_t c) const {
    std::size_t b = 0;
    std::size_t e = text_.size();
    while (b < e && text_[b] == c) ++b;
    while (e > b && text_[e - 1] == c) --e;
    // A text made only of c gives an empty string.
    return String(text_.substr(b, e - b));
}

String String::trim() const {
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    std::size_t b = 0;
    std::size_t e = text_.size();
    while (b < e && blank(text_[b])) ++b;
    while (e > b && blank(text_[e - 1])) --e;
    return String(text_.substr(b, e - b));
}

String String::substring(std::size_t pos, std::size_t count) const {
    // A start past the end gives an empty string, where substr would throw.
    if (pos >= text_.size()) return String();
    return String(text_.substr(pos, count));
}

String String::toLowerCase() const {
    std::u16string out = text_;
    for (auto& c : out) c = foldAscii(c);
    return String(std::move(out));
}

String String::toUpperCase() const {
    std::u16string out = text_;
    for (auto& c : out) {
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return String(std::move(out));
}

String String::replace(const String& from, const String& to) const {
    // An empty `from` would match everywhere, so the text is returned unchanged.
    if (from.isEmpty()) return *this;
    std::u16string out;
    std::size_t start = 0;
    for (;;) {
        std::size_t pos = text_.find(from.text_, start);
        if (pos == std::u16string::npos) break;
        out.append(text_, start, pos - start);
        out += to.text_;
        // The search resumes after each replaced match, so matches never overlap and replaced text
        // is not searched again; e.g. "aaa" with "aa" to "b" gives "ba".
        start = pos + from.text_.size();
    }
    out.append(text_, start, std::u16string::npos);
    return String(std::move(out));
}

std::vector<String> String::split(const String& separator, bool removeEmpty) const {
    std::vector<String> pieces;
    // An empty separator yields the whole text as one piece, or no piece when the text is empty
    // and removeEmpty is set.
    if (separator.isEmpty()) {
        if (!(removeEmpty && text_.empty())) pieces.push_back(*this);
        return pieces;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t pos = text_.find(separator.text_, start);
        const std::size_t end = pos == std::u16string::npos ? text_.size() : pos;
        // e.g. ",a,,b" split on "," gives "", "a", "", "b", and with removeEmpty gives "a", "b".
        if (!(removeEmpty && end == start)) pieces.push_back(substring(start, end - start));
        if (pos == std::u16string::npos) break;
        start = pos + separator.text_.size();
    }
    return pieces;
}

String String::toString(int32_t value) { return decimal(value); }
String String::toString(int64_t value) { return decimal(value); }
String String::toString(uint32_t value) { return decimal(value); }
String String::toString(uint64_t value) { return decimal(value); }

void String::Arg::appendTo(std::u16string& out) const {
    switch (kind_) {
        case NONE: break;
        case TEXT: out += text_->text_; break;
        // A null pointer adds nothing.
        case WTEXT: if (wtext_ != nullptr) out += wtext_; break;
        case UTF8: if (utf8_ != nullptr) out += fromUtf8(utf8_).text_; break;
        case SIGNED: out += decimal(signed_).text_; break;
        case UNSIGNED: out += decimal(unsigned_).text_; break;
    }
}

// Handles %s, %S, %d, %i and %u, with an optional l, ll, h or I64 before the letter; "%%" gives
// "%". Each specifier takes the next Arg in order, whatever its letter; e.g. "%d of %s" with 3 and
// "x" gives "3 of x". Args beyond the specifiers are ignored.
String String::formatList(const String& pattern, const Arg* args, std::size_t count) {
    const std::u16string& p = pattern.text_;
    std::u16string out;
    out.reserve(p.size() + 16 * count);
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < p.size()) {
        char16_t c = p[i];
        // A lone '%' at the very end is copied as is.
        if (c != u'%' || i + 1 >= p.size()) {
            out += c;
            ++i;
            continue;
        }
        if (p[i + 1] == u'%') {
            out += u'%';
            i += 2;
            continue;
        }
        // Length modifiers: l, ll, I64, h.
        std::size_t j = i + 1;
        // compare clamps the length at the end of the pattern, so it is fine near the end.
        if (p.compare(j, 3, u"I64") == 0) {
            j += 3;
        } else {
            while (j < p.size() && (p[j] == u'l' || p[j] == u'h')) ++j;
        }
        if (j < p.size() && (p[j] == u's' || p[j] == u'S' || p[j] == u'd' || p[j] == u'i' ||
                             p[j] == u'u')) {
            if (next < count) {
                args[next++].appendTo(out);
            } else {
                // Out of arguments: the specifier text, such as "%ld", is copied unchanged.
                out.append(p, i, j + 1 - i);
            }
            i = j + 1;
            continue;
        }
        // Only the '%' is copied here; the characters after it are copied as plain text on the
        // next passes.
        out += c;  // not a specifier we know: keep the text as it stands
        ++i;
    }
    return String(std::move(out));
}

}  // namespace lang
}  // namespace cpp
