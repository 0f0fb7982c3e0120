/*
 * Reads an XML configuration file through expat, handing each element and its non-blank text to a
 * registered IContentHandler, and writes one by letting a handler build the document in a
 * StringXmlTextWriter. load streams the file in 16 KB chunks, while ParseContext turns expat's C
 * callbacks into handler calls, joins text between tags and keeps the first exception so it can be
 * raised after XML_Parse returns. save writes a fresh temporary file beside the target, syncs it
 * and renames it over the target, so readers see either the old file or the whole new one.
 */
#include <expat.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <system_error>

#include "corra/xml.h"

namespace cpp {
namespace xml {

using lang::InvalidOperationException;
using lang::String;

namespace {

String quoted(const String& path) { return String(u"'") + path + String(u"'"); }

String errorText(int error) { return String::fromUtf8(std::generic_category().message(error)); }

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

struct ParserFree {
    void operator()(XML_ParserStruct* p) const { XML_ParserFree(p); }
};

// The state of one load(). Expat's callbacks are C frames: nothing may be
// thrown through them, so an error is kept here, the parser is stopped and
// the error is raised again once XML_Parse has returned.
class ParseContext {
public:
    ParseContext(XML_Parser parser, IContentHandler& handler, const String& path)
        : parser_(parser), handler_(handler), path_(path) {}

    // Expat passes the pointer set by XML_SetUserData as data; each callback runs its work inside
    // guard so no exception crosses expat's C frames.
    static void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
        auto* self = static_cast<ParseContext*>(data);
        self->guard([&] { self->start(name, attributes); });
    }

    static void XMLCALL onEnd(void* data, const XML_Char* name) {
        auto* self = static_cast<ParseContext*>(data);
        self->guard([&] { self->end(name); });
    }

    static void XMLCALL onCharacters(void* data, const XML_Char* text, int length) {
        auto* self = static_cast<ParseContext*>(data);
        // Expat may split one run of text over several calls; the pieces are appended here and
        // reach the handler only at the next tag.
        self->guard([&] { self->text_.append(text, static_cast<std::size_t>(length)); });
    }

    bool failed() const { return error_ != nullptr || foreignError_ != nullptr; }

    // Raises the kept error, if any, as the type it was raised with.
    void raiseKept() const {
        if (error_ != nullptr) error_->raise();
        if (foreignError_ != nullptr) std::rethrow_exception(foreignError_);
    }

private:
    template <typename Action>
    void guard(Action action) {
        if (failed()) return;  // expat may still deliver a few events after a stop
        try {
            action();
            return;
        } catch (const lang::Exception& e) {
            // clone keeps the derived type for raiseKept; only the first failure is kept, since
            // guard does nothing once failed() is true.
            error_.reset(e.clone());
        } catch (...) {
            foreignError_ = std::current_exception();
        }
        // XML_FALSE makes the stop final, so the running XML_Parse call returns an error status to
        // load.
        XML_StopParser(parser_, XML_FALSE);
    }

    void start(const XML_Char* name, const XML_Char** attributes) {
        const String elementName = String::fromUtf8(name);
        flushText();
        std::vector<std::pair<String, String>> list;
        // Expat gives attributes as a null-terminated array of alternating names and values, so
        // each step moves two entries.
        for (const XML_Char** a = attributes; a[0] != nullptr; a += 2) {
            list.emplace_back(String::fromUtf8(a[0]), String::fromUtf8(a[1]));
        }
        handler_.startElement(elementName, list);
    }

    void end(const XML_Char* name) {
        flushText();
        handler_.endElement(String::fromUtf8(name));
    }

    // The buffer is emptied first for the next element; text made only of spaces, tabs and line
    // ends is dropped, while any other text reaches the handler whole, spaces included.
    void flushText() {
        std::string text;
        text.swap(text_);
        for (char c : text) {
            if (!isXmlSpace(c)) {
                handler_.characters(String::fromUtf8(text));
                return;
            }
        }
    }

