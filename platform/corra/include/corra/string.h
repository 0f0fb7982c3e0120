// cpp::lang::String: the one text type of the system. UTF-16 inside;
// conversion to and from UTF-8 happens only at the edges (database, files,
// console) through fromUtf8/toUtf8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace cpp {
namespace lang {

class String {
public:
    static const String EMPTY;
    // What find returns when the text does not occur.
    static constexpr std::size_t NO_POSITION = static_cast<std::size_t>(-1);

    String() = default;
    // A null pointer gives the empty text.
    String(const char16_t* text);  // NOLINT: implicit from a literal is intended
    String(const char16_t* text, std::size_t length);
    String(std::u16string text) : text_(std::move(text)) {}

    // Replaces the text by `length` units at `text` (null: the empty text),
    // in the buffer the text already has when it has room: for filling the
    // same text again and again without an allocation each time.
    void assign(const char16_t* text, std::size_t length);
    // The same with `length` bytes of UTF-8 at `utf8`, converted as
    // fromUtf8 converts them, straight into the buffer.
    void assignUtf8(const char* utf8, std::size_t length);
    // The same with `length` bytes at `ascii` that are all ASCII (digits,
    // say), each widened to one unit. Written unit by unit: for the few
    // units of a number that is cheaper than a copy of the whole.
    void assignAscii(const char* ascii, std::size_t length) {
        text_.clear();
        if (length > text_.capacity()) text_.reserve(length);
        for (std::size_t i = 0; i < length; ++i) text_.push_back(static_cast<unsigned char>(ascii[i]));
    }
    // The empty text, the buffer kept.
    void clear() { text_.clear(); }

    // Invalid UTF-8 sequences become U+FFFD.
    static String fromUtf8(const std::string& utf8);
    static String fromUtf8(const char* utf8);
    // Converts `length` bytes at `utf8` (zero bytes included) exactly as
    // fromUtf8 does, writing the UTF-16 units to `out`, which must have room
    // for `length` units (no byte gives more than one); returns the number
    // of units written. For filling one buffer with many values.
    static std::size_t convertFromUtf8(const char* utf8, std::size_t length, char16_t* out);
    std::string toUtf8() const;
    // The same bytes written into `out`, replacing what it held and keeping
    // its buffer: for converting many texts (statements, say) into one.
    void toUtf8(std::string& out) const;

    const std::u16string& str() const { return text_; }
    const char16_t* getBuffer() const { return text_.c_str(); }
    std::size_t getLength() const { return text_.size(); }
    bool isEmpty() const { return text_.empty(); }
    char16_t charAt(std::size_t i) const { return text_.at(i); }

    // 0 when equal, negative when this text sorts first, positive otherwise.
    int compare(const String& other) const;
    // As compare, with ASCII letters folded to lower case.
    int compareIgnoreCase(const String& other) const;
    // Equal lengths and units: compared as bytes, which for equality is the
    // same and much cheaper than comparing unit by unit.
    bool equals(const String& other) const {
        return text_.size() == other.text_.size() &&
               std::memcmp(text_.data(), other.text_.data(), text_.size() * sizeof(char16_t)) == 0;
    }
    bool equalsIgnoreCase(const String& other) const { return compareIgnoreCase(other) == 0; }
    bool startsWith(const String& prefix) const;
    bool endsWith(const String& suffix) const;

    // Position of the first occurrence at or after `from`, or NO_POSITION.
    std::size_t find(const String& what, std::size_t from = 0) const;
    std::size_t find(char16_t what, std::size_t from = 0) const;

    // The text without `count` characters from `pos` (clamped to the end).
    String remove(std::size_t pos, std::size_t count = 1) const;
    // The text with `c` cut from both ends.
    String trim(char16_t c) const;
    // The text with spaces, tabs and line ends cut from both ends.
    String trim() const;
    String substring(std::size_t pos, std::size_t count = NO_POSITION) const;
    String toLowerCase() const;
    String toUpperCase() const;
    String replace(const String& from, const String& to) const;

    // The pieces between occurrences of `separator`. With removeEmpty true,
    // empty pieces (two separators in a row, or at either end) are dropped.
    // An empty separator gives the whole text as one piece.
    std::vector<String> split(const String& separator, bool removeEmpty = false) const;

    static String toString(int32_t value);
    static String toString(int64_t value);
    static String toString(uint32_t value);
    static String toString(uint64_t value);
    static String toString(long long value) { return toString(static_cast<int64_t>(value)); }

    // printf-style formatting of a template text:
    //   %s  a text (String, char16_t*, char*) - any argument is written as text
    //   %d  %i  %u  %ld  %lld  %I64d  an integer, decimal
    //   %%  a percent sign
    // A specifier without a matching argument is kept as it stands; surplus
    // arguments are ignored. A catalogue text is data, so format never fails.
    template <typename... Args>
    static String format(const String& pattern, const Args&... args) {
        const Arg list[] = {Arg(args)..., Arg()};
        return formatList(pattern, list, sizeof...(Args));
    }

    String& operator+=(const String& other) { text_ += other.text_; return *this; }
    String& operator+=(char16_t c) { text_ += c; return *this; }
    friend String operator+(String a, const String& b) { a += b; return a; }
    friend bool operator==(const String& a, const String& b) { return a.equals(b); }
    friend bool operator!=(const String& a, const String& b) { return !a.equals(b); }
    friend bool operator<(const String& a, const String& b) { return a.text_ < b.text_; }

    // One argument of format, whatever its C++ type.
    class Arg {
    public:
        Arg() : kind_(NONE) {}
        Arg(const String& s) : kind_(TEXT), text_(&s) {}
        Arg(const char16_t* s) : kind_(WTEXT), wtext_(s) {}
        Arg(const char* s) : kind_(UTF8), utf8_(s) {}
        Arg(const std::string& s) : kind_(UTF8), utf8_(s.c_str()) {}
        Arg(bool v) : kind_(SIGNED), signed_(v ? 1 : 0) {}
        Arg(int v) : kind_(SIGNED), signed_(v) {}
        Arg(long v) : kind_(SIGNED), signed_(v) {}
        Arg(long long v) : kind_(SIGNED), signed_(v) {}
        Arg(unsigned v) : kind_(UNSIGNED), unsigned_(v) {}
        Arg(unsigned long v) : kind_(UNSIGNED), unsigned_(v) {}
        Arg(unsigned long long v) : kind_(UNSIGNED), unsigned_(v) {}
        bool present() const { return kind_ != NONE; }
        void appendTo(std::u16string& out) const;

    private:
        enum Kind { NONE, TEXT, WTEXT, UTF8, SIGNED, UNSIGNED } kind_;
        union {
            const String* text_;
            const char16_t* wtext_;
            const char* utf8_;
            long long signed_;
            unsigned long long unsigned_;
        };
    };

private:
    static String formatList(const String& pattern, const Arg* args, std::size_t count);

    std::u16string text_;
};

}  // namespace lang
}  // namespace cpp
