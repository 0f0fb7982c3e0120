// User, group and domain records: XML forms as whole documents, and the
// domain list's data stream.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/library.h"
#include "corra/exception.h"
#include "corra/io.h"
#include "hostrim/hostrim.h"
#include "kelvo_test/catalogue.h"
#include "record_test_util.h"
#include "records/user_records.h"

namespace {

using cpp::io::ByteArrayInputStream;
using cpp::io::ByteArrayOutputStream;
using cpp::lang::String;
using records_test::element;
using records_test::FailingWriter;
using records_test::xmlOf;

// Only id, domainId and name are set; every other member keeps its default, which localUserXml
// assumes when domainId is -1.
tqUserInfo user(int64_t id, int64_t domainId, const char16_t* name) {
    tqUserInfo u;
    u.id = id;
    u.domainId = domainId;
    u.name = name;
    return u;
}

// The document of user(id, -1, name) otherwise left at its defaults.
std::string localUserXml(int64_t id, const std::string& name) {
    // The name is inserted unescaped and userType is fixed at 0, so this only fits names without
    // XML special characters that are not "audit" in any letter case.
    return "<member><id>" + std::to_string(id) + "</id><groupId>0</groupId><name>" + name +
           "</name><enable>1</enable><userType>0</userType><authenType>0</authenType><email/>"
           "<description/><space>0</space><useSpace>0</useSpace><domain/></member>";
}

// Builds a source client member from the three members its XML form writes.
tqSourceClientMember sourceMember(int64_t id, const char16_t* name, int32_t status) {
    tqSourceClientMember m;
    m.id = id;
    m.name = name;
    m.status = status;
    return m;
}

// Only id and name vary; the fixed bindId of 9000000000 is above the 32-bit range, so writing it
// checks that the member goes out as a 64-bit number.
tqAuthenClientInfo authenClient(const char16_t* id, const char16_t* name) {
    tqAuthenClientInfo c;
    c.id = id;
    c.name = name;
    c.type = 2;
    c.status = 1;
    c.bindId = 9000000000LL;
    c.isBind = 1;
    c.authenClient = 2;
    return c;
}

// Mirrors the fixed values set by authenClient; id and name are inserted unescaped.
std::string authenClientXml(const std::string& id, const std::string& name) {
    return "<member><id>" + id + "</id><name>" + name +
           "</name><type>2</type><status>1</status><bindId>9000000000</bindId><isBind>1</isBind>"
           "<authenClient>2</authenClient></member>";
}

// users is taken by value and moved in, so callers can pass a braced list of entries.
tqDomainInfo domainWith(int64_t id, const char16_t* domain, const char16_t* group,
                        std::vector<String> users) {
    tqDomainInfo d;
    d.domainId = id;
    d.domain = domain;
    d.group = group;
    d.users = std::move(users);
    return d;
}

// written builds and serializes its record only when the loop calls it, so every case writes a
// fresh object.
struct XmlCase {
    const char* what;
    std::function<std::string()> written;
    std::string expected;
};

TEST(UserRecordsXml, WholeDocuments) {
    const std::vector<XmlCase> cases = {
        // A default user's domainId is 0, not -1, so it counts as a domain user.
        {"default user", [] { tqUserInfo u; return xmlOf(u); },
         "<member><id>0</id><groupId>0</groupId><name/><enable>1</enable><userType>1</userType>"
         "<authenType>0</authenType><email/><description/><space>0</space><useSpace>0</useSpace>"
         "<domain/></member>"},
        {"filled domain user",
         [] {
             tqUserInfo u;
             u.accountId = 77;
             u.id = 5;
             u.groupId = 6;
             u.domainId = 3;
             u.loginTime = 123;
             u.space = 5000000000LL;
             u.useSpace = 4096;
             u.authenType = 3;
             u.name = u"Jürgen <j&k>";
             u.email = u"j@example.org";
             u.description = u"line1\nline2";
             u.domain = u"corp.example";
             u.enable = false;
             return xmlOf(u);
         },
         "<member><id>5</id><groupId>6</groupId><name>Jürgen &lt;j&amp;k&gt;</name>"
         "<enable>0</enable><userType>1</userType><authenType>3</authenType>"
         "<email>j@example.org</email><description>line1\nline2</description>"
         "<space>5000000000</space><useSpace>4096</useSpace><domain>corp.example</domain></member>"},

        {"default user group", [] { tqUserGroupInfo g; return xmlOf(g); },
         "<group><accountId>0</accountId><id>0</id><name/><description/><default>0</default></group>"},
        {"user group with users in list order",
         [] {
             tqUserGroupInfo g;
             g.accountId = 2;
             g.id = 8;
             g.name = u"Ops & Dev";
             g.description = u"Betrieb";
             g.isDefault = true;
             // The users are given as 11 then 10, and the expected document keeps that order, so a
             // user group writes its list unsorted.
             g.users = {user(11, -1, u"zoe"), user(10, -1, u"adam")};
             return xmlOf(g);
         },
         "<group><accountId>2</accountId><id>8</id><name>Ops &amp; Dev</name>"
         "<description>Betrieb</description><default>1</default>" +
             localUserXml(11, "zoe") + localUserXml(10, "adam") + "</group>"},

        {"home figures with a quota",
         [] {
             tqUserHomeInfo h;
             // The expected text runs through the same dateToString and bytesToString helpers, so
             // this case checks which helper each member passes through, not how they format; a
             // space of 1 counts as a quota and goes through bytesToString.
             h.loginTime = 1614834367LL * 1000000;
             h.space = 1;
             h.useSpace = 1536;
             h.clientCount = 4;
             return xmlOf(h);
         },
         std::string("<userHomeInfo>") +
             element("userLoginTime", dateToString(1614834367LL * 1000000)) +
             element("userSpace", bytesToString(1)) + element("userUseSpace", bytesToString(1536)) +
             "<userClientCount>4</userClientCount></userHomeInfo>"},

        {"source client member",
         [] { tqSourceClientMember m = sourceMember(42, u"pc (host<1>)", 1); return xmlOf(m); },
         "<member><id>42</id><name>pc (host&lt;1&gt;)</name><status>1</status></member>"},
        {"default source client group", [] { tqSourceClientGroup g; return xmlOf(g); },
         "<group><id>0</id><name/></group>"},

        {"authen client", [] { tqAuthenClientInfo c = authenClient(u"15", u"büro"); return xmlOf(c); },
         authenClientXml("15", "büro")},
        {"default authen client", [] { tqAuthenClientInfo c; return xmlOf(c); },
         "<member><id/><name/><type>0</type><status>0</status><bindId>0</bindId><isBind>0</isBind>"
         "<authenClient>0</authenClient></member>"},
        {"authen group without members",
         [] {
             tqAuthenClientGroup g;
             g.id = u"3";
             g.name = u"G";
             return xmlOf(g);
         },
         "<group><id>3</id><name>G</name></group>"},
        {"authen group with members in list order",
         [] {
             tqAuthenClientGroup g;
             g.id = u"4";
             g.name = u"A&B";
             g.members = {authenClient(u"2", u"z"), authenClient(u"1", u"a")};
             return xmlOf(g);
         },
         "<group><id>4</id><name>A&amp;B</name>" + authenClientXml("2", "z") +
             authenClientXml("1", "a") + "</group>"},

        {"default mail switches", [] { tqMailNotifyInfo m; return xmlOf(m); },
         "<mailNotify><bakSuccess>1</bakSuccess><bakError>1</bakError></mailNotify>"},
        {"mail switches",
         [] {
             tqMailNotifyInfo m;
             m.bakSuccess = false;
             return xmlOf(m);
         },
         "<mailNotify><bakSuccess>0</bakSuccess><bakError>1</bakError></mailNotify>"},

        {"default domain", [] { tqDomainInfo d; return xmlOf(d); },
         "<domainInfo><domainId>-1</domainId><domain/><group/></domainInfo>"},
        // Each entry becomes a user/description pair directly inside the
        // element. An entry without "#" (the plain list) keeps its whole
        // name and gets an empty description; pieces after the second go.
        {"domain entries",
         [] {
             // The group and the entry "müller#<chef>#" show that both the split pieces and the
             // other members are escaped on output; "a#b#c" keeps a and b and drops c.
             tqDomainInfo d = domainWith(
                 7, u"corp", u"Sales & Co",
                 {u"user1#Sales#", u"bare", u"a#b#c", u"#", u"", u"müller#<chef>#"});
             return xmlOf(d);
         },
         "<domainInfo><domainId>7</domainId><domain>corp</domain><group>Sales &amp; Co</group>"
         "<user>user1</user><description>Sales</description>"
         "<user>bare</user><description/>"
         "<user>a</user><description>b</description>"
         "<user/><description/>"
         "<user/><description/>"
         "<user>müller</user><description>&lt;chef&gt;</description></domainInfo>"},
    };
    // Every case is checked even after one fails, each labelled by its what text.
    for (const XmlCase& c : cases) {
        EXPECT_EQ(c.written(), c.expected) << c.what;
    }
}

// Returns the text between the first <userType> and the first </userType> in the user's document.
std::string userTypeOf(tqUserInfo u) {
    const std::string xml = xmlOf(u);
    const std::string open = "<userType>";
    const auto from = xml.find(open) + open.size();
    return xml.substr(from, xml.find("</userType>") - from);
}

// domainId 5 or 0 always gives 1 whatever the name; with -1, a name equal to "audit" in any letter
// case gives 2, and every other name, including "auditor" and the empty one, gives 0.
TEST(UserRecordsXml, UserTypeFollowsDomainThenAuditorName) {
    struct Case {
        int64_t domainId;
        const char16_t* name;
        const char* type;
    };
    const Case cases[] = {
        {5, u"audit", "1"},  {5, u"admin", "1"},   {0, u"", "1"},        {-1, u"audit", "2"},
        {-1, u"AUDIT", "2"}, {-1, u"Audit", "2"},  {-1, u"admin", "0"},  {-1, u"system", "0"},
        {-1, u"auditor", "0"}, {-1, u"", "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(userTypeOf(user(1, c.domainId, c.name)), c.type)
            << c.domainId << " " << String(c.name).toUtf8();
    }
}

// The members start as b(1), a(2), B(3) and must come out as B, a, b.
TEST(UserRecordsXml, SourceGroupSortsItsOwnMembersByName) {
    tqSourceClientGroup g;
    g.id = 9;
    g.name = u"Bind";
    g.members = {sourceMember(1, u"b", 1), sourceMember(2, u"a", 0), sourceMember(3, u"B", 1)};

    // Case-sensitive: upper case sorts before lower case.
    EXPECT_EQ(xmlOf(g),
              "<group><id>9</id><name>Bind</name>"
              "<member><id>3</id><name>B</name><status>1</status></member>"
              "<member><id>2</id><name>a</name><status>0</status></member>"
              "<member><id>1</id><name>b</name><status>1</status></member></group>");
    // These checks show that serializing reorders the group's own members vector, not only the
    // written copy.
    ASSERT_EQ(g.members.size(), 3u);
    EXPECT_EQ(g.members[0].id, 3);
    EXPECT_EQ(g.members[1].id, 2);
    EXPECT_EQ(g.members[2].id, 1);
}

// The quota text of a user without a quota of their own comes from the
// library's catalogue, which the host opens.
class UserHomeCatalogue : public kelvo::test::CatalogueTest {};

// With space left at 0 the user has no quota, so userSpace carries the catalogue's text in place
// of bytesToString output; loginTime 0 still goes through dateToString.
TEST_F(UserHomeCatalogue, NoQuotaShowsTheCatalogueText) {
    const String text = tqLoadString(u"IDS_USER_SPACE_NULL");
    // Without this guard the case would pass even if lookup only echoed the key back, which the
    // assertion message treats as a missing entry.
    ASSERT_NE(text, String(u"IDS_USER_SPACE_NULL")) << "catalogue has no text for the key";
    tqUserHomeInfo h;
    h.useSpace = 2048;
    EXPECT_EQ(xmlOf(h), "<userHomeInfo>" + element("userLoginTime", dateToString(0)) +
                            element("userSpace", text) +
                            element("userUseSpace", bytesToString(2048)) +
                            "<userClientCount>0</userClientCount></userHomeInfo>");
}

TEST(UserRecordsXml, DomainWriteFailureBecomesAPlainException) {
    // Both entries carry a description, so the writer set up to fail on that element fails while
    // the domain's entry pairs are being written.
    const tqDomainInfo d = domainWith(1, u"corp", u"", {u"u1#m#", u"u2#n#"});
    FailingWriter writer(String(u"description"), String(u"io"));
    // original is built to match what the writer raises, so its toString gives the message the
    // converted exception has to carry.
    const cpp::io::IOException original(String(u"disk full"), 28, String(u"io"));
    try {
        d.serialize(&writer);
        FAIL() << "no exception";
    } catch (const cpp::io::IOException&) {
        // The IOException handler comes first, so a writer exception that went through unchanged
        // fails here instead of reaching the checks below.
        FAIL() << "the writer's exception passed through unchanged";
    } catch (const cpp::lang::Exception& e) {
        // The converted exception keeps only the text: it has the plain class name, no mapped
        // error id, no provider and no cause.
        EXPECT_EQ(String(e.getClassName()), String(u"Exception"));
        EXPECT_EQ(e.getMessage(), original.toString());
        EXPECT_EQ(e.getErrorId(), cpp::lang::Exception::NO_MAPPED_ERROR_ID);
        EXPECT_TRUE(e.getErrorProvider().isEmpty());
        EXPECT_EQ(e.getCause(), nullptr);
    }
}

// Other serializers let the writer's exception through as it was raised.
TEST(UserRecordsXml, OtherWriteFailuresPassThrough) {
    tqUserGroupInfo g;
    g.users = {user(1, -1, u"a")};
    // The failure comes from the userType element, which is written inside the group's nested
    // user, so the exception passes up through both serializers.
    FailingWriter writer(String(u"userType"), String(u"io"));
    EXPECT_THROW(g.serialize(&writer), cpp::io::IOException);
}

// ---- the domain list's data stream ----

void expectSameDomains(const std::vector<tqDomainInfo>& actual,
                       const std::vector<tqDomainInfo>& expected) {
    // The size is checked first, so the indexed comparisons below never run past either list.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].domainId, expected[i].domainId) << "item " << i;
        EXPECT_EQ(actual[i].domain, expected[i].domain) << "item " << i;
        EXPECT_EQ(actual[i].group, expected[i].group) << "item " << i;
        EXPECT_EQ(actual[i].users, expected[i].users) << "item " << i;
    }
}

// Writes the whole list with the free serialize function and returns the bytes.
std::vector<uint8_t> written(const std::vector<tqDomainInfo>& list) {
    ByteArrayOutputStream out;
    serialize(&out, list);
    return out.getBytes();
}

// Covers a default item (id -1, empty strings, no users), plain entries, "#" entries with
// non-ASCII text, and an id above the 32-bit range with an empty domain and no users.
std::vector<tqDomainInfo> sampleDomains() {
    return {
        tqDomainInfo(),
        domainWith(3, u"corp.example", u"", {u"alice", u"bob"}),
        domainWith(4, u"büro.local", u"Vertrieb & Co", {u"jörg#Leiter#", u"ann##", u"#"}),
        domainWith(5000000000LL, u"", u"empty", {}),
    };
}

TEST(DomainListStream, RoundTripReplacesWhatTheListHeld) {
    const std::vector<tqDomainInfo> list = sampleDomains();
    ByteArrayInputStream in(written(list));
    // read starts with a stale item, so the match below shows deserialize replaces the list's
    // contents instead of appending to them.
    std::vector<tqDomainInfo> read = {domainWith(99, u"stale", u"stale", {u"x"})};
    deserialize(&in, read);
    expectSameDomains(read, list);
    // Nothing is left over, so reading consumes exactly the bytes that writing produced.
    EXPECT_EQ(in.remaining(), 0u);
}

TEST(DomainListStream, EmptyListIsOneZeroCount) {
    const std::vector<uint8_t> bytes = written({});
    // An empty list is just its 32-bit count of zero.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 0, 0}));
    ByteArrayInputStream in(bytes);
    std::vector<tqDomainInfo> read = sampleDomains();
    // Reading that count into the four sample items leaves the list empty.
    deserialize(&in, read);
    EXPECT_TRUE(read.empty());
}

// The layout, read back field by field with the stream's own operations.
TEST(DomainListStream, LayoutIsCountThenItemsInOrder) {
    ByteArrayInputStream in(written({tqDomainInfo(), domainWith(8, u"d", u"g", {u"u1", u"u2#m#"})}));
    // The layout is an int32 item count, then per item an int64 domainId, the domain and group
    // strings, an int32 user count and that many user strings.
    EXPECT_EQ(in.readInt32(), 2);
    EXPECT_EQ(in.readInt64(), -1);
    EXPECT_EQ(in.readString(), String());
    EXPECT_EQ(in.readString(), String());
    EXPECT_EQ(in.readInt32(), 0);
    EXPECT_EQ(in.readInt64(), 8);
    EXPECT_EQ(in.readString(), String(u"d"));
    EXPECT_EQ(in.readString(), String(u"g"));
    EXPECT_EQ(in.readInt32(), 2);
    EXPECT_EQ(in.readString(), String(u"u1"));
    // Entries go into the stream whole; the "#" split happens only in the XML form.
    EXPECT_EQ(in.readString(), String(u"u2#m#"));
    EXPECT_EQ(in.remaining(), 0u);
}

// Cut anywhere, the reader raises and keeps exactly the items whose bytes
// were complete, never a half-read one.
TEST(DomainListStream, TruncatedDataRaisesAndKeepsCompletedItems) {
    const std::vector<tqDomainInfo> list = sampleDomains();
    const std::vector<uint8_t> full = written(list);
    // Where item k ends: the count has a fixed width, so the prefix list of
    // k items ends at the same offset.
    std::vector<size_t> itemEnds;
    for (size_t k = 1; k <= list.size(); ++k) {
        itemEnds.push_back(written(std::vector<tqDomainInfo>(list.begin(), list.begin() + k)).size());
    }
    // The last prefix is the whole list, so the table ends at the end of the data.
    ASSERT_EQ(itemEnds.back(), full.size());

    // Every length from 0 (not even the count) up to one byte short of the full data is tried.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        size_t complete = 0;
        while (complete < itemEnds.size() && itemEnds[complete] <= cut) ++complete;
        ByteArrayInputStream in(full.data(), cut);
        // With no item complete, the stale entry must still be gone, so even a failed read
        // replaces the list.
        std::vector<tqDomainInfo> read = {domainWith(99, u"stale", u"", {})};
        EXPECT_THROW(deserialize(&in, read), cpp::io::IOException) << "cut at " << cut;
        expectSameDomains(read, std::vector<tqDomainInfo>(list.begin(), list.begin() + complete));
    }
}

