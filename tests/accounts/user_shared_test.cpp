// The small functions the user manager's areas share.
#include <gtest/gtest.h>

#include <algorithm>

#include "accounts/user_manager.h"
#include "accounts/user_steps.h"
#include "kelvo_test/manager_db.h"
#include "relmap/relmap.h"
#include "schema/user_tables.h"

namespace {

namespace kt = kelvo::test;
using cpp::lang::String;

// tqSubtractList removes one occurrence per item of the second list, compares items exactly, skips
// empty items and joins the rest with ", ": "a, b, c, b" less "b, d" drops only the first b and
// gives "a, c, b".
TEST(UserShared, SubtractList) {
    const struct {
        const char16_t* first;
        const char16_t* second;
        const char16_t* rest;
    } cases[] = {
        {u"a, b, c, b", u"b, d", u"a, c, b"},
        {u"x", u"", u"x"},
        {u"a, b", u"a, b", u""},
        {u"a, a", u"a", u"a"},
        {u"", u"a", u""},
        {u"Alpha, beta", u"alpha", u"Alpha, beta"},  // exact comparison
        {u"a, , b", u"", u"a, b"},                   // empty items are skipped
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tqSubtractList(c.first, c.second), String(c.rest))
            << String(c.first).toUtf8() << " less " << String(c.second).toUtf8();
    }
}

TEST(UserShared, HasFlag) {
    // With value 6 (binary 110), flag 4 and flag 5 share bit 4 and count as set (6 & 5 = 4), flag
    // 1 shares no bit, and flag 0 counts as set for any value, 0 included.
    EXPECT_TRUE(tqHasFlag(6, 0));
    EXPECT_TRUE(tqHasFlag(6, 4));
    EXPECT_TRUE(tqHasFlag(6, 5));
    EXPECT_FALSE(tqHasFlag(6, 1));
    EXPECT_TRUE(tqHasFlag(0, 0));
}

TEST(UserShared, FindUserGroup) {
    std::vector<tqUserGroupInfo> groups(2);
    groups[0].id = 7;
    groups[1].id = 9;
    // The match is returned by reference, so the address is that of the element in the vector.
    EXPECT_EQ(&tqFindUserGroup(9, groups), &groups[1]);
    EXPECT_EQ(&tqFindUserGroup(8, groups), &groups[0]);  // an unlisted group falls back to the first

    std::vector<tqUserGroupInfo> none;
    // With no groups there is no first one to fall back on, and an exception is raised.
    EXPECT_THROW(tqFindUserGroup(7, none), cpp::lang::Exception);
}

TEST(UserShared, MemberNameLessOrdersExactly) {
    std::vector<tqSourceClientMember> members(3);
    members[0].name = u"b";
    members[1].name = u"B";
    members[2].name = u"a";
    std::sort(members.begin(), members.end(), tqMemberNameLess);
    // Names are ordered by code unit, so "B" (U+0042) comes before "a" and "b".
    EXPECT_EQ(members[0].name, String(u"B"));
    EXPECT_EQ(members[1].name, String(u"a"));
    EXPECT_EQ(members[2].name, String(u"b"));
}

// Fixture with one account and no groups.
class UserSharedDb : public kt::ManagerTest {
protected:
    void SetUp() override {
        kt::ManagerTest::SetUp();
        account = kt::addAccount("alpha");
    }
    // Inserts a user outside any domain into the given group id, which need not exist as a group
    // row.
    int64_t addUserIn(int64_t groupId, const std::string& name) {
        return kt::insertRow("t_user", {{"f_account_id", static_cast<long long>(account)},
                                        {"f_user", name},
                                        {"f_user_group_id", static_cast<long long>(groupId)},
                                        {"f_domain_id", -1}});
    }
    int64_t account = 0;
};

TEST_F(UserSharedDb, UserNames) {
    const int64_t ann = kt::addUser(account, "ann");
    const int64_t bob = kt::addUser(account, "bob");
    EXPECT_EQ(tqGetUserNames(db, String::fromUtf8(std::to_string(ann) + "," + std::to_string(bob))),
              String(u"ann, bob"));
    EXPECT_EQ(tqGetUserNames(db, String::fromUtf8(std::to_string(bob + 10))), String());
    kt::expectCatalogueError([&] { tqGetUserNames(db, u"1,x"); }, u"IDS_GET_USER_NAME_ERROR");

    kt::MissingTable missing("t_user");
    // An empty id list reads no table, so it succeeds even with t_user missing.
    EXPECT_EQ(tqGetUserNames(db, u""), String());  // nothing read
    kt::expectCatalogueError([&] { tqGetUserNames(db, u"1"); }, u"IDS_GET_USER_NAME_ERROR");
}

TEST_F(UserSharedDb, GroupUserIdsLeaveOutTheBuiltInUsers) {
    for (const char* name : {"system", "admin", "audit"}) addUserIn(5, name);
    std::vector<int64_t> ids{42};
    // With only the built-in users in the group, the result is empty and `ids` stays unchanged.
    EXPECT_EQ(tqGetGroupUserIds(db, account, 5, ids), String());
    EXPECT_EQ(ids, std::vector<int64_t>{42});

    const int64_t ann = addUserIn(5, "ann");
    const int64_t bob = addUserIn(5, "bob");
    addUserIn(6, "carl");
    kt::insertRow("t_user", {{"f_account_id", static_cast<long long>(account + 1)}, {"f_user", "dan"},
                             {"f_user_group_id", 5}});
    // Only the account's users in group 5 are taken: carl is in group 6 and dan in another
    // account; the ids are returned comma-joined and appended after the 42 already in the vector.
    EXPECT_EQ(tqGetGroupUserIds(db, account, 5, ids).toUtf8(), std::to_string(ann) + "," + std::to_string(bob));
    EXPECT_EQ(ids, (std::vector<int64_t>{42, ann, bob}));

    kt::MissingTable missing("t_user");
    kt::expectCatalogueError([&] { tqGetGroupUserIds(db, account, 5, ids); }, u"IDS_GET_USER_GROUP_USERS_ERROR");
}

