// The plain selections of clients: accounts of a machine code, last
// backups of what a user may see, spare, installed and on-line clients, and
// the machine code of a host name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client_fixture.h"
#include "records/client_records.h"
#include "records/job_records.h"
#include "relmap/relmap.h"

namespace {

using namespace clienttest;
using cpp::lang::String;

// Tests the client manager's selections against the test database: account ids of a machine code,
// the last backups a user may see, spare clients, installed and on-line clients, and the machine
// code of a host name. SetUp gives alpha two live clients and one deleted, and beta one. Each test
// starts the output container with contents, to show whether a call appends to it or empties it
// first. It then drops t_client to show which error comes back: some calls wrap it in a catalogue
// key and others throw tqORMException as it is.
class ClientSelections : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        pc1 = kt::addClient(alpha, "MC-1", "pc1");
        pc2 = kt::addClient(alpha, "MC-2", "pc2");
        gone = kt::addClient(alpha, "MC-3", "pc3 (deleted)", 1);
        theirs = kt::addClient(beta, "MC-9", "theirs");
    }
    int64_t pc1 = 0, pc2 = 0, gone = 0, theirs = 0;
};

TEST_F(ClientSelections, AccountIdsOfAMachineCode) {
    kt::addClient(beta, "MC-1", "same machine", 1);  // another account, deleted: still listed
    // The 99 is kept and alpha and beta are added after it; a second call adds both again, so
    // there is no de-duplication across calls.
    std::vector<int64_t> ids{99};
    manager->getAccountId(u"MC-1", ids);
    EXPECT_EQ(ids, (std::vector<int64_t>{99, alpha, beta}));  // appended, not emptied
    manager->getAccountId(u"MC-1", ids);
    EXPECT_EQ(ids.size(), 5u);
    manager->getAccountId(u"MC-1' OR '1'='1", ids);  // a text, never SQL
    EXPECT_EQ(ids.size(), 5u);

    kt::MissingTable missing("t_client");
    // The failed read raises the catalogue key and leaves the vector's five entries in place.
    kt::expectCatalogueError([&] { manager->getAccountId(u"MC-1", ids); }, u"IDS_GET_ACCOUNT_ID_ERROR");
    EXPECT_EQ(ids.size(), 5u);  // what was there stays
}

TEST_F(ClientSelections, LastBackupsOfWhatTheUserMaySee) {
    setColumn(pc1, "f_last_bak", "86400000000");
    setColumn(pc2, "f_last_bak", "172800000000");
    const int64_t admin = kt::addUser(alpha, "AdMin");  // roles ignore the letter case
    const int64_t user = kt::addUser(alpha, "u1");
    const int64_t lonely = kt::addUser(alpha, "u2");
    const int64_t theirAdmin = kt::addUser(beta, "admin");
    link(user, pc1, 1);
    link(user, pc2, 0);      // not bound
    link(user, gone, 1);     // deleted
    link(user, theirs, 1);   // another account's client

    auto names = [&](int64_t userId) {
        // One stale element: the call empties the list before filling it. It fills only name and
        // lastBak, leaving id 0 and the text fields empty.
        std::vector<tqClientInfoForDB> list(1);
        manager->getAllClientLastBak(alpha, userId, list);
        std::vector<std::string> out;
        for (const auto& c : list) {
            EXPECT_EQ(c.id, 0);
            EXPECT_TRUE(c.hostName.isEmpty() && c.mac.isEmpty() && c.version.isEmpty());
            out.push_back(c.name.toUtf8() + "@" + std::to_string(c.lastBak));
        }
        return out;
    };
    // An "admin" of the account sees all its non-deleted clients; an ordinary user sees only
    // clients bound to them, not deleted and in the account.
    EXPECT_EQ(names(admin), (std::vector<std::string>{"pc1@86400000000", "pc2@172800000000"}));
    EXPECT_EQ(names(user), (std::vector<std::string>{"pc1@86400000000"}));
    {
        // No visible client: nothing more is read.
        kt::MissingTable missing("t_client");
        // This passes with t_client missing, so a user without visible clients leads to no read of
        // t_client.
        EXPECT_EQ(names(lonely), std::vector<std::string>{});
    }

    // Only a user of the account decides the role: another account's
    // "admin", like a user that does not exist, is refused with the read's
    // own error and sees nothing.
    for (int64_t stranger : {theirAdmin, theirAdmin + 100}) {
        std::vector<tqClientInfoForDB> list(1);
        // The list is emptied even though the call throws.
        EXPECT_THROW(manager->getAllClientLastBak(alpha, stranger, list), tqorm::tqORMException) << stranger;
        EXPECT_TRUE(list.empty());
    }

    kt::MissingTable missing("t_client");
    std::vector<tqClientInfoForDB> list(1);
    kt::expectCatalogueError([&] { manager->getAllClientLastBak(alpha, admin, list); },
                             u"IDS_GET_ALL_CLIENTS_FOR_USER");
    EXPECT_TRUE(list.empty());
}

