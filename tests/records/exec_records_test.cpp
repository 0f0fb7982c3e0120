// Execution records: their XML forms, the history export document and its
// text form, and the display texts they share.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/library.h"
#include "corra/date.h"
#include "corra/io.h"
#include "corra/xml.h"
#include "hostrim/hostrim.h"
#include "kelvo_test/catalogue.h"
#include "record_test_util.h"
#include "records/exec_records.h"

namespace {

using cpp::global::Date;
using cpp::lang::String;
using records_test::xmlOf;

// Every time below is written as whole seconds multiplied by this, so the tests do not depend on
// the tick resolution Date uses.
const int64_t kSecond = Date::ticksPerSecond;
// 2021-03-04 05:06:07 UTC and about an hour later: well inside every zone.
const int64_t kBegin = 1614834367 * kSecond;
// The end lies 3725 seconds, or 1 h 2 m 5 s, after the begin, which is why several tests expect
// the duration text "1h, 2m, 5s".
const int64_t kEnd = kBegin + 3725 * kSecond;

// Comparing std::string values lets gtest print readable UTF-8 text when an expectation fails.
std::string utf8(const String& s) { return s.toUtf8(); }
String text(const char* utf8Text) { return String::fromUtf8(utf8Text); }

// The platform's display texts, as the writers must use them.
String timeOfDay(int64_t t) { return Date(t).toTimeString(cpp::global::TIME_LONG); }
// The full long date form, which each export text line uses for both its begin and end times.
String fullDate(int64_t t) { return Date(t).toString(cpp::global::FULL_DATE_LONG); }

// The writers read the library's catalogue, so it is open for every test.
class ExecRecordsTest : public kelvo::test::CatalogueTest {
protected:
    // The catalogue text of a key; fails the test when the catalogue lacks it.
    static String catalogueText(const char16_t* key) {
        // A missing entry shows up when the loader returns the key itself; the text is still
        // returned, so the test goes on and reports the mismatch.
        String t = tqLoadString(key);
        EXPECT_NE(utf8(t), utf8(key)) << "no catalogue text";
        return t;
    }
    // The text every writer puts where a begin time is zero or negative.
    static String noBegin() { return catalogueText(u"IDS_NO_BEGIN_TIME"); }
};

// ---------------------------------------------------------------- texts

struct DurationCase {
    // Label printed with a failing case.
    const char* what;
    // Begin and end are in ticks, not seconds.
    int64_t begin;
    int64_t end;
    const char* expected;
};

class DurationText : public ::testing::TestWithParam<DurationCase> {};

// Each case sends its two tick values straight to tqDurationToString and compares the text.
TEST_P(DurationText, Formats) {
    const DurationCase& c = GetParam();
    EXPECT_EQ(utf8(tqDurationToString(c.begin, c.end)), c.expected) << c.what;
}

// Zero units in the middle are dropped but seconds always show (3605 s gives "1h, 5s"), and hours
// are not folded into days (90001 s gives "25h, 1s"). Each time is cut to whole seconds first:
// begin 1.5 s becomes 1, end 3 s minus one tick becomes 2, so the result is "1s". An end before
// the begin gives a negative seconds value.
INSTANTIATE_TEST_SUITE_P(
    ExecRecords, DurationText,
    ::testing::Values(
        DurationCase{"no time", 0, 0, "0s"},
        DurationCase{"under a minute", 0, 59 * kSecond, "59s"},
        DurationCase{"one minute", 0, 60 * kSecond, "1m, 0s"},
        DurationCase{"exactly one hour", 0, 3600 * kSecond, "1h, 0s"},
        DurationCase{"hours and seconds", 0, 3605 * kSecond, "1h, 5s"},
        DurationCase{"all pieces", 0, 3725 * kSecond, "1h, 2m, 5s"},
        DurationCase{"not from zero", 100 * kSecond, 3825 * kSecond, "1h, 2m, 5s"},
        DurationCase{"past a day", 0, (25 * 3600 + 1) * kSecond, "25h, 1s"},
        // Each time is cut to whole seconds before the difference is taken.
        DurationCase{"truncated each", kSecond - 1, kSecond, "1s"},
        DurationCase{"fractions dropped", kSecond + kSecond / 2, 3 * kSecond - 1, "1s"},
        DurationCase{"end before begin", 10 * kSecond, 5 * kSecond, "-5s"}));

struct CountCase {
    int64_t count;
    const char* expected;
};

// Each case checks a single count on its own.
class CountText : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountText, Formats) {
    EXPECT_EQ(utf8(tqCountToString(GetParam().count)), GetParam().expected);
}