TEST_F(UserSharedDb, DefaultGroupAndUserType) {
    // An account without a row marked default has no default group, even once a plain group
    // exists.
    kt::expectCatalogueError([&] { tqGetDefGroupId(db, account); }, u"IDS_DEF_GROUP_NOT_EXISTS");
    kt::insertRow("t_user_group", {{"f_account_id", static_cast<long long>(account)}, {"f_group", "plain"}});
    const int64_t def = kt::insertRow(
        "t_user_group", {{"f_account_id", static_cast<long long>(account)}, {"f_group", "def"}, {"f_default", 1}});
    EXPECT_EQ(tqGetDefGroupId(db, account), def);

    // The manager instance is created here and released with delInstance at the end of the case.
    tqUserDBManager* manager = tqUserDBManager::createInstance(db);
    // A user named "ADMIN" in capitals is typed as admin, and the lookup works for a user of any
    // account.
    EXPECT_EQ(manager->getUserTypeById(kt::addUser(account, "ADMIN")), DEV_USER_ADMIN);
    EXPECT_EQ(manager->getUserTypeById(kt::addUser(account + 1, "ann")), DEV_USER_NORMAL);  // any account
    // An unknown user id lets the ORM exception through.
    EXPECT_THROW(manager->getUserTypeById(999999), tqorm::tqORMException);
    {
        kt::MissingTable missing("t_user_group");
        // A failing lookup gives the same not-exists error as a missing row.
        kt::expectCatalogueError([&] { tqGetDefGroupId(db, account); }, u"IDS_DEF_GROUP_NOT_EXISTS");
    }
    tqUserDBManager::delInstance();
}

TEST_F(UserSharedDb, Domains) {
    kt::expectCatalogueError([&] { tqGetDomainId(db, account, u"corp"); }, u"IDS_DOMAIN_NOT_EXISTS");
    const int64_t corp = tqCreateDomain(db, account, u"corp");
    EXPECT_EQ(tqGetDomainId(db, account, u"corp"), corp);
    // Domain names must be unique within an account but may repeat across accounts.
    kt::expectCatalogueError([&] { tqCreateDomain(db, account, u"corp"); }, u"IDS_DOMAIN_HAS_EXISTS");
    const int64_t other = tqCreateDomain(db, account + 1, u"corp");
    EXPECT_NE(other, corp);
    EXPECT_EQ(kt::count("t_domain"), "2");

    // A lookup that fails is not "no such domain".
    {
        kt::MissingTable missing("t_domain");
        // Creating fails with the raw ORM exception, while the lookup reports the failure as "no
        // such domain".
        EXPECT_THROW(tqCreateDomain(db, account, u"lab"), tqorm::tqORMException);
        kt::expectCatalogueError([&] { tqGetDomainId(db, account, u"corp"); }, u"IDS_DOMAIN_NOT_EXISTS");
    }
    // Both domain rows survived the failing calls.
    EXPECT_EQ(kt::count("t_domain"), "2");
}

TEST_F(UserSharedDb, FillUserInfo) {
    const int64_t id = kt::insertRow("t_user", {{"f_account_id", static_cast<long long>(account)},
                                                 {"f_user", "ann"},
                                                 {"f_email", "ann@example.org"},
                                                 {"f_memo", "night shift"},
                                                 {"f_user_group_id", 4},
                                                 {"f_domain_id", 3},
                                                 {"f_login_time", 123456789012LL},
                                                 {"f_authen_type", 3},
                                                 {"f_enable", 2},
                                                 {"f_space", 1000},
                                                 {"f_use_space", 10}});
    tqorm::tqTUser row(db);
    row.f_user_id.setValue(id);
    // Loads the row by the primary key set on the line before.
    row.get();
    tqUserInfo info;
    info.domain = u"kept";
    tqFillUserInfo(&row, info);
    EXPECT_EQ(info.accountId, account);
    EXPECT_EQ(info.id, id);
    EXPECT_EQ(info.groupId, 4);
    EXPECT_EQ(info.domainId, 3);
    EXPECT_EQ(info.loginTime, 123456789012LL);
    EXPECT_EQ(info.authenType, 3);
    EXPECT_EQ(info.name, String(u"ann"));
    EXPECT_EQ(info.email, String(u"ann@example.org"));
    EXPECT_EQ(info.description, String(u"night shift"));
    EXPECT_FALSE(info.enable);  // enabled only when the column holds exactly 1
    EXPECT_EQ(info.space, 1000);
    EXPECT_EQ(info.useSpace, 10);
    // tqFillUserInfo does not touch the domain name.
    EXPECT_EQ(info.domain, String(u"kept"));

    // A null row leaves `info` as it was.
    tqFillUserInfo(nullptr, info);
    EXPECT_EQ(info.id, id);
}

}  // namespace
