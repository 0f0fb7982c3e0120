// The client trees: an account's client groups as nodes with one page of
// its clients, for the console (getClients) and a user's home page
// (getAllClientForHome), and the XML the host writes from them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client_fixture.h"
#include "kelvo_test/statement_plans.h"
#include "corra/xml.h"
#include "hostrim/hostrim.h"
#include "paging_check.h"
#include "records/client_records.h"
#include "records/user_records.h"
#include "relmap/relmap.h"

namespace {

using namespace clienttest;
using cpp::lang::String;

class ClientTrees : public ClientTest {
protected:
    static int64_t addClientIn(int64_t accountId, int64_t groupId, const std::string& name, int deleted = 0) {
        static int serial = 0;
        const int64_t id = kt::addClient(accountId, "MC-" + std::to_string(++serial), name, deleted);
        setColumn(id, "f_client_group_id", s(groupId));
        return id;
    }
};

TEST_F(ClientTrees, PagesGiveEveryClientOnceAlsoWithRepeatedNames) {
    for (Names names : {Names::Distinct, Names::AllEqual, Names::Mixed}) {
        SCOPED_TRACE(namesLabel(names));
        kt::exec("DELETE FROM t_client");
        kt::exec("DELETE FROM t_client_group");
        const int64_t first = addGroupRow(alpha, "first", 1);
        const int64_t second = addGroupRow(alpha, "second");
        std::vector<int64_t> ids;
        // Inserted in an order that is neither name nor key order.
        for (int i = 119; i >= 0; --i) ids.push_back(addClientIn(alpha, i % 2 ? first : second, clientName(names, i)));
        addClientIn(alpha, first, "pc", 1);  // deleted: neither counted nor listed
        addClientIn(beta, first, "pc");      // another account's

        expectPagesOf120(
            [&](int64_t& position, std::vector<std::vector<Placed>>& out) {
                std::vector<tqClientGroupInTree> nodes;
                const int64_t total = manager->getClients(alpha, position, nodes);
                EXPECT_EQ(nodes.size(), 2u);
                for (const auto& node : nodes) {
                    out.emplace_back();
                    for (const auto& m : node.members) out.back().push_back({m.name.toUtf8(), m.id});
                }
                return total;
            },
            ids);
        const int64_t user = kt::addUser(alpha, "u" + std::to_string(static_cast<int>(names)));
        expectPagesOf120(
            [&](int64_t& position, std::vector<std::vector<Placed>>& out) {
                std::vector<tqAuthenClientGroup> nodes;
                const int64_t total = manager->getAllClientForHome(alpha, user, position, nodes);
                EXPECT_EQ(nodes.size(), 2u);
                for (const auto& node : nodes) {
                    out.emplace_back();
                    for (const auto& m : node.members) {
                        out.back().push_back({m.name.toUtf8(), std::stoll(m.id.toUtf8())});
                    }
                }
                return total;
            },
            ids);
    }
}

// The plans of the statements on t_client that the library sent while
// `call` ran (its own connections: those on this test's database), as
// "statement -> type / Extra" lines of EXPLAIN.
std::vector<std::string> clientPlansOf(const std::function<void()>& call) {
    std::vector<std::string> plans;
    for (const kt::StatementPlan& p : kt::plansOf("t_client", call)) {
        plans.push_back(p.statement + " -> " + p.type + " / " + p.extra);
    }
    return plans;
}

// A page far into the tree skips on the name index alone, the count reads
// only index entries, and no statement reads or sorts all the account's
// clients (the hints make these plans the same on any data).
TEST_F(ClientTrees, DeepPageAndCountReadTheIndex) {
    // The general log and the sessions are a node's own: behind a balancer
    // the library's statements may run on another node.
    if (kt::serverNodes().size() > 1) GTEST_SKIP() << "one server only";
    const int64_t group = addGroupRow(alpha, "g", 1);
    for (int i = 0; i < 80; ++i) addClientIn(alpha, group, "pc" + std::to_string(i));
    int64_t position = 60;
    std::vector<tqClientGroupInTree> nodes;
    const std::vector<std::string> plans = clientPlansOf([&] { manager->getClients(alpha, position, nodes); });
    EXPECT_EQ(position, 80);
    ASSERT_EQ(plans.size(), 3u);  // the count, the page's keys, their rows
    for (const std::string& plan : plans) {
        SCOPED_TRACE(plan);
        EXPECT_EQ(plan.find("-> ALL"), std::string::npos);
        EXPECT_EQ(plan.find("filesort"), std::string::npos);
        if (plan.find("COUNT(") != std::string::npos || plan.find("OFFSET") != std::string::npos) {
            EXPECT_NE(plan.find("Using index"), std::string::npos);
        }
    }
}

// The whole document the host writes for a small account: each node with
// its members, a client whose group is not one of the account's under the
// first node, texts escaped, dates and sizes in display form.
TEST_F(ClientTrees, XmlOfTheTree) {
    const int64_t office = addGroupRow(alpha, "R&D", 1);
    const int64_t lab = addGroupRow(alpha, "Lab");
    const int64_t theirGroup = addGroupRow(beta, "theirs");
    const int64_t ann = addClientIn(alpha, lab, "ann");
    kt::exec("UPDATE t_client SET f_type = 2, f_status = 1, f_host_name = 'ann-pc', f_last_bak = 86400000000, "
             "f_used_space = 1536 WHERE f_client_id = " + s(ann));
    const int64_t bob = addClientIn(alpha, office, "bob");
    const int64_t cat = addClientIn(alpha, theirGroup, "cat <3>");
    setColumn(cat, "f_used_space", "5368709120");
    addClientIn(alpha, lab, "dan", 1);

    int64_t position = 0;
    std::vector<tqClientGroupInTree> nodes;
    EXPECT_EQ(manager->getClients(alpha, position, nodes), 3);
    EXPECT_EQ(position, 3);

    cpp::xml::StringXmlTextWriter writer;
    writer.writeStartElement(u"groups");
    for (auto& node : nodes) node.serialize(&writer);
    writer.writeEndElement();
    const std::string annBackup = dateToString(86400000000).toUtf8();
    ASSERT_FALSE(annBackup.empty());
    EXPECT_EQ(writer.getText().toUtf8(),
              "<groups>"
              "<group><id>" + s(office) + "</id><name>R&amp;D</name>"
              "<member><id>" + s(bob) + "</id><type>0</type><status>0</status><name>bob</name>"
              "<hostName>bob</hostName><lastBak/><usedSpace>0 B</usedSpace></member>"
              "<member><id>" + s(cat) + "</id><type>0</type><status>0</status><name>cat &lt;3&gt;</name>"
              "<hostName>cat &lt;3&gt;</hostName><lastBak/><usedSpace>5 GB</usedSpace></member>"
              "</group>"
              "<group><id>" + s(lab) + "</id><name>Lab</name>"
              "<member><id>" + s(ann) + "</id><type>2</type><status>1</status><name>ann</name>"
              "<hostName>ann-pc</hostName><lastBak>" + annBackup + "</lastBak><usedSpace>1.5 KB</usedSpace></member>"
              "</group>"
              "</groups>");
}

TEST_F(ClientTrees, EmptyTreesAndFailures) {
    addClientIn(alpha, 0, "pc1");
    addClientIn(alpha, 0, "pc2");
    const struct {
        const char* name;
        std::function<int64_t(int64_t& position, std::size_t& nodeCount, std::size_t& memberCount)> call;
    } trees[] = {
        {"getClients",
         [&](int64_t& position, std::size_t& nodeCount, std::size_t& memberCount) {
             std::vector<tqClientGroupInTree> nodes(2);
             nodes[0].members.resize(3);
             const int64_t total = manager->getClients(alpha, position, nodes);
             nodeCount = nodes.size();
             memberCount = 0;
             for (const auto& n : nodes) memberCount += n.members.size();
             return total;
         }},
        {"getAllClientForHome",
         [&](int64_t& position, std::size_t& nodeCount, std::size_t& memberCount) {
             std::vector<tqAuthenClientGroup> nodes(2);
             nodes[0].members.resize(3);
             const int64_t total = manager->getAllClientForHome(alpha, 1, position, nodes);
             nodeCount = nodes.size();
             memberCount = 0;
             for (const auto& n : nodes) memberCount += n.members.size();
             return total;
         }},
    };
    for (const auto& tree : trees) {
        SCOPED_TRACE(tree.name);
        std::size_t nodeCount = 0, memberCount = 0;
        // Clients but no group: the count, no node, the position kept.
        int64_t position = 0;
        EXPECT_EQ(tree.call(position, nodeCount, memberCount), 2);
        EXPECT_EQ(nodeCount, 0u);
        EXPECT_EQ(position, 0);

        const int64_t group = addGroupRow(alpha, "only");
        // At the count: every node, no member, the position kept.
        position = 2;
        EXPECT_EQ(tree.call(position, nodeCount, memberCount), 2);
        EXPECT_EQ(nodeCount, 1u);
        EXPECT_EQ(memberCount, 0u);
        EXPECT_EQ(position, 2);
        // A negative position: the page select fails, the nodes stay empty.
        position = -1;
        EXPECT_THROW(tree.call(position, nodeCount, memberCount), tqorm::tqORMException);
        EXPECT_EQ(position, -1);
        {
            // Groups that cannot be read: the count without nodes.
            kt::MissingTable missing("t_client_group");
            position = 0;
            EXPECT_EQ(tree.call(position, nodeCount, memberCount), 2);
            EXPECT_EQ(nodeCount, 0u);
            EXPECT_EQ(position, 0);
        }
        {
            kt::MissingTable missing("t_client");
            position = 0;
            kt::expectCatalogueError([&] { tree.call(position, nodeCount, memberCount); },
                                     u"IDS_GET_CLIENT_COUNT_ERROR");
            EXPECT_EQ(position, 0);
        }
        // Groups and no clients: nodes without members, count 0.
        kt::exec("UPDATE t_client SET f_account_id = " + s(beta));
        position = 0;
        EXPECT_EQ(tree.call(position, nodeCount, memberCount), 0);
        EXPECT_EQ(nodeCount, 1u);
        EXPECT_EQ(memberCount, 0u);
        EXPECT_EQ(position, 0);
        kt::exec("UPDATE t_client SET f_account_id = " + s(alpha));
        kt::exec("DELETE FROM t_client_group WHERE f_client_group_id = " + s(group));
    }
}

TEST_F(ClientTrees, HomePageAuthorisationAndNodeIdsAsText) {
    // Group ids whose texts share digits: a client of group 7 belongs to the
    // node "7" only.
    for (int id : {3, 7, 17, 70}) {
        kt::insertRow("t_client_group", {{"f_client_group_id", id}, {"f_account_id", static_cast<long long>(alpha)},
                                         {"f_group", "g" + std::to_string(id)}});
    }
    const int64_t user = kt::addUser(alpha, "u1");
    const int64_t other = kt::addUser(alpha, "u2");
    const int64_t bound = addClientIn(alpha, 7, "a-bound");
    const int64_t unbound = addClientIn(alpha, 17, "b-unbound");
    const int64_t none = addClientIn(alpha, 70, "c-none");
    const int64_t plain = addClientIn(alpha, 99, "d-plain");
    kt::exec("UPDATE t_client SET f_type = 2 WHERE f_client_id IN (" + s(bound) + "," + s(unbound) + "," +
             s(none) + ")");
    link(user, bound, 1);
    link(user, unbound, 0);
    link(other, none, 1);  // another user's binding
    link(user, plain, 1);  // bound, but not of type 2

    auto tree = [&](int64_t userId) {
        int64_t position = 0;
        std::vector<tqAuthenClientGroup> nodes;
        EXPECT_EQ(manager->getAllClientForHome(alpha, userId, position, nodes), 4);
        std::vector<std::string> out;
        for (const auto& node : nodes) {
            std::string line = node.id.toUtf8() + " " + node.name.toUtf8() + ":";
            for (const auto& m : node.members) {
                EXPECT_EQ(m.bindId, 0);
                EXPECT_EQ(m.isBind, 0);
                line += " " + m.name.toUtf8() + "=" + std::to_string(m.authenClient);
            }
            out.push_back(line);
        }
        return out;
    };
    EXPECT_EQ(tree(user), (std::vector<std::string>{"3 g3: d-plain=0", "7 g7: a-bound=1", "17 g17: b-unbound=2",
                                                    "70 g70: c-none=2"}));
    // A user of another account is bound to none of the account's clients,
    // whatever rows name it.
    const int64_t stranger = kt::addUser(beta, "u3");
    link(stranger, bound, 1);
    EXPECT_EQ(tree(stranger), (std::vector<std::string>{"3 g3: d-plain=0", "7 g7: a-bound=2",
                                                        "17 g17: b-unbound=2", "70 g70: c-none=2"}));
    // A binding that cannot be read counts as none.
    kt::MissingTable missing("t_user_client");
    EXPECT_EQ(tree(user), (std::vector<std::string>{"3 g3: d-plain=0", "7 g7: a-bound=2", "17 g17: b-unbound=2",
                                                    "70 g70: c-none=2"}));
}

TEST_F(ClientTrees, NodeSearch) {
    std::vector<tqClientGroupInTree> nodes;
    EXPECT_EQ(tqFindClientGroupNode(7, nodes), nullptr);
    std::vector<tqAuthenClientGroup> home;
    EXPECT_EQ(tqFindAuthenClientGroupNode(7, home), nullptr);

    nodes.resize(3);
    nodes[0].id = 70;
    nodes[1].id = 7;
    nodes[2].id = 7;
    EXPECT_EQ(tqFindClientGroupNode(7, nodes), &nodes[1]);
    EXPECT_EQ(tqFindClientGroupNode(1, nodes), &nodes[0]);
    home.resize(2);
    home[0].id = u"07";
    home[1].id = u"7";
    EXPECT_EQ(tqFindAuthenClientGroupNode(7, home), &home[1]);
    EXPECT_EQ(tqFindAuthenClientGroupNode(0, home), &home[0]);
}

}  // namespace