// Any negative count, down to the int64 minimum, shows as "---"; zero and positive counts show as
// plain decimal, up to the int64 maximum.
INSTANTIATE_TEST_SUITE_P(ExecRecords, CountText,
                         ::testing::Values(CountCase{0, "0"}, CountCase{1, "1"},
                                           CountCase{1234567890123LL, "1234567890123"},
                                           CountCase{-1, "---"}, CountCase{-2, "---"},
                                           CountCase{std::numeric_limits<int64_t>::min(), "---"},
                                           CountCase{std::numeric_limits<int64_t>::max(),
                                                     "9223372036854775807"}));

TEST_F(ExecRecordsTest, TimeTextsShowDashesOrNoBeginTextUpToZero) {
    // Zero, one tick below zero and a whole second below zero all count as "not begun".
    for (int64_t t : {int64_t{0}, int64_t{-1}, int64_t{-kSecond}}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(utf8(tqTimeToStringOrDashes(t)), "---");
        EXPECT_EQ(utf8(tqBeginTimeToString(t)), utf8(noBegin()));
        EXPECT_EQ(utf8(tqBeginDateToString(t)), utf8(noBegin()));
    }
    // The smallest positive time is a time already.
    EXPECT_EQ(utf8(tqTimeToStringOrDashes(1)), utf8(timeOfDay(1)));
    // For a positive time, the begin-time text is the time of day.
    EXPECT_EQ(utf8(tqBeginTimeToString(kBegin)), utf8(timeOfDay(kBegin)));
    EXPECT_EQ(utf8(tqTimeToStringOrDashes(kBegin)), utf8(timeOfDay(kBegin)));
    // The begin-date text uses the library's dateToString rather than the time-of-day form.
    EXPECT_EQ(utf8(tqBeginDateToString(kBegin)), utf8(dateToString(kBegin)));
}

// The elapsed-time text needs both times above zero; equal positive times give a zero duration,
// "0s", not dashes.
TEST(ExecRecordsExpendText, DashesUnlessBothTimesArePositive) {
    EXPECT_EQ(utf8(tqExpendTimeToString(0, kEnd)), "---");
    EXPECT_EQ(utf8(tqExpendTimeToString(-1, kEnd)), "---");
    EXPECT_EQ(utf8(tqExpendTimeToString(kBegin, 0)), "---");
    EXPECT_EQ(utf8(tqExpendTimeToString(kBegin, -1)), "---");
    EXPECT_EQ(utf8(tqExpendTimeToString(1, 1)), "0s");
    EXPECT_EQ(utf8(tqExpendTimeToString(kBegin, kEnd)), "1h, 2m, 5s");
}

// ---------------------------------------------------------------- XML forms

