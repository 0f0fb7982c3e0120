// Clients coming on line and dropping off, their last backup, the console's
// settings of a client, and deletion.
#include <gtest/gtest.h>

#include "client_fixture.h"
#include "core/library.h"
#include "kelvo_test/table_rows.h"
#include "relmap/relmap.h"

namespace {

using namespace clienttest;
using cpp::lang::String;

// Tests how the client manager registers and retires clients against the test database:
// setClientOnline for new, known and deleted clients, the bind flag when a client's type moves to
// or from 2, marking clients off line, the last backup time, the console's settings through
// manageClient, and soft deletion through delClient. Registration's SetUp gives alpha and beta a
// default group before each test, and Deletion extends it with three clients, a user linked to
// each, data sources and logs. Faults come from kt::FailingStatement and kt::MissingTable, each
// held for one scope. Several tests compare rows before and after a failing call to show that a
// failure leaves the client unchanged.
class Registration : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        // New clients are placed in their account's default group, so every test that registers
        // through online needs these two; AccountWithoutDefaultGroupRegistersNothing shows what
        // happens without one.
        alphaGroup = tqCreateDefaultClientGroup(db, alpha);
        betaGroup = tqCreateDefaultClientGroup(db, beta);
    }
    // Registers as the host does for an agent coming on line, the flag
    // cleared first; returns the flag.
    bool online(const String& account, const String& machineCode, const String& hostName, int type = 1,
                const String& ip = u"10.0.0.1", const String& version = u"1.0") {
        bool isNew = false;
        // The second argument, 7, is the value the first test expects to find in f_os_type; the
        // fixed 7 is the call's second argument, not a field of the test.
        manager->setClientOnline(type, 7, account, machineCode, hostName, ip, version, isNew);
        return isNew;
    }
    // Formats the catalogue text IDS_CLIENT_NAME_DELETED with the old name, which is the name
    // delClient is expected to write, and returns it as UTF-8 so it can be compared with column
    // text.
    static std::string deletedName(const String& name) {
        return String::format(tqLoadString(u"IDS_CLIENT_NAME_DELETED"), name).toUtf8();
    }
    // Set in SetUp; 0 until then.
    int64_t alphaGroup = 0;
    int64_t betaGroup = 0;
};

