// Users: adding, editing, enabling, passwords, the built-in users, deleting.
#include <gtest/gtest.h>

#include "accounts/life_cycle.h"
#include "accounts/usb_key_manager.h"
#include "accounts/user_manager.h"
#include "core/settings.h"
#include "hostrim/hostrim.h"
#include "kelvo_test/files.h"
#include "kelvo_test/manager_db.h"
#include "kelvo_test/table_rows.h"
#include "relmap/relmap.h"
#include "schema/user_tables.h"

namespace {

namespace kt = kelvo::test;
using kt::count;
using kt::s;
using cpp::lang::String;
using Rows = std::vector<std::vector<std::string>>;

// Fixture for the user tests: account "alpha" with its default user group; add() writes a user
// through the manager into that group.
class Users : public kt::ManagersTest<tqUserDBManager> {
protected:
    void SetUp() override {
        ManagersTest::SetUp();
        account = kt::addAccount("alpha");
        group = tqCreateDefaultUserGroup(db, account);
    }
    // Empty memo, space 0, and by default no domain and password authentication.
    int64_t add(const char16_t* name, tqAuhenType type = AUTHEN_TYPE_PASSWORD, const char16_t* domain = u"") {
        return manager->addUser(account, group, name, u"", 0, type, domain);
    }
    // Reads one column of the user's row as text.
    static std::string col(const std::string& column, int64_t user) {
        return kt::scalar("SELECT " + column + " FROM t_user WHERE f_user_id = " + std::to_string(user));
    }