TEST_F(ExecRecordsTest, HistoryElement) {
    // Every member is set: the id is above the 32-bit range, and the name holds &, < and > to test
    // escaping, plus non-ASCII bytes that must pass through as they are.
    tqExecHistoryInfo full;
    full.result = TQ_EXEC_RESULT_FAILED;
    full.id = 9000000000LL;
    full.accountId = 4;
    full.userId = 5;
    full.beginTime = kBegin;
    full.endTime = kEnd;
    full.name = text("Nacht & <Tag> \xC3\xBC\xE6\x97\xA5");
    full.type = text("backup");

    // Differs from full only in its begin time, so this case isolates the zero-begin branch.
    tqExecHistoryInfo notBegun = full;
    notBegun.beginTime = 0;

    // accountId and userId are set on full yet appear in no expected text, so the element leaves
    // them out. A zero begin time gives the no-begin text, while a zero end time gives an empty
    // element.
    struct Case {
        const char* what;
        tqExecHistoryInfo record;
        std::string expected;
    } cases[] = {
        {"defaults", tqExecHistoryInfo(),
         "<execute><id>0</id><type/><name/><result>0</result><startTime>" + utf8(noBegin()) +
             "</startTime><endTime/></execute>"},
        {"all members", full,
         "<execute><id>9000000000</id><type>backup</type>"
         "<name>Nacht &amp; &lt;Tag&gt; \xC3\xBC\xE6\x97\xA5</name><result>2</result><startTime>" +
             utf8(dateToString(kBegin)) + "</startTime><endTime>" + utf8(dateToString(kEnd)) +
             "</endTime></execute>"},
        {"begin time 0", notBegun,
         "<execute><id>9000000000</id><type>backup</type>"
         "<name>Nacht &amp; &lt;Tag&gt; \xC3\xBC\xE6\x97\xA5</name><result>2</result><startTime>" +
             utf8(noBegin()) + "</startTime><endTime>" + utf8(dateToString(kEnd)) + "</endTime></execute>"},
    };
    // xmlOf turns one record into its XML text; the label names the failing case.
    for (const Case& c : cases) EXPECT_EQ(xmlOf(c.record), c.expected) << c.what;
}

TEST_F(ExecRecordsTest, BodyReportElement) {
    tqExecBodyReportForDB body;
    // Holds &, < and > to test escaping, plus non-ASCII bytes that must pass through unchanged.
    body.clientName = text("srv<1> & \xC3\xA9t\xC3\xA9");
    body.beginTime = 100 * kSecond;
    body.endTime = 3825 * kSecond;
    // Zero is a real figure and shows as "0"; only negative figures turn into dashes.
    body.originalSize = 0;
    body.originalFileNum = 1;
    body.originalDirNum = 2;
    body.finishSize = 5000000000LL;
    // A single figure at -1 shows as dashes while the figures around it show as numbers.
    body.finishFileNum = -1;
    body.finishDirNum = 7;
    body.result = TQ_EXEC_RESULT_SUCCESS;
    // The type never appears in the body element.
    body.type = text("ignored");

    // With no end time, both the end text and the elapsed text become dashes, while the begin time
    // still shows.
    tqExecBodyReportForDB noEnd = body;
    noEnd.endTime = 0;

    const std::string noBeginText = utf8(noBegin());
    struct Case {
        const char* what;
        tqExecBodyReportForDB record;
        std::string expected;
    } cases[] = {
        {"defaults", tqExecBodyReportForDB(),
         "<result><clientName/><clientResult>0</clientResult><clientBeginTime>" + noBeginText +
             "</clientBeginTime><clientEndTime>---</clientEndTime><clientExpendTime>---</clientExpendTime>"
             "<originalSize>---</originalSize><originalFiles>---</originalFiles><originalDirs>---</originalDirs>"
             "<totalSize>---</totalSize><totalFiles>---</totalFiles><totalDirs>---</totalDirs></result>"},
        {"all members", body,
         "<result><clientName>srv&lt;1&gt; &amp; \xC3\xA9t\xC3\xA9</clientName><clientResult>1</clientResult>"
         "<clientBeginTime>" +
             utf8(timeOfDay(100 * kSecond)) + "</clientBeginTime><clientEndTime>" +
             utf8(timeOfDay(3825 * kSecond)) +
             "</clientEndTime><clientExpendTime>1h, 2m, 5s</clientExpendTime>"
             "<originalSize>0</originalSize><originalFiles>1</originalFiles><originalDirs>2</originalDirs>"
             "<totalSize>5000000000</totalSize><totalFiles>---</totalFiles><totalDirs>7</totalDirs></result>"},
        {"no end time", noEnd,
         "<result><clientName>srv&lt;1&gt; &amp; \xC3\xA9t\xC3\xA9</clientName><clientResult>1</clientResult>"
         "<clientBeginTime>" +
             utf8(timeOfDay(100 * kSecond)) +
             "</clientBeginTime><clientEndTime>---</clientEndTime><clientExpendTime>---</clientExpendTime>"
             "<originalSize>0</originalSize><originalFiles>1</originalFiles><originalDirs>2</originalDirs>"
             "<totalSize>5000000000</totalSize><totalFiles>---</totalFiles><totalDirs>7</totalDirs></result>"},
    };
    // Each case gets its own writer, so text from one case cannot leak into the next.
    for (const Case& c : cases) {
        cpp::xml::StringXmlTextWriter w;
        c.record.serialize(&w);
        EXPECT_EQ(utf8(w.getText()), c.expected) << c.what;
    }
}

