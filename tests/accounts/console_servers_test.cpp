// Console servers: registering and listing them, the address of an
// account's console server.
#include "account_fixture.h"

namespace account_test {
namespace {

// Uses AccountTest as it is, with its settings and accounts managers.
class ConsoleServers : public AccountTest {};

// The MAC decides uniqueness. A second server with the same MAC is refused, but a repeated name is
// accepted.
TEST_F(ConsoleServers, CreateIsUniqueByMac) {
    const int64_t north = settings->createConsole(u"00-11", u"north", u"10.0.0.1", 9000);
    // A lookup by MAC returns the id createConsole returned, and an unknown MAC gives 0 (see the
    // last check).
    EXPECT_EQ(settings->getConsoleSvrIdByMac(u"00-11"), north);
    kt::expectCatalogueError([&] { settings->createConsole(u"00-11", u"other", u"10.0.0.2", 1); },
                             u"IDS_CONSOLE_EXISTS");
    const int64_t twin = settings->createConsole(u"00-22", u"north", u"10.0.0.2", 9001);  // names are not tested
    EXPECT_NE(twin, north);
    EXPECT_EQ(settings->getConsoleSvrIdByMac(u"00-33"), 0);

    // A 21-character IP is refused with the generic creation error, and no row is written.
    kt::expectCatalogueError([&] { settings->createConsole(u"00-44", u"x", u"123456789012345678901", 1); },
                             u"IDS_CREATE_CONSOLE_ERROR");
    {
        // A failing lookup is not "no such MAC".
        kt::MissingTable missing("t_console_svr");
        // With the table missing, the existence check itself fails: the call raises the creation
        // error, not IDS_CONSOLE_EXISTS.
        kt::expectCatalogueError([&] { settings->createConsole(u"00-11", u"x", u"ip", 1); },
                                 u"IDS_CREATE_CONSOLE_ERROR");
    }
    {
        // The condition TRUE makes every insert into t_console_svr fail.
        kt::FailingStatement failing("t_console_svr", "INSERT", "TRUE");
        kt::expectCatalogueError([&] { settings->createConsole(u"00-55", u"x", u"ip", 1); },
                                 u"IDS_CREATE_CONSOLE_ERROR");
    }
    // Only the two accepted servers are stored; none of the refused or failed calls left a row.
    EXPECT_EQ(kt::query("SELECT f_console_svr_mac, f_console_svr_name, f_console_svr_ip, f_console_svr_port "
                        "FROM t_console_svr ORDER BY f_console_svr_id"),
              (Rows{{"00-11", "north", "10.0.0.1", "9000"}, {"00-22", "north", "10.0.0.2", "9001"}}));
}

TEST_F(ConsoleServers, Lists) {
    // Each vector starts with one stale element, and the calls must clear it.
    std::vector<tqMemberInfo> members(1);
    std::vector<tqConsoleSvrInfo> servers(1);
    accounts->getConsoles(members);
    accounts->getConsoleSvrs(servers);
    EXPECT_TRUE(members.empty());
    EXPECT_TRUE(servers.empty());

    const int64_t north = settings->createConsole(u"00-11", u"north", u"10.0.0.1", 9000);
    const int64_t south = settings->createConsole(u"00-22", u"south", u"10.0.0.2", 9001);
    // getConsoles gives id and name pairs in creation order.
    accounts->getConsoles(members);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].id.toUtf8() + members[0].name.toUtf8(), s(north) + "north");
    EXPECT_EQ(members[1].id.toUtf8() + members[1].name.toUtf8(), s(south) + "south");
    accounts->getConsoleSvrs(servers);
    ASSERT_EQ(servers.size(), 2u);
    // The full record repeats the IP as address and has spare 0.
    const tqConsoleSvrInfo& second = servers[1];
    EXPECT_EQ(second.id, south);
    EXPECT_EQ(second.name.toUtf8(), "south");
    EXPECT_EQ(second.mac.toUtf8(), "00-22");
    EXPECT_EQ(second.ip.toUtf8(), "10.0.0.2");
    EXPECT_EQ(second.address.toUtf8(), "10.0.0.2");
    EXPECT_EQ(second.port, 9001);
    EXPECT_EQ(second.spare, 0);

    // The table stays missing until the end of the test, and both list calls raise the same key.
    kt::MissingTable missing("t_console_svr");
    kt::expectCatalogueError([&] { accounts->getConsoles(members); }, u"IDS_GET_CONSOLES_ERROR");
    kt::expectCatalogueError([&] { accounts->getConsoleSvrs(servers); }, u"IDS_GET_CONSOLES_ERROR");
}

TEST_F(ConsoleServers, AddressOfAnAccountsConsoleServer) {
    const int64_t north = settings->createConsole(u"00-11", u"north", u"10.0.0.1", 9000);
    // Both accounts are served by north.
    const int64_t alpha = addAccountOn("alpha", north);
    const int64_t beta = addAccountOn("beta", north);
    String ip;
    int32_t port = 0;
    settings->getIPAndPort(alpha, ip, port);
    EXPECT_EQ(ip.toUtf8() + ":" + s(port), "10.0.0.1:9000");
    // The console server's address changes for every account it serves.
    settings->editIpAndPort(alpha, u"10.0.0.9", 9009);
    settings->getIPAndPort(beta, ip, port);
    EXPECT_EQ(ip.toUtf8() + ":" + s(port), "10.0.0.9:9009");

    // The account points at a server id that has no row. Reading or editing its address raises a
    // mapping-layer error, and so does reading through an account id that has no row.
    const int64_t lost = addAccountOn("lost", north + 100);
    expectMappingError([&] { settings->getIPAndPort(lost, ip, port); });
    expectMappingError([&] { settings->editIpAndPort(lost, u"1.1.1.1", 1); });
    expectMappingError([&] { settings->getIPAndPort(lost + 100, ip, port); });
    // A 21-character IP is refused with its own key; the query after shows the row still holds
    // 10.0.0.9.
    kt::expectCatalogueError([&] { settings->editIpAndPort(alpha, u"123456789012345678901", 1); },
                             u"IDS_IP_ADDRESS_TOO_LONG");
    EXPECT_EQ(kt::query("SELECT f_console_svr_ip FROM t_console_svr"), (Rows{{"10.0.0.9"}}));
}

}  // namespace
}  // namespace account_test
