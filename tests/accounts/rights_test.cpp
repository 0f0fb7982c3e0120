// Permission checks and the editing of rights.
#include <gtest/gtest.h>

#include "accounts/user_manager.h"
#include "core/library.h"
#include "kelvo_test/manager_db.h"
#include "relmap/relmap.h"

namespace {

namespace kt = kelvo::test;
using cpp::lang::String;

// Fixture: account "alpha" with its default group, its built-in admin, and an ordinary user ann
// who has a password and is logged in. Each test starts from these rows.
class Rights : public kt::ManagersTest<tqUserDBManager> {
protected:
    void SetUp() override {
        ManagersTest::SetUp();
        account = kt::addAccount("alpha");
        group = tqCreateDefaultUserGroup(db, account);
        // The admin is made before ann so that the tests can look it up as "admin" in the account
        // and reject it where only ordinary users are allowed.
        tqInitAdmin(db, account, 7, u"", u"", u"admin-pw", u"", u"", u"");
        ann = manager->addUser(account, group, u"ann", u"", 0, AUTHEN_TYPE_PASSWORD, u"");
        manager->editUserPwd(account, ann, u"pw", u"");
        // Only the code from the most recent login is accepted. Logging in again makes this token
        // stale, as the first test shows.
        token = manager->login(u"alpha", u"ann", u"pw", u"", u"").loginCode;
    }
    // Gives the user's codes joined by commas in the order they were inserted, for example
    // "JOB_VIEW,JOB_VIEW". GROUP_CONCAT gives NULL when there are no rows, and IFNULL turns that
    // into "".
    std::string codesOf(int64_t user) {
        return kt::scalar("SELECT IFNULL(GROUP_CONCAT(f_func_code ORDER BY f_func_code_id), '') FROM t_func_code "
                          "WHERE f_user_id = " + std::to_string(user));
    }
    // Fills a catalogue message with up to three arguments. `c` is empty for the two-argument
    // messages.
    static String text(const char16_t* key, const String& a, const String& b, const String& c = String()) {
        return String::format(tqLoadString(key), a, b, c);
    }