TEST_F(ExecRecordsTest, ReportElement) {
    // The two bodies keep their default times and figures, so bodyXml can build their expected
    // text; only the second has a total size, 3.
    tqExecBodyReportForDB first;
    first.clientName = text("a");
    first.result = 1;
    tqExecBodyReportForDB second;
    second.clientName = text("b");
    second.result = 2;
    second.finishSize = 3;

    tqExecReportForDB twoBodies;
    twoBodies.executeId = 77;
    twoBodies.beginTime = kBegin;
    twoBodies.endTime = kEnd;
    // The angle brackets must be escaped in execType.
    twoBodies.execType = text("<restore>");
    twoBodies.results = {first, second};

    tqExecReportForDB notBegun;
    // Only the begin time is zero: the begin becomes the no-begin text, the end still shows, and
    // the elapsed time becomes dashes.
    notBegun.beginTime = 0;
    notBegun.endTime = kEnd;

    const std::string noBeginText = utf8(noBegin());
    // Builds the expected text of a body left at its defaults except for name, result and total
    // size.
    auto bodyXml = [&](const char* name, int result, const char* totalSize) {
        return std::string("<result><clientName>") + name + "</clientName><clientResult>" +
               std::to_string(result) + "</clientResult><clientBeginTime>" + noBeginText +
               "</clientBeginTime><clientEndTime>---</clientEndTime><clientExpendTime>---</clientExpendTime>"
               "<originalSize>---</originalSize><originalFiles>---</originalFiles>"
               "<originalDirs>---</originalDirs><totalSize>" +
               totalSize + "</totalSize><totalFiles>---</totalFiles><totalDirs>---</totalDirs></result>";
    };

    struct Case {
        const char* what;
        tqExecReportForDB record;
        std::string expected;
    } cases[] = {
        {"defaults: empty results element", tqExecReportForDB(),
         "<report><execType/><beginTime>" + noBeginText +
             "</beginTime><endTime/><expendTime>---</expendTime><results/></report>"},
        {"two bodies in list order", twoBodies,
         "<report><execType>&lt;restore&gt;</execType><beginTime>" + utf8(dateToString(kBegin)) +
             "</beginTime><endTime>" + utf8(dateToString(kEnd)) +
             "</endTime><expendTime>1h, 2m, 5s</expendTime><results>" + bodyXml("a", 1, "---") +
             bodyXml("b", 2, "3") + "</results></report>"},
        {"not begun", notBegun,
         "<report><execType/><beginTime>" + noBeginText + "</beginTime><endTime>" +
             utf8(dateToString(kEnd)) + "</endTime><expendTime>---</expendTime><results/></report>"},
    };
    for (const Case& c : cases) {
        cpp::xml::StringXmlTextWriter w;
        c.record.serialize(&w);
        EXPECT_EQ(utf8(w.getText()), c.expected) << c.what;
    }
}