    XML_Parser parser_;
    IContentHandler& handler_;
    const String& path_;
    std::string text_;  // text since the last tag, UTF-8
    std::unique_ptr<lang::Exception> error_;
    std::exception_ptr foreignError_;
};

}  // namespace

IContentHandler::~IContentHandler() = default;

XmlConfigReader::XmlConfigReader(const String& path, int mode) : path_(path), mode_(mode) {}

void XmlConfigReader::registerHandler(IContentHandler* handler) { handler_ = handler; }

void XmlConfigReader::load() {
    if (handler_ == nullptr) {
        throw InvalidOperationException(String(u"No content handler is registered to read ") +
                                        quoted(path_) + String(u"."));
    }
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path_.toUtf8().c_str(), "rbe"));
    if (!file) {
        int error = errno;
        throw XmlConfigException(String(u"Cannot open the xml file ") + quoted(path_) +
                                 String(u": ") + errorText(error));
    }
    std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate(nullptr));
    if (!parser) throw lang::OutOfMemoryException(String(u"Cannot create an xml parser."));

    ParseContext context(parser.get(), *handler_, path_);
    XML_SetUserData(parser.get(), &context);
    XML_SetElementHandler(parser.get(), &ParseContext::onStart, &ParseContext::onEnd);
    XML_SetCharacterDataHandler(parser.get(), &ParseContext::onCharacters);

    char buffer[16384];
    bool done = false;
    // A 20000-byte file takes two reads: 16384 bytes, then a short read of 3616 that marks the
    // last chunk. A file of exactly 16384 bytes ends with a read of 0, still passed to XML_Parse
    // as final so expat can check the document is complete.
    while (!done) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
        if (n < sizeof buffer) {
            if (std::ferror(file.get())) {
                int error = errno;
                throw XmlConfigException(String(u"Cannot read the xml file ") + quoted(path_) +
                                         String(u": ") + errorText(error));
            }
            done = true;
        }
        const XML_Status status =
            XML_Parse(parser.get(), buffer, static_cast<int>(n), done ? XML_TRUE : XML_FALSE);
        // Checked before the status because a handler failure also stops the parser with an error
        // status; this way the handler's own exception is raised instead of a format error.
        context.raiseKept();
        if (status != XML_STATUS_OK) {
            throw XmlConfigException(String::format(
                u"Bad xml file format: %s, line %u: %s", quoted(path_),
                static_cast<unsigned long>(XML_GetCurrentLineNumber(parser.get())),
                XML_ErrorString(XML_GetErrorCode(parser.get()))));
        }
    }
}

XmlConfigWriter::XmlConfigWriter(const String& path) : path_(path) {}

void XmlConfigWriter::registerHandler(IContentHandler* handler) { handler_ = handler; }

void XmlConfigWriter::save() {
    if (handler_ == nullptr) {
        throw InvalidOperationException(String(u"No content handler is registered to write ") +
                                        quoted(path_) + String(u"."));
    }
    // The whole document is built before any file is touched, so a handler
    // that fails leaves everything as it was.
    StringXmlTextWriter writer;
    handler_->write(&writer);
    const std::string content =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + writer.getText().toUtf8();

    // The pid plus a per-process counter gives each save its own temporary name, such as
    // a.xml.tmp4211.0 then a.xml.tmp4211.1; O_EXCL below makes open fail rather than reuse an
    // existing file.
    static std::atomic<unsigned> counter{0};
    const std::string target = path_.toUtf8();
    const std::string temp = target + ".tmp" + std::to_string(::getpid()) + "." +
                             std::to_string(counter.fetch_add(1));
    auto fail = [&](const char16_t* what, int error) {
        throw XmlConfigException(String(what) + quoted(path_) + String(u": ") + errorText(error));
    };

    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) fail(u"Cannot create the xml file ", errno);
    int error = 0;
    // write may store fewer bytes than asked, so the loop goes on from the offset reached; EINTR
    // is retried and any other error stops it.
    for (std::size_t written = 0; written < content.size() && error == 0;) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0) {
            if (errno != EINTR) error = errno;
        } else {
            written += static_cast<std::size_t>(n);
        }
    }
    // Syncing before the rename puts the content on disk before it becomes the target; only the
    // first error of fsync, close and rename is kept.
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
    // On any failure the temporary file is removed and the target is left as it was.
    if (error != 0) {
        ::unlink(temp.c_str());
        fail(u"Cannot write the xml file ", error);
    }
}

}  // namespace xml
}  // namespace cpp
