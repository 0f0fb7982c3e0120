// Share grants of storage devices: replacing the grants of a folder,
// removing grants by name, path and path prefix, and the list of the shares
// a user reaches.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kelvo_test/manager_db.h"
#include "kelvo_test/table_rows.h"
#include "relmap/relmap.h"
#include "storage/share_manager.h"

namespace {

namespace kt = kelvo::test;
using kt::s;
using cpp::lang::String;
using Rows = std::vector<std::vector<std::string>>;

// Group names are unique only within an account, which the fixture's two "staff" groups rely on.
int64_t addGroup(int64_t accountId, const std::string& name) {
    return kt::insertRow("t_user_group", {{"f_account_id", static_cast<long long>(accountId)}, {"f_group", name}});
}

// The group is set by a separate UPDATE after kt::addUser. This lets a test put a user into a
// group of another account.
int64_t addUser(int64_t accountId, const std::string& name, int64_t groupId) {
    const int64_t id = kt::addUser(accountId, name);
    kt::exec("UPDATE t_user SET f_user_group_id = " + s(groupId) + " WHERE f_user_id = " + s(id));
    return id;
}

// Manager calls find devices by this machine code, such as "NAS-1".
int64_t addDevice(const std::string& machineCode) {
    return kt::insertRow("t_nas_device", {{"f_machine_code", machineCode}, {"f_password", "pw"}});
}

// A stored grant: kind "u" (to a user) or "g" (to a group).
void addGrant(const std::string& kind, int64_t ownerId, int64_t devId, const std::string& name,
              const std::string& path, int rights = 1) {
    // Any kind other than "u" writes to the group table, not only "g". Rights default to 1.
    const bool user = kind == "u";
    kt::insertRow(user ? "t_user_share_list" : "t_group_share_list", {{user ? "f_user_id" : "f_group_id",
                                                                       static_cast<long long>(ownerId)},
                                                                      {"f_dev_id", static_cast<long long>(devId)},
                                                                      {"f_share_name", name},
                                                                      {"f_share_path", path},
                                                                      {"f_share_rights", rights}});
}

// The int is cast to the rights flag type without any check, so values such as 7 or -1 reach the
// manager as given.
tqShareItem item(bool isGroup, const char* name, int rights) {
    tqShareItem i;
    i.isGroup = isGroup;
    i.name = String::fromUtf8(name);
    i.rights = static_cast<tqShareRightsFlag>(rights);
    return i;
}

// Every grant of both lists: kind, owner, device, name, path, rights; user
// grants first, each list in id order.
Rows grants() {
    // 'u' sorts after 'g', so DESC lists user grants first. Within each kind, rows come in id
    // order, which is insertion order. Each row holds text in this order: kind, id, owner, device,
    // name, path, rights.
    return kt::query(
        "SELECT * FROM (SELECT 'u' AS k, f_share_id, f_user_id AS owner, f_dev_id, f_share_name, f_share_path, "
        "f_share_rights FROM t_user_share_list UNION ALL SELECT 'g', f_share_id, f_group_id, f_dev_id, "
        "f_share_name, f_share_path, f_share_rights FROM t_group_share_list) AS g ORDER BY k DESC, f_share_id");
}

// The grants without their ids: kind, owner, device, name, path, rights.
Rows grantsWithoutIds() {
    // Dropping the ids lets a test compare rows without knowing which ids the manager's inserts
    // received.
    Rows out;
    for (auto row : grants()) {
        // Index 1 is f_share_id, the only column removed.
        row.erase(row.begin() + 1);
        out.push_back(row);
    }
    return out;
}

// The paths of the grants left, user grants first.
std::vector<std::string> pathsLeft() {
    std::vector<std::string> out;
    // Uses row[0] (kind), row[3] (device id) and row[5] (path), giving for example "u:<nas1
    // id>:/x/below".
    for (const auto& row : grants()) out.push_back(row[0] + ":" + row[3] + ":" + row[5]);
    return out;
}

// A listed share by member.
kt::NamedRow share(const std::string& name, const std::string& path, int rights) {
    // Rights are compared as decimal text, for example 6 becomes "6".
    return {{"shareName", name}, {"sharePath", path}, {"rights", std::to_string(rights)}};
}

std::vector<kt::NamedRow> listed(const std::vector<tqShareInfo>& shares) {
    std::vector<kt::NamedRow> out;
    // The order of `shares` is kept, so the comparisons check the order of the list as well as its
    // contents.
    for (const tqShareInfo& s : shares) out.push_back(share(s.shareName.toUtf8(), s.sharePath.toUtf8(), s.rights));
    return out;
}

// Two accounts with a user group of the same name; "ops" exists once.
class Shares : public kt::ManagersTest<tqShareDBManager> {
protected:
    void SetUp() override {
        ManagersTest::SetUp();
        // Every test below calls the share manager through this pointer.
        mgr = the<tqShareDBManager>();
        // alice belongs to alpha's "staff" and bob to beta's "staff". "ops" belongs to alpha and
        // has no users. Both devices exist in every test.
        const int64_t alpha = kt::addAccount("alpha");
        const int64_t beta = kt::addAccount("beta");
        betaStaff = addGroup(beta, "staff");  // found first by name
        alphaStaff = addGroup(alpha, "staff");
        ops = addGroup(alpha, "ops");
        alice = addUser(alpha, "alice", alphaStaff);
        bob = addUser(beta, "bob", betaStaff);
        nas1 = addDevice("NAS-1");
        nas2 = addDevice("NAS-2");
    }