TEST_F(ExecRecordsTest, DownloadRecordElement) {
    tqDownloadRecordInfo full;
    // 1536 bytes; the brief description is bytesToString of this length.
    full.fileLength = 1536;
    full.downloadTime = kBegin;
    full.name = text("log & <report> \xE2\x82\xAC.zip");
    full.url = text("http://h/get?a=1&b=2");
    tqDownloadRecordInfo breakout;
    breakout.name = text("x");
    breakout.url = text("http://h/x' onclick='go()'><b>\"&");

    // The link's visible text comes from the catalogue.
    const std::string download = utf8(catalogueText(u"IDS_DOWNLOAD"));
    struct Case {
        const char* what;
        tqDownloadRecordInfo record;
        std::string expected;
    } cases[] = {
        {"defaults", tqDownloadRecordInfo(),
         "<record><name/><downloadUrl>&lt;a href=''&gt;" + download +
             "&lt;/a&gt;</downloadUrl><downloadTime/><briefDesc>" + utf8(bytesToString(0)) +
             "</briefDesc></record>"},
        {"all members", full,
         "<record><name>log &amp; &lt;report&gt; \xE2\x82\xAC.zip</name>"
         "<downloadUrl>&lt;a href='http://h/get?a=1&amp;amp;b=2'&gt;" +
             download + "&lt;/a&gt;</downloadUrl><downloadTime>" + utf8(dateToString(kBegin)) +
             "</downloadTime><briefDesc>" + utf8(bytesToString(1536)) + "</briefDesc></record>"},
        // The link is HTML inside the element's text: the URL's & < > " '
        // become character references, so a quote cannot end the attribute.
        {"URL escaped inside the link", breakout,
         "<record><name>x</name><downloadUrl>&lt;a href='http://h/x&amp;#39; onclick=&amp;#39;go()&amp;#39;"
         "&amp;gt;&amp;lt;b&amp;gt;&amp;quot;&amp;amp;'&gt;" +
             download + "&lt;/a&gt;</downloadUrl><downloadTime/><briefDesc>" + utf8(bytesToString(0)) +
             "</briefDesc></record>"},
    };
    for (const Case& c : cases) {
        cpp::xml::StringXmlTextWriter w;
        c.record.serialize(&w);
        EXPECT_EQ(utf8(w.getText()), c.expected) << c.what;
    }
}

// ---------------------------------------------------------------- export

const char kExportHeader[] =
    R"(<?xml version='1.0' encoding='UTF-8'?><?xml-stylesheet type="text/xsl" href="exports\history.xsl"?>)";

// Runs the export into an in-memory writer and returns the whole document as UTF-8.
std::string exportXml(const tqExecHistoryForExport& e) {
    cpp::io::StringStreamWriter w;
    e.serializeToXml(&w);
    return utf8(w.getText());
}

// Result codes as written: success is 1 and stopped is 4. Inside the export, double and single
// quotes stay literal and an empty end time is written as an open and a close tag, while the
// element form writes an empty element.
TEST_F(ExecRecordsTest, ExportDocument) {
    tqExecHistoryInfo markup;
    markup.result = TQ_EXEC_RESULT_SUCCESS;
    markup.id = 12;
    markup.beginTime = 0;
    markup.endTime = kEnd;
    markup.name = text("A&B <x> \"q\" 'a' \xC3\xBC");
    markup.type = text("t>1");

    tqExecHistoryInfo plain;
    plain.result = TQ_EXEC_RESULT_STOPPED;
    plain.id = 13;
    plain.beginTime = kBegin;
    plain.endTime = 0;
    plain.name = text("second");
    plain.type = text("restore");

    tqExecHistoryForExport one;
    one.total = 1;
    one.executes = {markup};
    tqExecHistoryForExport two;
    two.total = 40;  // written as given, not counted
    two.executes = {markup, plain};
    tqExecHistoryForExport emptyWithTotal;
    // No executions but a total of 5: the total is still written as given.
    emptyWithTotal.total = 5;

    // Begin time 0 gives the no-begin text; in the type, only ">" needs escaping.
    const std::string markupXml =
        "<execute><id>12</id><type>t&gt;1</type><name>A&amp;B &lt;x&gt; \"q\" 'a' \xC3\xBC</name>"
        "<result>1</result><startTime>" +
        utf8(noBegin()) + "</startTime><endTime>" + utf8(dateToString(kEnd)) + "</endTime></execute>";
    const std::string plainXml = "<execute><id>13</id><type>restore</type><name>second</name>"
                                 "<result>4</result><startTime>" +
                                 utf8(dateToString(kBegin)) + "</startTime><endTime></endTime></execute>";
    const std::string header = kExportHeader;

    struct Case {
        const char* what;
        tqExecHistoryForExport record;
        std::string expected;
    } cases[] = {
        {"empty list", tqExecHistoryForExport(), header + "<executes><total>0</total></executes>"},
        {"empty list, total as given", emptyWithTotal, header + "<executes><total>5</total></executes>"},
        {"markup and begin time 0", one, header + "<executes><total>1</total>" + markupXml + "</executes>"},
        {"list order", two, header + "<executes><total>40</total>" + markupXml + plainXml + "</executes>"},
    };
    for (const Case& c : cases) EXPECT_EQ(exportXml(c.record), c.expected) << c.what;
}

