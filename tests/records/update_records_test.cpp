/*
 * Checks that tqPackageProperty and tqUpdateLog serialize into the exact XML text a
 * StringXmlTextWriter collects. A package is written as a <package> element with its ten members
 * as children in a fixed order, and a log entry as a <logItem> whose last child, <advanced>, comes
 * from the string passed to serialize rather than from a member. Any empty member becomes a
 * self-closing element. Text is escaped for <, > and & but keeps double quotes and non-ASCII
 * characters unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corra/xml.h"
#include "records/update_records.h"

namespace {

using cpp::lang::String;

TEST(PackageProperty, Xml) {
    tqPackageProperty filled;
    filled.id = u"17";
    filled.name = u"patch-ü.pkg";
    filled.type = u"full";
    filled.date = u"2024-03-06 05:07:09";
    filled.version = u"3.2";
    filled.basever = u"3.1";
    filled.remark = u"<fix> & \"more\"";
    filled.size = u"1048576";
    filled.description = u"更新説明";
    filled.contractId = u"C-9";

    tqPackageProperty partial;
    partial.name = u"n";
    partial.size = u"0";

    // Each case pairs a record with the whole document it must produce; name labels a failing case
    // in the test output.
    struct Case {
        const char* name;
        tqPackageProperty package;
        std::string xml;
    };
    const std::vector<Case> cases = {
        {"default", tqPackageProperty(),
         "<package><id/><name/><type/><date/><version/><basever/><remark/><size/><description/>"
         "<contractId/></package>"},
        {"every member", filled,
         "<package><id>17</id><name>patch-ü.pkg</name><type>full</type><date>2024-03-06 05:07:09</date>"
         "<version>3.2</version><basever>3.1</basever><remark>&lt;fix&gt; &amp; \"more\"</remark>"
         "<size>1048576</size><description>更新説明</description><contractId>C-9</contractId></package>"},
        {"some members", partial,
         "<package><id/><name>n</name><type/><date/><version/><basever/><remark/><size>0</size>"
         "<description/><contractId/></package>"},
    };
    for (const Case& c : cases) {
        // serialize is called on a copy, so every case starts from the record exactly as the table
        // holds it.
        tqPackageProperty package = c.package;
        cpp::xml::StringXmlTextWriter writer;
        package.serialize(&writer);
        // The comparison is done on UTF-8, so the non-ASCII test strings must survive the
        // conversion from the writer's text.
        EXPECT_EQ(writer.getText().toUtf8(), c.xml) << c.name;
    }
}

TEST(UpdateLog, Xml) {
    tqUpdateLog filled;
    filled.id = u"8";
    filled.type = u"Warning";
    filled.event = u"Management";
    filled.time = u"2024-03-06 05:07:09";
    filled.description = u"Paket <alt> & ersetzt: ä";

    struct Case {
        const char* name;
        tqUpdateLog log;
        // advanced is passed to serialize on its own, so one filled record can be checked with
        // different advanced texts.
        const char16_t* advanced;
        std::string xml;
    };
    const std::vector<Case> cases = {
        {"default", tqUpdateLog(), u"x",
         "<logItem><id/><type/><event/><time/><description/><advanced>x</advanced></logItem>"},
        {"every member", filled, u"<more> & 詳細",
         "<logItem><id>8</id><type>Warning</type><event>Management</event><time>2024-03-06 05:07:09</time>"
         "<description>Paket &lt;alt&gt; &amp; ersetzt: ä</description>"
         "<advanced>&lt;more&gt; &amp; 詳細</advanced></logItem>"},
        {"empty advanced", filled, u"",
         "<logItem><id>8</id><type>Warning</type><event>Management</event><time>2024-03-06 05:07:09</time>"
         "<description>Paket &lt;alt&gt; &amp; ersetzt: ä</description><advanced/></logItem>"},
    };
    for (const Case& c : cases) {
        tqUpdateLog log = c.log;
        cpp::xml::StringXmlTextWriter writer;
        // An empty advanced string still produces an <advanced/> element rather than being left
        // out, as the "empty advanced" case shows.
        log.serialize(&writer, String(c.advanced));
        EXPECT_EQ(writer.getText().toUtf8(), c.xml) << c.name;
    }
}

}  // namespace