    tqShareDBManager* mgr = nullptr;
    // Stay 0 until SetUp fills them with the new rows' ids.
    int64_t betaStaff = 0, alphaStaff = 0, ops = 0, alice = 0, bob = 0, nas1 = 0, nas2 = 0;
};

// --- editShareDir ---

TEST_F(Shares, EditShareDirReplacesTheGrantsOfOnePath) {
    // bob's and ops's grants on NAS-1 "/data" should be replaced. alice's "/data/sub" has another
    // path and the NAS-2 grant has another device, so those two must stay.
    addGrant("u", bob, nas1, "old", "/data", 1);
    addGrant("g", ops, nas1, "old", "/data", 1);
    addGrant("u", alice, nas1, "sub", "/data/sub", 2);
    addGrant("g", ops, nas2, "other device", "/data", 3);

    // Grants are replaced by device and exact path across both tables and for any owner: bob is in
    // the other account and is removed too. The two alice items become two rows with rights 7 and
    // 3. The apostrophe in the name is stored unchanged.
    mgr->editShareDir(u"NAS-1", u"it's shared", u"/data",
                      {item(false, "alice", 7), item(true, "ops", 5), item(false, "alice", 3)});
    // The kept "/data/sub" grant has the lowest user id, so it comes first, and the new user rows
    // follow in item order. In the group table, the NAS-2 grant is older than the new ops row.
    EXPECT_EQ(grantsWithoutIds(), (Rows{{"u", s(alice), s(nas1), "sub", "/data/sub", "2"},
                                        {"u", s(alice), s(nas1), "it's shared", "/data", "7"},
                                        {"u", s(alice), s(nas1), "it's shared", "/data", "3"},
                                        {"g", s(ops), s(nas2), "other device", "/data", "3"},
                                        {"g", s(ops), s(nas1), "it's shared", "/data", "5"}}));

    // A second call replaces every grant of the first; no grant empties it.
    mgr->editShareDir(u"NAS-1", u"again", u"/data", {item(true, "ops", -1)});
    // With no items, the name "unused" is stored nowhere, and alice's "/data/sub" grant is gone.
    mgr->editShareDir(u"NAS-1", u"unused", u"/data/sub", {});
    // Rights of -1 are stored and read back as "-1".
    EXPECT_EQ(grantsWithoutIds(), (Rows{{"g", s(ops), s(nas2), "other device", "/data", "3"},
                                        {"g", s(ops), s(nas1), "again", "/data", "-1"}}));
}

TEST_F(Shares, EditShareDirIsAllOrNothing) {
    addGrant("u", alice, nas1, "kept", "/data");
    addGrant("g", ops, nas1, "kept", "/data");
    // Compared together with ids, so a row deleted and written back by a failed call would still
    // show up as a change.
    const Rows before = grants();

    // An unknown user is reported even after a valid group item, and the ops grant must not be
    // written.
    kt::expectCatalogueError(
        [&] { mgr->editShareDir(u"NAS-1", u"n", u"/data", {item(true, "ops", 1), item(false, "nobody", 1)}); },
        u"IDS_SPECIAL_USER_NOT_EXIST");
    kt::expectCatalogueError(
        [&] { mgr->editShareDir(u"NAS-1", u"n", u"/data", {item(false, "alice", 1), item(true, "nogroup", 1)}); },
        u"IDS_SPECIAL_USER_GROUP_NOT_EXIST");
    // An unknown device is refused even when there is nothing to grant.
    kt::expectCatalogueError([&] { mgr->editShareDir(u"NAS-9", u"n", u"/data", {}); },
                             u"IDS_SPECIAL_DEVICE_NOT_EXIST");
    {
        kt::FailingStatement failing("t_group_share_list", "INSERT", "1");
        // A failing write to the group table comes out as tqORMException, and the user grant
        // written in the same call must not remain.
        EXPECT_THROW(mgr->editShareDir(u"NAS-1", u"n", u"/data", {item(false, "alice", 1), item(true, "ops", 1)}),
                     tqorm::tqORMException);
    }
    {
        kt::FailingStatement failing("t_user_share_list", "DELETE", "1");
        // The delete runs, and can fail, even with an empty item list.
        EXPECT_THROW(mgr->editShareDir(u"NAS-1", u"n", u"/data", {}), tqorm::tqORMException);
    }
    // A path too long for its column is refused before anything is written.
    kt::expectCatalogueError(
        [&] { mgr->editShareDir(u"NAS-1", u"n", String::fromUtf8(std::string(256, 'p')), {item(false, "alice", 1)}); },
        u"IDS_SHARE_TEXT_TOO_LONG");
    // Every refused or failed call above must leave the same rows with the same ids.
    EXPECT_EQ(grants(), before);
}

// --- Removals ---

TEST_F(Shares, RemovalByNameAndByExactPath) {
    // Two grants are named "a" on NAS-1 with different paths. "/x/below" sits below "/x", and
    // NAS-2 has its own "a".
    addGrant("u", alice, nas1, "a", "/x");
    addGrant("g", ops, nas1, "a", "/y");
    addGrant("u", alice, nas1, "b", "/x/below");
    addGrant("u", alice, nas2, "a", "/x");

    // Removal by name covers both tables on one device and ignores the path, so only "/x/below"
    // and NAS-2's grant are left.
    mgr->delShareByName(u"NAS-1", u"a");
    EXPECT_EQ(pathsLeft(), (std::vector<std::string>{"u:" + s(nas1) + ":/x/below", "u:" + s(nas2) + ":/x"}));
    // Removing by exact path on NAS-2 takes its "/x" grant.
    mgr->delShareByPath(u"NAS-2", u"/x");
    mgr->delShareByPath(u"NAS-1", u"/x");  // the exact path only
    EXPECT_EQ(pathsLeft(), (std::vector<std::string>{"u:" + s(nas1) + ":/x/below"}));

    // Each of the three removals checks the device first.
    kt::expectCatalogueError([&] { mgr->delShareByName(u"NAS-9", u"a"); }, u"IDS_SPECIAL_DEVICE_NOT_EXIST");
    kt::expectCatalogueError([&] { mgr->delShareByPath(u"NAS-9", u"/x"); }, u"IDS_SPECIAL_DEVICE_NOT_EXIST");
    kt::expectCatalogueError([&] { mgr->delShareByPathPrefix(u"NAS-9", u"/x"); }, u"IDS_SPECIAL_DEVICE_NOT_EXIST");
}

TEST_F(Shares, RemovalByPathPrefixTakesTheFolderAndWhatLiesBelowIt) {
    // These paths test boundaries: "/" and "\\" separators, a trailing separator, the LIKE
    // wildcards "%" and "_", and near misses such as "/data2", "/dat" and "/data  x".
    const std::vector<std::string> paths = {"/data",  "/data/a",  "/data/a/b", "/data\\win", "/data2",  "/dat",
                                            "/data/", "/d%",      "/d%/x",     "/dx",        "/a_c",    "/abc",
                                            "C:\\s",  "C:\\s\\t", "C:\\st",    "/data\\",    "/data  x"};
    const struct {
        const char* prefix;
        std::vector<std::string> removed;
    } cases[] = {
        {"/data", {"/data", "/data/a", "/data/a/b", "/data\\win", "/data/", "/data\\"}},
        {"/data/", {"/data/a", "/data/a/b", "/data/"}},
        {"/data/a", {"/data/a", "/data/a/b"}},
        {"/d%", {"/d%", "/d%/x"}},
        {"/a_c", {"/a_c"}},
        {"C:\\s", {"C:\\s", "C:\\s\\t"}},
        {"/nothing", {}},
        {"", paths},  // every path begins with the empty prefix
    };
    // Per the cases: "/data" removes "/data/..." and "/data\\..." but keeps "/data2". "/data/"
    // keeps "/data". "/d%" keeps "/dx" and "/a_c" keeps "/abc", so the wildcards act as plain
    // characters. "C:\\s" keeps "C:\\st".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        // Both tables are emptied so each case starts from the same rows.
        kt::exec("DELETE FROM t_user_share_list");
        kt::exec("DELETE FROM t_group_share_list");
        for (const std::string& p : paths) {
            addGrant("u", alice, nas1, "s", p);
            addGrant("g", ops, nas1, "s", p);
        }
        // Each of these would match several prefixes if the device were ignored.
        addGrant("u", alice, nas2, "s", "/data/a");  // another device's grants stay
        addGrant("g", ops, nas2, "s", "/data");

        mgr->delShareByPathPrefix(u"NAS-1", String::fromUtf8(c.prefix));
        // Built in the order pathsLeft reads the rows: user rows then group rows, each in
        // insertion order with the NAS-2 grant last.
        std::vector<std::string> expected;
        for (const char* kind : {"u", "g"}) {
            for (const std::string& p : paths) {
                bool removed = false;
                // A path counts as removed when it appears in c.removed.
                for (const std::string& r : c.removed) removed = removed || r == p;
                if (!removed) expected.push_back(std::string(kind) + ":" + s(nas1) + ":" + p);
            }
            // The NAS-2 user grant is "/data/a" and the group grant is "/data".
            expected.push_back(std::string(kind) + ":" + s(nas2) + (kind[0] == 'u' ? ":/data/a" : ":/data"));
        }
        EXPECT_EQ(pathsLeft(), expected);
    }
}

