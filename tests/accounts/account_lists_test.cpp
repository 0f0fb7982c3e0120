// Account lists, counts and expiry.
#include "account_fixture.h"
#include "corra/date.h"

namespace account_test {
namespace {

// Four accounts on one console server "north", with "enterprise" added first. The paged list and
// getAccountNumber leave "enterprise" out, while the pick list of enterprise includes it.
class AccountLists : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        north = kt::addConsoleSvr("north", "00-11-22-33-44-55");
        enterprise = addAccountOn("enterprise", north);
        alpha = addAccountOn("alpha", north);
        beta = addAccountOn("beta", north);
        // The quote in "o'gamma" carries a character that SQL text must escape through every
        // search and list below.
        gamma = addAccountOn("o'gamma", north);
    }
    // Keeps the list's order, so a comparison checks the order of the entries as well as their
    // names.
    static std::vector<std::string> names(const std::vector<tqAccountInfo>& list) {
        std::vector<std::string> out;
        for (const tqAccountInfo& info : list) out.push_back(info.name.toUtf8());
        return out;
    }
    // Renders each member as "id:name", so the pick-list checks cover both fields.
    static std::vector<std::string> names(const std::vector<tqMemberInfo>& list) {
        std::vector<std::string> out;
        for (const tqMemberInfo& member : list) out.push_back(member.id.toUtf8() + ":" + member.name.toUtf8());
        return out;
    }
    using Names = std::vector<std::string>;

    // Ids of the rows SetUp inserts; 0 until SetUp has run.
    int64_t north = 0, enterprise = 0, alpha = 0, beta = 0, gamma = 0;
};

TEST_F(AccountLists, PagedListCountsAndSearch) {
    // Three, not four: "enterprise" is not counted.
    EXPECT_EQ(accounts->getAccountNumber(), 3);
    std::vector<tqAccountInfo> list(1);  // replaced, not appended to
    // Limit 2, offset 0 gives the first page. The return value is the total of 3, not the 2
    // entries on the page.
    EXPECT_EQ(accounts->getAccounts(2, 0, u"", list), 3);
    EXPECT_EQ(names(list), (Names{"alpha", "beta"}));
    // Offset 2 skips "alpha" and "beta", so only one of the three entries is left.
    EXPECT_EQ(accounts->getAccounts(2, 2, u"", list), 3);
    EXPECT_EQ(names(list), (Names{"o'gamma"}));

    // The expected return is 3 for every search, even one that matches nothing. The search narrows
    // the entries but not the returned total.
    const struct {
        const char16_t* search;
        Names expected;
    } searches[] = {
        {u"beta", {"beta"}},
        {u"bet", {}},              // no wildcard of our own
        {u"%a", {"alpha", "beta", "o'gamma"}},
        {u"o'g%", {"o'gamma"}},    // the text is escaped, the wildcards kept
        {u"enterprise", {}},
        {u"%", {"alpha", "beta", "o'gamma"}},
        {u"_lpha", {"alpha"}},
        {u"o\\'g%", {}},         // a backslash is a character, not an escape
    };
    for (const auto& c : searches) {
        // The search text is streamed so a failing case names itself.
        EXPECT_EQ(accounts->getAccounts(10, 0, c.search, list), 3) << String(c.search).toUtf8();
        EXPECT_EQ(names(list), c.expected) << String(c.search).toUtf8();
    }
}

TEST_F(AccountLists, PagedListEntries) {
    // Gives alpha a distinct value in each column, so each field of the returned info can be
    // traced to its column.
    kt::exec("UPDATE t_account SET f_create_time = 5, f_space = 100, f_use_space = 40, f_svc_end_time = 77 "
             "WHERE f_account_id = " + s(alpha));
    // Of these four users the entry below counts 2. ReadingAnAccount names them as "audit" and
    // "ann".
    for (const char* name : {"system", "admin", "audit", "ann"}) kt::addUser(alpha, name);
    kt::addClient(alpha, "m1", "one");
    // The trailing 1 marks this client so that it is not counted: info.client expects 1 of the
    // two.
    kt::addClient(alpha, "m2", "two", 1);
    std::vector<tqAccountInfo> list;
    // An exact search with limit 1 gives a single entry.
    accounts->getAccounts(1, 0, u"alpha", list);
    ASSERT_EQ(list.size(), 1u);
    const tqAccountInfo& info = list.front();
    EXPECT_EQ(info.accountId, alpha);
    EXPECT_EQ(info.consoleId, north);
    EXPECT_EQ(info.console.toUtf8(), "north");
    EXPECT_EQ(info.user, 2);
    EXPECT_EQ(info.client, 1);
    EXPECT_EQ(info.createTime, 5);
    EXPECT_EQ(info.space, 100);
    EXPECT_EQ(info.useSpace, 40);
    EXPECT_EQ(info.endTime, 77);

    // An account whose console server is gone: the entries before it stay.
    kt::exec("UPDATE t_account SET f_console_svr_id = 999 WHERE f_account_id = " + s(beta));
    // The list is filled in order. "alpha" was added before "beta" failed, and the list keeps it.
    kt::expectCatalogueError([&] { accounts->getAccounts(10, 0, u"", list); }, u"IDS_GET_CONSOLE_NAME_ERROR");
    EXPECT_EQ(names(list), (Names{"alpha"}));

    // While `missing` lives, t_account is absent. Both the list and the count raise their own
    // keys.
    kt::MissingTable missing("t_account");
    kt::expectCatalogueError([&] { accounts->getAccounts(10, 0, u"", list); }, u"IDS_GET_ACCOUNTS_ERROR");
    kt::expectCatalogueError([&] { accounts->getAccountNumber(); }, u"IDS_GET_ACCOUNTS_NUMBER_ERROR");
}

