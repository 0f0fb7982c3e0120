// Accounts: adding, creating, editing and deleting them, their service
// period and space, and the account life-cycle functions.
#include <atomic>
#include <iterator>
#include <thread>

#include "account_fixture.h"
#include "accounts/life_cycle.h"
#include "corra/date.h"
#include "kelvo_test/table_rows.h"

namespace account_test {
namespace {

// The tables a new account (addAccount) writes rows into.
const char* const kAccountTables[] = {"t_account", "t_user_group", "t_client_group", "t_strategy_group",
                                      "t_user",    "t_job_group",  "t_mail_notify",  "t_func_code"};

// "enterprise" has a web address that addAccount copies into each new account, and "north" is the
// console server.
class Accounts : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        enterprise = kt::addAccount("enterprise");
        kt::exec("UPDATE t_account SET f_web_url = 'https://backup.example' WHERE f_account_id = " + s(enterprise));
        console = kt::addConsoleSvr("north", "00-11-22-33-44-55");
    }
    // Rows of every table a new account writes, "enterprise" left out.
    static std::vector<std::string> rowsOfNewAccounts() {
        std::vector<std::string> counts;
        for (const char* table : kAccountTables) {
            counts.push_back(count(table, std::string(table) == "t_account" ? "f_account <> 'enterprise'" : "TRUE"));
        }
        return counts;
    }
    // "0" for each table in kAccountTables.
    static std::vector<std::string> none() { return std::vector<std::string>(std::size(kAccountTables), "0"); }

    int64_t enterprise = 0, console = 0;
};

TEST_F(Accounts, AddAccountGivesTheRowGroupsUsersAndWebAddress) {
    // Ten days of service and 5000 of space for each account added while these live.
    ScopedEnv days("KELVO_DEFAULT_SERVICE_DAYS", "10");
    ScopedEnv space("KELVO_DEFAULT_SPACE", "5000");
    // Brackets the call, so createTime can be checked without knowing the clock.
    const int64_t before = cpp::global::Date::getCurrentTime();
    const tqAccountInfo info = accounts->addAccount(u"alpha", console);
    const int64_t after = cpp::global::Date::getCurrentTime();

    EXPECT_EQ(info.name.toUtf8(), "alpha");
    EXPECT_EQ(info.consoleId, console);
    EXPECT_EQ(info.console.toUtf8(), "north");
    // Of the three built-in users, the info counts 1.
    EXPECT_EQ(info.user, 1);
    EXPECT_EQ(info.client, 0);
    EXPECT_GE(info.createTime, before);
    EXPECT_LE(info.createTime, after);
    EXPECT_EQ(info.space, 5000);
    EXPECT_EQ(info.useSpace, 0);
    // createTime plus 10 days, rounded to the start of that day.
    cpp::global::Date end(info.createTime);
    end.addDays(10);
    EXPECT_EQ(info.endTime, startOfDay(end.getTicks()));

    const std::string id = s(info.accountId);
    EXPECT_PRED_FORMAT2(kt::sameColumns,
                        kt::namedRow("t_account",
                                     {"f_account", "f_console_svr_id", "f_create_time", "f_space", "f_use_space",
                                      "f_svc_end_time", "f_web_url", "f_description"},
                                     "f_account_id = " + id),
                        (kt::NamedRow{{"f_account", "alpha"},
                                      {"f_console_svr_id", s(console)},
                                      {"f_create_time", s(info.createTime)},
                                      {"f_space", "5000"},
                                      {"f_use_space", "0"},
                                      {"f_svc_end_time", s(info.endTime)},
                                      {"f_web_url", "https://backup.example"},
                                      {"f_description", "NULL"}}));
    const std::string defaults = "f_account_id = " + id + " AND f_default = 1";
    EXPECT_EQ(count("t_user_group", defaults), "1");
    EXPECT_EQ(count("t_client_group", defaults), "1");
    EXPECT_PRED_FORMAT2(
        kt::sameColumns, kt::namedRow("t_strategy_group", {"f_strategy_group", "f_description"}, defaults),
        (kt::NamedRow{{"f_strategy_group", tqLoadString(u"IDS_USER_DEFAULT_STRATEGY_GROUP").toUtf8()},
                      {"f_description", tqLoadString(u"IDS_USER_DEFAULT_STRATEGY_GROUP_DES").toUtf8()}}));
    // The three built-in users in id order. Only "admin" is enabled.
    EXPECT_EQ(kt::query("SELECT f_user, f_enable FROM t_user WHERE f_account_id = " + id + " ORDER BY f_user_id"),
              (Rows{{"system", "0"}, {"admin", "1"}, {"audit", "0"}}));
}