TEST_F(Shares, RemovalsPassFailuresOnAndRemoveNothing) {
    addGrant("u", alice, nas1, "a", "/x/y");
    addGrant("g", ops, nas1, "a", "/x/y");
    const Rows before = grants();
    kt::FailingStatement failing("t_user_share_list", "DELETE", "1");  // the second of the two deletes
    // Each removal fails with the injected failure rather than returning quietly.
    EXPECT_THROW(mgr->delShareByName(u"NAS-1", u"a"), tqorm::tqORMException);
    EXPECT_THROW(mgr->delShareByPath(u"NAS-1", u"/x/y"), tqorm::tqORMException);
    EXPECT_THROW(mgr->delShareByPathPrefix(u"NAS-1", u"/x"), tqorm::tqORMException);
    EXPECT_EQ(grants(), before);  // the group grant too
}

// --- getShareList ---

TEST_F(Shares, AUserSeesOwnGrantsThenThoseOfOwnGroup) {
    // Expected: alice's two "home" grants in id order, then the group's "team" at "/team". The
    // group's "home" and its second "team" are skipped because those names are already listed.
    addGrant("g", alphaStaff, nas1, "team", "/team", 4);
    addGrant("u", alice, nas1, "home", "/home/alice", 6);
    addGrant("g", alphaStaff, nas1, "home", "/home/group", 1);  // the user's own grant wins
    addGrant("g", alphaStaff, nas1, "team", "/team-copy", 2);   // only the first of one name
    addGrant("u", alice, nas1, "home", "/home/alice2", 9);      // the user's own are all listed
    addGrant("g", alphaStaff, nas2, "elsewhere", "/x", 1);      // another device
    addGrant("g", betaStaff, nas1, "beta team", "/beta", 1);    // the other account's "staff"
    addGrant("u", bob, nas1, "bob's", "/bob", 1);

    std::vector<tqShareInfo> shares(2);  // emptied first
    mgr->getShareList(u"NAS-1", u"alice", shares);
    EXPECT_EQ(listed(shares), (std::vector<kt::NamedRow>{share("home", "/home/alice", 6),
                                                          share("home", "/home/alice2", 9),
                                                          share("team", "/team", 4)}));

    // bob sees beta's "staff" grant only. Alpha's group of the same name is not used, so group
    // grants are found by group id.
    mgr->getShareList(u"NAS-1", u"bob", shares);
    EXPECT_EQ(listed(shares),
              (std::vector<kt::NamedRow>{share("bob's", "/bob", 1), share("beta team", "/beta", 1)}));

    // No grant of one's own: the group's shares.
    addUser(kt::addAccount("gamma"), "carol", alphaStaff);
    // carol belongs to another account but to alpha's "staff" group. Her list is that group's
    // grants in id order, one per name.
    mgr->getShareList(u"NAS-1", u"carol", shares);
    EXPECT_EQ(listed(shares),
              (std::vector<kt::NamedRow>{share("team", "/team", 4), share("home", "/home/group", 1)}));
}

