// The user binding id of a client and the binding flag of a user's row.
#include <gtest/gtest.h>

#include "client_fixture.h"
#include "relmap/relmap.h"

namespace {

using namespace clienttest;

class UserBindings : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        pc = kt::addClient(alpha, "MC-1", "pc");
        gone = kt::addClient(alpha, "MC-2", "gone", 1);
        ann = kt::addUser(alpha, "ann");
        bob = kt::addUser(alpha, "bob");
    }
    static Rows links() {
        return kt::query("SELECT f_user_id, f_client_id, f_bind FROM t_user_client ORDER BY f_user_client_id");
    }
    int64_t pc = 0;
    int64_t gone = 0;
    int64_t ann = 0;
    int64_t bob = 0;
};

TEST_F(UserBindings, BindingId) {
    manager->permitBind(ann, pc);
    EXPECT_EQ(manager->getExsitALBind(pc), ann);
    EXPECT_EQ(column(gone, "f_user_bind_id"), "0");
    manager->permitBind(bob, pc);  // bound to another user of the account
    EXPECT_EQ(manager->getExsitALBind(pc), bob);

    // Only the binding named is released.
    manager->delBind(ann, pc);
    EXPECT_EQ(manager->getExsitALBind(pc), bob);
    manager->delBind(bob, pc);
    EXPECT_EQ(manager->getExsitALBind(pc), 0);

    // A deleted client's binding is kept and can still be changed.
    manager->permitBind(ann, gone);
    EXPECT_EQ(manager->getExsitALBind(gone), ann);
    manager->delBind(ann, gone);
    EXPECT_EQ(manager->getExsitALBind(gone), 0);

    // An unknown client: the release changes nothing, the read raises.
    const int64_t none = pc + gone + 100;
    EXPECT_NO_THROW(manager->delBind(ann, none));
    EXPECT_THROW(manager->getExsitALBind(none), tqorm::tqORMException);

    kt::MissingTable missing("t_client");
    EXPECT_THROW(manager->permitBind(ann, pc), tqorm::tqORMException);
    EXPECT_THROW(manager->delBind(ann, pc), tqorm::tqORMException);
    EXPECT_THROW(manager->getExsitALBind(pc), tqorm::tqORMException);
}

TEST_F(UserBindings, BindStatusOfOneUsersRow) {
    link(ann, pc, 0);
    link(bob, pc, 0);
    link(ann, gone, 0);
    manager->updateBindStatus(ann, pc);
    EXPECT_EQ(links(), (Rows{{s(ann), s(pc), "1"}, {s(bob), s(pc), "0"}, {s(ann), s(gone), "0"}}));

    // No row for the pair: none is made.
    const Rows before = links();
    EXPECT_NO_THROW(manager->updateBindStatus(bob, gone));
    EXPECT_EQ(links(), before);

    kt::MissingTable missing("t_user_client");
    EXPECT_THROW(manager->updateBindStatus(bob, pc), tqorm::tqORMException);
}

}  // namespace