TEST_F(Accounts, AddAccountDefaultService) {
    {
        // No days of service: the service ends at the start of today.
        ScopedEnv days("KELVO_DEFAULT_SERVICE_DAYS", "0");
        const tqAccountInfo info = accounts->addAccount(u"alpha", console);
        // 0 days ends the service at the start of the creation day.
        EXPECT_EQ(info.endTime, startOfDay(info.createTime));
        EXPECT_EQ(accounts->getServiceTime(info.accountId), info.endTime);
    }
    {
        // Defaults that cannot be read grant nothing; the account is added.
        ScopedEnv days("KELVO_DEFAULT_SERVICE_DAYS", "many");
        ScopedEnv space("KELVO_DEFAULT_SPACE", "5000");
        const tqAccountInfo info = accounts->addAccount(u"beta", console);
        // An unreadable day count also drops the valid space of 5000: both are 0.
        EXPECT_EQ(info.space, 0);
        EXPECT_EQ(info.endTime, 0);
        EXPECT_PRED_FORMAT2(
            kt::sameColumns,
            kt::namedRow("t_account", {"f_space", "f_svc_end_time"}, "f_account_id = " + s(info.accountId)),
            (kt::NamedRow{{"f_space", "0"}, {"f_svc_end_time", "0"}}));
    }
}

TEST_F(Accounts, NamesInUseAreRefusedBeforeAnyWrite) {
    accounts->addAccount(u"alpha", console);
    const std::vector<std::string> rows = rowsOfNewAccounts();
    // The name test ignores letter case. addAccount and createAccount raise different keys.
    for (const char16_t* name : {u"alpha", u"ALPHA"}) {
        kt::expectCatalogueError([&] { accounts->addAccount(name, console); }, u"IDS_ADD_ACCOUNT_HAS_EXISTS");
        kt::expectCatalogueError([&] { accounts->createAccount(name, u"", console); }, u"IDS_ACCOUNT_HAS_EXITS");
    }
    // A 51-character name is refused by both with their general keys.
    const String tooLong(std::u16string(51, u'a'));
    kt::expectCatalogueError([&] { accounts->addAccount(tooLong, console); }, u"IDS_ADD_ACCOUNT_ERROR");
    kt::expectCatalogueError([&] { accounts->createAccount(tooLong, u"", console); }, u"IDS_CREATE_ACCOUNT_ERROR");
    // None of the refusals wrote a row.
    EXPECT_EQ(rowsOfNewAccounts(), rows);
}

TEST_F(Accounts, AddAccountIsAllOrNothing) {
    // Each step after the row made to fail in turn: the row, the groups and
    // the users made before it are gone. (Keys of other areas' steps are
    // theirs to test.)
    const struct {
        const char* table;
        const char* event;
        const char* condition;
        // With a null key, any cpp::lang::Exception passes.
        const char16_t* key;  // null: whatever the step raises
        // True: the raised error must carry the trigger's signal as its cause.
        bool withCause;
    } cases[] = {
        {"t_account", "INSERT", "TRUE", u"IDS_ADD_ACCOUNT_ERROR", false},
        {"t_user_group", "INSERT", "TRUE", nullptr, false},
        {"t_client_group", "INSERT", "TRUE", nullptr, false},
        {"t_strategy_group", "INSERT", "TRUE", u"IDS_CREATE_DEFAULT_STRATEGY_GROUP_FAILED", true},
        {"t_user", "INSERT", "NEW.f_user = 'audit'", u"IDS_ADD_USER_ERROR", false},
        {"t_user", "UPDATE", "NEW.f_enable = 0 AND NEW.f_user = 'audit'", nullptr, false},
    };
    const auto add = [&] { accounts->addAccount(u"alpha", console); };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.condition);
        kt::FailingStatement failing(c.table, c.event, c.condition);
        if (c.withCause) {
            kt::expectErrorWithCause(add, c.key, kt::FailingStatement::kSignalled);
        } else if (c.key != nullptr) {
            kt::expectCatalogueError(add, c.key);
        } else {
            EXPECT_THROW(add(), cpp::lang::Exception);
        }
        // Whatever step failed, no table keeps a row of the new account.
        EXPECT_EQ(rowsOfNewAccounts(), none());
    }
    {
        // A failing name lookup is not "no such account".
        kt::MissingTable missing("t_account");
        // With t_account absent, the lookup error raises the add key, not "name in use".
        kt::expectCatalogueError(add, u"IDS_ADD_ACCOUNT_ERROR");
    }
    EXPECT_EQ(rowsOfNewAccounts(), none());
    // Once the failures are gone the same call succeeds, so each case above failed only at its
    // injected step.
    add();
    EXPECT_NE(rowsOfNewAccounts(), none());
}

