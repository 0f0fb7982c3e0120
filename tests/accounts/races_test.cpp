// Two requests at once: writes that check a name, or a row they name, race
// each other and must end as if run one after the other.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "accounts/account_manager.h"
#include "accounts/life_cycle.h"
#include "accounts/system_set_manager.h"
#include "accounts/usb_key_manager.h"
#include "accounts/user_manager.h"
#include "corra/date.h"
#include "jobs/job_manager.h"
#include "kelvo_test/manager_db.h"
#include "kelvo_test/races.h"

namespace {

namespace kt = kelvo::test;
using kt::count;
using kt::s;
using cpp::lang::String;

// Rounds per case: each releases its requests together on fresh names or
// fresh rows.
constexpr int kRounds = 10;
// Requests released together in each OneName round; `members` holds one user per request, so that
// request t binds a key for members[t].
constexpr int kThreads = 8;
// Rounds for each two-request race below.
constexpr int kPairRounds = 15;

// MAC of the console server added in SetUp; the expiry race passes it to delOverTime.
const char* const kMac = "00-11-22-33-44-55";

// A name of a round, as the host passes it and as a condition compares it.
std::string nameOf(const std::string& prefix, int round) { return prefix + "-" + std::to_string(round); }
// Turns a UTF-8 test name into the host String passed to the managers.
String text(const std::string& utf8) { return String::fromUtf8(utf8); }

// The rows of `table` whose `column` (not 0) names no row of `parent`.
std::string orphans(const std::string& table, const std::string& column, const std::string& parent,
                    const std::string& key) {
    // Builds the count over `table` aliased t, skipping rows whose column is 0 (no reference). For
    // example, orphans("t_user", "f_user_group_id", "t_user_group", "f_user_group_id") counts
    // users whose non-zero group id matches no group.
    return count(table + " t", "t." + column + " <> 0 AND NOT EXISTS (SELECT 1 FROM " + parent + " p WHERE p." + key +
                                   " = t." + column + ")");
}

// Holds the five managers that the races call; SetUp keeps a pointer to each, obtained through
// the<>.
class Races : public kt::ManagersTest<tqUserDBManager, tqAccountMgrDBManager, tqSystemSetDBManager,
                                      tqUSBKeyMgrDBManager, tqJobDBManager> {
protected:
    void SetUp() override {
        ManagersTest::SetUp();
        users = the<tqUserDBManager>();
        accounts = the<tqAccountMgrDBManager>();
        settings = the<tqSystemSetDBManager>();
        keys = the<tqUSBKeyMgrDBManager>();
        jobs = the<tqJobDBManager>();
        kt::addAccount("enterprise");
        // Accounts created by the addAccount cases are placed on this console.
        console = kt::addConsoleSvr("north", kMac);
        account = kt::addAccount("alpha");
        other = kt::addAccount("beta");
        // Default group of "alpha"; member() moves every user it makes into it.
        group = tqCreateDefaultUserGroup(db, account);
        // One user per request: members[t] gives the USB-key case a distinct user for each request
        // t.
        for (int t = 0; t < kThreads; ++t) members.push_back(member(account, nameOf("member", t)));
        // Strategy group of "alpha" under which the strategies of the deletion races are added.
        strategyGroup = kt::insertRow("t_strategy_group", {{"f_account_id", static_cast<long long>(account)},
                                                           {"f_strategy_group", "daily"}});
    }

    // A user of the account in its default group.
    int64_t member(int64_t accountId, const std::string& name) {
        const int64_t id = kt::addUser(accountId, name);
        // kt::addUser takes no group, so the group is set afterwards with a direct UPDATE.
        kt::exec("UPDATE t_user SET f_user_group_id = " + s(group) + " WHERE f_user_id = " + s(id));
        return id;
    }
    // Inserts a plain group row of "alpha" straight into the table, giving the deletion races a
    // group to remove.
    int64_t addGroupRow(const std::string& name) {
        return kt::insertRow("t_user_group", {{"f_account_id", static_cast<long long>(account)}, {"f_group", name}});
    }
    // Only the serial varies between keys; provider and pin are fixed, so two keys clash only on
    // `sn`.
    static tqUsbKeyInfo usbKey(const std::string& sn) {
        tqUsbKeyInfo key;
        key.sn = text(sn);
        key.provider = u"acme";
        key.pin = u"1234";
        return key;
    }

    tqUserDBManager* users = nullptr;
    tqAccountMgrDBManager* accounts = nullptr;
    tqSystemSetDBManager* settings = nullptr;
    tqUSBKeyMgrDBManager* keys = nullptr;
    tqJobDBManager* jobs = nullptr;
    int64_t console = 0, account = 0, other = 0, group = 0, strategyGroup = 0;
    std::vector<int64_t> members;
};

// Every request of a round ended without a lock error, each either answered
// or refused with `refusal` (nullptr: every one answered); gives how many
// answered.
int answeredOrRefused(const std::vector<kt::RaceEnd>& ends, const char16_t* refusal) {
    // Passes a matcher for `refusal`, or nullptr so that no refused request is accepted.
    return kt::answeredOrRefused(ends, refusal != nullptr ? kt::refusedWithKey(refusal) : nullptr);
}

// A write that stores a name (or a registration) that must be new: kThreads
// requests for one name at once, round after round.
struct OneName {
    // Label shown by SCOPED_TRACE when a round fails.
    std::string name;
    // Fresh rows the round needs, before its requests.
    std::function<void(int round)> setup;
    // Request `t` of the round.
    std::function<void(int round, int t)> request;
    // The losers' refusal; nullptr where every request answers (a
    // registration found and updated, a name reused).
    const char16_t* exists;
    // The rows that hold the round's name: one, whoever won.
    std::function<std::string(int round)> rows;
};

// Each round releases kThreads requests on the round's name. With a refusal key, exactly one must
// answer; without one, all must. Either way the name ends in one row. For example, in round 3 of
// "user", eight requests add "user-3": one answers, seven are refused with
// IDS_USER_NAME_IS_EXISTS, and the count of "user-3" is "1".
TEST_F(Races, OneNameAtOnceStoresOneRow) {
    // Refilled by the setup of the cases that need fresh accounts or users, and read by their
    // requests and row counts.
    std::vector<int64_t> fresh;  // one account per request of the round, or one per round
    const std::vector<OneName> cases = {
        {"user",
         nullptr,
         [&](int round, int) {
             // Every request of the round uses the same name; the request index is ignored.
             users->addUser(account, group, text(nameOf("user", round)), u"", 0, AUTHEN_TYPE_PASSWORD, u"");
         },
         u"IDS_USER_NAME_IS_EXISTS",
         [&](int round) { return count("t_user", "f_user = '" + nameOf("user", round) + "'"); }},
        {"user group",
         nullptr,
         [&](int round, int) { users->addGroup(account, text(nameOf("group", round)), u"", u"", {}); },
         u"IDS_GROUP_NAME_EXISTS",
         [&](int round) { return count("t_user_group", "f_group = '" + nameOf("group", round) + "'"); }},
        {"user group found or created",
         nullptr,
         [&](int round, int) { users->createGroup(account, text(nameOf("shared", round)), u""); },
         nullptr,
         [&](int round) { return count("t_user_group", "f_group = '" + nameOf("shared", round) + "'"); }},
        {"default user group",
         [&](int round) { fresh = {kt::addAccount(nameOf("bare", round))}; },
         [&](int, int) { users->createDefGroup(fresh[0]); },
         u"IDS_DEFAULT_USER_GROUP_EXISTS",
         [&](int) { return count("t_user_group", "f_default = 1 AND f_account_id = " + s(fresh[0])); }},
        {"domain",
         nullptr,
         [&](int round, int) { users->createDomain(account, text(nameOf("domain", round))); },
         u"IDS_DOMAIN_HAS_EXISTS",
         [&](int round) { return count("t_domain", "f_domain = '" + nameOf("domain", round) + "'"); }},
        {"domain of new users",
         nullptr,
         [&](int round, int t) {
             // User names differ per request ("domain-user-2-5" for round 2, request 5), but all
             // share the domain "directory-2", so every request answers and one domain row is
             // made.
             users->addUser(account, group, text(nameOf("domain-user-" + std::to_string(round), t)), u"", 0,
                            AUTHEN_TYPE_PASSWORD, text(nameOf("directory", round)));
         },
         nullptr,
         [&](int round) { return count("t_domain", "f_domain = '" + nameOf("directory", round) + "'"); }},
        {"account row",
         nullptr,
         [&](int round, int) { accounts->createAccount(text(nameOf("row", round)), u"", 0); },
         u"IDS_ACCOUNT_HAS_EXITS",
         [&](int round) { return count("t_account", "f_account = '" + nameOf("row", round) + "'"); }},
        {"account",
         nullptr,
         [&](int round, int) { accounts->addAccount(text(nameOf("tenant", round)), console); },
         u"IDS_ADD_ACCOUNT_HAS_EXISTS",
         [&](int round) { return count("t_account", "f_account = '" + nameOf("tenant", round) + "'"); }},
        {"account renamed",
         [&](int round) {
             // One account per request, so that each request renames a different row to the same
             // new name and only one may succeed.
             fresh.clear();
             for (int t = 0; t < kThreads; ++t) {
                 fresh.push_back(kt::addAccount(nameOf("old-" + std::to_string(round), t)));
             }
         },
         [&](int round, int t) { accounts->editAccount(fresh[t], text(nameOf("renamed", round)), 0); },
         u"IDS_ADD_ACCOUNT_HAS_EXISTS",
         [&](int round) { return count("t_account", "f_account = '" + nameOf("renamed", round) + "'"); }},
        {"console server",
         nullptr,
         [&](int round, int) { settings->createConsole(text(nameOf("mac", round)), u"south", u"10.0.0.1", 9000); },
         u"IDS_CONSOLE_EXISTS",
         [&](int round) { return count("t_console_svr", "f_console_svr_mac = '" + nameOf("mac", round) + "'"); }},
        {"clean-up setting",
         nullptr,
         [&](int round, int t) { settings->setAutoClean(100 + round, t, 1); },
         nullptr,
         [&](int round) { return count("t_clean_setting", "f_setting_type = " + s(100 + round)); }},
        {"USB key of the account's users",
         nullptr,
         [&](int round, int t) { keys->addUsbKey(account, members[t], usbKey(nameOf("SN", round))); },
         nullptr,
         [&](int round) { return count("t_usb_key", "f_sn = '" + nameOf("SN", round) + "'"); }},
        {"default job groups of a user",
         [&](int round) { fresh = {member(account, nameOf("new-user", round))}; },
         [&](int, int) { tqInitUser(db, account, fresh[0]); },
         nullptr,
         [&](int) { return count("t_job_group", "f_default = 1 AND f_type = 0 AND f_user_id = " + s(fresh[0])); }},
    };
    // Cases run one after another, so rows left by one case stay in place for the next.
    for (const OneName& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < kRounds; ++round) {
            if (c.setup) c.setup(round);
            // raceTogether gives one end per request, in request order.
            const auto ends = kt::raceTogether(kThreads, [&](int t) { c.request(round, t); });
            const int answered = answeredOrRefused(ends, c.exists);
            // On failure, describe(ends) prints how each request ended.
            EXPECT_EQ(answered, c.exists != nullptr ? 1 : kThreads) << kt::describe(ends);
            // `rows` returns the count as text, so one row reads as "1".
            EXPECT_EQ(c.rows(round), "1") << "round " << round;
        }
    }
}

