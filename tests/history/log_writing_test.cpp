// Console logs: adding entries of each kind, deleting one entry, clearing an
// owner's or an account's entries, the clean-up by age, and the indexes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "corra/date.h"
#include "history/log_manager.h"
#include "history/retention.h"
#include "kelvo_test/manager_db.h"
#include "relmap/relmap.h"

namespace {

namespace kt = kelvo::test;
using kt::s;
using cpp::global::Date;
using cpp::lang::String;
using Rows = std::vector<std::vector<std::string>>;

const int64_t kMinute = Date::ticksPerMinute;
const int64_t kDay = Date::ticksPerDay;

// Fixture over a real database: `manager` is the tqLogDBManager under test, while rows are seeded
// and read back through the kt helpers directly, so each test checks the manager against plain
// SQL. SetUp builds two accounts, each with one user and one client; the second account's "bob"
// and "mc-2" exist only so lookups by name can be shown not to cross accounts.
class ConsoleLogs : public kt::ManagersTest<tqLogDBManager> {
protected:
    void SetUp() override {
        ManagersTest::SetUp();
        account = kt::addAccount("acme");
        other = kt::addAccount("globex");
        user = kt::addUser(account, "alice");
        client = kt::addClient(account, "mc-1", "pc one");
        kt::addUser(other, "bob");
        kt::addClient(other, "mc-2", "pc two");
    }

    // A t_log row written by the support connection.
    static int64_t addLog(int64_t accountId, int kind, int64_t owner, int64_t time = 0,
                          const std::string& desc = "d") {
        // Inserts straight into t_log, bypassing the manager, and returns the new f_log_id. The
        // owner goes to f_belong_id and defaults to time 0, which is older than any clean-up
        // cut-off.
        return kt::insertRow("t_log", {{"f_account_id", static_cast<long long>(accountId)},
                                       {"f_log_type", kind},
                                       {"f_belong_id", static_cast<long long>(owner)},
                                       {"f_log_time", static_cast<long long>(time)},
                                       {"f_log_desc", desc}});
    }
    // Ordered by id, so expected rows can be built in insertion order.
    static Rows logIds() { return kt::query("SELECT f_log_id FROM t_log ORDER BY f_log_id"); }
    static std::string logCount() { return kt::count("t_log"); }

    // An entry with every member set to something recognisable.
    static tqConsoleLogItem fullItem(int64_t time) {
        // Every member differs from its default, so a write that drops or alters one shows in the
        // row. logId 99 checks that the manager neither uses nor overwrites the caller's id.
        tqConsoleLogItem item;
        item.logType = LOG_INFO_TYPE_ERROR;
        item.eventType = LOG_CATEGORY_INSTALL;
        item.logSource = 7;
        item.logId = 99;
        item.loggedTime = time;
        item.errId = 1234567890123LL;
        item.logDesc = u"it's done";
        item.logAdd = u"disk 'D' full";
        item.hasExpt = true;
        return item;
    }

