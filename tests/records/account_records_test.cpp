/*
 * Checks the XML that the account and settings records write through the corra XML writer,
 * comparing whole strings rather than fragments. The helpers date and bytes build expected texts
 * with the same dateToString and bytesToString conversions, so the expectations follow the local
 * zone and size rules, and el mirrors the writer's self-closing form for empty values.
 * tqAccountInfo is checked in both its standalone serialize form and its serializeForHome form,
 * and tqNetTransfer and tqForbidExec with their repeated child elements.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corra/date.h"
#include "corra/xml.h"
#include "hostrim/hostrim.h"
#include "record_test_util.h"
#include "records/account_records.h"

namespace {

using cpp::lang::String;
using cpp::xml::StringXmlTextWriter;
using records_test::xmlOf;

// The display texts the records must take from the system wrapper.
std::string date(int64_t time) { return dateToString(time).toUtf8(); }
std::string bytes(int64_t count) { return bytesToString(count).toUtf8(); }

// Element `name` holding `value`, in the writer's compact form.
std::string el(const std::string& name, const std::string& value) {
    // An empty value gives a self-closing element: el("name", "") is <name/>, while el("user",
    // "3") is <user>3</user>.
    return value.empty() ? "<" + name + "/>" : "<" + name + ">" + value + "</" + name + ">";
}

// Times are in ticks, whole seconds scaled by Date::ticksPerSecond; the two values differ, so
// createTime and endTime written in each other's place would show.
const int64_t kCreated = 1700000000LL * cpp::global::Date::ticksPerSecond;
const int64_t kEnds = 1800000000LL * cpp::global::Date::ticksPerSecond;

// Every member differs from its default: the name carries XML markup and quotes, the console is
// non-ASCII, and accountId and useSpace (5 GiB, 5368709120 bytes) both need more than 32 bits.
tqAccountInfo fullAccount() {
    tqAccountInfo a;
    a.accountId = 9000000001LL;
    a.name = String::fromUtf8("Zoë & <Ops> \"A\"");
    a.consoleId = 12;
    a.console = String::fromUtf8("控制台-1");
    a.user = 3;
    a.client = 40;
    a.createTime = kCreated;
    a.space = 1536;
    a.useSpace = 5LL * 1024 * 1024 * 1024;
    a.endTime = kEnds;
    return a;
}

TEST(AccountInfoXml, BothFormsWriteTheTenValuesInOrder) {
    // With both times zero the two forms part ways: serialize still writes the date text of 0 for
    // createTime, while serializeForHome writes an empty createTime and both forms write an empty
    // endTime.
    tqAccountInfo noTimes = fullAccount();
    noTimes.createTime = 0;
    noTimes.endTime = 0;

    // The forms differ only in the enclosing element and in createTime.
    struct Case {
        const char* what;
        tqAccountInfo account;
        std::string before;          // accountId .. client
        std::string createTime;      // as serialize writes it
        std::string homeCreateTime;  // as serializeForHome writes it
        std::string after;           // space, useSpace, endTime
    };
    // Only &, < and > are escaped in element text; double quotes are written as they are.
    const std::string fullBefore = el("accountId", "9000000001") + el("name", "Zoë &amp; &lt;Ops&gt; \"A\"") +
                                   el("consoleId", "12") + el("console", "控制台-1") + el("user", "3") +
                                   el("client", "40");
    const std::string fullSizes = el("space", bytes(1536)) + el("useSpace", bytes(5LL * 1024 * 1024 * 1024));
    // A default record writes 0 for numbers, empty elements for texts, and the display text of 0
    // for space and useSpace.
    const Case cases[] = {
        {"defaults", tqAccountInfo(),
         el("accountId", "0") + el("name", "") + el("consoleId", "0") + el("console", "") + el("user", "0") +
             el("client", "0"),
         date(0), "", el("space", bytes(0)) + el("useSpace", bytes(0)) + el("endTime", "")},
        {"every member set", fullAccount(), fullBefore, date(kCreated), date(kCreated),
         fullSizes + el("endTime", date(kEnds))},
        {"no times", noTimes, fullBefore, date(0), "", fullSizes + el("endTime", "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(xmlOf(c.account),
                  "<account>" + c.before + el("createTime", c.createTime) + c.after + "</account>");

        // The caller's element stays open around the values.
        StringXmlTextWriter writer;
        writer.writeStartElement(u"home");
        c.account.serializeForHome(&writer);
        writer.writeElementString(u"after", int32_t(1));
        writer.writeEndElement();
        EXPECT_EQ(writer.getText().toUtf8(),
                  "<home>" + c.before + el("createTime", c.homeCreateTime) + c.after + "<after>1</after></home>");
    }
}

TEST(AccountInfoXml, DatesAndSizesAreDisplayTexts) {
    // Guards against raw numbers or swapped members in the table above.
    ASSERT_NE(date(kCreated), date(kEnds));
    ASSERT_FALSE(date(kCreated).empty());
    const std::string xml = xmlOf(fullAccount());
    // 1536 bytes must show as "1.5 KB" and 5 GiB as "5 GB", so the sizes are written as display
    // texts and not as raw counts.
    EXPECT_NE(xml.find(el("space", "1.5 KB")), std::string::npos) << xml;
    EXPECT_NE(xml.find(el("useSpace", "5 GB")), std::string::npos) << xml;
}

// Builds a window from its five values with no range check, so values outside a clock can be fed
// through to the writer.
tqTimeSpeed window(int32_t bh, int32_t bm, int32_t eh, int32_t em, int64_t speed) {
    tqTimeSpeed w;
    w.beginHour = bh;
    w.beginMinute = bm;
    w.endHour = eh;
    w.endMinute = em;
    w.speed = speed;
    return w;
}

tqForbidExecPeriod period(int32_t bh, int32_t bm, int32_t eh, int32_t em) {
    tqForbidExecPeriod p;
    p.beginHour = bh;
    p.beginMinute = bm;
    p.endHour = eh;
    p.endMinute = em;
    return p;
}

TEST(SettingsXml, NetTransferWritesItsValuesThenTheWindowsInOrder) {
    tqNetTransfer withWindows;
    withWindows.defSpeed = 6000000000LL;
    withWindows.retryInterval = 30;
    withWindows.retryNum = 5;
    // The second window holds hour 25, minutes -1 and 61, and a speed beyond 32 bits, all of which
    // the writer must print as given.
    withWindows.timeSpeeds = {window(8, 0, 18, 30, 2048), window(25, -1, 0, 61, 7000000000LL)};

    struct Case {
        const char* what;
        tqNetTransfer settings;
        std::string expected;
    };
    // Without windows no timeSpeed element appears; the fixed values come first in the order
    // retryNum, retryInterval, defSpeed.
    const Case cases[] = {
        {"defaults", tqNetTransfer(),
         "<netTransfer><retryNum>0</retryNum><retryInterval>0</retryInterval><defSpeed>0</defSpeed></netTransfer>"},
        {"two windows, values written unchecked", withWindows,
         "<netTransfer><retryNum>5</retryNum><retryInterval>30</retryInterval><defSpeed>6000000000</defSpeed>"
         "<timeSpeed><beginHour>8</beginHour><beginMinute>0</beginMinute><endHour>18</endHour>"
         "<endMinute>30</endMinute><speed>2048</speed></timeSpeed>"
         "<timeSpeed><beginHour>25</beginHour><beginMinute>-1</beginMinute><endHour>0</endHour>"
         "<endMinute>61</endMinute><speed>7000000000</speed></timeSpeed></netTransfer>"},
    };
    for (const Case& c : cases) EXPECT_EQ(xmlOf(c.settings), c.expected) << c.what;

    // A lone default window serializes to the same element it forms inside netTransfer.
    EXPECT_EQ(xmlOf(tqTimeSpeed()),
              "<timeSpeed><beginHour>0</beginHour><beginMinute>0</beginMinute><endHour>0</endHour>"
              "<endMinute>0</endMinute><speed>0</speed></timeSpeed>");
}

TEST(SettingsXml, ForbidExecWritesThePeriodsInOrder) {
    tqForbidExec two;
    // 22:15 comes before 1:02 in the list, so output in list order shows the periods are not
    // sorted by time.
    two.periods = {period(22, 15, 23, 59), period(1, 2, 3, 4)};

    struct Case {
        const char* what;
        tqForbidExec settings;
        std::string expected;
    };
    const Case cases[] = {
        {"no periods", tqForbidExec(), "<forbidExec/>"},
        {"two periods", two,
         "<forbidExec><forbidExecPeriod><beginHour>22</beginHour><beginMinute>15</beginMinute>"
         "<endHour>23</endHour><endMinute>59</endMinute></forbidExecPeriod>"
         "<forbidExecPeriod><beginHour>1</beginHour><beginMinute>2</beginMinute>"
         "<endHour>3</endHour><endMinute>4</endMinute></forbidExecPeriod></forbidExec>"},
    };
    for (const Case& c : cases) EXPECT_EQ(xmlOf(c.settings), c.expected) << c.what;
}

}  // namespace
