// Client groups: the default group, adding, editing and deleting groups,
// moves of clients between groups, group settings for all members.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "client_fixture.h"
#include "core/library.h"
#include "kelvo_test/table_rows.h"
#include "records/client_records.h"
#include "relmap/relmap.h"

namespace {

using namespace clienttest;
using cpp::lang::String;

// Accounts alpha and beta come from the base fixture. Each gets a default group. Alpha gets two
// live clients and one deleted client, marked by the trailing 1 of addClient; beta gets one
// client. Every client then starts in its own account's default group, so each test begins from a
// known membership.
class ClientGroups : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        def = tqCreateDefaultClientGroup(db, alpha);
        betaDef = tqCreateDefaultClientGroup(db, beta);
        pc1 = kt::addClient(alpha, "MC-1", "pc1");
        pc2 = kt::addClient(alpha, "MC-2", "pc2");
        gone = kt::addClient(alpha, "MC-3", "pc3", 1);
        theirs = kt::addClient(beta, "MC-9", "pc9");
        // The clients are created before any group is assigned. These two updates put each
        // account's clients, the deleted one included, into that account's default group, so
        // groupOf has a known starting value for every client.
        kt::exec("UPDATE t_client SET f_client_group_id = " + s(def) + " WHERE f_account_id = " + s(alpha));
        kt::exec("UPDATE t_client SET f_client_group_id = " + s(betaDef) + " WHERE f_account_id = " + s(beta));
    }
    // Client id and group of every client, by id.
    static Rows membership() {
        return kt::query("SELECT f_client_id, f_client_group_id FROM t_client ORDER BY f_client_id");
    }
    // Returns every group row with its account, name, description and default flag, ordered by id.
    // Two snapshots compare equal only when no group was added, removed or changed.
    static Rows groups() {
        return kt::query("SELECT f_client_group_id, f_account_id, f_group, f_description, f_default "
                         "FROM t_client_group ORDER BY f_client_group_id");
    }
    // Returns one client's stored group id as text, compared against s(...) of an expected id.
    static std::string groupOf(int64_t clientId) { return column(clientId, "f_client_group_id"); }
    // Joins ids with commas in the given order: {4, 7} gives "4,7" and an empty list gives an
    // empty string. The comma is added only once out is non-empty, so no leading separator
    // appears.
    static String list(std::initializer_list<int64_t> ids) {
        String out;
        for (const int64_t id : ids) out += (out.isEmpty() ? String() : String(u",")) + String::toString(id);
        return out;
    }
    // These ids are filled in SetUp. def and betaDef are the default groups of alpha and beta,
    // gone is alpha's deleted client and theirs is beta's only client.
    int64_t def = 0;
    int64_t betaDef = 0;
    int64_t pc1 = 0;
    int64_t pc2 = 0;
    int64_t gone = 0;
    int64_t theirs = 0;
};

TEST_F(ClientGroups, DefaultGroup) {
    // The default group takes both its name and its description from this one loaded resource
    // string, and it has f_default set.
    const std::string name = tqLoadString(u"IDS_DEFAULT_CLIENT_GROUP").toUtf8();
    EXPECT_PRED_FORMAT2(
        kt::sameColumns,
        kt::namedRow("t_client_group", {"f_account_id", "f_group", "f_description", "f_default"},
                     "f_client_group_id = " + s(def)),
        (kt::NamedRow{{"f_account_id", s(alpha)}, {"f_group", name}, {"f_description", name}, {"f_default", "1"}}));
    EXPECT_EQ(manager->getDefaultGroup(alpha), def);
    EXPECT_EQ(manager->getDefaultGroup(beta), betaDef);

    // Once per account while it keeps its name.
    kt::expectCatalogueError([&] { tqCreateDefaultClientGroup(db, alpha); }, u"IDS_GROUP_EXIST");
    // Only the two default groups from SetUp exist, so the refused second creation added no row.
    EXPECT_EQ(count("t_client_group"), "2");

    // No default group, or a failing read.
    const int64_t gamma = kt::addAccount("gamma");
    // gamma has a group, but none with f_default set, so getDefaultGroup finds nothing and reports
    // the same error as a failed read.
    addGroupRow(gamma, "plain");
    kt::expectCatalogueError([&] { manager->getDefaultGroup(gamma); }, u"IDS_GET_DEFAULT_CLIENT_GROUP_ERROR");
    // The table is unavailable while missing lives, which here is until the end of the test. So
    // the read of alpha's default group, which worked above, now fails.
    kt::MissingTable missing("t_client_group");
    kt::expectCatalogueError([&] { manager->getDefaultGroup(alpha); }, u"IDS_GET_DEFAULT_CLIENT_GROUP_ERROR");
}