    // Ids of the SetUp rows; the second account's user and client are not kept because tests only
    // need them to exist.
    int64_t account = 0;
    int64_t other = 0;
    int64_t user = 0;
    int64_t client = 0;
};

// ------------------------------------------------------------- adding

TEST_F(ConsoleLogs, EachAddFormWritesItsKindOwnerAndTime) {
    using Add = std::function<void(tqLogDBManager*, tqConsoleLogItem&)>;
    // Columns come back as strings, so expected account, kind and owner are strings too.
    const std::string A = s(account);
    // Each case pairs one add form with the row it must produce. stampsNow says the form always
    // writes the current time; the others keep a non-zero item time.
    const struct {
        const char* what;
        Add add;
        std::string accountId, kind, owner;
        bool stampsNow;
    } cases[] = {
        {"client log by names", [](tqLogDBManager* m, tqConsoleLogItem& i) { m->addClientLog(u"acme", u"mc-1", i); },
         A, "1", s(client), true},
        {"client log by ids, unchecked", [](tqLogDBManager* m, tqConsoleLogItem& i) { m->addClientLog(77, 88, i); },
         "77", "1", "88", true},
        {"user log by names", [](tqLogDBManager* m, tqConsoleLogItem& i) { m->addUserLog(u"acme", u"alice", i); },
         A, "0", s(user), true},
        {"user log by ids, unchecked", [](tqLogDBManager* m, tqConsoleLogItem& i) { m->addUserLog(77, -1, i); },
         "77", "0", "-1", true},
        {"system log by name", [](tqLogDBManager* m, tqConsoleLogItem& i) { m->addSysLog(u"acme", i); },
         A, "2", "0", false},
        {"system log by id", [](tqLogDBManager* m, tqConsoleLogItem& i) { m->addSysLog(77, i); },
         "77", "2", "0", true},
        {"audit log", [](tqLogDBManager* m, tqConsoleLogItem& i) { m->addAuditLog(77, 88, i); },
         "77", "5", "88", true},
        {"access log", [](tqLogDBManager* m, tqConsoleLogItem& i) { m->addAccessLog(u"acme", i); },
         A, "3", "0", false},
        {"RAID log", [](tqLogDBManager* m, tqConsoleLogItem& i) { m->addRaidLog(u"acme", i); },
         A, "4", "0", false},
    };
    // Time zero plus 1000 days of ticks: far in the past, but non-zero.
    const int64_t past = 1000 * kDay;
    // Well after the call, so a form that keeps the given time can be told apart from one that
    // stamps now.
    const int64_t future = Date::getCurrentTime() + 400 * kDay;
    for (const auto& c : cases) {
        // A given time in the past, one in the future, and none.
        for (int64_t given : {past, future, int64_t{0}}) {
            SCOPED_TRACE(std::string(c.what) + ", item time " + s(given));
            // Emptied each round so the single-row read below sees only this call's row.
            kt::exec("DELETE FROM t_log");
            tqConsoleLogItem item = fullItem(given);
            const int64_t before = Date::getCurrentTime();
            c.add(manager, item);
            const int64_t after = Date::getCurrentTime();

            const Rows rows = kt::query(
                "SELECT f_account_id, f_log_type, f_belong_id, f_info_type, f_log_category, f_log_source, "
                "f_log_desc, f_has_expt, f_error_id, f_error_add, f_log_time FROM t_log");
            ASSERT_EQ(rows.size(), 1u);
            // All columns but the last (the time) must match: the case's account, kind and owner,
            // then the fixed values fullItem's members are expected to store as.
            EXPECT_EQ(std::vector<std::string>(rows[0].begin(), rows[0].end() - 1),
                      (std::vector<std::string>{c.accountId, c.kind, c.owner, "3", "4", "7", "it's done", "1",
                                                "1234567890123", "disk 'D' full"}));
            const int64_t stored = std::stoll(rows[0].back());
            EXPECT_EQ(item.loggedTime, stored);  // the item carries the row's time
            // Stamping forms, and any form given time zero, must land within the before/after
            // window; the system-by-name, access and RAID forms otherwise keep the given time,
            // e.g. past stays 1000 days of ticks.
            if (c.stampsNow || given == 0) {
                EXPECT_GE(stored, before);
                EXPECT_LE(stored, after);
            } else {
                EXPECT_EQ(stored, given);
            }
            // Nothing else of the item changes; the new id is not copied back.
            EXPECT_EQ(item.logId, 99);
            EXPECT_EQ(item.logType, LOG_INFO_TYPE_ERROR);
            EXPECT_EQ(item.logDesc.toUtf8(), "it's done");
        }
    }
}

TEST_F(ConsoleLogs, AMegabyteDescriptionIsStoredWhole) {
    // Far past the 64 KiB a TEXT column would hold; two bytes a character.
    const std::string desc = std::string(1 << 20, 'x') + "\xc3\xa4";
    const std::string add = std::string(70000, 'y');
    tqConsoleLogItem item = fullItem(0);
    item.logDesc = String::fromUtf8(desc);
    item.logAdd = String::fromUtf8(add);
    manager->addUserLog(77, 88, item);
    // CONCAT of two comparisons yields "1 1" only when both stored texts equal what was sent byte
    // for byte; the _utf8mb4 literal checks the two-byte character survives.
    EXPECT_EQ(kt::scalar("SELECT CONCAT(f_log_desc = CONCAT(REPEAT('x', 1048576), _utf8mb4 0xc3a4), ' ', "
                         "f_error_add = REPEAT('y', 70000)) FROM t_log"),
              "1 1");
}

TEST_F(ConsoleLogs, AnItemWithoutErrorWritesNoErrorColumns) {
    tqConsoleLogItem item = fullItem(0);
    item.hasExpt = false;  // errId and logAdd still hold values
    manager->addUserLog(account, user, item);
    manager->addSysLog(u"acme", item);
    item.hasExpt = true;
    manager->addAuditLog(account, user, item);
    // Both rows written with hasExpt false hold NULL in all error columns despite errId and logAdd
    // being set; only the third row, written with hasExpt true, carries them.
    EXPECT_EQ(kt::query("SELECT f_has_expt, f_error_id, f_error_add FROM t_log ORDER BY f_log_id"),
              (Rows{{"0", "NULL", "NULL"}, {"0", "NULL", "NULL"}, {"1", "1234567890123", "disk 'D' full"}}));
}

// Each failed name lookup must raise its catalogue key with the given error id: the account
// lookups carry 1, the client and user lookups no mapped id.
TEST_F(ConsoleLogs, UnknownNamesRaiseTheirLookupsKeysAndWriteNothing) {
    using Add = std::function<void(tqLogDBManager*, tqConsoleLogItem&)>;
    const struct {
        const char* what;
        Add add;
        const char16_t* key;
        int errorId;
    } cases[] = {
        {"client log, unknown account", [](tqLogDBManager* m, tqConsoleLogItem& i) { m->addClientLog(u"nobody", u"mc-1", i); },
         u"IDS_FIND_ACCOUNT_ERROR", 1},
        {"client log, unknown machine", [](tqLogDBManager* m, tqConsoleLogItem& i) { m->addClientLog(u"acme", u"mc-9", i); },
         u"IDS_FIND_CLIENT_ERROR", cpp::lang::Exception::NO_MAPPED_ERROR_ID},
        {"client log, another account's machine",
         [](tqLogDBManager* m, tqConsoleLogItem& i) { m->addClientLog(u"acme", u"mc-2", i); },
         u"IDS_FIND_CLIENT_ERROR", cpp::lang::Exception::NO_MAPPED_ERROR_ID},
        {"user log, unknown account", [](tqLogDBManager* m, tqConsoleLogItem& i) { m->addUserLog(u"nobody", u"alice", i); },
         u"IDS_FIND_ACCOUNT_ERROR", 1},
        {"user log, unknown user", [](tqLogDBManager* m, tqConsoleLogItem& i) { m->addUserLog(u"acme", u"carol", i); },
         u"IDS_GET_USER_ID_ERROR", cpp::lang::Exception::NO_MAPPED_ERROR_ID},
        {"user log, another account's user", [](tqLogDBManager* m, tqConsoleLogItem& i) { m->addUserLog(u"acme", u"bob", i); },
         u"IDS_GET_USER_ID_ERROR", cpp::lang::Exception::NO_MAPPED_ERROR_ID},
        {"system log, unknown account", [](tqLogDBManager* m, tqConsoleLogItem& i) { m->addSysLog(u"nobody", i); },
         u"IDS_FIND_ACCOUNT_ERROR", 1},
        {"access log, unknown account", [](tqLogDBManager* m, tqConsoleLogItem& i) { m->addAccessLog(u"nobody", i); },
         u"IDS_FIND_ACCOUNT_ERROR", 1},
        {"RAID log, unknown account", [](tqLogDBManager* m, tqConsoleLogItem& i) { m->addRaidLog(u"nobody", i); },
         u"IDS_FIND_ACCOUNT_ERROR", 1},
        {"an account name is no pattern", [](tqLogDBManager* m, tqConsoleLogItem& i) { m->addSysLog(u"acm%", i); },
         u"IDS_FIND_ACCOUNT_ERROR", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both a zero and a non-zero item time: the lookup fails before any time is stamped, so
        // neither is changed.
        for (int64_t given : {int64_t{0}, int64_t{5}}) {
            tqConsoleLogItem item = fullItem(given);
            // Runs the call and checks the exception's key and error id.
            kt::expectCatalogueError([&] { c.add(manager, item); }, c.key, c.errorId);
            EXPECT_EQ(item.loggedTime, given);  // untouched
        }
    }
    // None of the twenty failed calls may leave a row.
    EXPECT_EQ(logCount(), "0");
}

TEST_F(ConsoleLogs, FailingInsertPassesOnAndStoresNothing) {
    // Makes any INSERT into t_log fail while the new row's description is 'poison'; every other
    // insert still works.
    kt::FailingStatement poison("t_log", "INSERT", "NEW.f_log_desc = 'poison'");
    tqConsoleLogItem item = fullItem(5);
    item.logDesc = u"poison";
    const int64_t before = Date::getCurrentTime();
    // The manager does not turn the insert failure into a catalogue key; the mapping layer's
    // exception reaches the caller.
    EXPECT_THROW(manager->addUserLog(u"acme", u"alice", item), tqorm::tqORMException);
    // A form that stamps now has set the time before the insert failed, so the item keeps it.
    EXPECT_GE(item.loggedTime, before);  // a stamped-now item keeps its new time
    tqConsoleLogItem kept = fullItem(5);
    kept.logDesc = u"poison";
    EXPECT_THROW(manager->addRaidLog(u"acme", kept), tqorm::tqORMException);
    // The RAID form keeps a non-zero given time, failure or not.
    EXPECT_EQ(kept.loggedTime, 5);
    EXPECT_EQ(logCount(), "0");
}

// ------------------------------------------------------------- deleting

TEST_F(ConsoleLogs, DeleteTakesOnlyTheLogOfItsKindAccountAndOwner) {
    using Del = std::function<void(tqLogDBManager*, int64_t logId)>;
    const int64_t A = account;
    const int64_t U = user;
    const int64_t C = client;
    const struct {
        const char* what;
        int kind;
        int64_t owner;  // of the log to delete
        Del del;
        const char16_t* notFound;  // null: the mapping layer's "no row"
    } cases[] = {
        {"user log", 0, U, [A, U](tqLogDBManager* m, int64_t id) { m->delUserLog(A, U, id); },
         u"IDS_USER_LOG_NOT_EXITS"},
        {"client log", 1, C, [A, C](tqLogDBManager* m, int64_t id) { m->delClientLog(A, C, id); },
         u"IDS_CLIENT_LOG_NOT_EXITS"},
        {"system log", 2, 0, [A](tqLogDBManager* m, int64_t id) { m->delSystemLog(A, id); },
         u"IDS_SYSTEM_LOG_NOT_EXITS"},
        {"access log", 3, 0, [A](tqLogDBManager* m, int64_t id) { m->delAccessLog(A, id); },
         u"IDS_ACCESS_LOG_NOT_EXITS"},
        {"RAID log", 4, 0, [A](tqLogDBManager* m, int64_t id) { m->delRaidLog(A, id); },
         u"IDS_RAID_LOG_NOT_EXITS"},
        {"audit log", 5, U, [A, U](tqLogDBManager* m, int64_t id) { m->delAuditLog(A, U, id); }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kt::exec("DELETE FROM t_log");
        // Fresh table each case, so target + 1000 is an id with no row.
        const int64_t target = addLog(account, c.kind, c.owner);
        // Logs that are not the operation's: another account, another kind,
        // another owner (where the kind has one), and no log at all.
        std::vector<int64_t> foreign = {addLog(other, c.kind, c.owner), addLog(account, (c.kind + 1) % 6, c.owner)};
        // Only kinds with an owner can be missed by owner; account-wide kinds use owner 0.
        if (c.owner != 0) foreign.push_back(addLog(account, c.kind, c.owner + 1000));
        foreign.push_back(target + 1000);
        for (int64_t id : foreign) {
            // Kinds with a key must raise it for every foreign id; the audit case instead lets the
            // mapping layer's no-row exception through, and finishing without one is a failure.
            if (c.notFound != nullptr) {
                kt::expectCatalogueError([&] { c.del(manager, id); }, c.notFound);
            } else {
                try {
                    c.del(manager, id);
                    ADD_FAILURE() << "no exception for " << id;
                } catch (const tqorm::tqORMException& e) {
                    EXPECT_TRUE(tqorm::tqIsNoRow(e)) << e.toString().toUtf8();
                }
            }
        }
        // The target and the foreign logs but the missing one: none deleted.
        EXPECT_EQ(logCount(), s(foreign.size()));
        // The same call on the right id succeeds and removes only that row.
        c.del(manager, target);
        EXPECT_EQ(kt::count("t_log", "f_log_id = " + s(target)), "0");
        EXPECT_EQ(logCount(), s(foreign.size() - 1));
    }
}

// Two failure points per call: reading the log back and deleting it. User and RAID deletes map
// each to its own key, while audit deletes pass the mapping layer's exception on.
TEST_F(ConsoleLogs, DeleteFailuresRaiseTheirKeysOrPassOn) {
    const int64_t userLog = addLog(account, LOGS_TYPE_USER, user);
    const int64_t raidLog = addLog(account, LOGS_TYPE_RAID, 0);
    const int64_t auditLog = addLog(account, LOGS_TYPE_AUDIT, user);
    {
        // With the table gone the read fails, and the user and RAID forms report it as "not
        // exists", like a wrong id.
        kt::MissingTable missing("t_log");  // the read fails
        kt::expectCatalogueError([&] { manager->delUserLog(account, user, userLog); }, u"IDS_USER_LOG_NOT_EXITS");
        kt::expectCatalogueError([&] { manager->delRaidLog(account, raidLog); }, u"IDS_RAID_LOG_NOT_EXITS");
        EXPECT_THROW(manager->delAuditLog(account, user, auditLog), tqorm::tqORMException);
    }
    {
        // Every DELETE on t_log fails; the rows themselves are readable.
        kt::FailingStatement poison("t_log", "DELETE", "TRUE");  // the delete fails
        kt::expectCatalogueError([&] { manager->delUserLog(account, user, userLog); }, u"IDS_DEL_USER_LOG_ERROR");
        kt::expectCatalogueError([&] { manager->delRaidLog(account, raidLog); }, u"IDS_DEL_RAID_LOG_ERROR");
        try {
            manager->delAuditLog(account, user, auditLog);
            ADD_FAILURE() << "no exception";
        } catch (const tqorm::tqORMException& e) {
            // The audit failure must be the delete's own error, not a no-row result.
            EXPECT_FALSE(tqorm::tqIsNoRow(e));
        }
    }
    // No failed call removed anything.
    EXPECT_EQ(logCount(), "3");
}

// ------------------------------------------------------------- clearing

TEST_F(ConsoleLogs, ClearTakesEveryLogOfTheKindOfTheOwnerOrAccount) {
    using Clear = std::function<void(tqLogDBManager*)>;
    const int64_t A = account;
    const int64_t U = user;
    const int64_t C = client;
    const struct {
        const char* what;
        int kind;
        int64_t owner;  // 0 for the account forms
        Clear clear;
    } cases[] = {
        {"user logs", 0, U, [A, U](tqLogDBManager* m) { m->clearUserLogs(A, U); }},
        {"client logs", 1, C, [A, C](tqLogDBManager* m) { m->clearClientLogs(A, C); }},
        {"system logs", 2, 0, [A](tqLogDBManager* m) { m->clearSystemLogs(A); }},
        {"access logs", 3, 0, [A](tqLogDBManager* m) { m->clearAccessLogs(A); }},
        {"RAID logs", 4, 0, [A](tqLogDBManager* m) { m->clearRaidLogs(A); }},
        {"audit logs", 5, U, [A, U](tqLogDBManager* m) { m->clearAuditLogs(A, U); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kt::exec("DELETE FROM t_log");
        // Clearing an empty table must not raise.
        c.clear(manager);  // nothing to clear: no error
        addLog(account, c.kind, c.owner);
        addLog(account, c.kind, c.owner);
        if (c.owner == 0) addLog(account, c.kind, 55);  // an account form takes any owner
        // Kept: the other account's logs, and the next and previous kind (mod 6) in this account
        // with the same owner.
        std::vector<int64_t> kept = {addLog(other, c.kind, c.owner), addLog(account, (c.kind + 1) % 6, c.owner),
                                     addLog(account, (c.kind + 5) % 6, c.owner)};
        // Owner forms must also spare a different owner of the same kind.
        if (c.owner != 0) kept.push_back(addLog(account, c.kind, c.owner + 1));
        c.clear(manager);
        Rows expected;
        for (int64_t id : kept) expected.push_back({s(id)});
        // Only the kept ids remain, in insertion order; both cleared rows and, for account forms,
        // owner 55's row are gone.
        EXPECT_EQ(logIds(), expected);
    }
}

// Four rows of the kind, the poisoned one last. With that row's delete failing, none of the four
// may go, so the clear is undone as a whole; once the failure is lifted the same call removes all.
TEST_F(ConsoleLogs, ClearIsAllOrNothingAndRaisesItsKey) {
    using Clear = std::function<void(tqLogDBManager*)>;
    const int64_t A = account;
    const int64_t U = user;
    const int64_t C = client;
    const struct {
        int kind;
        int64_t owner;
        Clear clear;
        const char16_t* key;  // null: passed on
    } cases[] = {
        {0, U, [A, U](tqLogDBManager* m) { m->clearUserLogs(A, U); }, u"IDS_CLEAR_USER_LOG_ERROR"},
        {1, C, [A, C](tqLogDBManager* m) { m->clearClientLogs(A, C); }, u"IDS_CLEAR_CLIENT_LOG_ERROR"},
        {2, 0, [A](tqLogDBManager* m) { m->clearSystemLogs(A); }, u"IDS_CLEAR_SYS_LOG_ERROR"},
        {3, 0, [A](tqLogDBManager* m) { m->clearAccessLogs(A); }, u"IDS_CLEAR_ACCESS_LOG_ERROR"},
        {4, 0, [A](tqLogDBManager* m) { m->clearRaidLogs(A); }, u"IDS_CLEAR_RAID_LOG_ERROR"},
        {5, U, [A, U](tqLogDBManager* m) { m->clearAuditLogs(A, U); }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        kt::exec("DELETE FROM t_log");
        for (int i = 0; i < 3; ++i) addLog(account, c.kind, c.owner, 0, "fine");
        addLog(account, c.kind, c.owner, 0, "poison");  // the last row to go
        {
            kt::FailingStatement poison("t_log", "DELETE", "OLD.f_log_desc = 'poison'");
            if (c.key != nullptr) {
                // User, client, system, access and RAID clears map the failure to their own key;
                // the audit clear passes the exception on.
                kt::expectCatalogueError([&] { c.clear(manager); }, c.key);
            } else {
                EXPECT_THROW(c.clear(manager), tqorm::tqORMException);
            }
            // Still four rows: the three deleted before the failing one were restored.
            EXPECT_EQ(logCount(), "4");
        }
        // The failing statement is gone once its scope closes, so this clear succeeds.
        c.clear(manager);
        EXPECT_EQ(logCount(), "0");
    }
}

// ------------------------------------------------------- clean-up by age

TEST_F(ConsoleLogs, ClearByTimeTakesStrictlyOlderLogsOfTheKindInEveryAccount) {
    // Period codes with the age in days each is expected to cut at; the unlisted codes 7 and -1
    // are expected to cut at now (0 days).
    const struct {
        int32_t code;
        int64_t days;
        tqLogsType kind;
    } cases[] = {{CLEAR_PERIOD_TWO_YEARS, 730, LOGS_TYPE_USER}, {CLEAR_PERIOD_ONE_YEAR, 365, LOGS_TYPE_AUDIT},
                 {CLEAR_PERIOD_HALF_YEAR, 183, LOGS_TYPE_CLIENT}, {7, 0, LOGS_TYPE_SYSTEM},
                 {-1, 0, LOGS_TYPE_RAID}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        kt::exec("DELETE FROM t_log");
        // E.g. for two years the cut-off is now minus 730 days of ticks; a minute either side
        // decides which rows go.
        const int64_t cutOff = Date::getCurrentTime() - c.days * kDay;
        addLog(account, c.kind, 1, cutOff - kMinute);
        addLog(other, c.kind, 2, cutOff - kMinute);  // every account
        addLog(99, c.kind, 0, 0);                    // no time: older than any cut-off
        // A minute newer than the cut-off: kept.
        const int64_t newer = addLog(account, c.kind, 1, cutOff + kMinute);
        // Older than the cut-off but of the next kind: kept.
        const int64_t otherKind = addLog(account, (c.kind + 1) % 6, 1, cutOff - kMinute);
        manager->clearLogByTime(c.code, c.kind);
        // Only the newer row and the other-kind row survive, in id order.
        EXPECT_EQ(logIds(), (Rows{{s(newer)}, {s(otherKind)}}));
    }
}

// Each wrapper is given code 7 and must remove only its own kind. Every row is stamped one day
// after time zero, so age never spares one; the audit row (kind 5) matches no wrapper and always
// stays.
TEST_F(ConsoleLogs, EachWrapperClearsItsKindOnlyAndNoneTheAuditLogs) {
    using Clear = std::function<void(tqLogDBManager*)>;
    const struct {
        const char* what;
        Clear clear;
        int kind;
    } cases[] = {
        {"user", [](tqLogDBManager* m) { m->clearUserLogByTime(7); }, 0},
        {"client", [](tqLogDBManager* m) { m->clearClientLogByTime(7); }, 1},
        {"system", [](tqLogDBManager* m) { m->clearSysLogByTime(7); }, 2},
        {"access", [](tqLogDBManager* m) { m->clearAccessLogByTime(7); }, 3},
        {"RAID", [](tqLogDBManager* m) { m->clearRaidLogByTime(7); }, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kt::exec("DELETE FROM t_log");
        Rows kept;
        for (int kind = 0; kind < 6; ++kind) {
            // User and audit logs of the same user.
            const int64_t id = addLog(account, kind, kind == 0 || kind == 5 ? user : 0, kDay);
            // Every kind but the wrapper's is expected to remain.
            if (kind != c.kind) kept.push_back({s(id)});
        }
        c.clear(manager);
        EXPECT_EQ(logIds(), kept);
    }
}

TEST_F(ConsoleLogs, ClearByTimeGoesThroughEveryChunk) {
    // Exactly one chunk, and more than two (the last one short).
    for (int64_t old : {LOG_CLEAR_CHUNK_ROWS, 2 * LOG_CLEAR_CHUNK_ROWS + 1}) {
        SCOPED_TRACE(old);
        kt::exec("DELETE FROM t_log");
        // Sequence table rows of kind 2 spread over ten accounts, each timed by its sequence
        // number, so all are far older than any cut-off.
        kt::exec("INSERT INTO t_log (f_account_id, f_log_type, f_log_time, f_log_desc) SELECT seq % 10, 2, seq, "
                 "'old' FROM seq_1_to_" + s(old));
        // A minute in the future, so no cut-off reaches it.
        const int64_t newer = addLog(account, LOGS_TYPE_SYSTEM, 0, Date::getCurrentTime() + kMinute);
        manager->clearSysLogByTime(7);
        EXPECT_EQ(logIds(), (Rows{{s(newer)}}));
    }
}

TEST_F(ConsoleLogs, ClearByTimeStoppedByAFailureKeepsTheChunksDoneAndCanBeRepeated) {
    // With chunk size N, rows are timed 1..2N+10 and poison sits at N+5. The first chunk (1..N) is
    // deleted; the second fails whole, leaving 2N+10−N = N+10 rows whose oldest is N+1.
    const int64_t total = 2 * LOG_CLEAR_CHUNK_ROWS + 10;
    // Oldest first: the poisoned row (time LOG_CLEAR_CHUNK_ROWS + 5) is in
    // the second chunk.
    kt::exec("INSERT INTO t_log (f_account_id, f_log_type, f_log_time, f_log_desc) SELECT 1, 1, seq, "
             "IF(seq = " + s(LOG_CLEAR_CHUNK_ROWS + 5) + ", 'poison', 'old') FROM seq_1_to_" + s(total));
    // An old user log: not of the cleared kind, so it outlives both runs.
    const int64_t otherKind = addLog(account, LOGS_TYPE_USER, user, 1);
    {
        kt::FailingStatement poison("t_log", "DELETE", "OLD.f_log_desc = 'poison'");
        // The chunked clean-up reports a failure with one shared key, not a per-kind one.
        kt::expectCatalogueError([&] { manager->clearClientLogByTime(CLEAR_PERIOD_TWO_YEARS); },
                                 u"IDS_CLEAR_LOG_ERROR");
        // The first chunk went; the failing one left no row of its own out.
        EXPECT_EQ(kt::scalar("SELECT MIN(f_log_time) FROM t_log WHERE f_log_type = 1"),
                  s(LOG_CLEAR_CHUNK_ROWS + 1));
        EXPECT_EQ(kt::count("t_log", "f_log_type = 1"), s(total - LOG_CLEAR_CHUNK_ROWS));
    }
    // With the failure lifted, a second run removes what the first left.
    manager->clearClientLogByTime(CLEAR_PERIOD_TWO_YEARS);
    EXPECT_EQ(logIds(), (Rows{{s(otherKind)}}));
}

// ------------------------------------------------------------- schema

TEST_F(ConsoleLogs, IndexesOfThePagesClearsAndCleanUp) {
    // Neither the account nor the owner has an index of its own: a declared
    // index begins with each.
    EXPECT_EQ(kt::query("SELECT index_name, GROUP_CONCAT(column_name ORDER BY seq_in_index) "
                        "FROM information_schema.statistics WHERE table_schema = DATABASE() "
                        "AND table_name = 't_log' GROUP BY index_name ORDER BY index_name"),
              (Rows{{"f_error_id", "f_error_id"},
                    {"ix_f_account_id_f_log_type", "f_account_id,f_log_type"},
                    {"ix_f_account_id_f_log_type_f_info_type", "f_account_id,f_log_type,f_info_type"},
                    {"ix_f_belong_id_f_account_id_f_log_type", "f_belong_id,f_account_id,f_log_type"},
                    {"ix_f_belong_id_f_account_id_f_log_type_f_info_type",
                     "f_belong_id,f_account_id,f_log_type,f_info_type"},
                    {"ix_f_belong_id_f_account_id_f_log_type_f_log_category",
                     "f_belong_id,f_account_id,f_log_type,f_log_category"},
                    {"ix_f_log_type_f_log_time", "f_log_type,f_log_time"},
                    {"PRIMARY", "f_log_id"}}));
}

}  // namespace
