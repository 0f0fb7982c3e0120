/*
 * Tests the XML layer: a string-backed writer's escaping and misuse checks, which
 * writeElementString overload a call reaches, a file reader that passes parse events to a
 * registered handler, and a file writer that saves what a handler writes. RecordingHandler serves
 * both sides. As a reader target it logs each start, end and text event as UTF-8, and as a writer
 * source it runs its writeFn. Its onEvent hook lets a test throw from inside a parse. The reader
 * and writer tests both expect InvalidOperationException when load() or save() runs with no
 * handler registered. The config-writer tests save a file and read it back through the reader, so
 * the round trip is checked end to end.
 */
#include <gtest/gtest.h>

#include "kelvo_test/files.h"
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "corra/exception.h"
#include "corra/xml.h"

using cpp::lang::FormatException;
using cpp::lang::InvalidOperationException;
using cpp::lang::String;
using cpp::xml::IContentHandler;
using cpp::xml::StringXmlTextWriter;
using cpp::xml::XmlConfigException;
using cpp::xml::XmlConfigReader;
using cpp::xml::XmlConfigWriter;
using cpp::xml::XmlTextWriter;

namespace {

using kelvo::test::readFile;
using kelvo::test::TempDir;
using kelvo::test::writeFile;

// Names come in directory_iterator order, which is unspecified; callers only compare against
// one-element vectors, so the order never matters here.
std::vector<std::string> listDir(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

using Writes = std::function<void(XmlTextWriter&)>;

// Logs what the reader delivers, UTF-8 for readable failures; writes through
// `writeFn`; `onEvent` sees each logged event and may raise.
class RecordingHandler : public IContentHandler {
public:
    // getRootName returns this name unchanged; it defaults to "root".
    explicit RecordingHandler(const String& root = String(u"root")) : root_(root) {}

    String getRootName() const override { return root_; }
    void startElement(const String& name,
                      const std::vector<std::pair<String, String>>& attributes) override {
        // Attributes are appended in the order the reader passes them, so a log line such as
        // "start root b=2 a=1 c=3" shows that document order is kept and not sorted. Values appear
        // decoded and without quotes.
        String event = String(u"start ") + name;
        for (const auto& a : attributes) event += String(u" ") + a.first + String(u"=") + a.second;
        record(event);
    }
    void endElement(const String& name) override { record(String(u"end ") + name); }
    void characters(const String& text) override {
        // The bars frame the text so leading and trailing whitespace stay visible in the log, e.g.
        // "text |  padded\n  |".
        record(String(u"text |") + text + String(u"|"));
    }
    // A handler with no writeFn writes nothing at all.
    void write(XmlTextWriter* writer) override {
        if (writeFn) writeFn(*writer);
    }

    Writes writeFn;
    std::function<void(const std::string&)> onEvent;
    std::vector<std::string> log;

private:
    // The event is stored before onEvent runs. If onEvent throws, log.back() is still the event
    // that failed, and the propagation test relies on this.
    void record(const String& event) {
        log.push_back(event.toUtf8());
        if (onEvent) onEvent(log.back());
    }

    String root_;
};

// The message is converted to UTF-8 so std::string::find can search it for the path and the line.
std::string messageOf(const cpp::lang::Exception& e) { return e.getMessage().toUtf8(); }

}  // namespace

// ---------------------------------------------------------------- StringXmlTextWriter

TEST(StringXmlTextWriter, WritesCompactEscapedXml) {
    struct Case {
        const char* name;
        Writes write;
        const char16_t* expected;
    };
    // Each case runs on a fresh writer and must produce exactly its expected text, with no
    // whitespace between tags.
    const std::vector<Case> cases = {
        {"elements, attributes and named values",
         [](XmlTextWriter& w) {
             w.writeStartElement(u"config");
             w.writeAttributeString(u"version", u"2");
             w.writeAttributeString(u"id", u"x");
             w.writeElementString(u"count", 42);
             // INT32_MIN checks that the int32_t overload prints the most negative value in full.
             // 1 << 40 = 1099511627776 needs more than 32 bits, so it must reach the int64_t
             // overload.
             w.writeElementString(u"min", INT32_MIN);
             w.writeElementString(u"size", INT64_C(1) << 40);
             w.writeElementString(u"name", u"n");
             // An element with no content is closed as "<empty/>". An empty String value gives
             // "<blank/>" in the same way, not an open and close pair.
             w.writeStartElement(u"empty");
             w.writeEndElement();
             w.writeElementString(u"blank", String());
             w.writeEndElement();
         },
         u"<config version=\"2\" id=\"x\"><count>42</count><min>-2147483648</min>"
         u"<size>1099511627776</size><name>n</name><empty/><blank/></config>"},
        {"text escaping",
         [](XmlTextWriter& w) {
             w.writeStartElement(u"t");
             // In text only &, < and > are escaped, and quotes stay as they are. The input "&amp;"
             // becomes "&amp;amp;", so input is never taken as markup.
             w.writeString(u"a & b < c > d \"q\" 'a' &amp;");
             w.writeEndElement();
         },
         u"<t>a &amp; b &lt; c &gt; d \"q\" 'a' &amp;amp;</t>"},
        {"attribute escaping",
         [](XmlTextWriter& w) {
             w.writeStartElement(u"e");
             // In attributes both quote kinds are escaped as well. Tab, newline and CR become
             // character references so that XML attribute-value normalisation on reading cannot
             // turn them into spaces.
             w.writeAttributeString(u"v", u"<&>\"'");
             w.writeAttributeString(u"ws", u"a\tb\nc\rd");
             w.writeEndElement();
         },
         u"<e v=\"&lt;&amp;&gt;&quot;&apos;\" ws=\"a&#9;b&#10;c&#13;d\"/>"},
        {"non-ASCII unchanged",
         [](XmlTextWriter& w) {
             // Non-ASCII characters, including the surrogate pair for U+1F600, go out as they are,
             // not as character references.
             w.writeStartElement(u"\u540D");
             w.writeAttributeString(u"k", u"\u00E9\U0001F600");
             w.writeString(u"Gr\u00FC\u00DFe \u20AC \U0001F600");
             w.writeEndElement();
         },
         u"<\u540D k=\"\u00E9\U0001F600\">Gr\u00FC\u00DFe \u20AC \U0001F600</\u540D>"},
        {"characters XML forbids",
         [](XmlTextWriter& w) {
             w.writeStartElement(u"c");
             // The explicit length 3 keeps the embedded NUL. NUL, other C0 controls, U+FFFE and
             // U+FFFF become U+FFFD. Tab and newline pass through in text, and CR becomes &#13; so
             // that line-end normalisation on reading cannot drop it.
             w.writeAttributeString(u"k", String(u"a\0b", 3));
             w.writeString(u"x\u0001y\u001Fz\tw\nv\rt\uFFFE\uFFFF");
             w.writeEndElement();
         },
         u"<c k=\"a\uFFFDb\">x\uFFFDy\uFFFDz\tw\nv&#13;t\uFFFD\uFFFD</c>"},
        {"text in parts and mixed content",
         [](XmlTextWriter& w) {
             // Consecutive writeString calls join with nothing between them, and text may appear
             // on both sides of a child element.
             w.writeStartElement(u"m");
             w.writeString(u"a");
             w.writeString(u"b");
             w.writeElementString(u"i", 1);
             w.writeString(u"c");
             w.writeEndElement();
         },
         u"<m>ab<i>1</i>c</m>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StringXmlTextWriter writer;
        c.write(writer);
        // Both sides are compared as UTF-8 so a failure prints readable text.
        EXPECT_EQ(writer.getText().toUtf8(), String(c.expected).toUtf8());
    }
}

TEST(StringXmlTextWriter, NothingWrittenGivesEmptyText) {
    StringXmlTextWriter writer;
    // A writer that was never used gives empty text without raising. Calling getText with an
    // element still open raises, as the misuse cases show.
    EXPECT_TRUE(writer.getText().isEmpty());
}

TEST(StringXmlTextWriter, ElementsMayFollowOneAnotherAtTheTop) {
    StringXmlTextWriter writer;
    // More than one top-level element is accepted, so this writer does not enforce a single root.
    for (int id : {1, 2}) {
        writer.writeStartElement(u"group");
        writer.writeElementString(u"id", id);
        writer.writeEndElement();
    }
    EXPECT_EQ(writer.getText(), String(u"<group><id>1</id></group><group><id>2</id></group>"));
}

// Each misuse raises and leaves the text as it was: finishing the document
// afterwards gives what it would have been without the misuse.
TEST(StringXmlTextWriter, MisuseRaisesAndWritesNothing) {
    // before sets up a state, misuse must throw, and after finishes the document. expected is what
    // before and after produce without the misuse.
    struct Case {
        const char* name;
        Writes before;
        Writes misuse;
        Writes after;
        const char16_t* expected;
    };
    // These are shared building blocks for the cases below.
    const Writes none = [](XmlTextWriter&) {};
    const Writes openA = [](XmlTextWriter& w) { w.writeStartElement(u"a"); };
    const Writes closeOne = [](XmlTextWriter& w) { w.writeEndElement(); };
    const Writes emptyA = [](XmlTextWriter& w) {
        w.writeStartElement(u"a");
        w.writeEndElement();
    };
    const Writes attribute = [](XmlTextWriter& w) { w.writeAttributeString(u"k", u"2"); };
    const std::vector<Case> cases = {
        {"attribute after text",
         [](XmlTextWriter& w) {
             w.writeStartElement(u"a");
             w.writeString(u"x");
         },
         attribute, closeOne, u"<a>x</a>"},
        {"attribute after a child",
         [](XmlTextWriter& w) {
             w.writeStartElement(u"a");
             w.writeElementString(u"b", 1);
         },
         attribute, closeOne, u"<a><b>1</b></a>"},
        {"attribute with no element", none, attribute, emptyA, u"<a/>"},
        {"attribute after the root", emptyA, attribute, none, u"<a/>"},
        {"attribute twice",
         [](XmlTextWriter& w) {
             w.writeStartElement(u"a");
             w.writeAttributeString(u"k", u"1");
         },
         attribute, closeOne, u"<a k=\"1\"/>"},
        {"end with no element", none, closeOne, emptyA, u"<a/>"},
        {"end after the root", emptyA, closeOne, none, u"<a/>"},
        {"text with no element", none, [](XmlTextWriter& w) { w.writeString(u"x"); }, emptyA,
         u"<a/>"},
        {"text of an unfinished document", openA,
         [](XmlTextWriter& w) { static_cast<StringXmlTextWriter&>(w).getText(); }, closeOne,
         u"<a/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StringXmlTextWriter writer;
        c.before(writer);
        EXPECT_THROW(c.misuse(writer), InvalidOperationException);
        c.after(writer);
        EXPECT_EQ(writer.getText(), String(c.expected)) << writer.getText().toUtf8();
    }
}

namespace {
// Tells which overload of writeElementString a call reached.
class OverloadRecorder : public XmlTextWriter {
public:
    void writeStartElement(const String&) override {}
    void writeElementString(const String&, const String&) override { chosen = "String"; }
    void writeElementString(const String&, const char16_t*) override { chosen = "char16_t*"; }
    void writeElementString(const String&, int64_t) override { chosen = "int64_t"; }
    void writeElementString(const String&, int32_t) override { chosen = "int32_t"; }
    void writeEndElement() override {}
    void writeString(const String&) override {}
    void writeAttributeString(const String&, const String&) override {}
    // chosen names the last overload reached.
    std::string chosen;
};
}  // namespace

TEST(XmlTextWriter, NamedValueOverloadsFollowTheArgumentType) {
    OverloadRecorder w;
    const int64_t big = INT64_C(5);
    const int32_t small = 5;
    const String text(u"x");
    // Plain literals 5 and 0 are expected to reach int32_t, not int64_t. A char16_t literal is
    // expected to reach its own overload instead of converting to String.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { w.writeElementString(u"n", 5); }, "int32_t"},
        {[&] { w.writeElementString(u"n", 0); }, "int32_t"},
        {[&] { w.writeElementString(u"n", small); }, "int32_t"},
        {[&] { w.writeElementString(u"n", big); }, "int64_t"},
        {[&] { w.writeElementString(u"n", INT64_C(5)); }, "int64_t"},
        {[&] { w.writeElementString(u"n", text); }, "String"},
        {[&] { w.writeElementString(String(u"n"), u"literal"); }, "char16_t*"},
    };
    for (const auto& c : cases) {
        // Clearing it means a call that reaches none of the overloads shows as an empty string
        // rather than the previous case's result.
        w.chosen.clear();
        c.first();
        EXPECT_EQ(w.chosen, c.second);
    }
}

// ---------------------------------------------------------------- XmlConfigReader

class XmlConfigReaderTest : public ::testing::Test {
protected:
    // Writes `content` to a file in the test's directory and reads it.
    std::vector<std::string> load(const std::string& content) {
        // Each load call in a test rewrites the same config.xml.
        const std::string path = dir_.file("config.xml");
        writeFile(path, content);
        XmlConfigReader reader(String::fromUtf8(path), 1);
        // The reader is local, so its pointer to the fixture's handler never outlives the handler.
        reader.registerHandler(&handler_);
        reader.load();
        // handler_.log keeps growing across load calls unless a test clears it.
        return handler_.log;
    }

    TempDir dir_;
    RecordingHandler handler_;
};

TEST_F(XmlConfigReaderTest, DeliversElementsAttributesAndTextInDocumentOrder) {
    const std::vector<std::string> expected = {
        "start root b=2 a=1 c=3",
        "start item z=9 a=&\"8\"",
        "text |one|",
        "end item",
        "start empty",
        "end empty",
        "start mixed",
        "text |x|",
        "start i",
        "end i",
        "text |y|",
        "end mixed",
        "end root",
    };
    // No text events are expected for the declaration or for whitespace-only runs between
    // elements, including "\t" and "\r\n". Entities in the item's attribute arrive decoded, and
    // single-quoted values are read like double-quoted ones.
    EXPECT_EQ(load("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<root b=\"2\" a='1' c=\"3\">\n"
                   "  <item z=\"9\" a=\"&amp;&quot;8&quot;\">one</item>\n"
                   "\t<empty/>\r\n"
                   "  <mixed>x<i/>y</mixed>\n"
                   "</root>\n"),
              expected);
}

TEST_F(XmlConfigReaderTest, DeliversEachTextWholeInOneCall) {
    const std::vector<std::string> expected = {
        "start root",
        "start a",
        "text |a & b|",
        "end a",
        "start b",
        "text |x y<z>|",
        "end b",
        "start c",
        "end c",
        "start d",
        "text |  padded\n  |",
        "end d",
        "start e",
        u8"text |Gr\u00FC\u00DFe \u20AC \U0001F600 \u00E9|",
        "end e",
        "end root",
    };
    // b's text, a comment and a CDATA section must join into one event "x y<z>". c's
    // whitespace-only content gives no event, while d keeps its padding. Hex and decimal character
    // references are decoded.
    EXPECT_EQ(load("<root>"
                   "<a>a &amp; b</a>"
                   "<b>x<!-- note --> y<![CDATA[<z>]]></b>"
                   "<c> \t\r\n </c>"
                   "<d>  padded\n  </d>"
                   u8"<e>Gr\u00FC\u00DFe &#x20AC; \U0001F600 &#233;</e>"
                   "</root>"),
              expected);
}

// Text longer than the reader's buffer, with entities and a multi-byte
// character straddling the buffer boundaries, still comes in one call.
TEST_F(XmlConfigReaderTest, LongTextAcrossReadBuffersComesInOneCall) {
    std::string raw;
    std::string expectedText;
    // Each pass adds 19 bytes: "ab ", "&amp;", " ", 2-byte é, 3-byte €, " ", "&lt;". So 5264
    // passes give 100016 bytes. Because 19 is odd, entities and multi-byte characters fall at
    // shifting offsets relative to any power-of-two buffer.
    while (raw.size() < 100000) {
        raw += u8"ab &amp; \u00E9\u20AC &lt;";
        expectedText += u8"ab & \u00E9\u20AC <";
    }
    const std::vector<std::string> log = load("<root>" + raw + "</root>");
    // Three events means start root, a single text and end root; any split would add more text
    // events.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1], "text |" + expectedText + "|");
}

TEST_F(XmlConfigReaderTest, FileErrorsRaiseXmlConfigExceptionNamingTheFile) {
    struct Case {
        const char* name;
        // For the missing-file and directory cases nothing is written, so the path's own state is
        // what fails.
        const char* content;  // null: no file is written
        std::string path;
        std::vector<std::string> inMessage;
    };
    const std::vector<Case> cases = {
        {"missing file", nullptr, dir_.file("missing.xml"), {}},
        {"a directory", nullptr, dir_.path(), {}},
        {"empty file", "", dir_.file("empty.xml"), {"line 1"}},
        {"mismatched tag", "<root>\n<a>\n</b>\n</root>\n", dir_.file("bad.xml"),
         {"line 3", "mismatched tag"}},
        {"text after the root", "<root/>\n\nx", dir_.file("trailing.xml"), {"line 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.content != nullptr) writeFile(c.path, c.content);
        RecordingHandler handler;
        XmlConfigReader reader(String::fromUtf8(c.path), 1);
        reader.registerHandler(&handler);
        try {
            reader.load();
            // This is reached only if load() returned normally.
            ADD_FAILURE() << "no exception";
        } catch (const XmlConfigException& e) {
            EXPECT_NE(messageOf(e).find(c.path), std::string::npos) << messageOf(e);
            for (const std::string& part : c.inMessage) {
                EXPECT_NE(messageOf(e).find(part), std::string::npos) << messageOf(e);
            }
        }
    }
}

TEST_F(XmlConfigReaderTest, LoadWithoutHandlerIsMisuse) {
    writeFile(dir_.file("config.xml"), "<root/>");
    XmlConfigReader reader(String::fromUtf8(dir_.file("config.xml")), 1);
    EXPECT_THROW(reader.load(), InvalidOperationException);
    reader.registerHandler(&handler_);
    // Registering nullptr replaces the earlier handler, so load sees no handler again.
    reader.registerHandler(nullptr);
    EXPECT_THROW(reader.load(), InvalidOperationException);
}

// Whatever the handler raises leaves load() as it was raised, and the parse
// stops there.
TEST_F(XmlConfigReaderTest, HandlerExceptionsPropagateWithTheirType) {
    const std::string document = "<root><item k=\"1\">text</item><after/></root>";
    // The handler fails once at each event kind in turn: a start, a text and an end.
    for (const char* failingEvent : {"start item k=1", "text |text|", "end item"}) {
        SCOPED_TRACE(failingEvent);
        // handler_ survives between iterations, so the previous run's events must be dropped.
        handler_.log.clear();
        handler_.onEvent = [&](const std::string& event) {
            // The id 17 and the message are checked on arrival, which shows the exception reaches
            // the caller as thrown and not wrapped in XmlConfigException.
            if (event == failingEvent) throw FormatException(String(u"bad value"), 17);
        };
        try {
            load(document);
            ADD_FAILURE() << "no exception";
        } catch (const FormatException& e) {
            EXPECT_EQ(e.getMessage(), String(u"bad value"));
            EXPECT_EQ(e.getErrorId(), 17);
        }
        // The failing event is the last one logged, so nothing after it, such as "start after",
        // was delivered.
        EXPECT_EQ(handler_.log.back(), failingEvent);
    }

    handler_.onEvent = [](const std::string& event) {
        // An exception type from outside the library must pass through unchanged as well.
        if (event == "end item") throw std::out_of_range("not ours");
    };
    EXPECT_THROW(load(document), std::out_of_range);
}

// ---------------------------------------------------------------- XmlConfigWriter

class XmlConfigWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This default document serves the round-trip test; the other tests replace writeFn.
        handler_.writeFn = [](XmlTextWriter& w) {
            w.writeStartElement(u"root");
            w.writeAttributeString(u"name", u"\"A\" & <B> \u00E9");
            w.writeElementString(u"count", 42);
            // INT64_MIN checks the int64_t overload prints the most negative value in full.
            w.writeElementString(u"big", INT64_MIN);
            // The padding spaces and the surrogate pair must survive both save and reload.
            w.writeElementString(u"text", String(u" a & b\u20AC\U0001F600 "));
            w.writeStartElement(u"empty");
            w.writeEndElement();
            w.writeEndElement();
        };
    }

    TempDir dir_;
    RecordingHandler handler_;
};

TEST_F(XmlConfigWriterTest, SavedFileReadsBackUnchanged) {
    const std::string path = dir_.file("settings.xml");
    XmlConfigWriter writer(String::fromUtf8(path));
    writer.registerHandler(&handler_);
    writer.save();

    // The saved file starts with the XML declaration and "\n", followed by the compact body with
    // no trailing newline. Quotes inside the attribute are written as &quot;.
    EXPECT_EQ(readFile(path),
              u8"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              u8"<root name=\"&quot;A&quot; &amp; &lt;B&gt; \u00E9\"><count>42</count>"
              u8"<big>-9223372036854775808</big><text> a &amp; b\u20AC\U0001F600 </text>"
              u8"<empty/></root>");

    // Reading back yields the decoded attribute and the padded text unchanged, so the writer's
    // escaping and the reader's decoding cancel out for these values.
    RecordingHandler readBack;
    XmlConfigReader reader(String::fromUtf8(path), 1);
    reader.registerHandler(&readBack);
    reader.load();
    const std::vector<std::string> expected = {
        u8"start root name=\"A\" & <B> \u00E9",
        "start count",
        "text |42|",
        "end count",
        "start big",
        "text |-9223372036854775808|",
        "end big",
        "start text",
        u8"text | a & b\u20AC\U0001F600 |",
        "end text",
        "start empty",
        "end empty",
        "end root",
    };
    EXPECT_EQ(readBack.log, expected);
}

TEST_F(XmlConfigWriterTest, SaveReplacesTheFileAndLeavesNoOtherFile) {
    const std::string path = dir_.file("settings.xml");
    // The old content is far longer than the new one, so any leftover tail would show in readFile.
    writeFile(path, "old content, much longer than what replaces it ............................"
                    "..............................................................................."
                    "...............................................................................");
    handler_.writeFn = [](XmlTextWriter& w) { w.writeElementString(u"root", 1); };
    XmlConfigWriter writer(String::fromUtf8(path));
    writer.registerHandler(&handler_);
    writer.save();
    EXPECT_EQ(readFile(path), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>1</root>");
    // No temporary or backup file is left next to the target.
    EXPECT_EQ(listDir(dir_.path()), std::vector<std::string>{"settings.xml"});
}

TEST_F(XmlConfigWriterTest, FailuresLeaveTheOldFile) {
    const std::string path = dir_.file("settings.xml");
    writeFile(path, "old");
    XmlConfigWriter writer(String::fromUtf8(path));
    // With no handler registered, save is misuse.
    EXPECT_THROW(writer.save(), InvalidOperationException);

    writer.registerHandler(&handler_);
    handler_.writeFn = [](XmlTextWriter& w) {
        w.writeStartElement(u"root");
        // The handler's own exception type reaches the caller.
        throw FormatException(String(u"handler failed"));
    };
    EXPECT_THROW(writer.save(), FormatException);

    // The open element leaves the text unfinished, so getting it raises and nothing is saved.
    handler_.writeFn = [](XmlTextWriter& w) { w.writeStartElement(u"root"); };  // left open
    EXPECT_THROW(writer.save(), InvalidOperationException);

    // None of the three failures touched the old content.
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(listDir(dir_.path()), std::vector<std::string>{"settings.xml"});
}

TEST_F(XmlConfigWriterTest, UnwritablePathRaisesNamingIt) {
    // A missing directory fails creating the new file; a directory in the
    // way fails replacing it, and the new file must not be left behind.
    std::filesystem::create_directory(dir_.file("in-the-way"));
    for (const std::string& path : {dir_.file("missing/settings.xml"), dir_.file("in-the-way")}) {
        SCOPED_TRACE(path);
        XmlConfigWriter writer(String::fromUtf8(path));
        writer.registerHandler(&handler_);
        try {
            writer.save();
            ADD_FAILURE() << "no exception";
        } catch (const XmlConfigException& e) {
            EXPECT_NE(messageOf(e).find(path), std::string::npos) << messageOf(e);
        }
    }
    // Only the directory made above remains.
    EXPECT_EQ(listDir(dir_.path()), std::vector<std::string>{"in-the-way"});
}