// A crowd of requests at once, as after a restart of the console service:
// requests of distinct names, or of distinct owners, must all be answered;
// requests of one name give one row, and every loser its own answer.
TEST_F(Races, ACrowdMeetsOnlyOnOneName) {
    // Refilled by each round's setup; request t works on owners[t] (and groups[t] or keyUsers[t]).
    std::vector<int64_t> owners, groups;  // an account (and its default user group) per request
    std::vector<int64_t> keyUsers;        // a user of each account
    // Makes kt::kCrowd accounts named "owner-<round>-<t>", each with its default user group.
    const auto ownAccounts = [&](int round) {
        owners.clear();
        groups.clear();
        for (int t = 0; t < kt::kCrowd; ++t) {
            owners.push_back(kt::addAccount(nameOf("owner-" + std::to_string(round), t)));
            groups.push_back(tqCreateDefaultUserGroup(db, owners.back()));
        }
    };
    // Accounts without any group yet: their groups all go after the last
    // group of the table, beside one another.
    const auto bareAccounts = [&](int round) {
        // Only `owners` is refilled here; no group is created for these accounts.
        owners.clear();
        for (int t = 0; t < kt::kCrowd; ++t) {
            owners.push_back(kt::addAccount(nameOf("bare-" + std::to_string(round), t)));
        }
    };
    // ownAccounts plus a user "holder" in each account: the same user name in every account, which
    // must not clash.
    const auto keyHolders = [&](int round) {
        ownAccounts(round);
        keyUsers.clear();
        for (int t = 0; t < kt::kCrowd; ++t) keyUsers.push_back(kt::addUser(owners[t], "holder"));
    };
    // crowdName("tenant", 2, 5) gives "tenant-2-5".
    const auto crowdName = [](const std::string& stem, int round, int t) {
        return text(nameOf(stem + "-" + std::to_string(round), t));
    };
    // ofRound("f_account", "bare", 1) gives "f_account LIKE 'bare-1-%'"; the dash after the round
    // keeps round 10's "bare-10-..." out of round 1.
    const auto ofRound = [](const std::string& column, const std::string& stem, int round) {
        return column + " LIKE '" + stem + "-" + std::to_string(round) + "-%'";
    };
    // An IN list over the current round's accounts, so counts ignore earlier rounds.
    const auto ofOwners = [&] { return kt::inList("f_account_id", owners); };
    // Expected count where every request stores its own row.
    const std::string crowd = std::to_string(kt::kCrowd);
    // Each case gives a label, a setup, a request, the losers' refusal, a row count, the count
    // expected and a Meeting; Apart marks requests that share no name or owner, MayDeadlock those
    // that meet on one name.
    kt::runCrowd<std::string>({
        {"accounts, each its own name",
         nullptr,
         [&](int round, int t) { accounts->addAccount(crowdName("tenant", round, t), console); },
         nullptr,
         // Every account once, with its one default group.
         [&](int round) {
             // The join counts an account once only if it has a default group, so the count
             // reaches kCrowd only when every new account got one.
             return count("t_account a JOIN t_user_group g ON g.f_account_id = a.f_account_id AND g.f_default = 1",
                          ofRound("a.f_account", "tenant", round));
         },
         crowd,
         kt::Meeting::Apart},
        {"accounts, one name",
         nullptr,
         [&](int round, int) { accounts->addAccount(text(nameOf("mob", round)), console); },
         u"IDS_ADD_ACCOUNT_HAS_EXISTS",
         [&](int round) { return count("t_account", "f_account = '" + nameOf("mob", round) + "'"); },
         "1",
         kt::Meeting::MayDeadlock},
        {"account rows, each its own name",
         nullptr,
         [&](int round, int t) { accounts->createAccount(crowdName("bare", round, t), u"", 0); },
         nullptr,
         [&](int round) { return count("t_account", ofRound("f_account", "bare", round)); },
         crowd,
         kt::Meeting::Apart},
        {"console servers, one MAC",
         nullptr,
         [&](int round, int) { settings->createConsole(text(nameOf("crowd-mac", round)), u"c", u"10.0.0.1", 9000); },
         u"IDS_CONSOLE_EXISTS",
         [&](int round) { return count("t_console_svr", "f_console_svr_mac = '" + nameOf("crowd-mac", round) + "'"); },
         "1",
         kt::Meeting::MayDeadlock},
        {"console servers, each its own MAC",
         nullptr,
         [&](int round, int t) { settings->createConsole(crowdName("mac", round, t), u"c", u"10.0.0.1", 9000); },
         nullptr,
         [&](int round) { return count("t_console_svr", ofRound("f_console_svr_mac", "mac", round)); },
         crowd,
         kt::Meeting::Apart},
        {"clean-up settings, each its own type",
         nullptr,
         [&](int round, int t) { settings->setAutoClean(1000 + 100 * round + t, t, 1); },
         nullptr,
         [&](int round) {
             // Types run from 1000 + 100 * round to that plus kCrowd - 1, one per request; rounds
             // stay apart only while kCrowd is at most 100.
             return count("t_clean_setting", "f_setting_type BETWEEN " + s(1000 + 100 * round) + " AND " +
                                                 s(1000 + 100 * round + kt::kCrowd - 1));
         },
         crowd,
         kt::Meeting::Apart},
        {"users with a new domain, each in its own account",
         ownAccounts,
         [&](int round, int t) {
             // Every account gets a user "dweller" and the same domain name; domains belong to
             // their account, so kCrowd domain rows are expected.
             users->addUser(owners[t], groups[t], u"dweller", u"", 0, AUTHEN_TYPE_PASSWORD,
                            text(nameOf("directory", round)));
         },
         nullptr,
         [&](int) { return count("t_domain", ofOwners()); },
         crowd,
         kt::Meeting::Apart},
        {"domains, each in its own account",
         ownAccounts,
         [&](int round, int t) { users->createDomain(owners[t], text(nameOf("realm", round))); },
         nullptr,
         [&](int) { return count("t_domain", ofOwners()); },
         crowd,
         kt::Meeting::Apart},
        {"user groups, each in its own account",
         ownAccounts,
         [&](int, int t) { users->addGroup(owners[t], u"team", u"", u"", {}); },
         nullptr,
         [&](int) { return count("t_user_group", ofOwners() + " AND f_group = 'team'"); },
         crowd,
         kt::Meeting::Apart},
        {"user groups, each in its own account without groups",
         bareAccounts,
         [&](int, int t) { users->addGroup(owners[t], u"team", u"", u"", {}); },
         nullptr,
         [&](int) { return count("t_user_group", ofOwners() + " AND f_group = 'team'"); },
         crowd,
         kt::Meeting::Apart},
        {"user groups found or created, each in its own account without groups",
         bareAccounts,
         [&](int, int t) { users->createGroup(owners[t], u"shared", u""); },
         nullptr,
         [&](int) { return count("t_user_group", ofOwners() + " AND f_group = 'shared'"); },
         crowd,
         kt::Meeting::Apart},
        {"default user groups, each in its own account",
         bareAccounts,
         [&](int, int t) { users->createDefGroup(owners[t]); },
         nullptr,
         [&](int) { return count("t_user_group", ofOwners() + " AND f_default = 1"); },
         crowd,
         kt::Meeting::Apart},
        {"USB keys, each its own serial in its own account",
         keyHolders,
         [&](int round, int t) {
             // Serial "KEY-<round>-<t>" differs per request, so no bind can clash.
             keys->addUsbKey(owners[t], keyUsers[t], usbKey(nameOf("KEY-" + std::to_string(round), t)));
         },
         nullptr,
         [&](int) { return count("t_usb_key k JOIN t_user u ON u.f_user_id = k.f_user_id", "u." + ofOwners()); },
         crowd,
         kt::Meeting::Apart},
        {"USB keys, one serial in every account",
         keyHolders,
         [&](int round, int t) { keys->addUsbKey(owners[t], keyUsers[t], usbKey(nameOf("ONE-KEY", round))); },
         u"IDS_BIND_KEY_ERROR",
         [&](int round) { return count("t_usb_key", "f_sn = '" + nameOf("ONE-KEY", round) + "'"); },
         "1",
         kt::Meeting::MayDeadlock},
        {"transfer windows, each of its own account",
         bareAccounts,
         [&](int, int t) {
             // Two empty time-speed entries per account, so 2 * kCrowd rows are expected in
             // t_speed.
             tqNetTransfer transfer;
             transfer.timeSpeeds.resize(2);
             settings->editNetTransfer(owners[t], transfer);
         },
         nullptr,
         [&](int) { return count("t_speed", ofOwners()); },
         std::to_string(2 * kt::kCrowd),
         kt::Meeting::Apart},
        {"periods without runs, each of its own account",
         bareAccounts,
         [&](int, int t) {
             // Two empty periods per account, so 2 * kCrowd period rows are expected.
             tqForbidExec forbid;
             forbid.periods.resize(2);
             settings->editForbidExec(owners[t], forbid);
         },
         nullptr,
         [&](int) { return count("t_forbid_exec_period", ofOwners()); },
         std::to_string(2 * kt::kCrowd),
         kt::Meeting::Apart},
        {"default job groups, each of its own user",
         keyHolders,
         [&](int, int t) { tqInitUser(db, owners[t], keyUsers[t]); },
         nullptr,
         [&](int) { return count("t_job_group", ofOwners() + " AND f_default = 1"); },
         std::to_string(3 * kt::kCrowd),
         kt::Meeting::Apart},
        {"rights, each of its own user",
         keyHolders,
         [&](int, int t) { users->editAuthenPowers(owners[t], false, keyUsers[t], u"F1,F2"); },
         nullptr,
         [&](int) {
             // "F1,F2" grants two codes per user, so 2 * kCrowd rows are expected across the
             // crowd's users.
             return count("t_func_code c JOIN t_user u ON u.f_user_id = c.f_user_id", "u." + ofOwners());
         },
         std::to_string(2 * kt::kCrowd),
         kt::Meeting::Apart},
        {"user groups found or created, one name",
         nullptr,
         [&](int round, int) { users->createGroup(account, text(nameOf("gathering", round)), u""); },
         nullptr,
         [&](int round) { return count("t_user_group", "f_group = '" + nameOf("gathering", round) + "'"); },
         "1",
         kt::Meeting::MayDeadlock},
    });
}

