// Cluster bindings as trees and lists: the binding nodes with a page of
// bound clients, the clients in no binding under their groups, and the
// members of one binding under their groups or as a flat list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bind_fixture.h"
#include "paging_check.h"
#include "records/client_records.h"
#include "relmap/relmap.h"

namespace {

using namespace clienttest;
using cpp::lang::String;

// Fixture for the binding and group tree views; each outline overload flattens a result into one
// string per node so a whole tree compares as a single vector.
class BindLists : public BindTest {
protected:
    // "group: name name ..." per node.
    static std::vector<std::string> outline(const std::vector<tqClientGroupInTree>& groups) {
        std::vector<std::string> out;
        for (const auto& g : groups) {
            std::string line = g.name.toUtf8() + ":";
            for (const auto& m : g.members) {
                EXPECT_EQ(m.lastBak, 0);
                EXPECT_EQ(m.usedSpace, 0);
                line += " " + m.name.toUtf8();
            }
            out.push_back(line);
        }
        return out;
    }
    // Builds "name/bindType: name ..." per binding node. std::to_string keeps the sign, so a db
    // node of type -1 holding a1 and a3 reads "db/-1: a1 a3 (deleted)".
    static std::vector<std::string> outline(const std::vector<tqClientBindInTree>& nodes) {
        std::vector<std::string> out;
        for (const auto& n : nodes) {
            std::string line = n.name.toUtf8() + "/" + std::to_string(n.bindType) + ":";
            for (const auto& m : n.members) line += " " + m.name.toUtf8();
            out.push_back(line);
        }
        return out;
    }
};

TEST_F(BindLists, PagesGiveEveryClientOnceAlsoWithRepeatedNames) {
    for (Names names : {Names::Distinct, Names::AllEqual, Names::Mixed}) {
        SCOPED_TRACE(namesLabel(names));
        // Each naming run starts from empty client, group and binding tables, so rows from the run
        // before never reach its counts or pages.
        kt::exec("DELETE FROM t_client");
        kt::exec("DELETE FROM t_client_group");
        kt::exec("DELETE FROM t_client_cluster_bind");
        const int64_t group = addGroupRow(alpha, "all", 1);
        const int64_t web = addBindRow(alpha, "web");
        const int64_t store = addBindRow(alpha, "db");
        std::vector<int64_t> bound, unbound;
        // Counts down from 119 to 0, so clients are created in reverse index order. i % 4 == 0
        // deletes 30 of the bound clients, and i % 2 splits them 60 to web and 60 to db. The
        // unbound twins all go into the one group and none is deleted.
        for (int i = 119; i >= 0; --i) {
            const int64_t b = kt::addClient(alpha, "MB-" + std::to_string(i), clientName(names, i), i % 4 == 0);
            putInBind(b, i % 2 ? web : store);
            bound.push_back(b);  // deleted members count too
            const int64_t u = kt::addClient(alpha, "MU-" + std::to_string(i), clientName(names, i));
            setColumn(u, "f_client_group_id", s(group));
            unbound.push_back(u);
        }
        // Beta's client put into alpha's web binding is also left out of bound, so the pages are
        // checked against alpha's 120 bound clients only.
        kt::addClient(alpha, "MU-gone", "pc", 1);  // deleted and unbound: not in the unbound view
        putInBind(kt::addClient(beta, "MB-theirs", "pc"), web);

        expectPagesOf120(
            [&](int64_t& position, std::vector<std::vector<Placed>>& out) {
                std::vector<tqClientBindInTree> nodes;
                const int64_t total = binds->getClientBindList(alpha, position, nodes);
                // Both binding nodes come back on every page, including a page that holds no
                // member of one of them.
                EXPECT_EQ(nodes.size(), 2u);
                for (const auto& node : nodes) {
                    out.emplace_back();
                    for (const auto& m : node.members) out.back().push_back({m.name.toUtf8(), m.id});
                }
                return total;
            },
            bound);
        expectPagesOf120(
            [&](int64_t& position, std::vector<std::vector<Placed>>& out) {
                std::vector<tqClientGroupInTree> groups;
                const int64_t total = binds->getUnBindClients(alpha, position, groups);
                EXPECT_EQ(groups.size(), 1u);
                for (const auto& node : groups) {
                    out.emplace_back();
                    for (const auto& m : node.members) out.back().push_back({m.name.toUtf8(), m.id});
                }
                return total;
            },
            unbound);
    }
}

TEST_F(BindLists, NodesAndPlacement) {
    const int64_t office = addGroupRow(alpha, "office", 1);
    const int64_t lab = addGroupRow(alpha, "lab");
    // addBindRow's default type shows as 1 in the outlines ("idle/1:"), so 2 and -1 here tell the
    // nodes apart.
    const int64_t web = addBindRow(alpha, "web", 2);
    const int64_t store = addBindRow(alpha, "db", -1);
    addBindRow(alpha, "idle");
    const int64_t theirs = addBindRow(beta, "theirs");
    setColumn(a1, "f_client_group_id", s(lab));
    setColumn(a2, "f_client_group_id", s(office));
    setColumn(a3, "f_client_group_id", s(lab));
    putInBind(a1, store);
    putInBind(a3, store);                                 // deleted, still a member
    const int64_t stray = kt::addClient(alpha, "MC-S", "stray");
    putInBind(stray, theirs);                           // a binding that is not the account's
    setColumn(stray, "f_client_group_id", "9999");      // and a group that is none
    const int64_t loose = kt::addClient(alpha, "MC-L", "loose");
    setColumn(loose, "f_client_group_id", s(office));

    int64_t position = 0;
    std::vector<tqClientBindInTree> nodes;
    // The result is the number of alpha's bound clients, here a1, a3 and stray, not the number of
    // nodes. After the read, position has moved to 3.
    EXPECT_EQ(binds->getClientBindList(alpha, position, nodes), 3);
    // stray holds beta's binding id, yet it is expected under the first node, web. The empty idle
    // binding still gets its node.
    EXPECT_EQ(outline(nodes), (std::vector<std::string>{"web/2: stray", "db/-1: a1 a3 (deleted)", "idle/1:"}));
    EXPECT_EQ(position, 3);

    position = 0;
    std::vector<tqClientGroupInTree> groups;
    // The unbound count is 2, a2 and loose. a3 (deleted, a member of db) and stray (holding beta's
    // binding id) are not counted.
    EXPECT_EQ(binds->getUnBindClients(alpha, position, groups), 2);
    EXPECT_EQ(outline(groups), (std::vector<std::string>{"office: a2 loose", "lab:"}));
    EXPECT_EQ(position, 2);

    // Every group of the account is given, each holding only that binding's members. groups is
    // refilled rather than appended, unlike getBindMemberInfo below.
    binds->getBindClients(alpha, store, groups);
    EXPECT_EQ(outline(groups), (std::vector<std::string>{"office:", "lab: a1 a3 (deleted)"}));
    binds->getBindClients(alpha, theirs, groups);  // the account's clients holding that id
    // stray's group id 9999 matches no group, and it is expected under the first group, office.
    EXPECT_EQ(outline(groups), (std::vector<std::string>{"office: stray", "lab:"}));
    binds->getBindClients(alpha, web, groups);
    EXPECT_EQ(outline(groups), (std::vector<std::string>{"office:", "lab:"}));

    std::vector<tqClientInTreeForBind> members;
    binds->getBindMemberInfo(alpha, store, members);
    binds->getBindMemberInfo(alpha, store, members);  // appended again
    std::vector<std::string> listed;
    for (const auto& m : members) listed.push_back(s(m.id) + " " + m.name.toUtf8());
    const std::string first = s(a1) + " a1", second = s(a3) + " a3 (deleted)";
    EXPECT_EQ(listed, (std::vector<std::string>{first, second, first, second}));
    members.clear();
    // Beta cannot see alpha's binding id, so nothing is appended.
    binds->getBindMemberInfo(beta, store, members);  // another account's view of the id
    EXPECT_TRUE(members.empty());
}

TEST_F(BindLists, MemberDetailsAndNoLimit) {
    const int64_t group = addGroupRow(alpha, "all", 1);
    const int64_t web = addBindRow(alpha, "web");
    for (int i = 0; i < 60; ++i) {
        const int64_t id = kt::addClient(alpha, "MW-" + std::to_string(i), "w" + std::to_string(100 + i));
        putInBind(id, web);
        setColumn(id, "f_client_group_id", s(group));
    }
    // Only w100 gets the non-default type, status and host name, so the checks below show that
    // these fields are read per member.
    kt::exec("UPDATE t_client SET f_type = 3, f_status = 1, f_host_name = 'h' WHERE f_client_name = 'w100'");
    std::vector<tqClientGroupInTree> groups;
    binds->getBindClients(alpha, web, groups);
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].members.size(), 60u);  // no page limit
    // w100 is created first and also sorts first by name, so members[0] is w100 and members[59] is
    // w159.
    EXPECT_EQ(groups[0].members[0].name.toUtf8(), "w100");
    EXPECT_EQ(groups[0].members[0].hostName.toUtf8(), "h");
    EXPECT_EQ(groups[0].members[0].type, 3);
    EXPECT_EQ(groups[0].members[0].status, 1);

    std::vector<tqClientInTreeForBind> members;
    binds->getBindMemberInfo(alpha, web, members);
    ASSERT_EQ(members.size(), 60u);
    EXPECT_EQ(members[0].hostName.toUtf8(), "h");
    EXPECT_EQ(members[0].type, 3);
    EXPECT_EQ(members[0].status, 1);
    EXPECT_EQ(members[59].name.toUtf8(), "w159");
}