    int64_t account = 0, group = 0;
};

TEST_F(Users, AddGivesEverythingANewUserHas) {
    const int64_t ann = manager->addUser(account, group, u"ann", u"", 1000, AUTHEN_TYPE_PASSWORD, u"");
    // With no domain given, f_domain_id is -1. The user starts enabled, with space as passed, no
    // memo, e-mail or log-in code, and a log-in time of 0.
    EXPECT_PRED_FORMAT2(kt::sameColumns,
                        kt::namedRow("t_user",
                                     {"f_account_id", "f_user_group_id", "f_user", "f_domain_id", "f_space",
                                      "f_authen_type", "f_enable", "f_memo", "f_email", "f_login_code", "f_login_time"},
                                     "f_user_id = " + s(ann)),
                        (kt::NamedRow{{"f_account_id", s(account)},
                                      {"f_user_group_id", s(group)},
                                      {"f_user", "ann"},
                                      {"f_domain_id", "-1"},
                                      {"f_space", "1000"},
                                      {"f_authen_type", "1"},
                                      {"f_enable", "1"},
                                      {"f_memo", "NULL"},
                                      {"f_email", "NULL"},
                                      {"f_login_code", "NULL"},
                                      {"f_login_time", "0"}}));
    // A new user gets the initial-password hash, a 32-character backup key and a non-zero creation
    // time.
    EXPECT_EQ(col("f_password", ann), tqInitialPasswordHash().toUtf8());
    EXPECT_EQ(col("LENGTH(f_backup_key)", ann), "32");
    EXPECT_NE(col("f_create_time", ann), "0");
    // Three default job groups of types 0, 1 and 3.
    EXPECT_EQ(kt::query("SELECT f_type, f_default FROM t_job_group WHERE f_user_id = " + s(ann) + " ORDER BY f_type"),
              (Rows{{"0", "1"}, {"1", "1"}, {"3", "1"}}));
    EXPECT_EQ(count("t_mail_notify", "f_user_id = " + s(ann)), "1");
    std::string codes;
    // The user's function codes equal tqGetFuncCodes(DEV_USER_NORMAL) in the same order when read
    // in key order.
    for (const String& c : tqGetFuncCodes(DEV_USER_NORMAL)) codes += (codes.empty() ? "" : ",") + c.toUtf8();
    EXPECT_EQ(kt::scalar("SELECT GROUP_CONCAT(f_func_code ORDER BY f_func_code_id) FROM t_func_code WHERE f_user_id = " +
                         s(ann)),
              codes);
}

TEST_F(Users, NamesAreUniqueIgnoringCaseAndRoleNamesAreRefused) {
    const int64_t bob = add(u"bob");
    // Names already taken, in any letter case, and the role names are refused with the same key,
    // although no role user exists in this account.
    for (const char16_t* name : {u"bob", u"Bob", u"Admin", u"SYSTEM", u"audit"}) {
        kt::expectCatalogueError([&] { add(name); }, u"IDS_USER_NAME_IS_EXISTS");
    }
    // Only bob was written.
    EXPECT_EQ(count("t_user"), "1");
    // The same name is free in another account, so uniqueness is per account.
    const int64_t other = kt::addAccount("beta");
    EXPECT_NO_THROW(
        manager->addUser(other, tqCreateDefaultUserGroup(db, other), u"bob", u"", 0, AUTHEN_TYPE_PASSWORD, u""));

    // Renaming: not onto another user, not onto a role; letter case of one's own name may change.
    const int64_t cid = add(u"cid");
    // Renaming onto another user's name in another case, or onto a role name, is refused.
    kt::expectCatalogueError([&] { manager->editUser(account, group, cid, u"BOB", u"", 0, AUTHEN_TYPE_PASSWORD, u""); },
                             u"IDS_USER_NAME_IS_EXISTS");
    kt::expectCatalogueError([&] { manager->editUser(account, group, cid, u"Admin", u"", 0, AUTHEN_TYPE_PASSWORD, u""); },
                             u"IDS_USER_NAME_IS_EXISTS");
    // A user may change the case of its own name.
    manager->editUser(account, group, bob, u"Bob", u"", 0, AUTHEN_TYPE_PASSWORD, u"");
    EXPECT_EQ(col("f_user", bob), "Bob");
}

// The account has no built-in users, so no taken name stands in for the
// role names: a name the database takes for one of them is refused by
// itself. Such a user would be found by every lookup of the role by name
// (log-in, the administrator's permission check) and hidden as the role
// in the lists.
TEST_F(Users, NamesTheDatabaseTakesForARoleNameAreRefused) {
    const int64_t bob = add(u"bob");
    // Snapshots of users and job groups show below that no refused call wrote anything.
    const Rows before = kt::query("SELECT f_user_id, f_user FROM t_user ORDER BY f_user_id");
    const std::string jobGroups = count("t_job_group");
    // Trailing spaces, accented letters and case variants of the role names are each refused both
    // as a new name and as a rename of bob.
    for (const char16_t* name : {u"admin ", u"\u00e4dmin", u"ADM\u0130N", u"SYSTEM ", u"aud\u00eft", u"Audit"}) {
        SCOPED_TRACE(String(name).toUtf8());
        kt::expectCatalogueError([&] { add(name); }, u"IDS_USER_NAME_IS_EXISTS");
        kt::expectCatalogueError(
            [&] { manager->editUser(account, group, bob, name, u"", 0, AUTHEN_TYPE_PASSWORD, u""); },
            u"IDS_USER_NAME_IS_EXISTS");
    }
    EXPECT_EQ(kt::query("SELECT f_user_id, f_user FROM t_user ORDER BY f_user_id"), before);
    EXPECT_EQ(count("t_job_group"), jobGroups);
    // No user has taken a role name, so looking one up by name fails.
    for (const char16_t* role : {u"system", u"admin", u"audit"}) {
        kt::expectCatalogueError([&] { manager->getUserId(account, role); }, u"IDS_GET_USER_ID_ERROR");
    }

    // Names that only resemble a role name are ordinary names.
    for (const char16_t* name : {u"administrator", u"adm", u"audit2", u"sys tem"}) {
        SCOPED_TRACE(String(name).toUtf8());
        // Each resembling name is stored exactly as given.
        const int64_t id = add(name);
        EXPECT_EQ(col("f_user", id), String(name).toUtf8());
    }
    // An accented role name with an extra letter is accepted.
    manager->editUser(account, group, bob, u"\u00e4dmins", u"", 0, AUTHEN_TYPE_PASSWORD, u"");
    EXPECT_EQ(col("f_user", bob), "\u00e4dmins");
}

TEST_F(Users, DomainsAreCreatedOnceAndReused) {
    const int64_t ann = add(u"ann", AUTHEN_TYPE_PASSWORD, u"corp");
    const int64_t bob = add(u"bob", AUTHEN_TYPE_PASSWORD, u"corp");
    // The second user reuses the domain that the first one created.
    EXPECT_EQ(count("t_domain"), "1");
    EXPECT_EQ(col("f_domain_id", ann), col("f_domain_id", bob));
    // A domain user reports type 1 and a user with no domain type 0.
    EXPECT_EQ(manager->getUserType(account, ann), 1);
    EXPECT_EQ(manager->getUserType(account, add(u"cid")), 0);
}

TEST_F(Users, AFailedAddLeavesNothing) {
    {
        // Makes inserts into t_mail_notify fail, which is the step that follows the user and
        // job-group writes.
        kt::FailingStatement failing("t_mail_notify", "INSERT", "TRUE");
        kt::expectCatalogueError([&] { add(u"ann"); }, u"IDS_INSERT_USER_MAIL_NOTIFY_ERROR");
    }
    // The user and its job groups are rolled back with the failed step.
    EXPECT_EQ(count("t_user"), "0");
    EXPECT_EQ(count("t_job_group"), "0");
    // The name is not left taken by the failed add.
    EXPECT_NO_THROW(add(u"ann"));  // and it can be repeated
}

TEST_F(Users, OnlyCreatingAUserNeedsTheInitialPassword) {
    const int64_t ann = add(u"ann");
    // A password is set first so that log-in does not depend on the initial password.
    manager->editUserPwd(account, ann, u"pw", u"ann@x");
    kt::ScopedEnv unset("KELVO_INITIAL_PASSWORD", nullptr);
    // Reading, logging in and editing a user read no setting.
    EXPECT_EQ(manager->login(u"alpha", u"ann", u"pw", String(), String()).userId, ann);
    tqUserInfo info;
    manager->getUserInfo(account, ann, info);
    EXPECT_EQ(info.name.toUtf8(), "ann");
    int64_t position = 0;
    std::vector<tqUserInfo> users;
    // The search list reports the single user.
    EXPECT_EQ(manager->getUserListForSearch(account, position, users), 1);
    manager->editUser(account, group, ann, u"ann", u"memo", 0, AUTHEN_TYPE_PASSWORD, String());
    // A new user raises the setting's key, and nothing is written.
    const std::string before = count("t_user") + "/" + count("t_job_group") + "/" + count("t_mail_notify");
    const char16_t* const setting = u"KELVO_INITIAL_PASSWORD";
    // The error names the missing setting as its argument; initAdmin below fails the same way.
    kt::expectCatalogueError([&] { add(u"bob"); }, u"IDS_SETTING_MISSING", setting);
    kt::expectCatalogueError([&] { manager->initAdmin(account, 0, 7); }, u"IDS_SETTING_MISSING", setting);
    // Neither failed call wrote a user, job group or mail-notify row.
    EXPECT_EQ(count("t_user") + "/" + count("t_job_group") + "/" + count("t_mail_notify"), before);
}

TEST_F(Users, InitUserTwiceLeavesOneSetOfDefaultGroups) {
    const int64_t ann = add(u"ann");
    // add already ran the initialisation, and running it again still leaves three job groups, not
    // six.
    tqInitUser(db, account, ann);
    EXPECT_EQ(count("t_job_group", "f_user_id = " + s(ann)), "3");
}

// The exported writers that join a user to its group or its job groups:
// called with another account's group or user they write nothing, refused
// with the key of the operation built on them.
TEST_F(Users, FreeWritersKeepAUserAndItsGroupsInOneAccount) {
    const int64_t beta = kt::addAccount("beta");
    const int64_t betaGroup = tqCreateDefaultUserGroup(db, beta);
    const int64_t cid = tqAddUser(db, beta, betaGroup, u"cid", u"", 0, AUTHEN_TYPE_PASSWORD, u"");
    // Row counts of every table that adding or initialising a user writes.
    const auto rows = [] {
        return kt::query("SELECT (SELECT COUNT(*) FROM t_user), (SELECT COUNT(*) FROM t_job_group), "
                         "(SELECT COUNT(*) FROM t_mail_notify), (SELECT COUNT(*) FROM t_func_code), "
                         "(SELECT COUNT(*) FROM t_domain)");
    };
    const Rows before = rows();
    // A group of another account is refused before anything is written; the domain "corp" is not
    // created either.
    kt::expectCatalogueError(
        [&] { tqAddUser(db, account, betaGroup, u"gus", u"", 0, AUTHEN_TYPE_PASSWORD, u"corp"); },
        u"IDS_ACCOUNT_USER_GROUP_NOT_EXITS");
    // A user of another account is refused by tqInitUser.
    kt::expectCatalogueError([&] { tqInitUser(db, account, cid); }, u"IDS_JOB_USER_NOT_IN_ACCOUNT");
    EXPECT_EQ(rows(), before);

    // Within one account both still write.
    const int64_t gus = tqAddUser(db, account, group, u"gus", u"", 0, AUTHEN_TYPE_PASSWORD, u"");
    EXPECT_EQ(col("f_user_group_id", gus), s(group));
    // A user written straight to the table has no job groups until tqInitUser runs.
    const int64_t hal = kt::insertRow("t_user", {{"f_account_id", static_cast<long long>(account)}, {"f_user", "hal"}});
    tqInitUser(db, account, hal);
    EXPECT_EQ(count("t_job_group", "f_user_id = " + s(hal) + " AND f_account_id = " + s(account)), "3");
}

TEST_F(Users, EditUser) {
    // A row named "admin" written straight to the table acts as a built-in user.
    const int64_t admin = kt::insertRow("t_user", {{"f_account_id", static_cast<long long>(account)}, {"f_user", "admin"}});
    add(u"bob");
    const int64_t other = kt::addAccount("beta");
    const int64_t night =
        kt::insertRow("t_user_group", {{"f_account_id", static_cast<long long>(account)}, {"f_group", "night"}});
    // A built-in user keeps its name, but the name is still tested.
    kt::expectCatalogueError(
        [&] { manager->editUser(account, night, admin, u"bob", u"m", 7, AUTHEN_TYPE_PASSWORD, u""); },
        u"IDS_USER_NAME_IS_EXISTS");
    // The name stays "admin" while group, memo and space change.
    manager->editUser(account, night, admin, u"newname", u"memo", 7, AUTHEN_TYPE_PASSWORD, u"");
    EXPECT_PRED_FORMAT2(
        kt::sameColumns,
        kt::namedRow("t_user", {"f_user", "f_user_group_id", "f_memo", "f_space"}, "f_user_id = " + s(admin)),
        (kt::NamedRow{{"f_user", "admin"}, {"f_user_group_id", s(night)}, {"f_memo", "memo"}, {"f_space", "7"}}));
    // The user is not in account beta, so the edit fails with the edit key.
    kt::expectCatalogueError(
        [&] { manager->editUser(other, night, admin, u"x", u"", 0, AUTHEN_TYPE_PASSWORD, u""); },
        u"IDS_EDIT_USER_ERROR");
}

TEST_F(Users, VerifyCodeRules) {
    const int64_t ann = add(u"ann");
    // Each case gives the stored type and log-in code, the type passed to editUser, the verify
    // code, and whether the edit passes: moving between types 1 and 3 needs the stored code unless
    // none is stored, and a given code must match exactly.
    const struct {
        int stored;
        const char* loginCode;  // nullptr: NULL
        int given;
        const char16_t* verify;
        bool passes;
    } cases[] = {
        {1, "code", 1, u"", true},       // no change, no code
        {1, "code", 3, u"", false},      // the key added: the empty code against "code"
        {1, nullptr, 3, u"", true},      // ... passes while nothing is stored
        {3, "code", 1, u"", false},      // the key dropped
        {3, "code", 1, u"code", true},
        {2, "code", 3, u"", true},       // any other change: no check
        {1, "code", 1, u"CODE", false},  // a given code must match exactly, even without a change
        {1, "code", 1, u"code", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + " -> " + std::to_string(c.given) + " with " + String(c.verify).toUtf8());
        // The row is rewritten first so that the cases do not depend on one another.
        kt::exec("UPDATE t_user SET f_authen_type = " + s(c.stored) + ", f_login_code = " +
                 (c.loginCode ? "'" + std::string(c.loginCode) + "'" : "NULL") + " WHERE f_user_id = " + s(ann));
        const auto edit = [&] {
            manager->editUser(account, group, ann, u"ann", u"", 0, static_cast<tqAuhenType>(c.given), c.verify);
        };
        if (c.passes) {
            edit();
            EXPECT_EQ(col("f_authen_type", ann), s(c.given));
        } else {
            kt::expectCatalogueError(edit, u"IDS_VERIFY_CODE_ERROR_EDIT_AUTHEN_TYPE");
            // A refused edit leaves the stored type.
            EXPECT_EQ(col("f_authen_type", ann), s(c.stored));
        }
    }
}

TEST_F(Users, PasswordsAndEmail) {
    const int64_t local = add(u"ann");
    const int64_t domainUser = add(u"bob", AUTHEN_TYPE_PASSWORD, u"corp");
    manager->editUserPwd(account, local, u"", u"ann@example.org");
    // An empty password is not refused; its hash is stored.
    EXPECT_EQ(col("f_password", local), genMD5String2(u"").toUtf8());
    EXPECT_EQ(col("f_email", local), "ann@example.org");
    manager->editUserPwd(account, domainUser, u"secret", u"bob@example.org");
    EXPECT_EQ(col("f_password", domainUser), tqInitialPasswordHash().toUtf8());  // never stored
    EXPECT_EQ(col("f_email", domainUser), "bob@example.org");
    manager->editUserPwd(account, local, u"x", u"");  // no e-mail given: kept
    EXPECT_EQ(col("f_email", local), "ann@example.org");
    // An empty e-mail passed to editEmail clears the column.
    manager->editEmail(account, local, u"");
    EXPECT_EQ(col("f_email", local), "");
    kt::expectCatalogueError([&] { manager->editUserPwd(account + 1, local, u"x", u""); }, u"IDS_ACCOUNT_USER_NOT_EXITS");
    // A 251-character e-mail is refused with the update key.
    kt::expectCatalogueError([&] { manager->editEmail(account, local, String::fromUtf8(std::string(251, 'e'))); },
                             u"IDS_UPDATE_USER_EMAIL_ERROR");
}

TEST_F(Users, EnablingAndTheBuiltInUsers) {
    // Creates system, admin and audit in that key order. With 0 all three start disabled; only
    // admin stores the given password, system keeps the initial hash with no e-mail, and audit
    // stores its e-mail.
    tqInitAdmin(db, account, 0, u"sys-pw", u"sys@x", u"adm-pw", u"adm@x", u"aud-pw", u"aud@x");
    EXPECT_EQ(kt::query("SELECT f_user, f_enable, f_password = '" + genMD5String2(u"adm-pw").toUtf8() +
                        "', f_password = '" + tqInitialPasswordHash().toUtf8() + "', f_email FROM t_user ORDER BY f_user_id"),
              (Rows{{"system", "0", "0", "1", "NULL"}, {"admin", "0", "1", "0", "adm@x"}, {"audit", "0", "0", "0", "aud@x"}}));
    const int64_t system = manager->getUserId(account, u"system");
    const int64_t admin = manager->getUserId(account, u"admin");
    const int64_t audit = manager->getUserId(account, u"audit");
    // system and admin cannot be enabled or disabled, but audit can.
    kt::expectCatalogueError([&] { manager->changeUser(account, system, true); }, u"IDS_ADMIN_CHANGE_ERROR");
    kt::expectCatalogueError([&] { manager->changeUser(account, admin, true); }, u"IDS_ADMIN_CHANGE_ERROR");
    manager->changeUser(account, audit, true);
    EXPECT_EQ(col("f_enable", audit), "1");
    // An unknown user raises a raw ORM exception.
    EXPECT_THROW(manager->changeUser(account, audit + 100, true), tqorm::tqORMException);

    const int64_t other = kt::addAccount("beta");
    tqCreateDefaultUserGroup(db, other);
    // With 7 all three built-in users start enabled.
    tqInitAdmin(db, other, 7, u"", u"", u"", u"", u"", u"");
    EXPECT_EQ(count("t_user", "f_account_id = " + s(other) + " AND f_enable = 1"), "3");
    // gamma has no default user group, so the built-in users cannot be created.
    kt::expectCatalogueError([&] { tqInitAdmin(db, kt::addAccount("gamma"), 7, u"", u"", u"", u"", u"", u""); },
                             u"IDS_DEF_GROUP_NOT_EXISTS");
}

TEST_F(Users, DisablingSurvivesAConcurrentLogInStamp) {
    const int64_t ann = add(u"ann");
    // The record is loaded before the user is disabled, like a log-in in progress.
    tqorm::tqTUser login(db);
    login.f_user_id.setValue(ann);
    login.get();
    manager->changeUser(account, ann, false);
    login.f_login_time.setValue(int64_t{42});
    // The later update writes only the changed log-in time, so the disabling stays.
    login.update();
    EXPECT_EQ(col("f_enable", ann), "0");
    EXPECT_EQ(col("f_login_time", ann), "42");
}

TEST_F(Users, DeletingAUserTakesEverythingWithIt) {
    tqInitAdmin(db, account, 7, u"", u"", u"", u"", u"", u"");
    const int64_t audit = manager->getUserId(account, u"audit");
    // A built-in user cannot be deleted.
    kt::expectCatalogueError([&] { manager->delUser(account, audit); }, u"IDS_ADMIN_DEL_ERROR");

    const int64_t ann = add(u"ann", static_cast<tqAuhenType>(2));
    tqUSBKeyMgrDBManager* keys = tqUSBKeyMgrDBManager::createInstance(db);
    tqUsbKeyInfo key;
    key.sn = u"SN";
    keys->addUsbKey(account, ann, key);
    tqUSBKeyMgrDBManager::delInstance();
    // Rows in the user's link tables that deleting the user must remove.
    kt::insertRow("t_user_client", {{"f_user_id", static_cast<long long>(ann)}, {"f_client_id", 1}});
    kt::insertRow("t_user_strategy", {{"f_user_id", static_cast<long long>(ann)}, {"f_strategy_id", 1}});
    const std::string rights = count("t_func_code", "f_user_id = " + s(ann));
    ASSERT_NE(rights, "0");
    {
        // The last step fails: everything before it is undone.
        kt::FailingStatement failing("t_user", "DELETE", "OLD.f_user = 'ann'");
        kt::expectCatalogueError([&] { manager->delUser(account, ann); }, u"IDS_DEL_USER_ERROR");
        EXPECT_EQ(count("t_usb_key"), "1");
        EXPECT_EQ(count("t_func_code", "f_user_id = " + s(ann)), rights);
        EXPECT_EQ(count("t_user_client"), "1");
        EXPECT_EQ(count("t_mail_notify", "f_user_id = " + s(ann)), "1");
    }
    // delUser returns the name of the deleted user.
    EXPECT_EQ(manager->delUser(account, ann).toUtf8(), "ann");
    for (const char* table : {"t_usb_key", "t_user_client", "t_user_strategy"}) EXPECT_EQ(count(table), "0") << table;
    EXPECT_EQ(count("t_func_code", "f_user_id = " + s(ann)), "0");
    EXPECT_EQ(count("t_mail_notify", "f_user_id = " + s(ann)), "0");
    EXPECT_EQ(count("t_user", "f_user_id = " + s(ann)), "0");

    // Removes every user of the account, the built-in ones included.
    tqDelAllUsers(db, account);
    EXPECT_EQ(count("t_user"), "0");
}

TEST_F(Users, Getters) {
    const int64_t ann = add(u"ann");
    // Sets the columns directly so that each getter below has a known value to return.
    kt::exec("UPDATE t_user SET f_email = 'a@x', f_login_code = 'lc', f_login_time = 5, f_space = 9, f_use_space = 3, "
             "f_authen_type = 3 WHERE f_user_id = " + s(ann));
    kt::insertRow("t_user_client", {{"f_user_id", static_cast<long long>(ann)}, {"f_client_id", 1}});
    EXPECT_EQ(manager->getUserName(account, ann).toUtf8(), "ann");
    EXPECT_EQ(manager->getUserEmail(account, ann).toUtf8(), "a@x");
    EXPECT_EQ(manager->getUserLoginCode(account, ann).toUtf8(), "lc");
    EXPECT_EQ(manager->getAuthenType(account, ann), 3);
    EXPECT_EQ(manager->getBackupPassword(account, ann).toUtf8(), col("f_backup_key", ann));
    // clientCount counts the user's t_user_client rows, one here.
    const tqUserHomeInfo home = manager->getUserHomeInfo(account, ann);
    EXPECT_EQ(home.loginTime, 5);
    EXPECT_EQ(home.space, 9);
    EXPECT_EQ(home.useSpace, 3);
    EXPECT_EQ(home.clientCount, 1);
    EXPECT_THROW(manager->getUserName(account + 1, ann), tqorm::tqORMException);
    // Lookup by name ignores letter case.
    EXPECT_TRUE(manager->existUser(account, u"ANN"));
    EXPECT_FALSE(manager->existUser(account, u"bob"));
    manager->setVerifyCode(account, ann, u"v1");
    EXPECT_EQ(manager->getUserLoginCode(account, ann).toUtf8(), "v1");
    // setVerifyCode stores the code in the log-in code column and marks its kind as 2.
    EXPECT_EQ(col("f_code_kind", ann), "2");  // a verify code: never a log-in token
    // The type stays 3, but the given code must still match the stored "v1".
    manager->editUser(account, group, ann, u"ann", u"", 0, static_cast<tqAuhenType>(3), u"v1");
    EXPECT_EQ(col("f_authen_type", ann), "3");
    // editAuthType changes the type without any code check.
    manager->editAuthType(account, ann, 2);
    EXPECT_EQ(col("f_authen_type", ann), "2");
}

}  // namespace