TEST_F(Shares, ShareListFailures) {
    addGrant("u", alice, nas1, "home", "/home/alice", 6);
    // Holds one stale entry that the failing call must clear.
    std::vector<tqShareInfo> shares(1);
    kt::expectCatalogueError([&] { mgr->getShareList(u"NAS-9", u"alice", shares); }, u"IDS_SPECIAL_DEVICE_NOT_EXIST");
    EXPECT_TRUE(shares.empty());  // emptied before the lookup
    // An unknown user name is refused on a known device.
    kt::expectCatalogueError([&] { mgr->getShareList(u"NAS-1", u"nobody", shares); }, u"IDS_SPECIAL_USER_NOT_EXIST");

    // The user's group row is gone: the own grants are listed, then the error.
    kt::exec("DELETE FROM t_user_group WHERE f_user_group_id = " + s(alphaStaff));
    // The group lookup fails only after alice's own grants have been put into `shares`.
    kt::expectCatalogueError([&] { mgr->getShareList(u"NAS-1", u"alice", shares); },
                             u"IDS_SPECIAL_USER_GROUP_NOT_EXIST");
    EXPECT_EQ(listed(shares), (std::vector<kt::NamedRow>{share("home", "/home/alice", 6)}));

    // alice is moved to "ops", which exists, so the group lookup passes. Reading the group grants
    // then fails with the mapping layer's exception, and the own grants stay in `shares`.
    kt::MissingTable missing("t_group_share_list");
    kt::exec("UPDATE t_user SET f_user_group_id = " + s(ops) + " WHERE f_user_id = " + s(alice));
    EXPECT_THROW(mgr->getShareList(u"NAS-1", u"alice", shares), tqorm::tqORMException);
    EXPECT_EQ(listed(shares), (std::vector<kt::NamedRow>{share("home", "/home/alice", 6)}));
}

}  // namespace
