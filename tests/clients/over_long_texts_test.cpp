// Host texts longer than their columns: a client coming on line with a text
// its column cannot hold is refused with its key, nothing written, new
// client or known.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "client_fixture.h"
#include "kelvo_test/over_long_texts.h"
#include "kelvo_test/table_rows.h"
#include "relmap/relmap.h"

namespace {

using namespace clienttest;
using cpp::lang::String;
using kt::text;

// Fixture for account alpha: its default client group and one client, MC-1, already on line, so
// the "known client" cases below update an existing row instead of inserting one.
class OverLongClientTexts : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        tqCreateDefaultClientGroup(db, alpha);
        online(u"MC-1", u"host1", u"10.0.0.1", u"1.0");
    }
    void online(const String& machineCode, const String& hostName, const String& ip, const String& version) {
        bool isNew = false;
        manager->setClientOnline(1, 7, u"alpha", machineCode, hostName, ip, version, isNew);
    }
    // Snapshot of every t_client row, compared before and after each refused call.
    static kt::TableRows allClients() { return kt::tableRows({"t_client"}); }
};

TEST_F(OverLongClientTexts, RefusedWithTheStepsKeyAndNothingWritten) {
    const struct {
        const char* operation;
        const char16_t* machineCode;
        String hostName, ip, version;
    } cases[] = {
        {"new client, machine code too long", nullptr, u"host2", u"10.0.0.2", u"1.0"},
        {"new client, host name", u"MC-2", text(51), u"10.0.0.2", u"1.0"},
        {"new client, IP address", u"MC-2", u"host2", text(16, "1"), u"1.0"},
        {"new client, version", u"MC-2", u"host2", u"10.0.0.2", text(51, "\xc3\xa9")},
        {"known client, host name", u"MC-1", text(51, "\xc3\xa9"), u"10.0.0.1", u"1.0"},
        {"known client, IP address", u"MC-1", u"host1", text(16, "1"), u"1.0"},
        {"known client, version", u"MC-1", u"host1", u"10.0.0.1", text(51)},
    };
    // Taken once: each refusal must leave the table as it was, so a stray write in any case also
    // shows in every later comparison.
    const kt::TableRows before = allClients();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        const String machineCode = c.machineCode != nullptr ? String(c.machineCode) : text(51);
        kt::expectCatalogueError([&] { online(machineCode, c.hostName, c.ip, c.version); },
                                 u"IDS_CLIENT_TEXT_TOO_LONG");
        EXPECT_EQ(kt::rowDifferences(before, allClients()), "");
    }

    // What fills the columns is stored, the host name also as display name.
    online(text(50), text(50, "\xc3\xa9"), text(15, "1"), text(50));
    // "\xc3\xa9" is two UTF-8 bytes, so a result of 50 shows the limit counts characters, not
    // bytes (100 bytes here).
    EXPECT_EQ(kt::scalar("SELECT CHAR_LENGTH(f_client_name) FROM t_client WHERE f_machine_code = '" +
                         std::string(50, 'x') + "'"),
              "50");
}

}  // namespace