TEST_F(Registration, NewKnownAndDeletedClients) {
    // New: into the default group, under its host name.
    EXPECT_TRUE(online(u"alpha", u"MC-1", u"host1", 3, u"10.0.0.1", u"1.0"));
    // A client is identified by its account together with its machine code.
    const int64_t id = tqGetClientId(db, alpha, u"MC-1");
    // A new client takes its host name as its name and starts on line, not deleted, at priority 0,
    // in the default group.
    EXPECT_PRED_FORMAT2(kt::sameColumns,
                        client(id, {"f_status", "f_deleted", "f_client_group_id", "f_client_name", "f_priority",
                                    "f_type", "f_os_type", "f_machine_code", "f_host_name", "f_client_ip", "f_ver"}),
                        (kt::NamedRow{{"f_status", "1"},
                                      {"f_deleted", "0"},
                                      {"f_client_group_id", s(alphaGroup)},
                                      {"f_client_name", "host1"},
                                      {"f_priority", "0"},
                                      {"f_type", "3"},
                                      {"f_os_type", "7"},
                                      {"f_machine_code", "MC-1"},
                                      {"f_host_name", "host1"},
                                      {"f_client_ip", "10.0.0.1"},
                                      {"f_ver", "1.0"}}));
    // The same machine code in another account is another client.
    EXPECT_TRUE(online(u"beta", u"MC-1", u"host1"));
    const int64_t theirs = tqGetClientId(db, beta, u"MC-1");
    // Same machine code, different account: a second row, placed in beta's own default group.
    EXPECT_NE(theirs, id);
    EXPECT_EQ(column(theirs, "f_client_group_id"), s(betaGroup));

    // Known and live: the agent's details are replaced, the console's kept,
    // the flag left as the caller set it.
    const int64_t otherGroup = addGroupRow(alpha, "servers");
    // manageClient writes the console's columns, and the direct UPDATE sets columns the agent
    // never sends, plus f_status 0, so the next registration can be seen to bring the client on
    // line while keeping the rest.
    manager->manageClient(alpha, id, 5, 9, u"finance pc");
    kt::exec("UPDATE t_client SET f_status = 0, f_last_bak = 1234, f_client_group_id = " + s(otherGroup) +
             ", f_cluster_bind_id = 8, f_user_bind_id = 6 WHERE f_client_id = " + s(id));
    const kt::NamedRow settings{{"f_client_name", "finance pc"},
                                {"f_priority", "5"},
                                {"f_agent_kinds", "9"},
                                {"f_last_bak", "1234"},
                                {"f_client_group_id", s(otherGroup)},
                                {"f_cluster_bind_id", "8"},
                                {"f_user_bind_id", "6"}};
    // Only the names of the console-owned columns, so the check at 84 reads exactly those back.
    std::vector<std::string> kept;
    for (const auto& column : settings) kept.push_back(column.first);
    EXPECT_FALSE(online(u"alpha", u"MC-1", u"host2", 4, u"10.0.0.2", u"2.0"));
    // The agent's columns are replaced by the new call's values, and f_status goes from 0 back to
    // 1.
    EXPECT_PRED_FORMAT2(kt::sameColumns, client(id, {"f_status", "f_type", "f_host_name", "f_client_ip", "f_ver"}),
                        (kt::NamedRow{{"f_status", "1"},
                                      {"f_type", "4"},
                                      {"f_host_name", "host2"},
                                      {"f_client_ip", "10.0.0.2"},
                                      {"f_ver", "2.0"}}));
    EXPECT_PRED_FORMAT2(kt::sameColumns, client(id, kept), settings);

    // Deleted: live again under its host name, with what the console gave it.
    manager->delClient(alpha, id);
    EXPECT_TRUE(online(u"alpha", u"MC-1", u"host3", 4, u"10.0.0.2", u"2.0"));
    // A revived client takes its current host name again, but keeps its priority, agent kinds and
    // group.
    EXPECT_PRED_FORMAT2(kt::sameColumns, client(id, {"f_deleted", "f_status", "f_client_name"}),
                        (kt::NamedRow{{"f_deleted", "0"}, {"f_status", "1"}, {"f_client_name", "host3"}}));
    EXPECT_PRED_FORMAT2(
        kt::sameColumns, client(id, {"f_priority", "f_agent_kinds", "f_client_group_id"}),
        (kt::NamedRow{{"f_priority", "5"}, {"f_agent_kinds", "9"}, {"f_client_group_id", s(otherGroup)}}));
    // Two rows: alpha's client and beta's; the revival added none.
    EXPECT_EQ(count("t_client"), "2");
}