TEST_F(Accounts, AddAccountStepsAfterTheUsersLeaveNoAccount) {
    // No console server of that id, or no "enterprise" to copy the web
    // address from: the error, and no row of the account; the retry once
    // the cause is gone is not refused as a name in use.
    kt::expectCatalogueError([&] { accounts->addAccount(u"alpha", console + 100); }, u"IDS_GET_CONSOLE_NAME_ERROR");
    EXPECT_EQ(rowsOfNewAccounts(), none());
    // The same name is accepted on retry, so the failed add left nothing under it.
    const int64_t alpha = accounts->addAccount(u"alpha", console).accountId;
    EXPECT_EQ(accounts->getWebUrl(alpha).toUtf8(), "https://backup.example");
    EXPECT_EQ(count("t_user", "f_account_id = " + s(alpha)), "3");

    // Without "enterprise" there is no web address to copy.
    kt::exec("DELETE FROM t_account WHERE f_account_id = " + s(enterprise));
    const std::vector<std::string> rows = rowsOfNewAccounts();
    kt::expectCatalogueError([&] { accounts->addAccount(u"beta", console); }, u"IDS_FIND_ACCOUNT_ERROR", 1);
    EXPECT_EQ(rowsOfNewAccounts(), rows);
}

TEST_F(Accounts, AddAccountWithoutTheInitialPasswordRaisesItsKeyAndLeavesNoAccount) {
    // Its built-in users are the one thing that needs the setting.
    ScopedEnv unset("KELVO_INITIAL_PASSWORD", nullptr);
    kt::expectCatalogueError([&] { accounts->addAccount(u"alpha", console); }, u"IDS_SETTING_MISSING",
                             u"KELVO_INITIAL_PASSWORD");
    EXPECT_EQ(rowsOfNewAccounts(), none());
}

TEST_F(Accounts, CreateAccountWritesTheRowAlone) {
    const int64_t plain = accounts->createAccount(u"alpha", u"", console);
    const int64_t described = accounts->createAccount(u"beta", u"it's ours", console);
    // Description NULL when empty, no space, no service end, no web address, and a creation time
    // above 0.
    EXPECT_EQ(kt::query("SELECT f_account, f_description, f_console_svr_id, f_space, f_svc_end_time, f_web_url, "
                        "f_create_time > 0 FROM t_account WHERE f_account_id IN (" + s(plain) + "," + s(described) +
                        ") ORDER BY f_account_id"),
              (Rows{{"alpha", "NULL", s(console), "0", "0", "NULL", "1"},
                    {"beta", "it's ours", s(console), "0", "0", "NULL", "1"}}));
    // "000": no user group, user or client group rows.
    EXPECT_EQ(count("t_user_group") + count("t_user") + count("t_client_group"), "000");
}

