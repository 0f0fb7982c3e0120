// Ids that name no row, given to alpha's writes: keys are generated in
// order, so beta's next group or binding would take them. An id that names
// no client group, as the target of a move, would show alpha's clients as
// members of beta's group, under its name, renamed with it; an id that
// names no binding would make them members of beta's binding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accounts/user_manager.h"
#include "bind_fixture.h"
#include "client_fixture.h"
#include "records/client_records.h"

namespace {

using namespace clienttest;
using cpp::lang::String;

class UnusedGroupIds : public ClientTestWith<tqUserDBManager> {
protected:
    void SetUp() override {
        ClientTestWith::SetUp();
        users = the<tqUserDBManager>();
        alphaDefault = tqCreateDefaultClientGroup(db, alpha);
        tqCreateDefaultClientGroup(db, beta);
        pc = kt::addClient(alpha, "MC-A", "pc");
        setColumn(pc, "f_client_group_id", s(alphaDefault));
        ann = kt::addUser(alpha, "ann");
        link(ann, pc, 0);
    }

    // The groups of alpha's two views of its clients that name the groups
    // (the clients ann holds, every undeleted client), as "id name".
    std::vector<std::string> alphasGroups() {
        std::vector<std::string> named;
        std::vector<tqGroupInfo> groups;
        users->getAuthenClients(alpha, ann, 0, groups);
        for (const auto& g : groups) named.push_back(g.id.toUtf8() + " " + g.name.toUtf8());
        users->getUnauthenClients(alpha, true, ann, 0, groups);
        for (const auto& g : groups) named.push_back(g.id.toUtf8() + " " + g.name.toUtf8());
        return named;
    }

    tqUserDBManager* users = nullptr;
    int64_t alphaDefault = 0, pc = 0, ann = 0;
};

TEST_F(UnusedGroupIds, BetasNextGroupNeverHoldsAlphasClients) {
    // The id beta's next group takes.
    const int64_t next =
        kt::keyGeneratedFrom(std::stoll(kt::scalar("SELECT MAX(f_client_group_id) FROM t_client_group")) + 1000);
    kt::exec("ALTER TABLE t_client_group AUTO_INCREMENT = " + s(next));
    const String target = String::toString(next);
    const String mine = String::toString(pc);

    const kt::TableRows before = kt::everyRow();
    kt::expectCatalogueError([&] { tqMoveClientsToGroup(db, alpha, next, mine); },
                             u"IDS_ACCOUNT_CLIENT_GROUP_NOT_EXITS");
    kt::expectCatalogueError([&] { tqAssignClientGroups(db, alpha, alphaDefault, u"", {{target, mine}}); },
                             u"IDS_ACCOUNT_CLIENT_GROUP_NOT_EXITS");
    kt::expectCatalogueError([&] { manager->editGroup(alpha, alphaDefault, u"main", u"", u"", {{target, mine}}); },
                             u"IDS_ACCOUNT_CLIENT_GROUP_NOT_EXITS");
    EXPECT_EQ(kt::rowDifferences(before, kt::everyRow()), "");

    // beta's next group takes the id; alpha's views show only its own group,
    // whatever beta then does with it.
    const int64_t betas = manager->addGroup(beta, u"b-servers", u"", u"", {});
    ASSERT_EQ(betas, next);
    const std::string own = s(alphaDefault) + " " + tqLoadString(u"IDS_DEFAULT_CLIENT_GROUP").toUtf8();
    const std::vector<std::string> expected{own, own};
    EXPECT_EQ(alphasGroups(), expected);
    manager->editGroup(beta, betas, u"b-renamed", u"", u"", {});
    EXPECT_EQ(alphasGroups(), expected);
    manager->delGroup(beta, betas);
    EXPECT_EQ(alphasGroups(), expected);
    EXPECT_EQ(column(pc, "f_client_group_id"), s(alphaDefault));
}

using UnusedBindIds = BindTest;

TEST_F(UnusedBindIds, BetasNextBindingNeverHoldsAlphasClients) {
    const int64_t next = kt::keyGeneratedFrom(
        std::stoll(kt::scalar("SELECT IFNULL(MAX(f_cluster_bind_id), 0) FROM t_client_cluster_bind")) + 1000);
    kt::exec("ALTER TABLE t_client_cluster_bind AUTO_INCREMENT = " + s(next));

    // Like another account's binding, one that does not exist receives no
    // client: its id is never stored.
    const kt::TableRows before = kt::everyRow();
    tqAssignClientsToBind(db, alpha, next, String::fromUtf8(ids({a1, a2})));
    EXPECT_EQ(kt::rowDifferences(before, kt::everyRow()), "");

    const int64_t betas = binds->addBind(beta, 1, u"b-bind", u"", String::fromUtf8(ids({b1})));
    ASSERT_EQ(betas, next);
    EXPECT_EQ(members(betas), s(b1));
}

}  // namespace
