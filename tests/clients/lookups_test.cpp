// Lookups, counts and names of clients.
#include <gtest/gtest.h>

#include "clients/client_manager.h"
#include "core/column_text.h"
#include "relmap/relmap.h"
#include "schema/client_tables.h"
#include "kelvo_test/manager_db.h"

namespace {

namespace kt = kelvo::test;
using cpp::lang::String;

// Sets up accounts alpha and beta, two live alpha clients, a deleted one marked by the trailing 1
// of addClient, and one client of beta. pc2 is given type 3, so a set type can be told from the 0
// the others keep.
class ClientLookups : public kt::ManagerTest {
protected:
    void SetUp() override {
        kt::ManagerTest::SetUp();
        alpha = kt::addAccount("alpha");
        beta = kt::addAccount("beta");
        pc1 = kt::addClient(alpha, "MC-1", "pc1");
        pc2 = kt::addClient(alpha, "MC-2", "pc2");
        gone = kt::addClient(alpha, "MC-3", "pc3(deleted)", 1);
        other = kt::addClient(beta, "MC-9", "pc9");
        kt::exec("UPDATE t_client SET f_type = 3 WHERE f_client_id = " + std::to_string(pc2));
    }
    int64_t alpha = 0, beta = 0, pc1 = 0, pc2 = 0, gone = 0, other = 0;
};

TEST_F(ClientLookups, ClientIdNameAndType) {
    EXPECT_EQ(tqGetClientId(db, alpha, u"MC-2"), pc2);
    EXPECT_EQ(tqGetClientId(db, alpha, u"MC-3"), gone);  // deleted clients are found too
    EXPECT_EQ(tqGetClientName(db, alpha, pc1).toUtf8(), "pc1");
    EXPECT_EQ(tqGetClientName(db, alpha, gone).toUtf8(), "pc3(deleted)");
    // The manager is created on db here and released with delInstance at the end of the test.
    tqClientDBManager* manager = tqClientDBManager::createInstance(db);
    EXPECT_EQ(manager->getClientType(pc2), 3);
    // getClientType takes no account, so beta's client is found and reads its type 0.
    EXPECT_EQ(manager->getClientType(other), 0);

    // Another account's client counts as absent.
    kt::expectCatalogueError([&] { tqGetClientId(db, alpha, u"MC-9"); }, u"IDS_FIND_CLIENT_ERROR");
    kt::expectCatalogueError([&] { tqGetClientName(db, alpha, other); }, u"IDS_FIND_CLIENT_ERROR");
    // No client has this id, so the type lookup fails.
    kt::expectCatalogueError([&] { manager->getClientType(other + 100); }, u"IDS_FIND_CLIENT_ERROR");
    {
        kt::MissingTable missing("t_client");
        kt::expectCatalogueError([&] { tqGetClientId(db, alpha, u"MC-1"); }, u"IDS_FIND_CLIENT_ERROR");
        kt::expectCatalogueError([&] { tqGetClientName(db, alpha, pc1); }, u"IDS_FIND_CLIENT_ERROR");
        kt::expectCatalogueError([&] { manager->getClientType(pc1); }, u"IDS_FIND_CLIENT_ERROR");
    }
    tqClientDBManager::delInstance();
}

TEST_F(ClientLookups, Counts) {
    EXPECT_EQ(tqGetClientCount(db, alpha), 2);  // the deleted one is not counted
    EXPECT_EQ(tqGetClientCount(db, beta), 1);
    // An id with no clients counts 0 rather than failing.
    EXPECT_EQ(tqGetClientCount(db, beta + 100), 0);

    const int64_t user = kt::addUser(alpha, "u1");
    // Links for user: one unbound and one bound row. The third row belongs to the next user id and
    // is not counted for user.
    kt::insertRow("t_user_client", {{"f_user_id", static_cast<long long>(user)}, {"f_client_id", 1}, {"f_bind", 0}});
    kt::insertRow("t_user_client", {{"f_user_id", static_cast<long long>(user)}, {"f_client_id", 2}, {"f_bind", 1}});
    kt::insertRow("t_user_client", {{"f_user_id", static_cast<long long>(user + 1)}, {"f_client_id", 2}});
    // Bound or not, whatever account is named.
    EXPECT_EQ(tqGetUserClientCount(db, alpha, user), 2);
    EXPECT_EQ(tqGetUserClientCount(db, beta + 100, user), 2);

    kt::MissingTable missingClients("t_client");
    kt::MissingTable missingLinks("t_user_client");
    kt::expectCatalogueError([&] { tqGetClientCount(db, alpha); }, u"IDS_GET_CLIENT_COUNT_ERROR");
    kt::expectCatalogueError([&] { tqGetUserClientCount(db, alpha, user); }, u"IDS_GET_CLIENT_COUNT_ERROR");
}

TEST_F(ClientLookups, ClientNames) {
    // Two alpha ids joined without spaces, used for the plain case and again against a missing
    // table.
    const std::string ids = std::to_string(pc1) + "," + std::to_string(pc2);
    const struct {
        std::string list;
        std::string names;
    } cases[] = {
        {ids, "pc1, pc2"},
        {" " + std::to_string(pc2) + " , " + std::to_string(pc2) + " ", "pc2"},  // each client once
        {std::to_string(gone) + "," + std::to_string(other), "pc3(deleted), pc9"},  // any account, deleted too
        {std::to_string(other + 100), ""},
    };
    for (const auto& c : cases) {
        // Names come back joined by ", ", each client once, with blanks around ids tolerated.
        // Clients of any account and deleted clients are named. An unknown id gives an empty
        // string rather than an error.
        EXPECT_EQ(tqGetClientNames(db, String::fromUtf8(c.list)).toUtf8(), c.names) << c.list;
    }
    // Not a list of decimal ids: refused before anything is read.
    for (const char16_t* bad : {u"1,x", u"1,,2", u"1,", u"1) or (1=1", u"0x10", u"99999999999999999999"}) {
        // Empty items, a trailing comma, hex, SQL text and an id beyond 64 bits are all refused.
        kt::expectCatalogueError([&] { tqGetClientNames(db, bad); }, u"IDS_GET_CLIENT_NAME_ERROR");
    }

    kt::MissingTable missing("t_client");
    EXPECT_EQ(tqGetClientNames(db, u"").toUtf8(), "");  // nothing is read for an empty list
    kt::expectCatalogueError([&] { tqGetClientNames(db, String::fromUtf8(ids)); }, u"IDS_GET_CLIENT_NAME_ERROR");
}

}  // namespace