TEST_F(Accounts, EditAccount) {
    const int64_t alpha = addAccountOn("alpha", console);
    addAccountOn("beta", console);
    const int64_t other = kt::addConsoleSvr("south", "66-77-88-99-AA-BB");

    // Returns the previous name. The same name skips the name-in-use test.
    EXPECT_EQ(accounts->editAccount(alpha, u"alpha", other).toUtf8(), "alpha");  // own name: no test
    // A change of letter case only is accepted. The next call shows "ALPHA" was stored.
    EXPECT_EQ(accounts->editAccount(alpha, u"ALPHA", other).toUtf8(), "alpha");  // letter case only
    // Returns "ALPHA", the name before this edit, and moves alpha back to north.
    EXPECT_EQ(accounts->editAccount(alpha, u"gamma", console).toUtf8(), "ALPHA");
    EXPECT_PRED_FORMAT2(kt::sameColumns,
                        kt::namedRow("t_account", {"f_account", "f_console_svr_id"}, "f_account_id = " + s(alpha)),
                        (kt::NamedRow{{"f_account", "gamma"}, {"f_console_svr_id", s(console)}}));

    const struct {
        int64_t id;
        String name;
        const char16_t* key;
    } refused[] = {
        {alpha, u"beta", u"IDS_ADD_ACCOUNT_HAS_EXISTS"},
        {alpha, u"Beta", u"IDS_ADD_ACCOUNT_HAS_EXISTS"},
        {enterprise, u"enterprise", u"IDS_ENTERPRISE_EDIT_NAME_ERROR"},
        {enterprise, u"top", u"IDS_ENTERPRISE_EDIT_NAME_ERROR"},
        {enterprise, u"beta", u"IDS_ADD_ACCOUNT_HAS_EXISTS"},  // the name test comes first
        {alpha + 100, u"delta", u"IDS_EDIT_ACCOUNT_ERROR"},
        {alpha, String(std::u16string(51, u'a')), u"IDS_EDIT_ACCOUNT_ERROR"},
    };
    // Names and console ids of all rows, to show no refused edit changed any.
    const std::string before = kt::scalar("SELECT GROUP_CONCAT(f_account, f_console_svr_id) FROM t_account");
    for (const auto& r : refused) {
        kt::expectCatalogueError([&] { accounts->editAccount(r.id, r.name, other); }, r.key);
    }
    EXPECT_EQ(kt::scalar("SELECT GROUP_CONCAT(f_account, f_console_svr_id) FROM t_account"), before);
}

class DeletingAccounts : public Accounts {
protected:
    void SetUp() override {
        Accounts::SetUp();
        alpha = accounts->addAccount(u"alpha", console).accountId;
        beta = accounts->addAccount(u"beta", console).accountId;
        // Two speed windows, one forbidden period and one client for each account.
        for (int64_t id : {alpha, beta}) {
            tqNetTransfer transfer;
            transfer.timeSpeeds.resize(2);
            settings->editNetTransfer(id, transfer);
            tqForbidExec forbid;
            forbid.periods.resize(1);
            settings->editForbidExec(id, forbid);
            kt::addClient(id, "m-" + s(id), "client");
        }
    }
    // Counts in this table order, then the t_mail_notify rows of the account's users.
    static std::string rowsOf(int64_t account) {
        std::string counts;
        for (const char* table :
             {"t_account", "t_user", "t_speed", "t_forbid_exec_period", "t_client", "t_user_group"}) {
            counts += count(table, "f_account_id = " + s(account)) + " ";
        }
        return counts + count("t_mail_notify", "f_user_id IN (SELECT f_user_id FROM t_user WHERE f_account_id = " +
                                                   s(account) + ")");
    }
    int64_t alpha = 0, beta = 0;
};

TEST_F(DeletingAccounts, DeletesUsersAndSpeedWindowsAndNothingElse) {
    // 1 account, 3 users, 2 windows, 1 period, 1 client, 1 user group and 3 mail notify rows, one
    // per user.
    EXPECT_EQ(rowsOf(alpha), "1 3 2 1 1 1 3");
    const std::string betaRows = rowsOf(beta);
    EXPECT_EQ(accounts->delAccount(alpha).toUtf8(), "alpha");
    // The forbidden periods, clients and groups are not the account deletion's.
    EXPECT_EQ(rowsOf(alpha), "0 0 0 1 1 1 0");
    EXPECT_EQ(rowsOf(beta), betaRows);
    // Deleting the same id again raises.
    kt::expectCatalogueError([&] { accounts->delAccount(alpha); }, u"IDS_DEL_ACCOUNT_ERROR");
}

