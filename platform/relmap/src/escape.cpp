/*
 * Turns values and names into MySQL SQL text. String literals get backslash escapes and single
 * quotes, and LIKE patterns get their wildcards escaped. Identifiers are checked to be letters,
 * digits and underscore before being wrapped in backticks. The quoting functions share
 * appendEscaped, and the list helpers join single values with commas.
 */
#include "relmap/escape.h"

#include "relmap/exception.h"
#include "sql_text.h"

namespace tqorm {

using cpp::lang::String;

namespace {

// Each special character becomes a backslash sequence and the rest is copied, so O'Brien becomes
// O\'Brien. The output has no surrounding quotes.
void appendEscaped(std::u16string& out, const String& text) {
    for (char16_t c : text.str()) {
        switch (c) {
            case u'\0': out += u"\\0"; break;
            case u'\n': out += u"\\n"; break;
            case u'\r': out += u"\\r"; break;
            case u'\\': out += u"\\\\"; break;
            case u'\'': out += u"\\'"; break;
            case u'"': out += u"\\\""; break;
            case u'\x1A': out += u"\\Z"; break;
            default: out += c;
        }
    }
}

}  // namespace

String tqEscapeText(const String& text) {
    std::u16string out;
    // The extra units only size the first allocation; escapes beyond them still grow the string.
    out.reserve(text.getLength() + 8);
    appendEscaped(out, text);
    return String(std::move(out));
}

void tqAppendQuotedText(std::u16string& out, const String& text) {
    out += u'\'';
    appendEscaped(out, text);
    out += u'\'';
}

String tqQuoteText(const String& text) {
    std::u16string out;
    out.reserve(text.getLength() + 10);
    tqAppendQuotedText(out, text);
    return String(std::move(out));
}

// Makes every %, _ and backslash match itself inside LIKE, so a_b% becomes a\_b\%. The result is
// not quoted.
String tqEscapeLike(const String& text) {
    std::u16string out;
    out.reserve(text.getLength() + 4);
    for (char16_t c : text.str()) {
        if (c == u'%' || c == u'_' || c == u'\\') out += u'\\';
        out += c;
    }
    return String(std::move(out));
}

// Only backslashes are doubled here, so % and _ stay wildcards: a\b% becomes a\\b%.
String tqLikePattern(const String& text) {
    std::u16string out;
    out.reserve(text.getLength() + 4);
    for (char16_t c : text.str()) {
        if (c == u'\\') out += u'\\';
        out += c;
    }
    return String(std::move(out));
}

// An empty vector gives an empty string, and {3, 7} gives 3,7.
String tqFormatIdList(const std::vector<int64_t>& ids) {
    String out;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) out += u',';
        out += String::toString(ids[i]);
    }
    return out;
}

// Each element is quoted and escaped on its own, so {a, b} gives 'a','b'.
String tqQuoteTextList(const std::vector<String>& texts) {
    String out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += u',';
        out += tqQuoteText(texts[i]);
    }
    return out;
}

void tqAppendQuotedIdentifier(std::u16string& out, const String& name) {
    // An empty name is refused.
    bool ok = !name.isEmpty();
    for (char16_t c : name.str()) {
        // ASCII letters, digits and underscore only. order_id passes, while a-b, a space, a
        // backtick or a non-ASCII letter fails.
        ok = ok && ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                    c == u'_');
    }
    if (!ok) {
        throw tqORMException(String::format(u"\"%s\" is not a valid table or column name", name),
                             TQ_ERR_USAGE);
    }
    // A backtick cannot appear in a checked name, so the wrapping cannot be closed early.
    out += u'`';
    out += name.str();
    out += u'`';
}

String tqQuoteIdentifier(const String& name) {
    std::u16string out;
    out.reserve(name.getLength() + 2);
    tqAppendQuotedIdentifier(out, name);
    return String(std::move(out));
}

}  // namespace tqorm