namespace {

// A name the library derives itself is cut to its column by whole
// characters, so the strict server stores it.
TEST_F(ClientLookups, DerivedTextFitsItsColumn) {
    // Builds a 60-character name whose 50th character takes two UTF-16 units, so a cut by units
    // rather than characters would split it.
    String name;
    for (int i = 0; i < 49; ++i) name += u"n";
    name += u"\U0001F600";  // the 50th character: four bytes, two UTF-16 units
    for (int i = 0; i < 10; ++i) name += u"x";
    // tqCharCount counts characters, not UTF-16 units: 49 + 1 + 10 = 60.
    ASSERT_EQ(tqCharCount(name), 60u);

    tqorm::tqTClient client(db);
    client.f_client_id.setValue(pc1);
    client.get();
    // tqFitColumn cuts the name to the column's 50 characters, so it ends with the four-byte
    // character kept whole.
    client.f_client_name.setValue(tqFitColumn(name, client.f_client_name));
    client.update();
    EXPECT_EQ(kt::scalar("SELECT CHAR_LENGTH(f_client_name) FROM t_client WHERE f_client_id = " + std::to_string(pc1)),
              "50");
    EXPECT_EQ(kt::scalar("SELECT HEX(RIGHT(f_client_name, 1)) FROM t_client WHERE f_client_id = " +
                         std::to_string(pc1)),
              "F09F9880");
    // 49 units for the 'n's plus the two units of the 50th character make the 51 UTF-16 units read
    // back.
    EXPECT_EQ(tqGetClientName(db, alpha, pc1), name.substring(0, 51));

    // Unfitted, the server refuses it.
    client.f_client_name.setValue(name);
    // The full 60 characters exceed the column, and the update throws.
    EXPECT_THROW(client.update(), tqorm::tqORMException);
}

}  // namespace