TEST_F(ClientGroups, DefaultGroupIsCreatedWholeOrNotAtAll) {
    const int64_t gamma = kt::addAccount("gamma");
    {
        // The marking fails: no unmarked group is left behind to block a
        // second attempt or registration.
        kt::FailingStatement failing("t_client_group", "UPDATE", "NEW.f_default = 1");
        kt::expectCatalogueError([&] { tqCreateDefaultClientGroup(db, gamma); },
                                 u"IDS_CREATE_DEFAULT_CLIENT_GROUP_ERROR");
    }
    EXPECT_EQ(count("t_client_group", "f_account_id = " + s(gamma)), "0");
    const int64_t id = tqCreateDefaultClientGroup(db, gamma);
    // After the failure a plain retry succeeds, and its group is the one getDefaultGroup returns.
    EXPECT_EQ(manager->getDefaultGroup(gamma), id);
    {
        // Every insert into t_client_group fails in this scope, so creation is refused with the
        // add error rather than the create error.
        kt::FailingStatement failing("t_client_group", "INSERT", "1");
        kt::expectCatalogueError([&] { tqCreateDefaultClientGroup(db, beta + alpha + gamma); },
                                 u"IDS_ADD_CLIENT_GROUP_ERROR");
    }
}

TEST_F(ClientGroups, AddGroupWithMoves) {
    const int64_t servers = addGroupRow(alpha, "servers");
    // The main list puts pc1, pc2 and gone in the new group, and the moves are applied after it.
    // pc2 goes on to servers, the empty move changes nothing, and gone goes to the default group.
    // The checks below show a later move wins over the main list.
    const int64_t id = manager->addGroup(alpha, u"desktops", u"all desks", list({pc1, pc2, gone}),
                                         {{String::toString(servers), list({pc2})},  // pc2 ends here
                                          {String::toString(servers), u""},          // nothing
                                          {String::toString(def), list({gone})}});   // the default group too
    EXPECT_PRED_FORMAT2(
        kt::sameColumns,
        kt::namedRow("t_client_group", {"f_account_id", "f_group", "f_description", "f_default"},
                     "f_client_group_id = " + s(id)),
        (kt::NamedRow{
            {"f_account_id", s(alpha)}, {"f_group", "desktops"}, {"f_description", "all desks"}, {"f_default", "0"}}));
    EXPECT_EQ(groupOf(pc1), s(id));
    EXPECT_EQ(groupOf(pc2), s(servers));
    EXPECT_EQ(groupOf(gone), s(def));
    // isGroupExist looks only in the named account, so beta has no "desktops" until it adds its
    // own below.
    EXPECT_TRUE(manager->isGroupExist(alpha, u"desktops"));
    EXPECT_FALSE(manager->isGroupExist(beta, u"desktops"));

    // The name is taken in this account only.
    const Rows before = groups();
    // A refused duplicate leaves every group row as it was.
    kt::expectCatalogueError([&] { manager->addGroup(alpha, u"desktops", u"", u"", {}); }, u"IDS_GROUP_EXIST");
    EXPECT_EQ(groups(), before);
    const int64_t betaDesk = manager->addGroup(beta, u"desktops", u"", u"", {});
    EXPECT_NE(betaDesk, id);

    // No list and no moves: an empty group, no client statement.
    kt::MissingTable missing("t_client");
    EXPECT_NO_THROW(manager->addGroup(alpha, u"empty", u"", u"", {{String::toString(id), u""}}));
    EXPECT_TRUE(manager->isGroupExist(alpha, u"empty"));
}