// A deletion and a write that names the deleted row, at once: the write
// runs before (and its rows go with the deletion) or after (and is refused
// with its "not found" answer); no row names a deleted one.
struct DeleteAndWrite {
    // Label shown by SCOPED_TRACE when a round fails.
    std::string name;
    // Fresh rows for the round.
    std::function<void(int round)> setup;
    // Runs as the first request of the pair, so its end is ends[0].
    std::function<void()> deletion;
    // Takes the round so that names it writes stay fresh across rounds.
    std::function<void(int round)> write;
    // The write's refusal when the deletion went first.
    const char16_t* notFound;
    // The rows that name a deleted row: the round adds none.
    std::function<std::string()> orphans;
};

// Each round counts orphans, races deletion against write, then checks that the deletion answered,
// that the write hit no lock error and either answered or was refused with its key, and that the
// orphan count did not move.
TEST_F(Races, ADeletionAndAWriteThatNamesItEndAsOneAfterTheOther) {
    // Set by each round's setup and read by that round's deletion, write and counts.
    int64_t target = 0, user = 0, strategy = 0;
    String strategyName;
    // A new plain group "doomed-<round>" as the target, and a new user in the default group that
    // the write moves or adds into it.
    const auto userWithGroup = [&](int round) {
        target = addGroupRow(nameOf("doomed", round));
        user = member(account, nameOf("mover", round));
    };
    // A new user in the default group, whom the deletion removes while the write grants it
    // something.
    const auto ordinaryUser = [&](int round) { user = member(account, nameOf("grantee", round)); };
    // Gives a counter of rows in `table` whose user id names no user.
    const auto userOrphans = [](const std::string& table) {
        return [table] { return orphans(table, "f_user_id", "t_user", "f_user_id"); };
    };
    // Counts users whose group id names no group.
    const auto groupOrphans = [] { return orphans("t_user", "f_user_group_id", "t_user_group", "f_user_group_id"); };
    // Made once for all rounds; each round grants them to a new user.
    const int64_t client = kt::addClient(account, "MC-1", "desk");
    const int64_t firstStrategy = kt::addStrategy(strategyGroup, "kept");
    const std::vector<DeleteAndWrite> cases = {
        {"user group / a user edited into it",
         userWithGroup,
         [&] {
             // delGroup fills `name`, which the test does not check.
             String name;
             users->delGroup(account, target, false, name);
         },
         [&](int round) {
             // The user keeps its own name; only its group changes, to the group being deleted.
             users->editUser(account, target, user, text(nameOf("mover", round)), u"", 0, AUTHEN_TYPE_PASSWORD, u"");
         },
         u"IDS_ACCOUNT_USER_GROUP_NOT_EXITS",
         groupOrphans},
        {"user group with its users / a user edited into it",
         userWithGroup,
         [&] {
             String name;
             // The same race as the case before, with the third argument true instead of false.
             users->delGroup(account, target, true, name);
         },
         [&](int round) {
             users->editUser(account, target, user, text(nameOf("mover", round)), u"", 0, AUTHEN_TYPE_PASSWORD, u"");
         },
         u"IDS_ACCOUNT_USER_GROUP_NOT_EXITS",
         groupOrphans},
        {"user group / a user added to it",
         userWithGroup,
         [&] {
             String name;
             users->delGroup(account, target, false, name);
         },
         [&](int round) {
             // A new user whose group is the one being deleted.
             users->addUser(account, target, text(nameOf("newcomer", round)), u"", 0, AUTHEN_TYPE_PASSWORD, u"");
         },
         u"IDS_ACCOUNT_USER_GROUP_NOT_EXITS",
         groupOrphans},
        {"user group / the group edited with a user moved in",
         userWithGroup,
         [&] {
             String name;
             users->delGroup(account, target, false, name);
         },
         [&](int round) {
             // The user id, as text, is the user list of the edited group, so the edit moves that
             // user into it.
             users->editGroup(account, target, text(nameOf("edited", round)), u"", String::toString(user), {});
         },
         u"IDS_ACCOUNT_USER_GROUP_NOT_EXITS",
         groupOrphans},
        {"user / its strategies",
         ordinaryUser,
         [&] { users->delUser(account, user); },
         [&](int) { users->editAuthenTatics(account, false, user, String::toString(firstStrategy)); },
         u"IDS_ACCOUNT_USER_NOT_EXITS",
         userOrphans("t_user_strategy")},
        {"user / its clients",
         ordinaryUser,
         [&] { users->delUser(account, user); },
         [&](int) { users->editAuthenClients(account, false, user, String::toString(client)); },
         u"IDS_ACCOUNT_USER_NOT_EXITS",
         userOrphans("t_user_client")},
        {"user / its rights",
         ordinaryUser,
         [&] { users->delUser(account, user); },
         [&](int) { users->editAuthenPowers(account, false, user, u"F1,F2"); },
         u"IDS_ACCOUNT_USER_NOT_EXITS",
         userOrphans("t_func_code")},
        {"user / its USB key",
         ordinaryUser,
         [&] { users->delUser(account, user); },
         [&](int round) { keys->addUsbKey(account, user, usbKey(nameOf("KEY", round))); },
         u"IDS_ACCOUNT_USER_NOT_EXITS",
         userOrphans("t_usb_key")},
        {"strategy / a grant of it",
         [&](int round) {
             // A new strategy per round; delStrategy is given both its id and its name.
             strategyName = text(nameOf("strategy", round));
             strategy = kt::addStrategy(strategyGroup, strategyName.toUtf8());
         },
         [&] {
             tqStrategyInfo info;
             info.strategyId = strategy;
             info.name = strategyName;
             jobs->delStrategy(account, info);
         },
         [&](int) { users->editAuthenTatics(account, false, members[0], String::toString(strategy)); },
         u"IDS_INSERT_USER_STRATEGY_ERROR",
         [] { return orphans("t_user_strategy", "f_strategy_id", "t_strategy", "f_strategy_id"); }},
        {"account / its transfer windows",
         [&](int round) { target = kt::addAccount(nameOf("leaving", round)); },
         [&] { accounts->delAccount(target); },
         [&](int) {
             // One speed entry naming the account being deleted; if the deletion goes first, the
             // write must be refused with IDS_ACCOUNT_NOT_FIND.
             tqNetTransfer transfer;
             transfer.timeSpeeds.resize(1);
             settings->editNetTransfer(target, transfer);
         },
         u"IDS_ACCOUNT_NOT_FIND",
         [] { return orphans("t_speed", "f_account_id", "t_account", "f_account_id"); }},
    };
    for (const DeleteAndWrite& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < kPairRounds; ++round) {
            // Setup runs before the counting, so only the race itself can change the orphan count.
            c.setup(round);
            // Counted before too, so that a round that fails shows alone.
            const std::string before = c.orphans();
            // Requests are listed as deletion, then write, so ends[0] is the deletion and ends[1]
            // the write.
            const auto ends = kt::raceTogether({c.deletion, [&] { c.write(round); }});
            EXPECT_TRUE(ends[0].answered) << kt::describe(ends);
            EXPECT_FALSE(ends[1].lockError) << kt::describe(ends);
            EXPECT_TRUE(ends[1].answered || ends[1].refusedWith(c.notFound)) << kt::describe(ends);
            // The count after the race must equal the count before, showing that the write added
            // no row naming a deleted one.
            EXPECT_EQ(c.orphans(), before) << "round " << round;
        }
    }
}