TEST_F(DeletingAccounts, EnterpriseIsNeverDeleted) {
    // The refusal leaves the "enterprise" row in place.
    kt::expectCatalogueError([&] { accounts->delAccount(enterprise); }, u"IDS_ENTERPRISE_DEL_ERROR");
    EXPECT_EQ(count("t_account", "f_account = 'enterprise'"), "1");
}

TEST_F(DeletingAccounts, AllOrNothing) {
    // Each failure below must leave every one of alpha's counts as here.
    const std::string before = rowsOf(alpha);
    {
        kt::FailingStatement failing("t_account", "DELETE", "TRUE");
        kt::expectCatalogueError([&] { accounts->delAccount(alpha); }, u"IDS_DEL_ACCOUNT_ERROR");
        EXPECT_EQ(rowsOf(alpha), before);
    }
    {
        // The library errors of the steps reach the caller as they are.
        kt::FailingStatement failing("t_speed", "DELETE", "TRUE");
        kt::expectCatalogueError([&] { accounts->delAccount(alpha); }, u"IDS_CLEAR_SETTING_ERROR");
        EXPECT_EQ(rowsOf(alpha), before);
    }
    {
        // Fails the deletion of "audit" alone, after other users may already have gone.
        kt::FailingStatement failing("t_user", "DELETE", "OLD.f_user = 'audit'");
        kt::expectCatalogueError([&] { accounts->delAccount(alpha); }, u"IDS_DEL_USER_ERROR");
        EXPECT_EQ(rowsOf(alpha), before);
    }
}

TEST_F(Accounts, ReadingAnAccount) {
    // Service end 777.
    const int64_t alpha = addAccountOn("alpha", console, 777);
    kt::exec("UPDATE t_account SET f_create_time = 555, f_space = 100, f_use_space = 40, f_web_url = 'w' "
             "WHERE f_account_id = " + s(alpha));
    for (const char* name : {"system", "admin", "audit", "ann"}) kt::addUser(alpha, name);
    kt::addClient(alpha, "m1", "one");
    kt::addClient(alpha, "m2", "two", 1);

    EXPECT_EQ(accounts->getAccountNameById(alpha).toUtf8(), "alpha");
    EXPECT_EQ(accounts->getWebUrl(alpha).toUtf8(), "w");
    EXPECT_EQ(accounts->getServiceTime(alpha), 777);
    EXPECT_EQ(accounts->getServiceSize(alpha), 100);
    EXPECT_EQ(accounts->getCreateTime(alpha), 555);
    EXPECT_EQ(accounts->getAccountId(u"alpha"), alpha);

    tqAccountInfo info = accounts->getAccountInfo(alpha);
    EXPECT_EQ(info.accountId, alpha);
    EXPECT_EQ(info.name.toUtf8(), "alpha");
    EXPECT_EQ(info.consoleId, console);
    // Unlike the paged list, this info carries the console id but no console name.
    EXPECT_TRUE(info.console.isEmpty());
    EXPECT_EQ(info.user, 2);    // "audit" and "ann"
    EXPECT_EQ(info.client, 1);  // the deleted client does not count
    // With KELVO_DEFAULT_ACCOUNT emptied in the block below, the same field reads 555.
    EXPECT_EQ(info.createTime, 0);  // the default server names an account
    EXPECT_EQ(info.space, 100);
    EXPECT_EQ(info.useSpace, 40);
    EXPECT_EQ(info.endTime, 777);
    {
        ScopedEnv noDefaultAccount("KELVO_DEFAULT_ACCOUNT", "");
        EXPECT_EQ(accounts->getAccountInfo(alpha).createTime, 555);
    }

    const int64_t missing = alpha + 100;
    // A missing account's creation time reads 0 instead of raising.
    EXPECT_EQ(accounts->getCreateTime(missing), 0);
    const struct {
        std::function<void()> call;
        const char16_t* key;
    } cases[] = {
        {[&] { accounts->getAccountNameById(missing); }, u"IDS_GET_ACCOUNT_NAME_BY_ID_ERROR"},
        {[&] { accounts->getWebUrl(missing); }, u"IDS_GET_WEB_URL_FAILED_ACCOUNT_NOT_EXITS"},
        {[&] { accounts->getServiceTime(missing); }, u"IDS_GET_SERVICE_ERROR"},
        {[&] { accounts->getServiceSize(missing); }, u"IDS_GET_SERVICE_ERROR"},
        {[&] { accounts->getAccountInfo(missing); }, u"IDS_GET_ACCOUNT_INFO_BY_ID_ERROR"},
        {[&] { accounts->updateService(missing, 1, 1); }, u"IDS_UPDATE_SERVICE_ERROR"},
        {[&] { accounts->updateAccountSpace(missing, 1); }, u"IDS_EDIT_ACCOUNT_ERROR"},
        {[&] { accounts->updateAccountTotalSpace(missing, 1); }, u"IDS_EDIT_ACCOUNT_ERROR"},
        {[&] { accounts->updateAccountSpaceByMedias(missing, 1, 1); }, u"IDS_EDIT_ACCOUNT_ERROR"},
    };
    for (const auto& c : cases) kt::expectCatalogueError(c.call, c.key);
}