TEST_F(ClientGroups, ForeignClientsAreNotMoved) {
    // Adding a group or assigning groups with only beta's client in the lists raises no error but
    // moves nobody.
    const Rows before = membership();
    const int64_t id = manager->addGroup(alpha, u"mine", u"", list({theirs}), {});
    tqAssignClientGroups(db, alpha, def, list({theirs}), {{String::toString(id), list({theirs})}});
    EXPECT_EQ(membership(), before);
    // Its own clients in the same list still move.
    tqMoveClientsToGroup(db, alpha, id, list({pc1, theirs}));
    EXPECT_EQ(groupOf(pc1), s(id));
    EXPECT_EQ(groupOf(theirs), s(betaDef));
}

// The target of a move is a group of the account: another account's group
// and an id that no group has are refused alike, before anything is
// written. Client groups give no id a meaning of its own, so 0 and -1 are
// refused too.
TEST_F(ClientGroups, MoveTargetsMustBeGroupsOfTheAccount) {
    const int64_t servers = addGroupRow(alpha, "servers");
    // One thousand above the largest group id in the table, so no group row has this id.
    const int64_t unused = std::stoll(kt::scalar("SELECT MAX(f_client_group_id) FROM t_client_group")) + 1000;
    // Each refused target has a label that SCOPED_TRACE prints when a check fails.
    const struct {
        const char* what;
        int64_t id;
    } targets[] = {{"beta's group", betaDef}, {"an id no group has", unused}, {"0", 0}, {"-1", -1}};
    for (const auto& target : targets) {
        SCOPED_TRACE(target.what);
        const String id = String::toString(target.id);
        // Lists every writer that can store a target group id, each called with the refused
        // target. In the last one a first move into a valid group comes before the refused one, so
        // nothing of it may be left written either.
        const struct {
            const char* what;
            std::function<void()> write;
        } writes[] = {
            {"addGroup's move",
             [&] { manager->addGroup(alpha, u"new", u"", list({pc1}), {{id, list({pc2})}}); }},
            {"editGroup's move",
             [&] { manager->editGroup(alpha, servers, u"renamed", u"d", list({pc1}), {{id, list({pc2})}}); }},
            {"tqMoveClientsToGroup", [&] { tqMoveClientsToGroup(db, alpha, target.id, list({pc1})); }},
            {"tqAssignClientGroups' group", [&] { tqAssignClientGroups(db, alpha, target.id, list({pc1}), {}); }},
            // After a move into a group of the account.
            {"tqAssignClientGroups' second move",
             [&] {
                 // The main group servers and the first move into def are valid; only the second
                 // move names the refused target.
                 tqAssignClientGroups(db, alpha, servers, list({pc1}),
                                      {{String::toString(def), list({pc2})}, {id, list({gone})}});
             }},
        };
        for (const auto& w : writes) {
            SCOPED_TRACE(w.what);
            // Snapshots of groups and membership are taken before each write and compared after
            // the refusal, to show nothing was written.
            const Rows groupsBefore = groups();
            const Rows membersBefore = membership();
            kt::expectCatalogueError(w.write, u"IDS_ACCOUNT_CLIENT_GROUP_NOT_EXITS");
            EXPECT_EQ(groups(), groupsBefore);
            EXPECT_EQ(membership(), membersBefore);
        }
        // A move of no client stores no group id: nothing to refuse.
        EXPECT_NO_THROW(tqMoveClientsToGroup(db, alpha, target.id, u""));
        EXPECT_NO_THROW(tqAssignClientGroups(db, alpha, target.id, u"", {{id, u""}}));
    }
    // The account's own groups, the default group among them.
    tqAssignClientGroups(db, alpha, servers, list({pc1, pc2}), {{String::toString(def), list({pc2, gone})}});
    EXPECT_EQ(groupOf(pc1), s(servers));
    EXPECT_EQ(groupOf(pc2), s(def));
    EXPECT_EQ(groupOf(gone), s(def));
}