// Members of a binding whose account has no client group have no node to
// go under: the view is empty, and no client is read.
TEST_F(BindLists, BindClientsWithoutGroupNodes) {
    const int64_t web = addBindRow(alpha, "web");
    putInBind(a1, web);
    putInBind(a2, web);
    // Pre-sized outputs show that the call clears them even when it finds nothing to place.
    std::vector<tqClientGroupInTree> groups(2);
    binds->getBindClients(alpha, web, groups);
    EXPECT_TRUE(groups.empty());

    addGroupRow(alpha, "all");
    // A group table that cannot be read gives the same empty result and raises nothing.
    kt::MissingTable missing("t_client_group");  // groups that cannot be read
    groups.resize(1);
    binds->getBindClients(alpha, web, groups);
    EXPECT_TRUE(groups.empty());
}

TEST_F(BindLists, EmptyViewsAndFailures) {
    // Only a1 counts as bound, but no binding matches id 77, so no node is built and position
    // stays 0.
    putInBind(a1, 77);  // bound to an id, but the account has no binding
    int64_t position = 0;
    std::vector<tqClientBindInTree> nodes(1);
    EXPECT_EQ(binds->getClientBindList(alpha, position, nodes), 1);
    EXPECT_TRUE(nodes.empty());
    EXPECT_EQ(position, 0);
    std::vector<tqClientGroupInTree> groups(1);
    EXPECT_EQ(binds->getUnBindClients(alpha, position, groups), 1);  // a2; no group node
    EXPECT_TRUE(groups.empty());
    EXPECT_EQ(position, 0);

    addBindRow(alpha, "web");
    addGroupRow(alpha, "all");
    // A negative position: the page select fails, the nodes stay empty.
    position = -1;
    EXPECT_THROW(binds->getClientBindList(alpha, position, nodes), tqorm::tqORMException);
    EXPECT_EQ(outline(nodes), std::vector<std::string>{"web/1:"});
    EXPECT_THROW(binds->getUnBindClients(alpha, position, groups), tqorm::tqORMException);
    EXPECT_EQ(outline(groups), std::vector<std::string>{"all:"});
    EXPECT_EQ(position, -1);
    {
        // Nodes that cannot be read: the count without nodes.
        kt::MissingTable missingBinds("t_client_cluster_bind");
        kt::MissingTable missingGroups("t_client_group");
        position = 0;
        EXPECT_EQ(binds->getClientBindList(alpha, position, nodes), 1);
        EXPECT_TRUE(nodes.empty());
        EXPECT_EQ(binds->getUnBindClients(alpha, position, groups), 1);
        EXPECT_TRUE(groups.empty());
        EXPECT_EQ(position, 0);
    }
    // With t_client missing, the count fails with the catalogue key IDS_GET_CLIENT_COUNT_ERROR.
    // The resized outputs are emptied even so.
    kt::MissingTable missing("t_client");
    nodes.resize(1);
    groups.resize(1);
    kt::expectCatalogueError([&] { binds->getClientBindList(alpha, position, nodes); }, u"IDS_GET_CLIENT_COUNT_ERROR");
    EXPECT_TRUE(nodes.empty());
    kt::expectCatalogueError([&] { binds->getUnBindClients(alpha, position, groups); }, u"IDS_GET_CLIENT_COUNT_ERROR");
    EXPECT_TRUE(groups.empty());
    EXPECT_EQ(position, 0);
    std::vector<tqClientInTreeForBind> members(1);
    // getBindMemberInfo lets the ORM exception pass and leaves the caller's vector at its single
    // element.
    EXPECT_THROW(binds->getBindMemberInfo(alpha, 77, members), tqorm::tqORMException);
    EXPECT_EQ(members.size(), 1u);
}

}  // namespace