TEST_F(Accounts, ServiceAndSpace) {
    const int64_t alpha = addAccountOn("alpha", console);
    const cpp::global::Date noon(2031, 5, 17, 12, 30, 0, 0);
    // Space 9000 and an end at 12:30, stored as the start of that day.
    accounts->updateService(alpha, 9000, noon.getTicks());
    EXPECT_EQ(accounts->getServiceTime(alpha), cpp::global::Date(2031, 5, 17, 0, 0, 0, 0).getTicks());
    EXPECT_EQ(accounts->getServiceSize(alpha), 9000);
    // An end of 0 stays 0.
    accounts->updateService(alpha, 9000, 0);  // no service end
    EXPECT_EQ(accounts->getServiceTime(alpha), 0);

    accounts->updateAccountSpace(alpha, 300);
    accounts->updateAccountSpace(alpha, -100);
    // Use 300 - 100 = 200; total 9000 - 1000 = 8000.
    accounts->updateAccountTotalSpace(alpha, -1000);
    EXPECT_PRED_FORMAT2(kt::sameColumns,
                        kt::namedRow("t_account", {"f_space", "f_use_space"}, "f_account_id = " + s(alpha)),
                        (kt::NamedRow{{"f_space", "8000"}, {"f_use_space", "200"}}));
    // Use 200 - 500 is held at 0. The total goes 8000 + 5000 = 13000.
    accounts->updateAccountSpace(alpha, -500);  // below 0: 0
    accounts->updateAccountTotalSpace(alpha, 5000);
    EXPECT_PRED_FORMAT2(kt::sameColumns,
                        kt::namedRow("t_account", {"f_space", "f_use_space"}, "f_account_id = " + s(alpha)),
                        (kt::NamedRow{{"f_space", "13000"}, {"f_use_space", "0"}}));
    accounts->updateAccountSpaceByMedias(alpha, -5, 70);  // stored as given
    EXPECT_PRED_FORMAT2(kt::sameColumns,
                        kt::namedRow("t_account", {"f_space", "f_use_space"}, "f_account_id = " + s(alpha)),
                        (kt::NamedRow{{"f_space", "-5"}, {"f_use_space", "70"}}));

    // Delta 0 touches nothing, not even a missing account.
    EXPECT_NO_THROW(accounts->updateAccountSpace(alpha + 100, 0));
    EXPECT_NO_THROW(accounts->updateAccountTotalSpace(alpha + 100, 0));
    // Every UPDATE on t_account fails from here to the end of the test.
    kt::FailingStatement failing("t_account", "UPDATE", "TRUE");
    kt::expectCatalogueError([&] { accounts->updateAccountSpace(alpha, 1); }, u"IDS_UPDATE_ACCOUNT_SPACE_ERROR");
    kt::expectCatalogueError([&] { accounts->updateAccountSpaceByMedias(alpha, 1, 1); },
                             u"IDS_UPDATE_ACCOUNT_SPACE_ERROR");
    kt::expectCatalogueError([&] { accounts->updateService(alpha, 1, 1); }, u"IDS_UPDATE_SERVICE_ERROR");
}

