// XML forms of the client records, checked as whole documents.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "corra/exception.h"
#include "corra/system.h"
#include "corra/xml.h"
#include "hostrim/hostrim.h"
#include "record_test_util.h"
#include "records/client_records.h"

namespace {

using cpp::lang::String;
using cpp::xml::StringXmlTextWriter;
using records_test::element;
using records_test::FailingWriter;
using records_test::xmlOf;

// These helpers return whole lastBak and usedSpace elements built from the display conversions the
// records use, so no zone or unit text is written out by hand.
std::string date(int64_t ticks) { return element("lastBak", dateToString(ticks)); }
std::string bytes(int64_t count) { return element("usedSpace", bytesToString(count)); }
std::string osName(int32_t os) {
    // osType is written as the version name from the system environment, not as its number.
    return element("osType", cpp::system::Environment::getOSVerName(os));
}

// 2021-03-04 05:06:07 UTC; the display text depends on the local zone.
const int64_t kBackupTime = 1614834367LL * 1000000;

// Every member is set away from its default, with XML markup in the name and a backup time that
// needs 64 bits.
tqClientInfoForDB filledClient() {
    tqClientInfoForDB c;
    c.id = 101;
    c.name = u"Büro <PC> & Co";
    c.version = u"5.2.1";
    c.hostName = u"host-01";
    c.mac = u"ABCDEF0123456789";
    c.ip = u"10.0.0.7";
    c.type = 2;
    c.osType = cpp::system::OS_LINUX;
    c.status = 1;
    c.priority = 3;
    c.agentKinds = 5;
    c.usedSpace = 1536;
    c.lastBak = kBackupTime;
    return c;
}

// tqClientInfoForBind has no lastBak or usedSpace, so its expected XML lacks those two elements.
tqClientInfoForBind filledBindClient() {
    tqClientInfoForBind c;
    c.id = 102;
    c.name = u"Node \"A\"";
    c.version = u"5.0";
    c.hostName = u"node-a";
    c.mac = u"M1";
    c.ip = u"10.0.0.8";
    c.type = 4;
    c.osType = cpp::system::OS_WIN2016;
    c.status = 0;
    c.priority = 9;
    c.agentKinds = 6;
    return c;
}

tqClientInTree leaf(int64_t id, const char16_t* name) {
    tqClientInTree c;
    c.id = id;
    c.type = 2;
    c.status = 1;
    c.name = name;
    c.hostName = u"h";
    c.lastBak = kBackupTime;
    // 3 * 1024 * 1024 is 3145728 bytes, shown through bytesToString.
    c.usedSpace = 3 * 1024 * 1024;
    return c;
}

// A tree leaf is written as a member element: id, type, status, name and hostName, then lastBak
// and usedSpace.
std::string leafXml(int64_t id, const std::string& name) {
    return "<member><id>" + std::to_string(id) + "</id><type>2</type><status>1</status><name>" +
           name + "</name><hostName>h</hostName>" + date(kBackupTime) + bytes(3 * 1024 * 1024) +
           "</member>";
}

tqClientInTreeForBind bindLeaf(int64_t id, const char16_t* name) {
    tqClientInTreeForBind c;
    c.id = id;
    c.type = 1;
    c.status = 0;
    c.name = name;
    c.hostName = u"hb";
    return c;
}

// A binding leaf writes only id, type, status, name and hostName, with no date or size.
std::string bindLeafXml(int64_t id, const std::string& name) {
    return "<member><id>" + std::to_string(id) + "</id><type>1</type><status>0</status><name>" +
           name + "</name><hostName>hb</hostName></member>";
}

tqMemberInfo member(const char16_t* id, const char16_t* name) {
    tqMemberInfo m;
    m.id = id;
    m.name = name;
    return m;
}

// Moves the member list into the group, so each case builds its members in place.
tqGroupInfo pickGroup(const char16_t* id, const char16_t* name, std::vector<tqMemberInfo> members) {
    tqGroupInfo g;
    g.id = id;
    g.name = name;
    g.members = std::move(members);
    return g;
}

// written is a lambda so each record is built and serialized only when the loop reaches it, and
// what labels the failing case.
struct XmlCase {
    const char* what;
    std::function<std::string()> written;
    std::string expected;
};

TEST(ClientRecordsXml, WholeDocuments) {
    const std::vector<XmlCase> cases = {
        {"default member", [] { tqMemberInfo m; return xmlOf(m); }, "<member><id/><name/></member>"},
        {"member with markup",
         [] { tqMemberInfo m = member(u"7", u"Größe <a&b>"); return xmlOf(m); },
         "<member><id>7</id><name>Größe &lt;a&amp;b&gt;</name></member>"},

        // Every value is written, the conversions of 0 included.
        {"default client",
         [] { tqClientInfoForDB c; return xmlOf(c); },
         "<client><id>0</id><name/><status>0</status><type>0</type><priority>0</priority>" + date(0) +
             bytes(0) + "<version/><hostName/>" + osName(0) +
             "<mac/><ip/><agentKinds>0</agentKinds></client>"},
        {"filled client",
         [] { tqClientInfoForDB c = filledClient(); return xmlOf(c); },
         "<client><id>101</id><name>Büro &lt;PC&gt; &amp; Co</name><status>1</status><type>2</type>"
         "<priority>3</priority>" +
             date(kBackupTime) + bytes(1536) +
             "<version>5.2.1</version><hostName>host-01</hostName>" + osName(cpp::system::OS_LINUX) +
             "<mac>ABCDEF0123456789</mac><ip>10.0.0.7</ip><agentKinds>5</agentKinds></client>"},
        {"default client of a binding",
         [] { tqClientInfoForBind c; return xmlOf(c); },
         "<client><id>0</id><name/><status>0</status><type>0</type><priority>0</priority>"
         "<version/><hostName/>" +
             osName(0) + "<mac/><ip/><agentKinds>0</agentKinds></client>"},
        {"filled client of a binding",
         [] { tqClientInfoForBind c = filledBindClient(); return xmlOf(c); },
         "<client><id>102</id><name>Node \"A\"</name><status>0</status><type>4</type>"
         "<priority>9</priority><version>5.0</version><hostName>node-a</hostName>" +
             osName(cpp::system::OS_WIN2016) +
             "<mac>M1</mac><ip>10.0.0.8</ip><agentKinds>6</agentKinds></client>"},

        {"client group",
         [] {
             tqClientGroupInfo g;
             g.id = 12;
             g.name = u"Lager & Büro";
             g.description = u"<all>";
             // A client group writes id, name and description, each escaped where needed.
             return xmlOf(g);
         },
         "<group><id>12</id><name>Lager &amp; Büro</name><description>&lt;all&gt;</description></group>"},
        {"default client group", [] { tqClientGroupInfo g; return xmlOf(g); },
         "<group><id>0</id><name/><description/></group>"},

        {"tree leaf", [] { tqClientInTree c = leaf(31, u"pc<1>"); return xmlOf(c); },
         leafXml(31, "pc&lt;1&gt;")},
        {"tree node without members",
         [] {
             tqClientGroupInTree g;
             g.id = 4;
             g.name = u"Empty";
             // A tree node without members writes only id and name, with no empty member list.
             return xmlOf(g);
         },
         "<group><id>4</id><name>Empty</name></group>"},
        // Members keep list order, never sorted.
        {"tree node with members",
         [] {
             tqClientGroupInTree g;
             g.id = 5;
             g.name = u"Team";
             // Leaf 9 is listed before leaf 8, so output in list order shows the members are not
             // sorted by id or name.
             g.members = {leaf(9, u"zeta"), leaf(8, u"alpha")};
             return xmlOf(g);
         },
         "<group><id>5</id><name>Team</name>" + leafXml(9, "zeta") + leafXml(8, "alpha") +
             "</group>"},

        {"binding leaf", [] { tqClientInTreeForBind c = bindLeaf(41, u"n1"); return xmlOf(c); },
         bindLeafXml(41, "n1")},
        // bindType is a 64-bit value in this record.
        {"binding",
         [] {
             tqClientBindInfo b;
             b.id = 3;
             b.bindType = 5000000000LL;
             b.name = u"Cluster";
             b.description = u"two nodes";
             // Element order differs between the binding records: here bindType follows id, while
             // in tqClientBindInTree it follows name.
             return xmlOf(b);
         },
         "<group><id>3</id><bindType>5000000000</bindType><name>Cluster</name>"
         "<description>two nodes</description></group>"},
        {"binding node without members",
         [] {
             tqClientBindInTree b;
             b.id = 6;
             b.name = u"Lone";
             b.bindType = 2;
             return xmlOf(b);
         },
         "<group><id>6</id><name>Lone</name><bindType>2</bindType></group>"},
        {"binding node with members",
         [] {
             tqClientBindInTree b;
             b.id = 7;
             b.name = u"Pair";
             // A negative bindType is written as a signed number.
             b.bindType = -1;
             b.members = {bindLeaf(52, u"y"), bindLeaf(51, u"x")};
             return xmlOf(b);
         },
         "<group><id>7</id><name>Pair</name><bindType>-1</bindType>" + bindLeafXml(52, "y") +
             bindLeafXml(51, "x") + "</group>"},

        {"pick group without members",
         [] { const tqGroupInfo g = pickGroup(u"g1", u"Rights", {}); return xmlOf(g); },
         "<group><id>g1</id><name>Rights</name></group>"},
        {"pick group with members",
         [] {
             const tqGroupInfo g =
                 pickGroup(u"g2", u"Clients", {member(u"2", u"b"), member(u"1", u"a & b")});
             return xmlOf(g);
         },
         "<group><id>g2</id><name>Clients</name><member><id>2</id><name>b</name></member>"
         "<member><id>1</id><name>a &amp; b</name></member></group>"},
    };
    for (const XmlCase& c : cases) {
        EXPECT_EQ(c.written(), c.expected) << c.what;
    }
}

std::string pageXml(int64_t maxIndex, int64_t curIndex, const std::vector<tqGroupInfo>& groups) {
    StringXmlTextWriter writer;
    // The free serialize writes a groups element holding maxIndex and curIndex, then each group in
    // list order.
    serialize(&writer, maxIndex, curIndex, groups);
    return writer.getText().toUtf8();
}

TEST(ClientRecordsXml, GroupListPage) {
    EXPECT_EQ(pageXml(0, 0, {}), "<groups><maxIndex>0</maxIndex><curIndex>0</curIndex></groups>");
    // The indexes pass through as given, even when they make no sense as a page.
    EXPECT_EQ(pageXml(-3, 8000000000LL, {}),
              "<groups><maxIndex>-3</maxIndex><curIndex>8000000000</curIndex></groups>");
    // Group b comes before a in the list and in the output, and the non-ASCII member name is
    // written unescaped.
    EXPECT_EQ(pageXml(40, 20,
                      {pickGroup(u"b", u"Second", {member(u"m", u"Ä")}),
                       pickGroup(u"a", u"First", {})}),
              "<groups><maxIndex>40</maxIndex><curIndex>20</curIndex>"
              "<group><id>b</id><name>Second</name><member><id>m</id><name>Ä</name></member></group>"
              "<group><id>a</id><name>First</name></group></groups>");
}

TEST(ClientRecordsValue, CopiesOwnTheirMemberLists) {
    tqClientGroupInTree source;
    source.id = 1;
    source.name = u"src";
    source.members = {leaf(1, u"one")};

    // Changing a member and adding one to the copy must leave source with its one member still
    // named one, so the copy constructor gives copy its own list.
    tqClientGroupInTree copy(source);
    copy.members[0].name = u"changed";
    copy.members.push_back(leaf(2, u"two"));
    tqClientGroupInTree assigned;
    // Clearing the assigned record's list must also leave source's list alone, while id and name
    // are carried over by the assignment.
    assigned = source;
    assigned.members.clear();

    ASSERT_EQ(source.members.size(), 1u);
    EXPECT_EQ(source.members[0].name, String(u"one"));
    EXPECT_EQ(copy.members[0].name, String(u"changed"));
    EXPECT_EQ(assigned.id, 1);
    EXPECT_EQ(assigned.name, String(u"src"));
}

// A writer failure inside a nested member reaches the caller as raised.
TEST(ClientRecordsXml, WriterFailureReachesTheCallerUnchanged) {
    tqClientGroupInTree node;
    node.id = 1;
    node.name = u"n";
    node.members = {leaf(1, u"a")};
    // hostName is passed to the writer, an element only the nested leaf writes, since the group
    // itself writes just id and name, so the failure is raised while a member is written.
    FailingWriter writer(String(u"hostName"));
    try {
        node.serialize(&writer);
        FAIL() << "no exception";
    } catch (const cpp::io::IOException& e) {
        // The message and the error id 28 must be those the writer raised, so serialize neither
        // wraps nor replaces the exception on its way out.
        EXPECT_EQ(e.getMessage(), String(u"disk full"));
        EXPECT_EQ(e.getErrorId(), 28);
    }
}

}  // namespace