TEST_F(AccountLists, PickList) {
    // Starts with one element to show the call replaces the contents.
    std::vector<tqMemberInfo> members(1);
    // The enterprise id lists every account, itself first, as "id:name" pairs.
    accounts->getAccounts(enterprise, members);
    EXPECT_EQ(names(members), (Names{s(enterprise) + ":enterprise", s(alpha) + ":alpha", s(beta) + ":beta",
                                     s(gamma) + ":o'gamma"}));
    // Any other account's id gives only that account.
    accounts->getAccounts(beta, members);
    EXPECT_EQ(names(members), (Names{s(beta) + ":beta"}));
    // An id with no row raises. The list, which held beta from the previous call, ends up empty.
    kt::expectCatalogueError([&] { accounts->getAccounts(gamma + 100, members); }, u"IDS_FIND_ACCOUNT_ERROR");
    EXPECT_TRUE(members.empty());
}

// Leaves only "enterprise", whose service ended five days before the fixed day. It is expired, yet
// every delOverTime run below keeps it.
class Expiry : public AccountLists {
protected:
    void SetUp() override {
        AccountLists::SetUp();
        south = kt::addConsoleSvr("south", "66-77-88-99-AA-BB");
        // Removes the four AccountLists accounts except "enterprise".
        kt::exec("DELETE FROM t_account WHERE f_account <> 'enterprise'");
        kt::exec("UPDATE t_account SET f_svc_end_time = " + s(day(-5)) + " WHERE f_account = 'enterprise'");
    }
    // The start of the day `offset` days from a fixed day.
    static int64_t day(int offset) {
        // A fixed date makes every day offset repeatable. day(0) is the start of that date.
        cpp::global::Date date(2031, 3, 10, 0, 0, 0, 0);
        date.addDays(offset);
        // Rounded to the start of its day, so day(1) - day(0) is exactly one day of ticks.
        return startOfDay(date.getTicks());
    }
    // Twelve hours into the day. An account ending at day(0), the start of that day, is already
    // over at noonOf(0); one ending at day(1) is not.
    static int64_t noonOf(int offset) { return day(offset) + 12 * cpp::global::Date::ticksPerHour; }
    // An account with its built-in users, a speed window and a forbidden
    // period.
    int64_t account(const std::string& name, int64_t console, int64_t end) {
        const int64_t id = addAccountOn(name, console, end);
        // Gives the account its built-in users: three rows in t_user, as the "33" check below
        // counts.
        tqCreateDefaultUserGroup(db, id);
        tqInitAdmin(db, id, 7, u"", u"", u"", u"", u"", u"");
        tqNetTransfer transfer;
        // One speed window and, below, one forbidden period, so the deletion checks can see which
        // of these rows go.
        transfer.timeSpeeds.resize(1);
        settings->editNetTransfer(id, transfer);
        tqForbidExec forbid;
        forbid.periods.resize(1);
        settings->editForbidExec(id, forbid);
        return id;
    }
    static std::string accountNames() {
        // Names in id order joined by commas, e.g. "enterprise,past,today".
        return kt::scalar("SELECT GROUP_CONCAT(f_account ORDER BY f_account_id) FROM t_account");
    }
    // A second console server, so accounts on another server can be seen to survive.
    int64_t south = 0;
};

