// Mail-notification switches of users.
#include <gtest/gtest.h>

#include "accounts/user_manager.h"
#include "kelvo_test/manager_db.h"

namespace {

namespace kt = kelvo::test;
using Rows = std::vector<std::vector<std::string>>;

class MailNotify : public kt::ManagerTest {
protected:
    void SetUp() override {
        kt::ManagerTest::SetUp();
        manager = tqUserDBManager::createInstance(db);
    }
    void TearDown() override {
        tqUserDBManager::delInstance();
        kt::ManagerTest::TearDown();
    }
    tqUserDBManager* manager = nullptr;
};

TEST_F(MailNotify, SwitchesPerUser) {
    tqAddMailNotify(db, 7);
    tqAddMailNotify(db, 8);
    tqMailNotifyInfo info = manager->getMailNotify(1, 7);
    EXPECT_TRUE(info.bakSuccess);
    EXPECT_TRUE(info.bakError);

    info.bakSuccess = false;
    manager->editMailNotify(99, 7, info);  // the account id is not compared
    const tqMailNotifyInfo read = manager->getMailNotify(42, 7);
    EXPECT_FALSE(read.bakSuccess);
    EXPECT_TRUE(read.bakError);
    EXPECT_EQ(kt::query("SELECT f_user_id, f_bak_success, f_bak_error FROM t_mail_notify ORDER BY f_user_id"),
              (Rows{{"7", "0", "1"}, {"8", "1", "1"}}));

    tqDelMailNotify(db, 7);
    tqDelMailNotify(db, 7);  // no row is no failure
    EXPECT_EQ(kt::scalar("SELECT COUNT(*) FROM t_mail_notify"), "1");
}

TEST_F(MailNotify, UserWithoutRow) {
    kt::expectCatalogueError([&] { manager->getMailNotify(1, 5); }, u"IDS_GET_USER_MAIL_NOTIFY_ERROR");
    kt::expectCatalogueError([&] { manager->editMailNotify(1, 5, tqMailNotifyInfo()); },
                             u"IDS_EDIT_USER_MAIL_NOTIFY_ERROR");
    EXPECT_EQ(kt::scalar("SELECT COUNT(*) FROM t_mail_notify"), "0");  // none created
}

TEST_F(MailNotify, FailingStatements) {
    tqAddMailNotify(db, 7);
    {
        kt::FailingStatement failUpdate("t_mail_notify", "UPDATE", "TRUE");
        kt::expectCatalogueError([&] { manager->editMailNotify(1, 7, tqMailNotifyInfo()); },
                                 u"IDS_EDIT_USER_MAIL_NOTIFY_ERROR");
    }
    kt::MissingTable missing("t_mail_notify");
    kt::expectCatalogueError([&] { tqAddMailNotify(db, 8); }, u"IDS_INSERT_USER_MAIL_NOTIFY_ERROR");
    kt::expectCatalogueError([&] { tqDelMailNotify(db, 7); }, u"IDS_DEL_MAIL_NOTIFY_ERROR");
    kt::expectCatalogueError([&] { manager->getMailNotify(1, 7); }, u"IDS_GET_USER_MAIL_NOTIFY_ERROR");
}

}  // namespace