// Each malformed list, whether main list or move list, is refused with the update error by all
// three writers. The final snapshots show no group or membership changed.
TEST_F(ClientGroups, BadListsWriteNothing) {
    const Rows groupsBefore = groups();
    const Rows membersBefore = membership();
    const String good = list({pc1});
    const struct {
        String main;
        tqClientGroupMoves moves;
    } lists[] = {
        {u"1,x", {}},
        {good, {{String::toString(def), u"1,,2"}}},
        {good, {{String::toString(def), good}, {String::toString(def), u"1) or (1=1"}}},
    };
    // In the third case the first move is well formed, yet the whole call is refused and its move
    // does not stay written.
    for (const auto& c : lists) {
        kt::expectCatalogueError([&] { manager->addGroup(alpha, u"new", u"", c.main, c.moves); },
                                 u"IDS_UPDATE_CLIENT_GROUP_ERROR");
        kt::expectCatalogueError([&] { manager->editGroup(alpha, def, u"renamed", u"", c.main, c.moves); },
                                 u"IDS_UPDATE_CLIENT_GROUP_ERROR");
        kt::expectCatalogueError([&] { tqAssignClientGroups(db, alpha, def, c.main, c.moves); },
                                 u"IDS_UPDATE_CLIENT_GROUP_ERROR");
    }
    // A semicolon is not a list separator, so this list is refused as well.
    kt::expectCatalogueError([&] { tqMoveClientsToGroup(db, alpha, def, u"3;4"); }, u"IDS_UPDATE_CLIENT_GROUP_ERROR");
    // A target group id that is not a number.
    const tqClientGroupMoves badTarget{{String::toString(def), good}, {u"12a", good}};
    EXPECT_THROW(manager->addGroup(alpha, u"new", u"", good, badTarget), cpp::lang::FormatException);
    EXPECT_THROW(manager->editGroup(alpha, def, u"renamed", u"", good, badTarget), cpp::lang::FormatException);
    EXPECT_EQ(groups(), groupsBefore);
    EXPECT_EQ(membership(), membersBefore);
}

TEST_F(ClientGroups, AddAndEditAreAllOrNothing) {
    const int64_t servers = addGroupRow(alpha, "servers");
    const Rows groupsBefore = groups();
    const Rows membersBefore = membership();
    {
        // The move of the second list fails after the group and the first
        // move were written.
        kt::FailingStatement failing("t_client", "UPDATE", "NEW.f_client_id = " + s(pc2));
        kt::expectCatalogueError(
            [&] { manager->addGroup(alpha, u"new", u"", list({pc1}), {{String::toString(servers), list({pc2})}}); },
            u"IDS_UPDATE_CLIENT_GROUP_ERROR");
        kt::expectCatalogueError(
            [&] {
                manager->editGroup(alpha, servers, u"renamed", u"d", list({pc1}),
                                   {{String::toString(def), list({pc2})}});
            },
            u"IDS_UPDATE_CLIENT_GROUP_ERROR");
    }
    EXPECT_EQ(groups(), groupsBefore);
    EXPECT_EQ(membership(), membersBefore);
}

