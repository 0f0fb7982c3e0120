/*
 * Builds XML text in memory for StringXmlTextWriter. A stack of open element names supplies each
 * end tag, and a start tag stays unclosed (startTagPending_) until content, a child or its end
 * arrives, so attributes can be added only in that window and an element with no content ends as
 * <a/>. Text and attribute values are escaped as they are appended, and calls made out of order
 * throw InvalidOperationException.
 */
#include <algorithm>

#include "corra/xml.h"

namespace cpp {
namespace xml {

using lang::InvalidOperationException;
using lang::String;

namespace {

bool allowedInXml(char16_t c) {
    // Of the controls below 0x20 only tab, newline and carriage return are allowed; the rest, and
    // 0xFFFE and 0xFFFF, become U+FFFD in appendEscaped.
    if (c < 0x20) return c == u'\t' || c == u'\n' || c == u'\r';
    return c != 0xFFFE && c != 0xFFFF;
}

// Appends `value` escaped for text content, or for an attribute value
// between double quotes when `attribute` is true.
void appendEscaped(String& out, const String& value, bool attribute) {
    for (char16_t c : value.str()) {
        switch (c) {
            case u'&': out += String(u"&amp;"); break;
            case u'<': out += String(u"&lt;"); break;
            case u'>': out += String(u"&gt;"); break;
            // A reading parser would turn a raw carriage return into a newline, so it is always
            // written as a character reference.
            case u'\r': out += String(u"&#13;"); break;
            case u'"': out += attribute ? String(u"&quot;") : String(u"\""); break;
            case u'\'': out += attribute ? String(u"&apos;") : String(u"'"); break;
            // In attribute values tabs and newlines are also written as references because a
            // parser turns raw ones into spaces; a value a<tab>b is written as a&#9;b.
            case u'\t': out += attribute ? String(u"&#9;") : String(u"\t"); break;
            case u'\n': out += attribute ? String(u"&#10;") : String(u"\n"); break;
            default: out += allowedInXml(c) ? c : u'\uFFFD'; break;
        }
    }
}

[[noreturn]] void misuse(const char16_t* what) { throw InvalidOperationException(String(what)); }

}  // namespace

XmlTextWriter::~XmlTextWriter() = default;

void StringXmlTextWriter::closeStartTag() {
    if (!startTagPending_) return;
    text_ += u'>';
    startTagPending_ = false;
    attributes_.clear();
}

void StringXmlTextWriter::writeStartElement(const String& name) {
    closeStartTag();
    text_ += u'<';
    text_ += name;
    open_.push_back(name);
    startTagPending_ = true;
}

void StringXmlTextWriter::writeElementString(const String& name, const String& value) {
    writeStartElement(name);
    writeString(value);
    writeEndElement();
}

void StringXmlTextWriter::writeElementString(const String& name, const char16_t* value) {
    writeElementString(name, String(value));
}

void StringXmlTextWriter::writeElementString(const String& name, int64_t value) {
    writeElementString(name, String::toString(value));
}

void StringXmlTextWriter::writeElementString(const String& name, int32_t value) {
    writeElementString(name, String::toString(value));
}

void StringXmlTextWriter::writeEndElement() {
    if (open_.empty()) misuse(u"An XML end element was written with no element open.");
    // With the start tag still open the element has no content, so it closes as <name/>; otherwise
    // the end tag takes its name from the open stack.
    if (startTagPending_) {
        text_ += String(u"/>");
        startTagPending_ = false;
        attributes_.clear();
    } else {
        text_ += String(u"</");
        text_ += open_.back();
        text_ += u'>';
    }
    open_.pop_back();
}

void StringXmlTextWriter::writeString(const String& text) {
    if (open_.empty()) misuse(u"XML text was written with no element open.");
    if (text.isEmpty()) return;  // keeps <a/> for an element whose text is empty
    closeStartTag();
    appendEscaped(text_, text, false);
}

void StringXmlTextWriter::writeAttributeString(const String& name, const String& value) {
    if (!startTagPending_) {
        misuse(open_.empty() ? u"An XML attribute was written with no element open."
                             : u"An XML attribute was written after the element's content.");
    }
    // attributes_ holds only the names of the current start tag; closeStartTag and writeEndElement
    // clear it.
    if (std::find(attributes_.begin(), attributes_.end(), name) != attributes_.end()) {
        misuse(u"An XML attribute was written twice for one element.");
    }
    attributes_.push_back(name);
    text_ += u' ';
    text_ += name;
    text_ += String(u"=\"");
    appendEscaped(text_, value, true);
    text_ += u'"';
}

const String& StringXmlTextWriter::getText() const {
    if (!open_.empty()) misuse(u"The XML document still has open elements.");
    return text_;
}

}  // namespace xml
}  // namespace cpp