// A negative count is refused with the same IOException as truncated data, and the items read
// before it stay in the list.
TEST(DomainListStream, NegativeCountsAreCorruptData) {
    struct Case {
        const char* what;
        std::function<void(ByteArrayOutputStream&)> write;
        size_t itemsKept;
    };
    const Case cases[] = {
        {"item count", [](ByteArrayOutputStream& out) { out.writeInt32(-1); }, 0},
        {"user count of the second item",
         [](ByteArrayOutputStream& out) {
             // A hand-written stream in the layout above: a count of 2, a whole first item with no
             // users, then a second item whose user count is -5.
             out.writeInt32(2);
             out.writeInt64(1);
             out.writeString(u"d1");
             out.writeString(u"");
             out.writeInt32(0);
             out.writeInt64(2);
             out.writeString(u"d2");
             out.writeString(u"");
             out.writeInt32(-5);
         },
         1},
    };
    for (const Case& c : cases) {
        ByteArrayOutputStream out;
        c.write(out);
        ByteArrayInputStream in(out.getBytes());
        // read starts with the four sample items, so itemsKept shows how many survive the
        // replacement.
        std::vector<tqDomainInfo> read = sampleDomains();
        EXPECT_THROW(deserialize(&in, read), cpp::io::IOException) << c.what;
        ASSERT_EQ(read.size(), c.itemsKept) << c.what;
        // The one kept item must be the complete first item from the stream, not a leftover sample
        // item.
        if (c.itemsKept == 1) {
            EXPECT_EQ(read[0].domain, String(u"d1"));
        }
    }
}

}  // namespace
