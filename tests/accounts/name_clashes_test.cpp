// Names of users, user groups, accounts and domains compared as the database
// compares them: a name that differs from a stored one only by a trailing
// blank, letter case or an accent is taken, and refused by every writer
// that checks it; an edit may still respell its own row's name.
#include <gtest/gtest.h>

#include "account_fixture.h"
#include "accounts/life_cycle.h"
#include "kelvo_test/name_clashes.h"

namespace {

using namespace account_test;

// Account "alpha" holds a user, a user group and a domain named "Nightly",
// and a user "daily"; an account "Nightly" and an account "daily" exist.
class AccountNameClashes : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        alpha = kt::addAccount("alpha");
        group = tqCreateDefaultUserGroup(db, alpha);
        users->addUser(alpha, group, u"Nightly", u"", 0, AUTHEN_TYPE_PASSWORD, u"");
        daily = users->addUser(alpha, group, u"daily", u"", 0, AUTHEN_TYPE_PASSWORD, u"");
        users->addGroup(alpha, u"Nightly", u"", u"", {});
        users->createDomain(alpha, u"Nightly");
        kt::addAccount(kt::kStoredName);
        dailyAccount = kt::addAccount("daily");
    }

    int64_t alpha = 0, group = 0, daily = 0, dailyAccount = 0;
};

TEST_F(AccountNameClashes, EveryWriterRefusesANameTheDatabaseTakesForAStoredOne) {
    const std::vector<std::string> userRows = {"t_user", "t_job_group", "t_func_code", "t_mail_notify", "t_domain"};
    kt::expectNameClashesRefused({
        {"addUser", [&](const String& name) { users->addUser(alpha, group, name, u"", 0, AUTHEN_TYPE_PASSWORD, u""); },
         kt::refusedWith(u"IDS_USER_NAME_IS_EXISTS"), userRows},
        {"editUser",
         [&](const String& name) { users->editUser(alpha, group, daily, name, u"", 0, AUTHEN_TYPE_PASSWORD, u""); },
         kt::refusedWith(u"IDS_USER_NAME_IS_EXISTS"), userRows},
        {"addGroup (users)", [&](const String& name) { users->addGroup(alpha, name, u"", u"", {}); },
         kt::refusedWith(u"IDS_GROUP_NAME_EXISTS"), {"t_user_group", "t_user"}},
        {"createDomain", [&](const String& name) { users->createDomain(alpha, name); },
         kt::refusedWith(u"IDS_DOMAIN_HAS_EXISTS"), {"t_domain"}},
        {"createAccount", [&](const String& name) { accounts->createAccount(name, u"", 0); },
         kt::refusedWith(u"IDS_ACCOUNT_HAS_EXITS"), {"t_account"}},
        {"addAccount", [&](const String& name) { accounts->addAccount(name, 0); },
         kt::refusedWith(u"IDS_ADD_ACCOUNT_HAS_EXISTS"), {"t_account", "t_user", "t_user_group"}},
        {"editAccount", [&](const String& name) { accounts->editAccount(dailyAccount, name, 0); },
         kt::refusedWith(u"IDS_ADD_ACCOUNT_HAS_EXISTS"), {"t_account"}},
    });

    // createGroup takes such a name for the stored group's and adds none.
    const std::string groupId = kt::scalar("SELECT f_user_group_id FROM t_user_group WHERE f_group = 'Nightly'");
    for (const kt::NameVariant& variant : kt::storedNameVariants()) {
        SCOPED_TRACE(variant.how);
        EXPECT_EQ(s(users->createGroup(alpha, variant.name, u"other")), groupId);
    }
    EXPECT_EQ(count("t_user_group"), "2");
}

TEST_F(AccountNameClashes, AnEditMayRespellItsOwnName) {
    const struct {
        const char* how;
        const char16_t* name;
    } respellings[] = {{"trailing blank", u"daily "}, {"letter case", u"DAILY"}, {"accent", u"d\u00e4ily"}};
    for (const auto& r : respellings) {
        SCOPED_TRACE(r.how);
        users->editUser(alpha, group, daily, r.name, u"", 0, AUTHEN_TYPE_PASSWORD, u"");
        EXPECT_EQ(kt::scalar("SELECT f_user FROM t_user WHERE f_user_id = " + s(daily)), String(r.name).toUtf8());
        accounts->editAccount(dailyAccount, r.name, 0);
        EXPECT_EQ(kt::scalar("SELECT f_account FROM t_account WHERE f_account_id = " + s(dailyAccount)),
                  String(r.name).toUtf8());
    }
}

}  // namespace