TEST_F(ClientGroups, EditGroup) {
    const int64_t servers = addGroupRow(alpha, "servers");
    // The rename keeps f_default at 0, and pc1 moves into servers from the main list.
    manager->editGroup(alpha, servers, u"racks", u"the racks", list({pc1}), {});
    EXPECT_PRED_FORMAT2(
        kt::sameColumns,
        kt::namedRow("t_client_group", {"f_group", "f_description", "f_default"}, "f_client_group_id = " + s(servers)),
        (kt::NamedRow{{"f_group", "racks"}, {"f_description", "the racks"}, {"f_default", "0"}}));
    EXPECT_EQ(groupOf(pc1), s(servers));
    // The default group can be renamed and stays the default.
    manager->editGroup(alpha, def, u"main", u"", u"", {});
    EXPECT_EQ(manager->getDefaultGroup(alpha), def);

    // Another account's group, or none: absent, nothing changes.
    const Rows groupsBefore = groups();
    const Rows membersBefore = membership();
    // betaDef belongs to another account and servers + 1000 belongs to no group; both are refused
    // with the same error.
    for (const int64_t id : {betaDef, servers + 1000}) {
        kt::expectCatalogueError([&] { manager->editGroup(alpha, id, u"x", u"", list({pc2}), {}); },
                                 u"IDS_ACCOUNT_CLIENT_GROUP_NOT_EXITS");
    }
    // A name its column cannot hold.
    kt::expectCatalogueError(
        [&] { manager->editGroup(alpha, servers, String::fromUtf8(std::string(51, 'x')), u"", list({pc2}), {}); },
        u"IDS_GROUP_NAME_WRONG");
    // Neither the refused edits nor the overlong name changed any group row or any membership.
    EXPECT_EQ(groups(), groupsBefore);
    EXPECT_EQ(membership(), membersBefore);
}

TEST_F(ClientGroups, DeleteGroup) {
    const int64_t servers = addGroupRow(alpha, "servers");
    // servers now holds pc1 and the deleted client gone, so the delete below has members to move.
    tqMoveClientsToGroup(db, alpha, servers, list({pc1, gone}));

    // The default group stays; another account's group is absent.
    const Rows groupsBefore = groups();
    const Rows membersBefore = membership();
    // def is refused with its own error, and no member moves.
    kt::expectCatalogueError([&] { manager->delGroup(alpha, def); }, u"IDS_DEF_CLIENT_GROUP_DEL_ERROR");
    const int64_t betaGroup = addGroupRow(beta, "theirs");
    kt::expectCatalogueError([&] { manager->delGroup(alpha, betaGroup); }, u"IDS_ACCOUNT_CLIENT_GROUP_NOT_EXITS");
    // beta's group is removed by hand so that the groups snapshot, taken before it was added,
    // still matches.
    kt::exec("DELETE FROM t_client_group WHERE f_client_group_id = " + s(betaGroup));
    EXPECT_EQ(groups(), groupsBefore);
    EXPECT_EQ(membership(), membersBefore);

    // Members, the deleted one too, go to the default group with the row gone.
    EXPECT_EQ(manager->delGroup(alpha, servers), def);
    EXPECT_EQ(groupOf(pc1), s(def));
    EXPECT_EQ(groupOf(gone), s(def));
    EXPECT_EQ(count("t_client_group", "f_client_group_id = " + s(servers)), "0");
}

TEST_F(ClientGroups, DeleteGroupIsAllOrNothing) {
    const int64_t servers = addGroupRow(alpha, "servers");
    tqMoveClientsToGroup(db, alpha, servers, list({pc1}));
    const Rows groupsBefore = groups();
    const Rows membersBefore = membership();
    {
        // A failing delete of the group row is reported with the delete error.
        kt::FailingStatement failing("t_client_group", "DELETE", "1");
        kt::expectCatalogueError([&] { manager->delGroup(alpha, servers); }, u"IDS_DEL_CLIENT_GROUP_ERROR");
    }
    {
        // A failing move of the members is reported with the move error. The snapshots below show
        // neither failure changed groups or membership.
        kt::FailingStatement failing("t_client", "UPDATE", "1");
        kt::expectCatalogueError([&] { manager->delGroup(alpha, servers); }, u"IDS_MOVE_CLIENT_TO_GROUP_ERROR");
    }
    EXPECT_EQ(groups(), groupsBefore);
    EXPECT_EQ(membership(), membersBefore);

    const int64_t gamma = kt::addAccount("gamma");
    const int64_t lone = addGroupRow(gamma, "lone");
    // gamma has no default group to receive members, so delGroup is refused with the lookup error
    // and the group row remains.
    kt::expectCatalogueError([&] { manager->delGroup(gamma, lone); }, u"IDS_GET_DEFAULT_CLIENT_GROUP_ERROR");
    EXPECT_EQ(count("t_client_group", "f_client_group_id = " + s(lone)), "1");
}

