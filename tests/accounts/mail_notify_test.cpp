// Mail-notification switches of users.
#include <gtest/gtest.h>

#include "accounts/user_manager.h"
#include "accounts/user_steps.h"
#include "kelvo_test/manager_db.h"
#include "kelvo_test/table_rows.h"

namespace {

namespace kt = kelvo::test;
using kt::s;
using Rows = std::vector<std::vector<std::string>>;

// ManagersTest<tqUserDBManager> supplies the `manager` the tests call alongside the free functions
// on `db`.
class MailNotify : public kt::ManagersTest<tqUserDBManager> {
protected:
    // Each test starts with one account holding two users, and neither user has a t_mail_notify
    // row yet.
    void SetUp() override {
        ManagersTest::SetUp();
        account = kt::addAccount("alpha");
        ann = kt::addUser(account, "ann");
        bob = kt::addUser(account, "bob");
    }

    int64_t account = 0, ann = 0, bob = 0;
};

TEST_F(MailNotify, SwitchesPerUser) {
    tqAddMailNotify(db, ann);
    tqAddMailNotify(db, bob);
    // A freshly added row has both switches on.
    tqMailNotifyInfo info = manager->getMailNotify(account, ann);
    EXPECT_TRUE(info.bakSuccess);
    EXPECT_TRUE(info.bakError);

    info.bakSuccess = false;
    // Only ann's row changes: the query below shows bob's row still at "1", "1".
    manager->editMailNotify(account, ann, info);
    const tqMailNotifyInfo read = manager->getMailNotify(account, ann);
    EXPECT_FALSE(read.bakSuccess);
    EXPECT_TRUE(read.bakError);
    EXPECT_EQ(kt::query("SELECT f_user_id, f_bak_success, f_bak_error FROM t_mail_notify ORDER BY f_user_id"),
              (Rows{{s(ann), "0", "1"}, {s(bob), "1", "1"}}));

    // Under another account the user has no switches to read or write.
    kt::expectCatalogueError([&] { manager->getMailNotify(account + 1, ann); }, u"IDS_GET_USER_MAIL_NOTIFY_ERROR");
    // The refused edit must leave bob's row as it was, which the scalar check below reads back.
    kt::expectCatalogueError([&] { manager->editMailNotify(account + 1, bob, info); },
                             u"IDS_EDIT_USER_MAIL_NOTIFY_ERROR");
    EXPECT_EQ(kt::scalar("SELECT f_bak_success FROM t_mail_notify WHERE f_user_id = " + s(bob)), "1");

    tqDelMailNotify(db, ann);
    // The second delete finds no row and must still return quietly, leaving only bob's row.
    tqDelMailNotify(db, ann);  // no row is no failure
    EXPECT_EQ(kt::count("t_mail_notify"), "1");
}

// With no row, both the read and the edit are refused, and the edit does not insert a row in its
// place.
TEST_F(MailNotify, UserWithoutRow) {
    kt::expectCatalogueError([&] { manager->getMailNotify(account, ann); }, u"IDS_GET_USER_MAIL_NOTIFY_ERROR");
    kt::expectCatalogueError([&] { manager->editMailNotify(account, ann, tqMailNotifyInfo()); },
                             u"IDS_EDIT_USER_MAIL_NOTIFY_ERROR");
    EXPECT_EQ(kt::count("t_mail_notify"), "0");  // none created
}

TEST_F(MailNotify, FailingStatements) {
    tqAddMailNotify(db, ann);
    {
        // While `failUpdate` is in scope, UPDATE statements on t_mail_notify fail, so the edit
        // must surface its own key.
        kt::FailingStatement failUpdate("t_mail_notify", "UPDATE", "TRUE");
        kt::expectCatalogueError([&] { manager->editMailNotify(account, ann, tqMailNotifyInfo()); },
                                 u"IDS_EDIT_USER_MAIL_NOTIFY_ERROR");
    }
    // The failed edit wrote nothing: ann's row still holds both switches on.
    EXPECT_PRED_FORMAT2(kt::sameColumns, kt::namedRow("t_mail_notify", {"f_bak_success", "f_bak_error"}, "TRUE"),
                        (kt::NamedRow{{"f_bak_success", "1"}, {"f_bak_error", "1"}}));
    // With the table gone for the rest of the test, each of insert, delete and read reports its
    // own key.
    kt::MissingTable missing("t_mail_notify");
    kt::expectCatalogueError([&] { tqAddMailNotify(db, bob); }, u"IDS_INSERT_USER_MAIL_NOTIFY_ERROR");
    kt::expectCatalogueError([&] { tqDelMailNotify(db, ann); }, u"IDS_DEL_MAIL_NOTIFY_ERROR");
    kt::expectCatalogueError([&] { manager->getMailNotify(account, ann); }, u"IDS_GET_USER_MAIL_NOTIFY_ERROR");
}

}  // namespace