TEST_F(Accounts, ConcurrentSpaceChangesAddUp) {
    const int64_t alpha = addAccountOn("alpha", console);
    // Twenty threads, each adding t to the used space and 2t to the total, ten times.
    constexpr int kThreads = 20;
    constexpr int kRounds = 10;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 1; t <= kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                try {
                    accounts->updateAccountSpace(alpha, t);
                    accounts->updateAccountTotalSpace(alpha, 2 * t);
                } catch (...) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    // 10 * 20 * 21 / 2 = 2100 used and 4200 total, on the 0 the row starts with.
    const int sum = kRounds * kThreads * (kThreads + 1) / 2;
    EXPECT_PRED_FORMAT2(kt::sameColumns,
                        kt::namedRow("t_account", {"f_use_space", "f_space"}, "f_account_id = " + s(alpha)),
                        (kt::NamedRow{{"f_use_space", s(sum)}, {"f_space", s(2 * sum)}}));
}

class LifeCycle : public Accounts {};

TEST_F(LifeCycle, InitAccount) {
    const int64_t alpha = kt::addAccount("alpha");
    // Adds one default user, client and strategy group.
    tqInitAccount(db, alpha);
    const std::string defaults = "f_account_id = " + s(alpha) + " AND f_default = 1";
    EXPECT_EQ(count("t_user_group", defaults) + count("t_client_group", defaults) +
                  count("t_strategy_group", defaults),
              "111");

    // A second call fails in its first step and adds no other group.
    kt::expectCatalogueError([&] { tqInitAccount(db, alpha); }, u"IDS_DEFAULT_USER_GROUP_EXISTS");
    // Still one client group and one strategy group.
    EXPECT_EQ(count("t_client_group") + count("t_strategy_group"), "11");

    // Standing alone it is all or nothing; inside a caller's transaction it
    // goes with the caller's.
    const int64_t beta = kt::addAccount("beta");
    {
        // Standing alone, the failing strategy insert raises with the signal as its cause.
        kt::FailingStatement failing("t_strategy_group", "INSERT", "TRUE");
        kt::expectErrorWithCause([&] { tqInitAccount(db, beta); }, u"IDS_CREATE_DEFAULT_STRATEGY_GROUP_FAILED",
                                 kt::FailingStatement::kSignalled);
    }
    {
        // Run inside `caller`. The check after this block shows beta's groups gone once `caller`
        // ends.
        tqorm::tqTransaction caller(db);
        tqInitAccount(db, beta);
    }
    EXPECT_EQ(count("t_user_group", "f_account_id = " + s(beta)) + count("t_client_group", "f_account_id = " + s(beta)),
              "00");
}

TEST_F(LifeCycle, InitAccountForNasAndRemoveAccount) {
    const int64_t alpha = kt::addAccount("alpha");
    // Only a default user group named "DefaultGroup", and no client or strategy group.
    tqInitAccountForNas(db, alpha);
    EXPECT_PRED_FORMAT2(kt::sameColumns,
                        kt::namedRow("t_user_group", {"f_group", "f_default"}, "f_account_id = " + s(alpha)),
                        (kt::NamedRow{{"f_group", "DefaultGroup"}, {"f_default", "1"}}));
    EXPECT_EQ(count("t_client_group") + count("t_strategy_group"), "00");

    // Without windows: no failure. With windows: only the account's go.
    EXPECT_NO_THROW(tqRemoveAccount(db, alpha));
    const int64_t beta = kt::addAccount("beta");
    for (int64_t id : {alpha, beta}) {
        tqNetTransfer transfer;
        transfer.timeSpeeds.resize(2);
        settings->editNetTransfer(id, transfer);
    }
    tqRemoveAccount(db, alpha);
    // "02": alpha's windows are gone and beta's two remain.
    EXPECT_EQ(count("t_speed", "f_account_id = " + s(alpha)) + count("t_speed", "f_account_id = " + s(beta)), "02");
}

}  // namespace
}  // namespace account_test