TEST_F(ClientGroups, GroupInfoAndName) {
    // Added with an empty client list, so the group has no members.
    const int64_t servers = manager->addGroup(alpha, u"servers", u"racks", u"", {});
    tqClientGroupInfo info;
    manager->getGroupInfo(alpha, servers, info);
    EXPECT_EQ(info.id, servers);
    EXPECT_EQ(info.name.toUtf8(), "servers");
    EXPECT_EQ(info.description.toUtf8(), "racks");
    EXPECT_EQ(manager->getGroupName(alpha, servers).toUtf8(), "servers");
    // A NULL description is read back as an empty string.
    kt::exec("UPDATE t_client_group SET f_description = NULL WHERE f_client_group_id = " + s(servers));
    manager->getGroupInfo(alpha, servers, info);
    EXPECT_EQ(info.description.toUtf8(), "");

    // Another account's group is absent; the record is not written.
    tqClientGroupInfo untouched;
    // These preset values must survive a failed read unchanged.
    untouched.id = 42;
    untouched.name = u"kept";
    kt::expectCatalogueError([&] { manager->getGroupInfo(beta, servers, untouched); }, u"IDS_GET_GROUP_INFO_ERROR");
    EXPECT_EQ(untouched.id, 42);
    EXPECT_EQ(untouched.name.toUtf8(), "kept");
    // Unlike getGroupInfo, getGroupName lets the mapping layer's exception through instead of a
    // catalogue error.
    EXPECT_THROW(manager->getGroupName(beta, servers), tqorm::tqORMException);

    kt::MissingTable missing("t_client_group");
    kt::expectCatalogueError([&] { manager->getGroupInfo(alpha, servers, untouched); }, u"IDS_GET_GROUP_INFO_ERROR");
    // With the table missing, isGroupExist answers false instead of throwing.
    EXPECT_FALSE(manager->isGroupExist(alpha, u"servers"));
}

TEST_F(ClientGroups, ManageGroup) {
    const int64_t servers = addGroupRow(alpha, "servers");
    tqMoveClientsToGroup(db, alpha, servers, list({pc1, gone}));
    // Sets priority 3 and agent kinds 12 on every member of servers, the deleted gone included.
    // pc2 and beta's client keep 0.
    manager->manageGroup(alpha, servers, 3, 12);
    EXPECT_EQ(kt::query("SELECT f_client_id, f_priority, f_agent_kinds FROM t_client ORDER BY f_client_id"),
              (Rows{{s(pc1), "3", "12"}, {s(pc2), "0", "0"}, {s(gone), "3", "12"}, {s(theirs), "0", "0"}}));

    // An empty group: nothing to change, no error.
    const int64_t empty = addGroupRow(alpha, "empty");
    // A group with no members is accepted and changes no row.
    EXPECT_NO_THROW(manager->manageGroup(alpha, empty, 9, 9));
    // Another account's group is absent, even though beta's clients would match.
    kt::expectCatalogueError([&] { manager->manageGroup(beta, servers, 9, 9); }, u"IDS_ACCOUNT_CLIENT_GROUP_NOT_EXITS");
    // alpha naming beta's default group is refused too. The count below shows no client got
    // priority 9 from either refused call.
    kt::expectCatalogueError([&] { manager->manageGroup(alpha, betaDef, 9, 9); }, u"IDS_ACCOUNT_CLIENT_GROUP_NOT_EXITS");
    EXPECT_EQ(count("t_client", "f_priority = 9"), "0");

    // Every client update fails from here on, and manageGroup reports it with its own error.
    kt::FailingStatement failing("t_client", "UPDATE", "1");
    kt::expectCatalogueError([&] { manager->manageGroup(alpha, servers, 1, 1); }, u"IDS_MANAGE_CLIENT_GROUP_ERROR");
}

}  // namespace