// Records every piece it is given; raises once a piece contains `failOn`.
class RecordingWriter : public cpp::io::StreamWriter {
public:
    // An empty failOn means the writer never fails.
    explicit RecordingWriter(std::string failOn = std::string()) : failOn_(std::move(failOn)) {}
    void write(const String& t) override {
        std::string piece = utf8(t);
        // The check comes before push_back, so the failing piece is not recorded, and pieces hold
        // exactly what the export wrote before the error.
        if (!failOn_.empty() && piece.find(failOn_) != std::string::npos) {
            // The error id 28 is what the failure test checks after the exception comes through.
            throw cpp::io::IOException(String(u"disk full"), 28);
        }
        pieces.push_back(piece);
    }
    // The export must use write alone; any call to writeLine fails the test.
    void writeLine(const String&) override { ADD_FAILURE() << "writeLine used"; }
    std::string all() const {
        std::string s;
        for (const auto& p : pieces) s += p;
        return s;
    }
    // One entry per write call, so the tests can see how the output was split.
    std::vector<std::string> pieces;

private:
    std::string failOn_;
};

TEST_F(ExecRecordsTest, ExportIsWrittenExecutionByExecution) {
    tqExecHistoryForExport e;
    e.total = 3;
    for (const char* name : {"first", "second", "third"}) {
        tqExecHistoryInfo x;
        x.name = text(name);
        x.beginTime = kBegin;
        x.endTime = kEnd;
        e.executes.push_back(x);
    }

    RecordingWriter w;
    e.serializeToXml(&w);
    // Joined together, the pieces equal the in-memory export, so writing piece by piece changes
    // nothing in the text.
    EXPECT_EQ(w.all(), exportXml(e));
    for (const auto& piece : w.pieces) {
        // No piece holds more than one execution's data.
        int names = 0;
        // Each found name adds 1, because the bool converts to 0 or 1.
        for (const char* name : {"first", "second", "third"}) names += piece.find(name) != std::string::npos;
        EXPECT_LE(names, 1) << piece;
        // Two executions joined in one piece would show the closing tag of one right next to the
        // opening tag of the next.
        EXPECT_EQ(piece.find("</execute><execute>"), std::string::npos) << piece;
    }
}

TEST_F(ExecRecordsTest, ExportWriterErrorPassesThroughAndKeepsWhatWasWritten) {
    tqExecHistoryForExport e;
    e.total = 2;
    tqExecHistoryInfo first;
    first.name = text("first");
    first.beginTime = kBegin;
    tqExecHistoryInfo second = first;
    second.name = text("second");
    e.executes = {first, second};

    tqExecHistoryForExport onlyFirst;
    onlyFirst.total = 2;
    onlyFirst.executes = {first};
    std::string complete = exportXml(onlyFirst);
    // Both lists have a total of 2, so the single-execution export minus its closing tag is
    // exactly what must appear before the second execution: header, total and the first execution.
    const std::string firstPart = complete.substr(0, complete.size() - std::string("</executes>").size());

    // The writer fails on the first piece that contains the second execution's name.
    RecordingWriter w("second");
    try {
        e.serializeToXml(&w);
        FAIL() << "the writer's error was swallowed";
    } catch (const cpp::io::IOException& ex) {
        // The exception arrives with the writer's own error id, so the export neither swallows it
        // nor replaces it.
        EXPECT_EQ(ex.getErrorId(), 28);
    }
    // Everything up to the failing piece: the first execution whole, the
    // second begun.
    const std::string written = w.all();
    // ASSERT, because the later checks say nothing if the prefix already differs.
    ASSERT_EQ(written.compare(0, firstPart.size(), firstPart), 0) << written;
    EXPECT_EQ(written.find("second"), std::string::npos);
    EXPECT_EQ(written.find("</executes>"), std::string::npos);
}