TEST_F(Expiry, DeletesTheExpiredAccountsOfTheConsoleServer) {
    const int64_t past = account("past", north, day(-1));
    account("today", north, day(0));
    account("tomorrow", north, day(1));
    account("never", north, 0);
    account("elsewhere", south, day(-1));
    // Console 0 is no console server at all.
    account("unplaced", 0, day(-1));
    account("unplacedNever", 0, 0);

    // A MAC that no console server has deletes nothing.
    accounts->delOverTime(u"AA-AA-AA-AA-AA-AA", noonOf(0));
    EXPECT_EQ(accountNames(), "enterprise,past,today,tomorrow,never,elsewhere,unplaced,unplacedNever");

    // North's MAC at noon of day 0 deletes "past" (day -1) and "today" (day 0). It keeps
    // "tomorrow", "never" (end 0), the south and console-0 accounts, and "enterprise".
    accounts->delOverTime(u"00-11-22-33-44-55", noonOf(0));
    EXPECT_EQ(accountNames(), "enterprise,tomorrow,never,elsewhere,unplaced,unplacedNever");
    // With what delAccount deletes, nothing more.
    EXPECT_EQ(count("t_user", "f_account_id = " + s(past)) + count("t_speed", "f_account_id = " + s(past)) +
                  count("t_forbid_exec_period", "f_account_id = " + s(past)),
              "001");
}

TEST_F(Expiry, AFailureEndsTheRunAndKeepsEveryAccount) {
    const int64_t first = account("first", north, day(-2));
    const int64_t second = account("second", north, day(-1));
    account("third", north, day(-1));
    {
        // Deleting "second" fails. "first", which ends a day earlier, is also an expired
        // candidate.
        kt::FailingStatement failing("t_account", "DELETE", "OLD.f_account = 'second'");
        kt::expectCatalogueError([&] { accounts->delOverTime(u"00-11-22-33-44-55", noonOf(0)); },
                                 u"IDS_DEL_ACCOUNT_ERROR");
    }
    // "first" is still here, so the failure undid the whole run rather than stopping after it.
    EXPECT_EQ(accountNames(), "enterprise,first,second,third");
    // No half-deleted account, and none deleted before the failure.
    EXPECT_EQ(count("t_user", "f_account_id = " + s(first)) + count("t_user", "f_account_id = " + s(second)), "33");
    {
        // A failing select deletes nothing.
        kt::MissingTable missing("t_account");
        // With t_account absent, the run raises nothing and deletes nothing.
        EXPECT_NO_THROW(accounts->delOverTime(u"00-11-22-33-44-55", noonOf(0)));
    }
    // With the trigger and missing table gone, the same run deletes all three.
    accounts->delOverTime(u"00-11-22-33-44-55", noonOf(0));
    EXPECT_EQ(accountNames(), "enterprise");
}

TEST_F(Expiry, FindOverTimeGivesTheMailSettingsAndAdminAddress) {
    const int64_t ends = account("ends", north, day(0));
    account("later", north, day(1));
    account("elsewhere", south, day(0));
    account("unplaced", 0, day(0));
    settings->editSMTP(ends, u"smtp.example", 587, u"backup@example", u"s3cret");
    users->editEmail(ends, tqGetUserId(db, ends, u"admin"), u"admin@example");

    // Three stale entries to show the call replaces them.
    std::vector<std::pair<tqSMTPInfoBase, String>> result(3);
    for (int offset : {-1, 1}) {
        accounts->findOverTime(u"00-11-22-33-44-55", noonOf(offset), result);
        // At noonOf(1), only "later" (end day 1) is given, not "ends" (end day 0). An end on an
        // earlier day is not reported, and at noonOf(-1) nothing ends yet.
        EXPECT_EQ(result.size(), offset == 1 ? 1u : 0u) << offset;  // "later" ends on day 1
    }
    // Only "ends": "elsewhere" is on south and "unplaced" has console 0.
    accounts->findOverTime(u"00-11-22-33-44-55", noonOf(0), result);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].first.smtp.toUtf8(), "smtp.example");
    EXPECT_EQ(result[0].first.port, 587);
    EXPECT_EQ(result[0].first.sender.toUtf8(), "backup@example");
    EXPECT_EQ(result[0].first.password.toUtf8(), "s3cret");
    EXPECT_EQ(result[0].second.toUtf8(), "admin@example");

    // A MAC no console server has names console 0; an "admin" without an
    // address gives the empty text.
    accounts->findOverTime(u"AA-AA-AA-AA-AA-AA", noonOf(0), result);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].first.port, 25);
    EXPECT_EQ(result[0].second.toUtf8(), "");

    kt::MissingTable missing("t_user");
    accounts->findOverTime(u"00-11-22-33-44-55", noonOf(0), result);
    // A failing read raises nothing and leaves the result empty, not stale.
    EXPECT_TRUE(result.empty());
}

}  // namespace
}  // namespace account_test
