// XML for the configuration files of the system: a writer of well-formed XML
// text, and a reader and writer of configuration files that hand the content
// to a handler. Files are UTF-8.
//
// Errors: a file that is missing, unreadable or malformed, and a file that
// cannot be written, raise
// cpp::xml::XmlConfigException naming the file. Using a writer or reader in
// a way its contract forbids raises cpp::lang::InvalidOperationException.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "corra/exception.h"
#include "corra/string.h"

namespace cpp {
namespace xml {

// Writes XML elements, attributes and text.
//
// A named value (writeElementString) is a child element holding the value as
// its text; numbers are written in decimal. The overloads are chosen so that
// an int argument picks int32_t, an int64_t picks int64_t, a String picks the
// String form and a u"literal" the char16_t* form; a null char16_t* is the
// empty text.
class XmlTextWriter {
public:
    virtual ~XmlTextWriter();
    // Opens an element inside the current one.
    virtual void writeStartElement(const lang::String& name) = 0;
    virtual void writeElementString(const lang::String& name, const lang::String& value) = 0;
    virtual void writeElementString(const lang::String& name, const char16_t* value) = 0;
    virtual void writeElementString(const lang::String& name, int64_t value) = 0;
    virtual void writeElementString(const lang::String& name, int32_t value) = 0;
    // Closes the element opened last.
    virtual void writeEndElement() = 0;
    // Text content of the current element.
    virtual void writeString(const lang::String& text) = 0;
    // An attribute of the element opened last; it must come before that
    // element's content (text or child elements).
    virtual void writeAttributeString(const lang::String& name, const lang::String& value) = 0;
};

// Builds the XML text in memory, compact: no declaration, no indentation,
// no line breaks of its own (<a x="1"><b>1</b></a>). An element without
// content is written as <a/>.
//
// Escaping: in text & < > become &amp; &lt; &gt;, and CR becomes &#13; so a
// reader does not fold it into a line end; attribute values further escape
// " and ' (&quot; &apos;) and tab, LF and CR as character references, which
// a reader would otherwise turn into spaces. Characters XML 1.0 does not
// allow (control characters other than tab, LF and CR, U+FFFE and U+FFFF)
// are replaced by U+FFFD. Other characters, non-ASCII included, pass
// unchanged. Element and attribute names are written as given.
//
// Misuse raises cpp::lang::InvalidOperationException and writes nothing:
// an attribute with no element open, after the element's content, or twice
// with one name; text with no element open; an end with no element open;
// getText() while elements are still open. Several elements may follow one
// another at the top (a list of records written one after the other).
class StringXmlTextWriter : public XmlTextWriter {
public:
    void writeStartElement(const lang::String& name) override;
    void writeElementString(const lang::String& name, const lang::String& value) override;
    void writeElementString(const lang::String& name, const char16_t* value) override;
    void writeElementString(const lang::String& name, int64_t value) override;
    void writeElementString(const lang::String& name, int32_t value) override;
    void writeEndElement() override;
    void writeString(const lang::String& text) override;
    void writeAttributeString(const lang::String& name, const lang::String& value) override;

    // The document written so far; empty when nothing was written.
    const lang::String& getText() const;

private:
    // Ends a start tag still waiting for attributes.
    void closeStartTag();

    lang::String text_;
    std::vector<lang::String> open_;       // names of the open elements, innermost last
    std::vector<lang::String> attributes_; // attribute names of the pending start tag
    bool startTagPending_ = false;          // "<name" written, ">" not yet
};

// Receives the content of a configuration file and writes it back.
class IContentHandler {
public:
    virtual ~IContentHandler();
    // The name of the document's root element, as the handler writes it.
    // The reader passes every element on, whatever the root is called, and
    // leaves it to the handler what content outside that element means.
    virtual lang::String getRootName() const = 0;
    // Attributes as (name, value) in document order.
    virtual void startElement(const lang::String& name,
                              const std::vector<std::pair<lang::String, lang::String>>& attributes) = 0;
    virtual void endElement(const lang::String& name) = 0;
    // The whole text between two tags, in one call (see XmlConfigReader).
    virtual void characters(const lang::String& text) = 0;
    // Writes the document, root element included.
    virtual void write(XmlTextWriter* writer) = 0;
};

// Reads a configuration file into a handler.
class XmlConfigReader {
public:
    // `mode` is kept for the caller; it does not change how the file is read.
    XmlConfigReader(const lang::String& path, int mode);

    // The handler to call; not owned, must outlive load(). A later call
    // replaces it; null removes it.
    void registerHandler(IContentHandler* handler);

    // Parses the file, calling the handler's startElement, characters and
    // endElement in document order, the root element included. The text
    // between two tags (entity references and CDATA resolved, comments
    // dropped) comes in one characters call, made when the next tag is met;
    // text made only of spaces, tabs, CRs and LFs is not passed on, other
    // text is passed whole, its surrounding white space included.
    //
    // Raises XmlConfigException for a missing or unreadable file, a
    // malformed file (the message names the file, the line and the parser's
    // error); InvalidOperationException with no handler
    // registered. An exception the handler raises ends the parse and leaves
    // load() unchanged, its type kept. After any error the handler may have
    // received part of the content.
    void load();

    const lang::String& getPath() const { return path_; }
    int getMode() const { return mode_; }

private:
    lang::String path_;
    int mode_;
    IContentHandler* handler_ = nullptr;
};

// Writes a configuration file from a handler.
class XmlConfigWriter {
public:
    explicit XmlConfigWriter(const lang::String& path);

    // As XmlConfigReader::registerHandler.
    void registerHandler(IContentHandler* handler);

    // Writes <?xml version="1.0" encoding="UTF-8"?>, a line end, then what
    // the handler's write produces, as UTF-8. The content goes to a new file
    // in the same directory that then replaces `path`, so a failure leaves an
    // existing file unchanged. A file that cannot be written raises
    // XmlConfigException naming the path; an exception raised by the handler
    // (or by a misuse of the writer it is given) leaves save() unchanged and
    // no file is touched. No handler raises InvalidOperationException.
    void save();

    const lang::String& getPath() const { return path_; }

private:
    lang::String path_;
    IContentHandler* handler_ = nullptr;
};

}  // namespace xml
}  // namespace cpp