    int64_t account = 0, group = 0, ann = 0;
    String token;
};

TEST_F(Rights, CheckPermissionWithTheLogInToken) {
    EXPECT_NO_THROW(manager->checkPermission(account, ann, token, u"CLIENT_VIEW"));  // a default right
    // Stored as "client_view": the code compares without letter case.
    kt::exec("UPDATE t_func_code SET f_func_code = 'client_view' WHERE f_func_code = 'CLIENT_VIEW'");
    EXPECT_NO_THROW(manager->checkPermission(account, ann, token, u"Client_View"));

    kt::expectCatalogueError([&] { manager->checkPermission(account, ann, token, u"JOB_DELETE"); },
                             u"IDS_USER_PERMISSION_ERROR");  // may hold it, does not
    kt::insertRow("t_func_code", {{"f_user_id", static_cast<long long>(ann)}, {"f_func_code", "ACCOUNT_DELETE"}});
    kt::expectCatalogueError([&] { manager->checkPermission(account, ann, token, u"ACCOUNT_DELETE"); },
                             u"IDS_USER_PERMISSION_ERROR");  // held, but not a right of its role

    // Three tokens that must fail: empty, a trailing space, and the token in a different letter
    // case. The ternary picks whichever case conversion changes the token. Tokens are matched
    // exactly, unlike function codes.
    for (const String& bad : {String(), token + u" ", token.toLowerCase() == token ? token.toUpperCase() : token.toLowerCase()}) {
        kt::expectCatalogueError([&] { manager->checkPermission(account, ann, bad, u"CLIENT_VIEW"); },
                                 u"IDS_USER_LOGIN_CODE_ERROR");
    }
    // A valid token used under another account id gets the login-code key, not an account key.
    kt::expectCatalogueError([&] { manager->checkPermission(account + 1, ann, token, u"CLIENT_VIEW"); },
                             u"IDS_USER_LOGIN_CODE_ERROR");
    // An earlier token is no longer valid, nor is a verify code.
    manager->login(u"alpha", u"ann", u"pw", u"", u"");
    kt::expectCatalogueError([&] { manager->checkPermission(account, ann, token, u"CLIENT_VIEW"); },
                             u"IDS_USER_LOGIN_CODE_ERROR");
    // A stored verify code is not accepted in place of the login code.
    manager->setVerifyCode(account, ann, u"777");
    kt::expectCatalogueError([&] { manager->checkPermission(account, ann, u"777", u"CLIENT_VIEW"); },
                             u"IDS_USER_LOGIN_CODE_ERROR");
    // A fresh token is needed here, so that the rejection comes from the disabled flag and not
    // from a stale login code.
    const String fresh = manager->login(u"alpha", u"ann", u"pw", u"", u"").loginCode;
    kt::exec("UPDATE t_user SET f_enable = 0 WHERE f_user = 'ann'");
    kt::expectCatalogueError([&] { manager->checkPermission(account, ann, fresh, u"CLIENT_VIEW"); },
                             u"IDS_USER_IS_DISABLE");
}

TEST_F(Rights, CheckPermissionOfTheAccountsAdministrator) {
    // Overload taking names that checks the rights of the account's admin. USER_EDIT belongs to
    // the admin role and ACCOUNT_DELETE does not.
    EXPECT_NO_THROW(manager->checkPermission(u"alpha", u"USER_EDIT"));
    kt::expectCatalogueError([&] { manager->checkPermission(u"alpha", u"ACCOUNT_DELETE"); }, u"IDS_USER_PERMISSION_ERROR");
    // An unknown account name reaches the mapping layer's exception, not a catalogue key.
    EXPECT_THROW(manager->checkPermission(u"nobody", u"USER_EDIT"), tqorm::tqORMException);
    kt::addAccount("empty");
    // An account with no users has no admin id to look up.
    kt::expectCatalogueError([&] { manager->checkPermission(u"empty", u"USER_EDIT"); }, u"IDS_GET_USER_ID_ERROR");
}

TEST_F(Rights, EditAuthenPowers) {
    // With the flag true and an empty list the call returns an empty description, and ann keeps
    // the rights she already had.
    EXPECT_EQ(manager->editAuthenPowers(account, true, ann, u""), String());
    EXPECT_NE(codesOf(ann), "");

    manager->editAuthenPowers(account, false, ann, u"JOB_VIEW,JOB_VIEW");
    EXPECT_EQ(codesOf(ann), "JOB_VIEW,JOB_VIEW");  // stored as listed, twice
    const String view = tqGetObjectName(u"JOB_VIEW");
    const String run = tqGetObjectName(u"JOB_RUN");
    // Nothing is removed, so DESC2 is used. It lists the names of the whole new list in order,
    // duplicates included, joined by ", ".
    EXPECT_EQ(manager->editAuthenPowers(account, false, ann, u"JOB_VIEW,JOB_VIEW,JOB_RUN"),
              text(u"IDS_EDIT_AUTH_POWERS_DESC2", u"ann", view + u", " + view + u", " + run));
    // Some codes are removed, so DESC is used: the new list comes second and the removed names
    // third. Here that is run, then "view, view".
    EXPECT_EQ(manager->editAuthenPowers(account, false, ann, u"JOB_RUN"),
              text(u"IDS_EDIT_AUTH_POWERS_DESC", u"ann", run, view + u", " + view));
    // Clearing names the rights that were held before.
    EXPECT_EQ(manager->editAuthenPowers(account, false, ann, u""), text(u"IDS_CLEAR_AUTH_POWERS", u"ann", run));
    EXPECT_EQ(codesOf(ann), "");

    // Only ordinary users of the account; a failure half-way keeps the old rights.
    manager->editAuthenPowers(account, false, ann, u"JOB_RUN");
    kt::expectCatalogueError([&] { manager->editAuthenPowers(account, false, manager->getUserId(account, u"admin"), u"JOB_RUN"); },
                             u"IDS_EDIT_MGRER_POWERS_ERROR");
    kt::expectCatalogueError([&] { manager->editAuthenPowers(account + 1, false, ann, u"JOB_RUN"); },
                             u"IDS_ACCOUNT_USER_NOT_EXITS");
    // Makes only the JOB_EDIT insert fail. JOB_VIEW is written first, so the check at 101 shows
    // that the whole edit is rolled back.
    kt::FailingStatement failing("t_func_code", "INSERT", "NEW.f_func_code = 'JOB_EDIT'");
    kt::expectCatalogueError([&] { manager->editAuthenPowers(account, false, ann, u"JOB_VIEW,JOB_EDIT"); },
                             u"IDS_INSERT_USER_POWER_ERROR");
    EXPECT_EQ(codesOf(ann), "JOB_RUN");
}

TEST_F(Rights, PowerTrees) {
    std::vector<tqGroupInfo> groups;
    // The admin's powers cannot be listed, matching editAuthenPowers.
    kt::expectCatalogueError([&] { manager->getAuthenPowers(account, manager->getUserId(account, u"admin"), 0, groups); },
                             u"IDS_EDIT_MGRER_POWERS_ERROR");
    // A user id with no row gives the mapping exception.
    EXPECT_THROW(manager->getAuthenPowers(account, 99999, 0, groups), tqorm::tqORMException);

    manager->editAuthenPowers(account, false, ann, u"JOB_VIEW,CLIENT_VIEW");
    // Groups follow the object order, so OBJ_CLIENT comes before the job group.
    manager->getAuthenPowers(account, ann, 0, groups);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].id.toUtf8(), "OBJ_CLIENT");
    EXPECT_EQ(groups[0].name, tqGetObjectName(u"OBJ_CLIENT"));
    ASSERT_EQ(groups[0].members.size(), 1u);
    EXPECT_EQ(groups[0].members[0].id.toUtf8(), "CLIENT_VIEW");
    // The vector is not cleared. A second call merges into the groups already present and adds the
    // members again, so there are still 2 groups but 2 members each.
    manager->getAuthenPowers(account, ann, 0, groups);  // appended into the same groups
    EXPECT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].members.size(), 2u);

    std::vector<tqGroupInfo> missing;
    // Lists only codes that an ordinary user may hold and that ann does not already hold.
    manager->getUnauthenPowers(account, false, ann, 0, missing);
    for (const tqGroupInfo& g : missing) {
        for (const tqMemberInfo& m : g.members) {
            EXPECT_NE(m.id.toUtf8(), "JOB_VIEW");
            EXPECT_NE(m.id.toUtf8(), "CLIENT_VIEW");
            EXPECT_TRUE(tqCheckFuncCodes(DEV_USER_NORMAL, m.id)) << m.id.toUtf8();
        }
    }
    EXPECT_FALSE(missing.empty());
    std::vector<tqGroupInfo> skipped;
    // With the flag true nothing is listed and the result is 0.
    EXPECT_EQ(manager->getUnauthenPowers(account, true, ann, 0, skipped), 0);
    EXPECT_TRUE(skipped.empty());
}

