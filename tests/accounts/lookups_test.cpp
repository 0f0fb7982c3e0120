// Lookups of accounts, users and console servers by name, id or MAC.
#include <gtest/gtest.h>

#include "accounts/account_manager.h"
#include "accounts/system_set_manager.h"
#include "accounts/user_manager.h"
#include "kelvo_test/manager_db.h"

namespace {

namespace kt = kelvo::test;
using cpp::lang::String;

class AccountLookups : public kt::ManagerTest {};

TEST_F(AccountLookups, AccountIdAndName) {
    const int64_t alpha = kt::addAccount("alpha");
    // The apostrophe in "beta's" checks that a name holding a quote is both found and read back
    // unchanged.
    const int64_t beta = kt::addAccount("beta's");
    EXPECT_EQ(tqGetAccountId(db, u"alpha"), alpha);
    EXPECT_EQ(tqGetAccountId(db, u"beta's"), beta);
    EXPECT_EQ(tqGetAccountName(db, beta).toUtf8(), "beta's");

    // No such account: its own error id for the id, the plain one for the name.
    kt::expectCatalogueError([&] { tqGetAccountId(db, u"gamma"); }, u"IDS_FIND_ACCOUNT_ERROR", 1);
    // The test takes beta + 100 to be an id no account holds, so the name lookup has nothing to
    // return.
    kt::expectCatalogueError([&] { tqGetAccountName(db, beta + 100); }, u"IDS_FIND_ACCOUNT_ERROR");

    // A failing query is not "no such account".
    kt::MissingTable gone("t_account");
    // While `gone` is in scope the queries fail, and both lookups report the same keys they use
    // for an unknown account.
    kt::expectCatalogueError([&] { tqGetAccountId(db, u"alpha"); }, u"IDS_FIND_ACCOUNT_ERROR");
    kt::expectCatalogueError([&] { tqGetAccountName(db, alpha); }, u"IDS_FIND_ACCOUNT_ERROR");
}

// A user name is unique only within its account: both accounts hold an "admin", and each lookup
// must return its own account's user.
TEST_F(AccountLookups, UserIdWithinItsAccount) {
    const int64_t alpha = kt::addAccount("alpha");
    const int64_t beta = kt::addAccount("beta");
    const int64_t alphaAdmin = kt::addUser(alpha, "admin");
    const int64_t betaAdmin = kt::addUser(beta, "admin");
    EXPECT_EQ(tqGetUserId(db, alpha, u"admin"), alphaAdmin);
    EXPECT_EQ(tqGetUserId(db, beta, u"admin"), betaAdmin);

    kt::expectCatalogueError([&] { tqGetUserId(db, alpha, u"audit"); }, u"IDS_GET_USER_ID_ERROR");
    // The test takes beta + 1 to hold no users, so "admin" is not found there although two other
    // accounts have one.
    kt::expectCatalogueError([&] { tqGetUserId(db, beta + 1, u"admin"); }, u"IDS_GET_USER_ID_ERROR");
    kt::MissingTable gone("t_user");
    kt::expectCatalogueError([&] { tqGetUserId(db, alpha, u"admin"); }, u"IDS_GET_USER_ID_ERROR");
}

// Unlike the free lookups, getConsoleSvrIdByMac answers 0 for an unknown MAC and for a failing
// query, and each call must return rather than throw.
TEST_F(AccountLookups, ConsoleServerByMacNeverRaises) {
    const int64_t id = kt::addConsoleSvr("console", "00-11-22-33-44-55");
    // The instance is created on the fixture's `db` and released with delInstance at the end of
    // the test.
    tqSystemSetDBManager* manager = tqSystemSetDBManager::createInstance(db);
    EXPECT_EQ(manager->getConsoleSvrIdByMac(u"00-11-22-33-44-55"), id);
    EXPECT_EQ(manager->getConsoleSvrIdByMac(u"66-77-88-99-AA-BB"), 0);
    {
        // The block limits `gone` to the one failing lookup, ahead of delInstance.
        kt::MissingTable gone("t_console_svr");
        EXPECT_EQ(manager->getConsoleSvrIdByMac(u"00-11-22-33-44-55"), 0);
    }
    tqSystemSetDBManager::delInstance();
}

}  // namespace
