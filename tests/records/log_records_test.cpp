/*
 * Checks the two outputs of a console log item and of a page of them: XML from serialize into a
 * string XML writer, and a text line from writeToFile into a string stream writer. Each expected
 * value is one exact UTF-8 string, so element order, escaping, spacing and the line ending are all
 * fixed by these tests. The helpers render a single item, and makeItem builds items that differ
 * only in the chosen members. Case tables are run in loops, and each failure message carries the
 * case's name or its expected line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corra/io.h"
#include "corra/xml.h"
#include "kelvo_test/catalogue.h"
#include "kelvo_test/files.h"
#include "records/log_records.h"

namespace {

using cpp::lang::String;

// 2024-03-05 20:07:09 UTC: in Tokyo (UTC+9, no daylight saving) already the
// next day, so a time shown in UTC instead of local time is caught.
const int64_t kLoggedTime = 1709669229LL * 1000000;
// The same instant as kLoggedTime in the writers' "YYYY-MM-DD hh:mm:ss" form; every expected
// string splices it in, so each check depends on the fixture's zone.
const char kLocalLoggedTime[] = "2024-03-06 05:07:09";

// The log writers take level, category and "no error" texts from the
// library's catalogue and show times in local time: the catalogue is open and
// every test runs in a fixed time zone.
class LogRecords : public kelvo::test::CatalogueTest {
protected:
    // As a fixture member, the zone is in place for the whole of each test body, from construction
    // of the fixture to its destruction.
    kelvo::test::ScopedTimeZone zone_{"Asia/Tokyo", "JST-9"};
};

// Takes the item by value so that temporaries and const case members can be passed. The text is
// returned as UTF-8 so it compares directly with narrow literals holding non-ASCII characters.
std::string xmlOf(tqConsoleLogItem item) {
    cpp::xml::StringXmlTextWriter writer;
    item.serialize(&writer);
    return writer.getText().toUtf8();
}

// The line counterpart of xmlOf, through writeToFile and a string stream writer instead of an XML
// writer.
std::string lineOf(tqConsoleLogItem item) {
    cpp::io::StringStreamWriter writer;
    item.writeToFile(&writer);
    return writer.getText().toUtf8();
}

// logId, logSource, errId, hasExpt and logAdd keep their defaults, which the default XML case
// below shows as 0, 1, 0, false and the "No error" text.
tqConsoleLogItem makeItem(int32_t logType, int32_t eventType, const char16_t* desc) {
    tqConsoleLogItem item;
    item.logType = logType;
    item.eventType = eventType;
    item.loggedTime = kLoggedTime;
    item.logDesc = desc;
    return item;
}

// Element order is fixed: logId, logType, eventType, logSource, loggedTime, logDesc, hasExpt,
// errId, logAdd. A default item's time is written as an empty element, not as a date.
TEST_F(LogRecords, LogItemXml) {
    tqConsoleLogItem failed;
    failed.logType = 3;
    failed.eventType = 2;
    failed.logSource = 4;
    // Larger than 2147483647, so it shows that logId is written with all 64 bits.
    failed.logId = 9000000000LL;
    failed.loggedTime = kLoggedTime;
    // A negative error id must come out as a signed decimal.
    failed.errId = -2147024894LL;
    // Only <, > and & get entities; quotes, backslashes and non-ASCII text pass through unchanged.
    failed.logDesc = u"Restore of \"C:\\Daten\\Ärger\" <stopped> & 還原失敗";
    // The carriage return becomes &#13; while the newline stays raw, and the apostrophes are not
    // escaped.
    failed.logAdd = u"line 1\r\nline 2 <b>x</b> & 'y'";
    failed.hasExpt = true;

    // Without an error the stored additional text and error id do not
    // matter: logAdd is the catalogue's "no error" text, errId as it stands.
    tqConsoleLogItem noError = failed;
    // A copy, so that this case differs from the failed one only in the two members changed here.
    noError.hasExpt = false;
    // An empty description is written as the empty element <logDesc/>.
    noError.logDesc = String::EMPTY;

    struct Case {
        const char* name;
        tqConsoleLogItem item;
        std::string xml;
    };
    const std::vector<Case> cases = {
        {"default", tqConsoleLogItem(),
         "<logItem><logId>0</logId><logType>1</logType><eventType>1</eventType><logSource>1</logSource>"
         "<loggedTime/><logDesc/><hasExpt>false</hasExpt><errId>0</errId><logAdd>No error</logAdd></logItem>"},
        {"error with markup and non-ASCII", failed,
         std::string("<logItem><logId>9000000000</logId><logType>3</logType><eventType>2</eventType>"
                     "<logSource>4</logSource><loggedTime>") +
             kLocalLoggedTime +
             "</loggedTime><logDesc>Restore of \"C:\\Daten\\Ärger\" &lt;stopped&gt; &amp; 還原失敗</logDesc>"
             "<hasExpt>true</hasExpt><errId>-2147024894</errId>"
             "<logAdd>line 1&#13;\nline 2 &lt;b&gt;x&lt;/b&gt; &amp; 'y'</logAdd></logItem>"},
        {"no error but error members set", noError,
         std::string("<logItem><logId>9000000000</logId><logType>3</logType><eventType>2</eventType>"
                     "<logSource>4</logSource><loggedTime>") +
             kLocalLoggedTime +
             "</loggedTime><logDesc/><hasExpt>false</hasExpt><errId>-2147024894</errId>"
             "<logAdd>No error</logAdd></logItem>"},
    };
    for (const Case& c : cases) EXPECT_EQ(xmlOf(c.item), c.xml) << c.name;
}

// Each line is "<level> <category> <time> <description>\n". Level comes from logType (1
// Information, 2 Warning, 3 Error) and category from eventType (1 Backup, 2 Restore, 3 Log-in, 4
// Installation, 5 Management).
TEST_F(LogRecords, LogItemLine) {
    const std::string time = kLocalLoggedTime;
    struct Case {
        tqConsoleLogItem item;
        std::string line;
    };
    const std::vector<Case> cases = {
        {makeItem(1, 1, u"Backup finished"), "Information Backup " + time + " Backup finished\n"},
        {makeItem(2, 2, u"a"), "Warning Restore " + time + " a\n"},
        {makeItem(3, 3, u"a"), "Error Log-in " + time + " a\n"},
        {makeItem(1, 4, u"a"), "Information Installation " + time + " a\n"},
        {makeItem(1, 5, u"a"), "Information Management " + time + " a\n"},
        // Values without a text leave only their spaces.
        {makeItem(7, 0, u"a"), "  " + time + " a\n"},
        {makeItem(0, 6, u"a"), "  " + time + " a\n"},
        // Written as it stands: no escaping, an empty text still ends the line.
        {makeItem(1, 1, u"<x> & \"ß\" 日志"), "Information Backup " + time + " <x> & \"ß\" 日志\n"},
        {makeItem(1, 1, u""), "Information Backup " + time + " \n"},
    };
    // The cases have no names, so the expected line itself goes into the failure message.
    for (const Case& c : cases) EXPECT_EQ(lineOf(c.item), c.line) << c.line;

    // The error members, logId and logSource stay out of the line.
    tqConsoleLogItem failed = makeItem(3, 1, u"disk full");
    failed.hasExpt = true;
    failed.errId = 112;
    failed.logAdd = u"detail";
    failed.logId = 77;
    failed.logSource = 5;
    // logType 3 gives the Error level and eventType 1 gives Backup, so nothing from the error
    // members shows up.
    EXPECT_EQ(lineOf(failed), "Error Backup " + time + " disk full\n");
}

// An empty page writes only logNum and start. Items follow start directly as logItem elements in
// vector order, with no wrapping element.
TEST_F(LogRecords, PageXml) {
    tqLogsInfo empty;
    // Uses a lambda, so its writer stays apart from the one used for the filled page below.
    EXPECT_EQ([&] {
        cpp::xml::StringXmlTextWriter writer;
        empty.serialize(&writer);
        return writer.getText().toUtf8();
    }(), "<logs><logNum>0</logNum><start>0</start></logs>");

    tqLogsInfo page;
    // Above the 32-bit range, so the total count is checked at full 64-bit width.
    page.logNum = 5000000000LL;
    page.start = 40;
    page.items = {makeItem(1, 1, u"first"), makeItem(2, 5, u"second & <last>")};
    // Only the second item's id changes; the first item's stays 0, which shows that each item is
    // written from its own members.
    page.items[1].logId = 41;
    cpp::xml::StringXmlTextWriter writer;
    page.serialize(&writer);
    const std::string t = kLocalLoggedTime;
    EXPECT_EQ(writer.getText().toUtf8(),
              "<logs><logNum>5000000000</logNum><start>40</start>"
              "<logItem><logId>0</logId><logType>1</logType><eventType>1</eventType><logSource>1</logSource>"
              "<loggedTime>" + t + "</loggedTime><logDesc>first</logDesc><hasExpt>false</hasExpt>"
              "<errId>0</errId><logAdd>No error</logAdd></logItem>"
              "<logItem><logId>41</logId><logType>2</logType><eventType>5</eventType><logSource>1</logSource>"
              "<loggedTime>" + t + "</loggedTime><logDesc>second &amp; &lt;last&gt;</logDesc>"
              "<hasExpt>false</hasExpt><errId>0</errId><logAdd>No error</logAdd></logItem>"
              "</logs>");
}

// A page's lines carry no header. logNum and start are left out, so an empty page writes nothing
// even when both of those are set.
TEST_F(LogRecords, PageLinesOnePerItemInOrder) {
    tqLogsInfo empty;
    empty.logNum = 12;
    empty.start = 10;
    cpp::io::StringStreamWriter nothing;
    empty.writeToFile(&nothing);
    EXPECT_EQ(nothing.getText().toUtf8(), "");

    tqLogsInfo page;
    page.logNum = 99;
    page.start = 3;
    page.items = {makeItem(1, 1, u"one"), makeItem(2, 3, u"two"), makeItem(3, 0, u"three")};
    cpp::io::StringStreamWriter writer;
    page.writeToFile(&writer);
    const std::string t = kLocalLoggedTime;
    EXPECT_EQ(writer.getText().toUtf8(),
              "Information Backup " + t + " one\n"
              "Warning Log-in " + t + " two\n"
              "Error  " + t + " three\n");
}

}  // namespace