// A code row that does not load (text in its integer key) after rows that
// do: the read raises, and the rows loaded before it are released (the
// sanitizer build's leak check fails the run otherwise).
TEST_F(Rights, FuncCodesReleaseTheLoadedRowsWhenARowDoesNotLoad) {
    // Inserted after ann's default rows, so it has the highest key and loads after rows that load
    // without error.
    kt::insertRow("t_func_code", {{"f_user_id", static_cast<long long>(ann)}, {"f_func_code", "BROKEN"}});
    // The table is swapped for a view that shows the marked row's key as
    // text, and swapped back however the test ends.
    struct BrokenKeyView {
        BrokenKeyView() {
            kt::exec("RENAME TABLE t_func_code TO t_func_code_kept");
            // Only the marked row's key becomes text; the other rows keep their numeric keys.
            kt::exec("CREATE VIEW t_func_code AS SELECT IF(f_func_code = 'BROKEN', 'not a number', f_func_code_id) "
                     "AS f_func_code_id, f_user_id, f_func_code FROM t_func_code_kept");
        }
        ~BrokenKeyView() {
            kt::exec("DROP VIEW t_func_code");
            kt::exec("RENAME TABLE t_func_code_kept TO t_func_code");
        }
    };
    std::vector<String> codes;
    {
        BrokenKeyView view;
        ASSERT_NE(codesOf(ann).find("CLIENT_VIEW"), std::string::npos);  // rows that load come first
        // The row that fails to load aborts the whole read with the mapping exception.
        EXPECT_THROW(manager->getFuncCodes(account, ann, codes), tqorm::tqORMException);
    }
    kt::exec("DELETE FROM t_func_code WHERE f_func_code = 'BROKEN'");
    // Once the bad row is gone, the same read succeeds.
    manager->getFuncCodes(account, ann, codes);
    EXPECT_FALSE(codes.empty());
}

}  // namespace
