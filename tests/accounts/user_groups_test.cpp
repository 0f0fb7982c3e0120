// User groups and domains.
#include <gtest/gtest.h>

#include "accounts/user_manager.h"
#include "accounts/user_steps.h"
#include "kelvo_test/manager_db.h"
#include "kelvo_test/table_rows.h"
#include "relmap/relmap.h"

namespace {

namespace kt = kelvo::test;
using kt::s;
using cpp::lang::String;
using Rows = std::vector<std::vector<std::string>>;
using Moves = std::vector<std::pair<String, String>>;

// Fixture giving each case an account "alpha" whose default group is made through the manager
// under check, so `def` holds that group's id and every later call runs against one account with
// one group.
class UserGroups : public kt::ManagersTest<tqUserDBManager> {
protected:
    void SetUp() override {
        ManagersTest::SetUp();
        account = kt::addAccount("alpha");
        def = manager->createDefGroup(account);
    }
    // Inserts a user into `group` and returns the new user's id; an `accountId` of 0 means the
    // fixture's own account, so a case can place a user in another account by passing that
    // account's nonzero id.
    int64_t user(const std::string& name, int64_t group, int64_t accountId = 0) {
        return kt::insertRow("t_user", {{"f_account_id", static_cast<long long>(accountId ? accountId : account)},
                                        {"f_user", name},
                                        {"f_user_group_id", static_cast<long long>(group)}});
    }
    // Snapshots the name, group id and enable flag of every user in every account, in id order;
    // cases compare snapshots taken before and after a refused call to show that nothing moved.
    static Rows usersByGroup() {
        return kt::query("SELECT f_user, f_user_group_id, f_enable FROM t_user ORDER BY f_user_id");
    }