// Two accounts bind one key at once: it ends bound in one of them, and the
// other's bind is refused.
TEST_F(Races, AKeyBoundInTwoAccountsAtOnceStaysInOne) {
    // A user of the other account, so the two binds come from different accounts and users.
    const int64_t theirs = kt::addUser(other, "theirs");
    for (int round = 0; round < kPairRounds; ++round) {
        // A fresh serial per round, so each round starts with the key unbound.
        const std::string sn = nameOf("SHARED", round);
        const auto ends = kt::raceTogether({[&] { keys->addUsbKey(account, members[0], usbKey(sn)); },
                                            [&] { keys->addUsbKey(other, theirs, usbKey(sn)); }});
        // One bind answers and the other is refused with IDS_BIND_KEY_ERROR.
        EXPECT_EQ(answeredOrRefused(ends, u"IDS_BIND_KEY_ERROR"), 1) << kt::describe(ends);
        EXPECT_EQ(count("t_usb_key", "f_sn = '" + sn + "'"), "1");
    }
}

// The expiry run and a new service end at once: an account whose service
// was extended is not deleted, and an extension of an account that is gone
// is refused.
TEST_F(Races, AnExtensionRacingTheExpiryRunKeepsTheAccountOrIsRefused) {
    // Passed to both requests as the current time.
    const int64_t now = cpp::global::Date::getCurrentTime();
    // One day in the date library's ticks, used to set the service end before and after `now`.
    const int64_t day = 24 * cpp::global::Date::ticksPerHour;
    for (int round = 0; round < kPairRounds; ++round) {
        // The account's service ended two days before `now`, so the expiry run treats it as over.
        const int64_t expiring =
            kt::insertRow("t_account", {{"f_account", nameOf("expiring", round)},
                                        {"f_create_time", 0},
                                        {"f_console_svr_id", static_cast<long long>(console)},
                                        {"f_svc_end_time", static_cast<long long>(now - 2 * day)}});
        // The expiry run is given the console's MAC and `now`; the extension moves the end to ten
        // days after `now`.
        const auto ends = kt::raceTogether({[&] { accounts->delOverTime(text(kMac), now); },
                                            [&] { accounts->updateService(expiring, 0, now + 10 * day); }});
        EXPECT_TRUE(ends[0].answered) << kt::describe(ends);
        EXPECT_FALSE(ends[1].lockError) << kt::describe(ends);
        // The account is kept when exactly one row with its id remains.
        const bool kept = count("t_account", "f_account_id = " + s(expiring)) == "1";
        // If the extension answered, the account must have survived the expiry run.
        if (ends[1].answered) {
            EXPECT_TRUE(kept) << "round " << round;
        } else {
            // Otherwise the extension must be refused with its own key, and the account must be
            // gone.
            EXPECT_TRUE(ends[1].refusedWith(u"IDS_UPDATE_SERVICE_ERROR")) << kt::describe(ends);
            EXPECT_FALSE(kept) << "round " << round;
        }
    }
}

}  // namespace