// ---------------------------------------------------------------- text form

TEST_F(ExecRecordsTest, ExportAsTextLines) {
    // Builds an execution with the given text, result and times; id and account stay at their
    // defaults.
    auto exec = [](const char* name, const char* type, int32_t result, int64_t begin, int64_t end) {
        tqExecHistoryInfo x;
        x.name = text(name);
        x.type = text(type);
        x.result = result;
        x.beginTime = begin;
        x.endTime = end;
        return x;
    };
    // Fields are joined by single spaces in the order name, type, result text, begin and end, and
    // the line ends with "\n".
    auto line = [](const char* name, const char* type, const std::string& result, int64_t begin, int64_t end) {
        return std::string(name) + " " + type + " " + result + " " + utf8(fullDate(begin)) + " " +
               utf8(fullDate(end)) + "\n";
    };

    // Results 1 to 4 map to these four catalogue texts in this order.
    const std::string success = utf8(catalogueText(u"IDS_EXEC_RESULT_SUCCESS"));
    const std::string failed = utf8(catalogueText(u"IDS_EXEC_RESULT_FAILED"));
    const std::string undone = utf8(catalogueText(u"IDS_EXEC_RESULT_UNDONE"));
    const std::string stopped = utf8(catalogueText(u"IDS_EXEC_RESULT_STOP"));

    tqExecHistoryForExport all;
    all.total = 99;  // not part of the text form
    // Results 0 and 5 have no text, which leaves two spaces between type and dates. The name stays
    // unescaped, and times of 0 are still shown as full dates rather than dashes.
    all.executes = {exec("A&B <x>", "backup", 1, kBegin, kEnd), exec("n2", "restore", 2, kBegin, kEnd),
                    exec("n3", "t", 3, kBegin, kEnd),           exec("n4", "t", 4, kBegin, kEnd),
                    exec("none", "t", 0, kBegin, kEnd),         exec("unknown", "t", 5, kBegin, kEnd),
                    exec("\xC3\xBC", "t", 1, 0, 0)};

    struct Case {
        const char* what;
        tqExecHistoryForExport record;
        std::string expected;
    } cases[] = {
        {"empty list", tqExecHistoryForExport(), ""},
        {"every result, unescaped, time 0 as a date", all,
         line("A&B <x>", "backup", success, kBegin, kEnd) + line("n2", "restore", failed, kBegin, kEnd) +
             line("n3", "t", undone, kBegin, kEnd) + line("n4", "t", stopped, kBegin, kEnd) +
             "none t  " + utf8(fullDate(kBegin)) + " " + utf8(fullDate(kEnd)) + "\n" +
             line("unknown", "t", "", kBegin, kEnd) + line("\xC3\xBC", "t", success, 0, 0)},
    };
    // serializeToFile writes one line per execution and nothing for an empty list.
    for (const Case& c : cases) {
        RecordingWriter w;
        c.record.serializeToFile(&w);
        EXPECT_EQ(w.all(), c.expected) << c.what;
    }
}