TEST_F(ClientSelections, SpareClientsOfEveryAccount) {
    kt::exec("UPDATE t_client SET f_machine_code = 'MC-2x', f_type = 2, f_cluster_bind_id = 12 WHERE f_client_id = " +
             s(pc2));
    std::vector<tqClientInfo> list(2);
    // Selects by f_cluster_bind_id over every account, deleted clients included; pc2 is bound to
    // 12, so it drops out of 0 and is the only client at 12.
    manager->getSpareClients(0, list);
    std::vector<int64_t> ids;
    for (const auto& c : list) ids.push_back(c.id);
    EXPECT_EQ(ids, (std::vector<int64_t>{pc1, gone, theirs}));  // deleted and other accounts' too

    manager->getSpareClients(12, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, pc2);
    EXPECT_EQ(list[0].name.toUtf8(), "pc2");
    EXPECT_EQ(list[0].mac.toUtf8(), "MC-2x");
    EXPECT_EQ(list[0].type, 2);

    kt::MissingTable missing("t_client");
    // A failed read throws tqORMException as it is and leaves the list empty.
    EXPECT_THROW(manager->getSpareClients(0, list), tqorm::tqORMException);
    EXPECT_TRUE(list.empty());
}

TEST_F(ClientSelections, InstalledAndOnlineClients) {
    kt::exec("UPDATE t_client SET f_client_ip = '10.0.0.1', f_status = 1, f_type = 3, f_last_bak = 5, "
             "f_used_space = 2048, f_host_name = 'host-1' WHERE f_client_id = " + s(pc1));
    kt::exec("UPDATE t_client SET f_status = 1 WHERE f_client_id IN (" + s(gone) + "," + s(theirs) + ")");

    std::vector<tqInstalledClient> installed(3);
    // Both of alpha's non-deleted clients, on line or not; the host name and ip come from the
    // columns written above.
    manager->getInstalledClients(alpha, installed);
    ASSERT_EQ(installed.size(), 2u);  // the deleted client is left out
    EXPECT_EQ(installed[0].hostName.toUtf8(), "host-1");
    EXPECT_EQ(installed[0].ip.toUtf8(), "10.0.0.1");
    EXPECT_EQ(installed[1].hostName.toUtf8(), "pc2");

    std::vector<tqClientInTree> online(3);
    // Only clients with status other than 0 that are not deleted and belong to alpha; pc1 is the
    // one left.
    manager->getOnlineClientIds(alpha, online);
    ASSERT_EQ(online.size(), 1u);  // off line, deleted and other accounts' clients left out
    EXPECT_EQ(online[0].id, pc1);
    EXPECT_EQ(online[0].type, 3);
    EXPECT_EQ(online[0].status, 1);
    EXPECT_EQ(online[0].name.toUtf8(), "pc1");
    EXPECT_EQ(online[0].hostName.toUtf8(), "host-1");
    EXPECT_EQ(online[0].lastBak, 5);
    EXPECT_EQ(online[0].usedSpace, 2048);

    kt::MissingTable missing("t_client");
    // The installed call wraps the failure in a catalogue key, while the on-line call throws
    // tqORMException as it is; both empty their output.
    kt::expectCatalogueError([&] { manager->getInstalledClients(alpha, installed); }, u"IDS_GET_CLIENTS_MAP_ERROR");
    EXPECT_TRUE(installed.empty());
    EXPECT_THROW(manager->getOnlineClientIds(alpha, online), tqorm::tqORMException);
    EXPECT_TRUE(online.empty());
}

TEST_F(ClientSelections, MachineCodeOfAHostName) {
    // The doubled quote stores it's, which is looked up below as plain text.
    setColumn(pc1, "f_host_name", "'it''s'");
    kt::addClient(alpha, "MC-4", "twin");
    kt::addClient(alpha, "MC-5", "twin");
    kt::addClient(alpha, "MC-6", "old twin", 1);
    kt::addClient(alpha, "MC-7", "old twin");
    kt::addClient(alpha, "MC-8", "far twin");
    kt::addClient(beta, "MC-10", "far twin");
    // A host name must match exactly one row over all accounts, deleted clients included: two
    // matches give the SAME error and none gives the BY_HOSTNAME error.
    const struct {
        const char16_t* host;
        const char* mac;       // null: raises `key`
        const char16_t* key;
    } cases[] = {
        {u"pc2", "MC-2", nullptr},
        {u"pc3 (deleted)", "MC-3", nullptr},  // a deleted client is found
        {u"it's", "MC-1", nullptr},
        {u"twin", nullptr, u"IDS_CLIENTS_HOSTNAME_SAME_ERROR"},
        {u"old twin", nullptr, u"IDS_CLIENTS_HOSTNAME_SAME_ERROR"},  // one of them deleted
        {u"far twin", nullptr, u"IDS_CLIENTS_HOSTNAME_SAME_ERROR"},  // across accounts
        {u"nobody", nullptr, u"IDS_GET_CLIENTS_MACHINECODE_BY_HOSTNAME_ERROR"},
        {u"x' OR '1'='1", nullptr, u"IDS_GET_CLIENTS_MACHINECODE_BY_HOSTNAME_ERROR"},
    };
    for (const auto& c : cases) {
        String host(c.host);
        SCOPED_TRACE(host.toUtf8());
        if (c.mac != nullptr) {
            EXPECT_EQ(manager->getMacByHostName(host).toUtf8(), c.mac);
        } else {
            kt::expectCatalogueError([&] { manager->getMacByHostName(host); }, c.key);
        }
        // The host is passed by reference, so this checks the call does not change it.
        EXPECT_EQ(host, String(c.host));  // not changed
    }
    kt::MissingTable missing("t_client");
    String host(u"pc2");
    EXPECT_THROW(manager->getMacByHostName(host), tqorm::tqORMException);
}

}  // namespace