TEST_F(Registration, BindingFlagFollowsATypeChangeAcrossTwo) {
    const int64_t ann = kt::addUser(alpha, "ann");
    const int64_t bob = kt::addUser(alpha, "bob");
    // The bystander's own link is checked after the loop to show that the flip touches only the
    // rows of the client coming on line.
    const int64_t bystander = kt::addClient(alpha, "MC-by", "by");
    link(ann, bystander, 0);
    // f_bind values are joined in f_user_client_id order, and ann is linked first, so for {2, 3}
    // ann's 0 and bob's 1 become "1,1". For {3, 1} neither type is 2, so the flags stay "0,1".
    const struct {
        int oldType;
        int newType;
        std::string flags;  // ann's, then bob's
    } cases[] = {
        {2, 3, "1,1"},  // leaves 2: bound for every user
        {3, 2, "0,0"},  // becomes 2: bound for no user
        {2, 2, "0,1"},  // no crossing: untouched
        {3, 1, "0,1"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets a fresh machine code, so each runs on its own client and links.
        const std::string mac = "MC-" + std::to_string(++n);
        const int64_t id = kt::addClient(alpha, mac, "pc");
        // The old type is written directly, so online sees it as the stored type before the
        // change.
        setColumn(id, "f_type", std::to_string(c.oldType));
        link(ann, id, 0);
        link(bob, id, 1);
        online(u"alpha", String::fromUtf8(mac), u"pc", c.newType);
        EXPECT_EQ(kt::scalar("SELECT GROUP_CONCAT(f_bind ORDER BY f_user_client_id) FROM t_user_client "
                             "WHERE f_client_id = " + s(id)),
                  c.flags)
            << c.oldType << " -> " << c.newType;
        // The type is replaced in every case, whether or not the flags change.
        EXPECT_EQ(column(id, "f_type"), std::to_string(c.newType));
    }
    EXPECT_EQ(kt::scalar("SELECT f_bind FROM t_user_client WHERE f_client_id = " + s(bystander)), "0");

    // Without user rows: nothing to flip, no error.
    const int64_t lone = kt::addClient(alpha, "MC-lone", "lone");
    // Type 2 with no t_user_client rows: moving to 3 would flip flags, but there are none.
    setColumn(lone, "f_type", "2");
    EXPECT_NO_THROW(online(u"alpha", u"MC-lone", u"lone", 3));
    EXPECT_EQ(count("t_user_client", "f_client_id = " + s(lone)), "0");
}

TEST_F(Registration, AFailedFlipLeavesTheClientAsItWas) {
    const int64_t ann = kt::addUser(alpha, "ann");
    const int64_t id = kt::addClient(alpha, "MC-1", "pc");
    setColumn(id, "f_type", "2");
    link(ann, id, 0);
    {
        // The UPDATE of t_user_client fails for as long as failing is in scope, so the flip raises
        // tqORMException.
        kt::FailingStatement failing("t_user_client", "UPDATE", "1");
        EXPECT_THROW(online(u"alpha", u"MC-1", u"renamed", 3), tqorm::tqORMException);
    }
    // The client's own columns keep their old values, so the client update and the flip are kept
    // or dropped together.
    EXPECT_PRED_FORMAT2(kt::sameColumns, client(id, {"f_type", "f_status", "f_host_name"}),
                        (kt::NamedRow{{"f_type", "2"}, {"f_status", "0"}, {"f_host_name", "pc"}}));
    EXPECT_EQ(kt::scalar("SELECT f_bind FROM t_user_client WHERE f_client_id = " + s(id)), "0");
}

// gamma has a group, but not the default group, so registration fails with
// IDS_GET_DEFAULT_CLIENT_GROUP_ERROR for both a known code, MC-7, and an unknown one, MC-8.
TEST_F(Registration, AccountWithoutDefaultGroupRegistersNothing) {
    const int64_t gamma = kt::addAccount("gamma");
    addGroupRow(gamma, "not the default");
    const int64_t known = kt::addClient(gamma, "MC-7", "pc7");
    bool isNew = false;
    for (const char16_t* mac : {u"MC-7", u"MC-8"}) {
        kt::expectCatalogueError([&] { manager->setClientOnline(1, 7, u"gamma", mac, u"host", u"ip", u"v", isNew); },
                                 u"IDS_GET_DEFAULT_CLIENT_GROUP_ERROR");
    }
    // isNew is never set to true, and the known client's status and host name are not touched.
    EXPECT_FALSE(isNew);
    EXPECT_EQ(count("t_client", "f_account_id = " + s(gamma)), "1");
    EXPECT_PRED_FORMAT2(kt::sameColumns, client(known, {"f_status", "f_host_name"}),
                        (kt::NamedRow{{"f_status", "0"}, {"f_host_name", "pc7"}}));

    // No such account: the account lookup's own error.
    kt::expectCatalogueError([&] { manager->setClientOnline(1, 7, u"nobody", u"MC-1", u"h", u"ip", u"v", isNew); },
                             u"IDS_FIND_ACCOUNT_ERROR", 1);
    EXPECT_EQ(count("t_client"), "1");
}

TEST_F(Registration, OfflineByMachineCodeAndAll) {
    const int64_t gamma = kt::addAccount("gamma");
    const int64_t mine = kt::addClient(alpha, "MC-1", "a");
    const int64_t theirs = kt::addClient(beta, "MC-1", "b");
    // The last argument 1 makes this client deleted; it still goes off line below.
    const int64_t deleted = kt::addClient(gamma, "MC-1", "c", 1);
    const int64_t other = kt::addClient(alpha, "MC-2", "d");
    kt::exec("UPDATE t_client SET f_status = 1");
    const std::string states = "SELECT f_client_id, f_status FROM t_client ORDER BY f_client_id";

    // Matches on the machine code alone, across accounts and deleted clients; MC-2 stays on line.
    manager->setClientOffline(u"MC-1");
    EXPECT_EQ(kt::query(states), (Rows{{s(mine), "0"}, {s(theirs), "0"}, {s(deleted), "0"}, {s(other), "1"}}));
    // The machine code is a value, never SQL.
    manager->setClientOffline(u"MC-9' OR '1'='1");
    EXPECT_EQ(column(other, "f_status"), "1");

    manager->setAllOffline();
    EXPECT_EQ(count("t_client", "f_status <> 0"), "0");

    // More clients on line than one statement writes: every one goes off
    // line, whatever its state (any value but 0 is on line).
    for (int i = 0; i < 250; ++i) kt::addClient(i % 2 == 0 ? alpha : beta, "BULK-" + std::to_string(i), "bulk");
    // 1 + f_client_id % 3 gives each bulk client a status of 1, 2 or 3.
    kt::exec("UPDATE t_client SET f_status = 1 + f_client_id % 3 WHERE f_machine_code LIKE 'BULK-%'");
    manager->setAllOffline();
    EXPECT_EQ(count("t_client", "f_status <> 0"), "0");

    // With t_client gone, both calls pass tqORMException up unwrapped, not as a catalogue error.
    kt::MissingTable missing("t_client");
    EXPECT_THROW(manager->setClientOffline(u"MC-1"), tqorm::tqORMException);
    EXPECT_THROW(manager->setAllOffline(), tqorm::tqORMException);
}

TEST_F(Registration, LastBackupTime) {
    const int64_t mine = kt::addClient(alpha, "MC-1", "a");
    const int64_t theirs = kt::addClient(beta, "MC-1", "b");
    // The time is stored as given; only alpha's MC-1 changes, and beta's client with the same code
    // keeps 0.
    manager->updateLastBakTime(alpha, u"MC-1", 259200000000LL);
    EXPECT_EQ(column(mine, "f_last_bak"), "259200000000");
    EXPECT_EQ(column(theirs, "f_last_bak"), "0");

    // An unknown client is no error and changes nothing.
    EXPECT_NO_THROW(manager->updateLastBakTime(alpha, u"MC-9", 5));
    // beta + 100 is taken as an account id that the fixture never creates.
    EXPECT_NO_THROW(manager->updateLastBakTime(beta + 100, u"MC-1", 5));
    EXPECT_EQ(count("t_client", "f_last_bak = 5"), "0");

    // A failing read is not an unknown client: reported, not swallowed.
    kt::MissingTable missing("t_client");
    EXPECT_THROW(manager->updateLastBakTime(alpha, u"MC-1", 7), tqorm::tqORMException);
}

TEST_F(Registration, ManageClient) {
    const int64_t mine = kt::addClient(alpha, "MC-1", "pc");
    const int64_t theirs = kt::addClient(beta, "MC-2", "theirs");
    // Only priority, agent kinds and client name are written; f_host_name stays "pc".
    manager->manageClient(alpha, mine, 4, 6, u"accounts");
    EXPECT_PRED_FORMAT2(
        kt::sameColumns, client(mine, {"f_priority", "f_agent_kinds", "f_client_name", "f_host_name"}),
        (kt::NamedRow{
            {"f_priority", "4"}, {"f_agent_kinds", "6"}, {"f_client_name", "accounts"}, {"f_host_name", "pc"}}));

    const std::vector<std::string> columns{"f_priority", "f_agent_kinds", "f_client_name"};
    const kt::NamedRow mineBefore = client(mine, columns);
    const kt::NamedRow theirsBefore = client(theirs, columns);
    // 51 characters, one more than the 50 that DeletedNameIsCutToItsColumn shows the name column
    // holds.
    const String tooLong = String::fromUtf8(std::string(51, 'x'));
    const struct {
        int64_t clientId;
        String name;
    } refused[] = {
        {theirs, u"x"},              // another account's client
        {theirs + mine + 100, u"x"},  // no such client
        {mine, tooLong},             // a name its column cannot hold
    };
    // All three refusals give the same catalogue key, and the before/after checks show that
    // neither client changes.
    for (const auto& c : refused) {
        kt::expectCatalogueError([&] { manager->manageClient(alpha, c.clientId, 1, 1, c.name); },
                                 u"IDS_MANAGE_CLIENT_FAILED");
    }
    EXPECT_PRED_FORMAT2(kt::sameColumns, client(mine, columns), mineBefore);
    EXPECT_PRED_FORMAT2(kt::sameColumns, client(theirs, columns), theirsBefore);

    kt::MissingTable missing("t_client");
    // Here a failed read is wrapped in IDS_MANAGE_CLIENT_FAILED, while setClientOffline lets
    // tqORMException through unwrapped.
    kt::expectCatalogueError([&] { manager->manageClient(alpha, mine, 1, 1, u"y"); }, u"IDS_MANAGE_CLIENT_FAILED");
}

// Adds the clients and satellite rows whose removal delClient is checked against. pc is the client
// deleted, keep is alpha's client that must survive, and theirs belongs to beta.
class Deletion : public Registration {
protected:
    void SetUp() override {
        Registration::SetUp();
        pc = kt::addClient(alpha, "MC-1", "pc");
        keep = kt::addClient(alpha, "MC-2", "keep");
        theirs = kt::addClient(beta, "MC-3", "theirs");
        const int64_t ann = kt::addUser(alpha, "ann");
        for (const int64_t id : {pc, keep, theirs}) {
            // ann is bound to all three clients, and each client has one data source with job 1.
            link(ann, id, 1);
            kt::insertRow("t_data_source", {{"f_job_id", 1}, {"f_client_id", static_cast<long long>(id)}});
        }
        log(alpha, 1, pc);  // pc's client log: goes
        log(alpha, 0, pc);  // a user log of the user with pc's id: stays
        log(beta, 1, pc);   // a client log of another account: stays
        log(alpha, 1, keep);
        // Values that differ from a fresh client's, so the checks show that deletion keeps status,
        // group, user bind and type.
        kt::exec("UPDATE t_client SET f_status = 1, f_client_group_id = 77, f_user_bind_id = 5, f_type = 2 "
                 "WHERE f_client_id = " + s(pc));
    }
    static void log(int64_t accountId, int type, int64_t belongId) {
        kt::insertRow("t_log", {{"f_account_id", static_cast<long long>(accountId)},
                                {"f_log_type", type},
                                {"f_belong_id", static_cast<long long>(belongId)}});
    }
    // Which rows are left of the three clients' satellites, and pc's row.
    Rows snapshot() const {
        Rows rows = kt::query("SELECT 'source', f_client_id FROM t_data_source UNION ALL "
                              "SELECT 'user', f_client_id FROM t_user_client UNION ALL "
                              "SELECT 'log', CONCAT(f_account_id, '/', f_log_type, '/', f_belong_id) FROM t_log "
                              "ORDER BY 1, 2");
        for (const auto& row : kt::query("SELECT f_deleted, f_client_name, f_status, f_client_group_id, "
                                         "f_user_bind_id, f_type FROM t_client WHERE f_client_id = " +
                                         s(pc))) {
            rows.push_back(row);
        }
        return rows;
    }
    int64_t pc = 0;
    int64_t keep = 0;
    int64_t theirs = 0;
};

TEST_F(Deletion, OnlyTheAccountsClientIsDeleted) {
    const Rows before = snapshot();
    // A client of another account and an id that does not exist are both silent no-ops: the
    // snapshot is unchanged.
    manager->delClient(beta, pc);           // pc is alpha's
    manager->delClient(alpha, theirs);      // theirs is beta's
    manager->delClient(alpha, pc + 1000);   // no such client: no error
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(column(theirs, "f_client_name"), "theirs");

    manager->delClient(alpha, pc);
    const std::string name = deletedName(u"pc");
    // The row stays but is flagged deleted under the formatted name; every other column keeps the
    // value set in SetUp.
    EXPECT_PRED_FORMAT2(
        kt::sameColumns,
        client(pc, {"f_deleted", "f_client_name", "f_status", "f_client_group_id", "f_user_bind_id", "f_type"}),
        (kt::NamedRow{{"f_deleted", "1"},
                      {"f_client_name", name},
                      {"f_status", "1"},
                      {"f_client_group_id", "77"},
                      {"f_user_bind_id", "5"},
                      {"f_type", "2"}}));
    // Only pc's data source and user link are gone. In t_log only the row with alpha, type 1 and
    // pc's id is removed, so the match is on account, type and owner together.
    EXPECT_EQ(kt::query("SELECT f_client_id FROM t_data_source ORDER BY f_client_id"),
              (Rows{{s(keep)}, {s(theirs)}}));
    EXPECT_EQ(kt::query("SELECT f_client_id FROM t_user_client ORDER BY f_client_id"),
              (Rows{{s(keep)}, {s(theirs)}}));
    EXPECT_EQ(kt::query("SELECT f_account_id, f_log_type, f_belong_id FROM t_log ORDER BY f_log_id"),
              (Rows{{s(alpha), "0", s(pc)}, {s(beta), "1", s(pc)}, {s(alpha), "1", s(keep)}}));

    // The old name is free again; the deleted name is taken.
    EXPECT_FALSE(manager->isClientExist(alpha, u"pc"));
    EXPECT_TRUE(manager->isClientExist(alpha, String::fromUtf8(name)));
    EXPECT_FALSE(manager->isClientExist(beta, String::fromUtf8(name)));
    EXPECT_TRUE(manager->isClientExist(alpha, u"keep"));
    kt::MissingTable missing("t_client");
    // A failing read makes isClientExist return false rather than throw.
    EXPECT_FALSE(manager->isClientExist(alpha, u"keep"));
}

TEST_F(Deletion, DeletedNameIsCutToItsColumn) {
    // A 50-character name; formatting it for deletion makes it longer, so the stored name is the
    // first 50 bytes of the formatted text.
    const std::string full(50, 'n');
    setColumn(pc, "f_client_name", "'" + full + "'");
    manager->delClient(alpha, pc);
    const std::string expected = deletedName(String::fromUtf8(full));
    ASSERT_GT(expected.size(), 50u);
    EXPECT_EQ(column(pc, "f_client_name"), expected.substr(0, 50));
}

TEST_F(Deletion, AFailureHalfWayLeavesTheClientAsItWas) {
    const Rows before = snapshot();
    const struct {
        const char* table;
        const char* event;
        const char* condition;
        bool withCause;
    } failures[] = {
        {"t_user_client", "DELETE", "1", false},            // second deletion, after the data sources
        {"t_log", "DELETE", "1", false},                    // third deletion
        {"t_client", "UPDATE", "NEW.f_deleted = 1", true},  // the soft delete itself
    };
    for (const auto& f : failures) {
        kt::FailingStatement failing(f.table, f.event, f.condition);
        // Only the failure of the soft delete itself is checked for its cause, kSignalled; the
        // other two are checked by catalogue key alone.
        if (f.withCause) {
            kt::expectErrorWithCause([&] { manager->delClient(alpha, pc); }, u"IDS_DEL_CLIENT_ERROR",
                                     kt::FailingStatement::kSignalled);
        } else {
            kt::expectCatalogueError([&] { manager->delClient(alpha, pc); }, u"IDS_DEL_CLIENT_ERROR");
        }
        EXPECT_EQ(snapshot(), before) << f.table << " " << f.event;
    }
    // A failing read of the client is not an absent client.
    {
        // A missing table raises IDS_DEL_CLIENT_ERROR with kNoSuchTable as its cause, unlike an
        // unknown id, which passes silently.
        kt::MissingTable missing("t_client");
        kt::expectErrorWithCause([&] { manager->delClient(alpha, pc); }, u"IDS_DEL_CLIENT_ERROR",
                                 kt::MissingTable::kNoSuchTable);
    }
    EXPECT_EQ(snapshot(), before);
}

}  // namespace