TEST_F(ExecRecordsTest, ExportHeaderEdgeRecordsAndOneLinePerExecution) {
    // The two header pieces: 38 and 61 characters.
    RecordingWriter header;
    tqExecHistoryForExport five;
    five.total = 5;
    five.serializeToXml(&header);
    // Seven write calls for a list that is empty but has a total: the header takes the first two.
    ASSERT_EQ(header.pieces.size(), 7u);
    EXPECT_EQ(header.pieces[0], "<?xml version='1.0' encoding='UTF-8'?>");
    EXPECT_EQ(header.pieces[0].size(), 38u);
    EXPECT_EQ(header.pieces[1], "<?xml-stylesheet type=\"text/xsl\" href=\"exports\\history.xsl\"?>");
    EXPECT_EQ(header.pieces[1].size(), 61u);
    EXPECT_EQ(header.all(), std::string(kExportHeader) + "<executes><total>5</total></executes>");
    RecordingWriter noLines;
    // The text form ignores the total and writes nothing for an empty list.
    five.serializeToFile(&noLines);
    EXPECT_EQ(noLines.all(), "");

    // Builds an execution with both times set, so only id, result, name and type vary between
    // cases.
    auto exec = [](int64_t id, int32_t result, const char* name, const char* type) {
        tqExecHistoryInfo x;
        x.id = id;
        x.result = result;
        x.name = text(name);
        x.type = text(type);
        x.beginTime = kBegin;
        x.endTime = kEnd;
        return x;
    };
    // The tail every text line shares: both full dates and the line end.
    const std::string dates = utf8(fullDate(kBegin)) + " " + utf8(fullDate(kEnd)) + "\n";
    const std::string success = utf8(catalogueText(u"IDS_EXEC_RESULT_SUCCESS"));
    const struct {
        const char* what;
        tqExecHistoryInfo record;
        const char* xmlPart;  // between <execute><id>...</id> and <startTime>
        std::string line;
    } cases[] = {
        {"A&B<1>", exec(1, 1, "A&B<1>", "t"), "<type>t</type><name>A&amp;B&lt;1&gt;</name><result>1</result>",
         "A&B<1> t " + success + " " + dates},
        {"result 0", exec(2, 0, "n", "t"), "<type>t</type><name>n</name><result>0</result>", "n t  " + dates},
        {"result 5", exec(3, 5, "n", "t"), "<type>t</type><name>n</name><result>5</result>", "n t  " + dates},
        {"negative id and result", exec(-4, -2, "n", "t"), "<type>t</type><name>n</name><result>-2</result>",
         "n t  " + dates},
        // Line ends in the data would forge lines of their own: blanks.
        {"line ends in name and type", exec(5, 1, "evil\nforged line\r", "a\r\nb"),
         "<type>a\r\nb</type><name>evil\nforged line\r</name><result>1</result>",
         "evil forged line  a  b " + success + " " + dates},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tqExecHistoryForExport one;
        one.total = 1;
        one.executes = {c.record};
        const std::string xml = exportXml(one);
        // The expected start of the execution element; std::to_string writes the negative id as
        // "-4".
        const std::string start = "<execute><id>" + std::to_string(c.record.id) + "</id>" + c.xmlPart + "<startTime>";
        EXPECT_NE(xml.find(start), std::string::npos) << xml;
        RecordingWriter lines;
        one.serializeToFile(&lines);
        EXPECT_EQ(lines.all(), c.line);
    }
}

// ---------------------------------------------------------------- records

TEST(ExecRecordsDefaults, BodyFiguresStartNotAvailable) {
    // The plain body report starts with every time and figure at -1, which the texts above show as
    // dashes or the no-begin text.
    const tqExecBodyReport r;
    for (int64_t v : {r.beginTime, r.endTime, r.originalSize, r.originalFileNum, r.originalDirNum,
                      r.finishSize, r.finishFileNum, r.finishDirNum}) {
        EXPECT_EQ(v, -1);
    }
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(r.type.isEmpty());

    // The DB form starts with the same -1 values, which is why the default body element is almost
    // all dashes.
    const tqExecBodyReportForDB db;
    EXPECT_TRUE(db.clientName.isEmpty());
    for (int64_t v : {db.beginTime, db.endTime, db.originalSize, db.originalFileNum, db.originalDirNum,
                      db.finishSize, db.finishFileNum, db.finishDirNum}) {
        EXPECT_EQ(v, -1);
    }
    EXPECT_EQ(db.result, 0);
}

}  // namespace