    int64_t account = 0, def = 0;
};

TEST_F(UserGroups, DefaultGroup) {
    EXPECT_EQ(manager->getDefGroupId(account), def);
    // A second default group for the same account is refused.
    kt::expectCatalogueError([&] { manager->createDefGroup(account); }, u"IDS_DEFAULT_USER_GROUP_EXISTS");
    // The first column is an expression the server evaluates, so "1" means the default group's
    // name equals its description; at this point the account's default group is the only group
    // row, which "TRUE" selects.
    EXPECT_PRED_FORMAT2(kt::sameColumns, kt::namedRow("t_user_group", {"f_group = f_description", "f_default"}, "TRUE"),
                        (kt::NamedRow{{"f_group = f_description", "1"}, {"f_default", "1"}}));
    // The NAS variant writes fixed name and description texts instead.
    const int64_t nas = tqCreateDefaultUserGroupForNas(db, kt::addAccount("nas"));
    EXPECT_PRED_FORMAT2(
        kt::sameColumns, kt::namedRow("t_user_group", {"f_group", "f_description"}, "f_user_group_id = " + s(nas)),
        (kt::NamedRow{{"f_group", "DefaultGroup"}, {"f_description", "Default user group set in advance"}}));
    {
        // A failing lookup is not "no default group".
        kt::MissingTable missing("t_user_group");
        // With the group table gone, the existence check itself fails; createDefGroup has to
        // report the creation error rather than take the failure for "no default yet".
        kt::expectCatalogueError([&] { manager->createDefGroup(kt::addAccount("gamma")); },
                                 u"IDS_CREATE_DEFAULT_USER_GROUP_ERROR");
    }
}

TEST_F(UserGroups, AddEditCreate) {
    const int64_t ann = user("ann", def);
    const int64_t bob = user("bob", def);
    const int64_t eve = user("eve", def, kt::addAccount("beta"));
    // Members come as a comma-separated id list; eve belongs to account beta, and the snapshot
    // below shows she stays where she was, so only the account's own users are moved.
    const int64_t night = manager->addGroup(account, u"night", u"d", String::fromUtf8(s(ann) + "," + s(eve)), Moves{});
    // Group names must be unique within the account.
    kt::expectCatalogueError([&] { manager->addGroup(account, u"night", u"", u"", Moves{}); }, u"IDS_GROUP_NAME_EXISTS");
    EXPECT_EQ(usersByGroup(), (Rows{{"ann", s(night), "1"}, {"bob", s(def), "1"}, {"eve", s(def), "1"}}));

    // Moves: into another group, and a pair with an empty list moves nobody.
    const int64_t day = manager->addGroup(account, u"day", u"", u"",
                                          Moves{{String::toString(night), String::toString(bob)}, {String::toString(def), u""}});
    // The pair (night, bob) moved bob into night, while the pair naming the default group with an
    // empty list changed nobody.
    EXPECT_EQ(usersByGroup(), (Rows{{"ann", s(night), "1"}, {"bob", s(night), "1"}, {"eve", s(def), "1"}}));
    // editGroup returns the name the group had before the edit and does not check the new name
    // against other groups, so "day" is renamed to "night" while a group named "night" already
    // exists.
    EXPECT_EQ(manager->editGroup(account, day, u"night", u"renamed", u"", Moves{}).toUtf8(), "day");  // no name test
    // createGroup with an existing name returns that group's id and leaves its description at "d"
    // rather than writing "other".
    EXPECT_EQ(manager->createGroup(account, u"night", u"other"), night);
    EXPECT_EQ(kt::scalar("SELECT f_description FROM t_user_group WHERE f_user_group_id = " + s(night)), "d");
    EXPECT_EQ(manager->getGroupById(account, day).toUtf8(), "night");
    // An account that does not own the group is refused.
    kt::expectCatalogueError([&] { manager->editGroup(account + 100, day, u"x", u"", u"", Moves{}); },
                             u"IDS_ACCOUNT_USER_GROUP_NOT_EXITS");
}

TEST_F(UserGroups, BadMovesChangeNothing) {
    const int64_t ann = user("ann", def);
    // Snapshots taken before both refused calls; neither call may leave a user moved or a group
    // row behind.
    const Rows users = usersByGroup();
    const std::string groups = kt::count("t_user_group");
    // A move whose group id is not a number raises FormatException straight out of addGroup.
    EXPECT_THROW(manager->addGroup(account, u"night", u"", String::toString(ann), Moves{{u"x", String::toString(ann)}}),
                 cpp::lang::FormatException);
    // A non-numeric id in the member list is reported as the update error, and the count check
    // below shows no new group row is left.
    kt::expectCatalogueError([&] { manager->addGroup(account, u"night", u"", String::toString(ann) + u",y", Moves{}); },
                             u"IDS_UPDATE_USER_GROUP_ERROR");
    EXPECT_EQ(usersByGroup(), users);
    EXPECT_EQ(kt::count("t_user_group"), groups);
}

TEST_F(UserGroups, AMoveIntoAnotherAccountsGroupChangesNothing) {
    const int64_t ann = user("ann", def);
    const int64_t bob = user("bob", def);
    const int64_t night = manager->addGroup(account, u"night", u"", u"", Moves{});
    const int64_t beta = kt::addAccount("beta");
    // A group owned by account beta, which the moves below name for one of alpha's users.
    const int64_t theirs =
        kt::insertRow("t_user_group", {{"f_account_id", static_cast<long long>(beta)}, {"f_group", "theirs"}});
    const Rows users = usersByGroup();
    const Rows groups = kt::query("SELECT * FROM t_user_group ORDER BY f_user_group_id");
    // Refused with the first moves valid: the rename and those moves go too.
    const Moves moves{{String::toString(night), String::toString(ann)},
                      {String::toString(theirs), String::toString(bob)}};
    // The first move is valid and the second names beta's group, yet the whole edit is refused:
    // the rename and the valid move are undone too, as the snapshots below show.
    kt::expectCatalogueError([&] { manager->editGroup(account, night, u"renamed", u"", u"", moves); },
                             u"IDS_ACCOUNT_USER_GROUP_NOT_EXITS");
    // The same moves through addGroup leave no "dawn" group and ann unmoved.
    kt::expectCatalogueError([&] { manager->addGroup(account, u"dawn", u"", String::toString(ann), moves); },
                             u"IDS_ACCOUNT_USER_GROUP_NOT_EXITS");
    // Putting a user into another account's group through editUser is refused in the same way.
    kt::expectCatalogueError(
        [&] { manager->editUser(account, theirs, bob, u"bob", u"", 0, AUTHEN_TYPE_PASSWORD, u""); },
        u"IDS_ACCOUNT_USER_GROUP_NOT_EXITS");
    EXPECT_EQ(usersByGroup(), users);
    EXPECT_EQ(kt::query("SELECT * FROM t_user_group ORDER BY f_user_group_id"), groups);

    // A pair that moves nobody names no group for anyone and passes.
    manager->editGroup(account, night, u"night", u"", u"",
                       Moves{{String::toString(theirs), u""}, {String::toString(theirs + 100), u""},
                             {String::toString(night), String::toString(bob)}});
    // A pair with an empty user list is not checked at all, even when its group belongs to beta or
    // does not exist; only the pair that really moves bob takes effect.
    EXPECT_EQ(kt::scalar("SELECT f_user_group_id FROM t_user WHERE f_user_id = " + s(bob)), s(night));
}

TEST_F(UserGroups, SwitchingAGroup) {
    const int64_t night = manager->addGroup(account, u"night", u"", u"", Moves{});
    for (const char* name : {"system", "admin", "audit", "ann"}) user(name, night);
    user("bob", def);
    user("eve", night, kt::addAccount("beta"));  // another account's user carrying the group's id
    // Disabling the group turns off audit and ann only: system and admin stay enabled, bob in the
    // default group is untouched, and eve in account beta is untouched although she carries
    // night's id.
    manager->changeUserGroup(account, night, false);
    EXPECT_EQ(kt::query("SELECT f_user FROM t_user WHERE f_enable = 0 ORDER BY f_user_id"), (Rows{{"audit"}, {"ann"}}));
    // The group must belong to the given account.
    kt::expectCatalogueError([&] { manager->changeUserGroup(account + 1, night, false); },
                             u"IDS_ACCOUNT_USER_GROUP_NOT_EXITS");
}

TEST_F(UserGroups, DeletingAGroup) {
    String name;
    // The default group can never be deleted; `name` is an out parameter.
    kt::expectCatalogueError([&] { manager->delGroup(account, def, false, name); }, u"IDS_DEF_GROUP_DEL_ERROR");

    const int64_t night = manager->addGroup(account, u"night", u"", u"", Moves{});
    user("admin", night);
    const int64_t ann = user("ann", night);
    // Deleting without its users moves them to the default group, returns that group's id and
    // writes the deleted group's name into `name`.
    EXPECT_EQ(manager->delGroup(account, night, false, name), def);
    EXPECT_EQ(name.toUtf8(), "night");
    EXPECT_EQ(usersByGroup(), (Rows{{"admin", s(def), "1"}, {"ann", s(def), "1"}}));

    const int64_t day = manager->addGroup(account, u"day", u"", String::toString(ann), Moves{});
    const int64_t audit = user("audit", day);
    {
        // Deleting the group's users, then the group fails: all stays.
        kt::FailingStatement failing("t_user_group", "DELETE", "TRUE");
        // The statement deleting the group fails after the group's users were deleted; the error
        // comes back and the user deletion is rolled back, so all three users (admin, ann, audit)
        // remain.
        kt::expectCatalogueError([&] { manager->delGroup(account, day, true, name); }, u"IDS_DEL_USER_GROUP_ERROR");
        EXPECT_EQ(kt::count("t_user"), "3");
    }
    manager->delGroup(account, day, true, name);
    // ann is gone, while audit is kept and still points at the deleted group's id, and admin stays
    // in the default group.
    EXPECT_PRED_FORMAT2(
        kt::sameColumns, kt::namedRow("t_user", {"f_user_id", "f_user_group_id"}, "f_user <> 'admin'"),
        (kt::NamedRow{{"f_user_id", s(audit)}, {"f_user_group_id", s(day)}}));  // a built-in user stays in place
}

// Same fixture as UserGroups: one account with its default group.
class Domains : public UserGroups {};

TEST_F(Domains, DeletingADomainUser) {
    const int64_t corp = manager->createDomain(account, u"corp");
    const int64_t lab = manager->createDomain(account, u"lab");
    EXPECT_EQ(manager->getDomainId(account, u"lab"), lab);
    const int64_t ann = user("ann", def);
    kt::exec("UPDATE t_user SET f_domain_id = " + s(lab) + " WHERE f_user_id = " + s(ann));
    const int64_t local = user("bob", def);
    // bob gets -1 as his domain id, the value the list fixtures also give users outside any
    // domain.
    kt::exec("UPDATE t_user SET f_domain_id = -1 WHERE f_user_id = " + s(local));

    // Each call names a different missing piece and gets its own error: a user not in the domain,
    // an unknown domain (reported even for a user outside any domain), a user in another domain,
    // and a user outside the account; the count check shows nothing was deleted by any of them.
    kt::expectCatalogueError([&] { manager->delDomainUser(account, local, u"corp"); }, u"IDS_DOMAIN_USER_NOT_EXITS");
    kt::expectCatalogueError([&] { manager->delDomainUser(account, local, u"none"); }, u"IDS_DOMAIN_NOT_EXISTS");
    kt::expectCatalogueError([&] { manager->delDomainUser(account, ann, u"corp"); }, u"IDS_DOMAIN_USER_NOT_EXITS");
    kt::expectCatalogueError([&] { manager->delDomainUser(account + 1, ann, u"lab"); }, u"IDS_ACCOUNT_USER_NOT_EXITS");
    EXPECT_EQ(kt::count("t_user"), "2");

    std::vector<String> names{u"stale"};
    // The result replaces the vector's contents, so "stale" is gone; a domain without users gives
    // an empty vector.
    tqGetDomainUserNames(db, lab, names);
    EXPECT_EQ(names, std::vector<String>{u"ann"});
    tqGetDomainUserNames(db, corp, names);
    EXPECT_TRUE(names.empty());

    manager->delDomainUser(account, ann, u"lab");
    // Deleting the domain user removes its t_user row.
    EXPECT_EQ(kt::count("t_user"), "1");

    EXPECT_EQ(manager->getDomain(account, corp).toUtf8(), "corp");
    EXPECT_EQ(manager->getDomainById(account, corp).toUtf8(), "corp");
    // A missing domain id is a catalogue error for getDomain, while getDomainById lets the ORM
    // exception through.
    kt::expectCatalogueError([&] { manager->getDomain(account, lab + 100); }, u"IDS_DOMAIN_NOT_EXISTS");
    EXPECT_THROW(manager->getDomainById(account, lab + 100), tqorm::tqORMException);
}

}  // namespace
