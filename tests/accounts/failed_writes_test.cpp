// Operations of several writes that fail part-way: whatever step fails, the
// operation raises and leaves every row of the database as it was, so that
// the host's retry neither counts a change twice nor meets half a change.
#include <functional>
#include <memory>

#include "account_fixture.h"
#include "accounts/life_cycle.h"
#include "corra/date.h"
#include "kelvo_test/table_rows.h"

namespace account_test {
namespace {

class FailedWrites : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        const int64_t enterprise = kt::addAccount("enterprise");
        kt::exec("UPDATE t_account SET f_web_url = 'https://backup.example' WHERE f_account_id = " + s(enterprise));
        console = kt::addConsoleSvr("north", "00-11-22-33-44-55");
        alpha = expiredAccount("alpha", -2);
        beta = expiredAccount("beta", -1);
        ann = kt::addUser(alpha, "ann");
        kt::addClient(alpha, "MC-pc", "pc");
    }
    // An account of the console server whose service ended `daysAgo` days
    // before the day of expiryTime(), with its built-in users and a speed
    // window.
    int64_t expiredAccount(const std::string& name, int daysAgo) {
        cpp::global::Date end(2031, 3, 10, 0, 0, 0, 0);
        end.addDays(daysAgo);
        const int64_t id = addAccountOn(name, console, startOfDay(end.getTicks()));
        tqCreateDefaultUserGroup(db, id);
        tqInitAdmin(db, id, 7, u"", u"", u"", u"", u"", u"");
        tqNetTransfer transfer;
        transfer.timeSpeeds.resize(1);
        settings->editNetTransfer(id, transfer);
        return id;
    }
    static int64_t expiryTime() { return cpp::global::Date(2031, 3, 10, 12, 0, 0, 0).getTicks(); }

    int64_t console = 0, alpha = 0, beta = 0, ann = 0;
};

TEST_F(FailedWrites, AFailingLaterStepLeavesEveryRowAsItWas) {
    using Fault = std::function<std::shared_ptr<void>()>;
    const auto failing = [](const std::string& table, const std::string& event, const std::string& condition) {
        return Fault([=] { return std::make_shared<kt::FailingStatement>(table, event, condition); });
    };
    const auto missing = [](const std::string& table) {
        return Fault([=] { return std::make_shared<kt::MissingTable>(table); });
    };
    const Fault none = [] { return std::shared_ptr<void>(); };
    // "enterprise" bears another name while the fault lives.
    const Fault noEnterprise = [] {
        kt::exec("UPDATE t_account SET f_account = 'ent' WHERE f_account = 'enterprise'");
        return std::shared_ptr<void>(nullptr, [](void*) {
            kt::exec("UPDATE t_account SET f_account = 'enterprise' WHERE f_account = 'ent'");
        });
    };
    const std::string ofBeta = "OLD.f_account_id = " + s(beta);
    const struct {
        const char* name;
        Fault fault;
        std::function<void()> operation;
        const char16_t* key;  // null: the mapping layer's exception
        int errorId;
    } cases[] = {
        // The client is not there, or cannot be read, or its update fails:
        // the user's used space stays.
        {"space: no such client", none, [&] { users->updateUserSpace(alpha, ann, u"NO-SUCH-MAC", 100); },
         u"IDS_FIND_CLIENT_ERROR", cpp::lang::Exception::NO_MAPPED_ERROR_ID},
        {"space: client lookup fails", missing("t_client"), [&] { users->updateUserSpace(alpha, ann, u"MC-pc", 100); },
         u"IDS_FIND_CLIENT_ERROR", cpp::lang::Exception::NO_MAPPED_ERROR_ID},
        {"space: client update fails", failing("t_client", "UPDATE", "TRUE"),
         [&] { users->updateUserSpace(alpha, ann, u"MC-pc", 100); }, u"IDS_UPDATE_CLIENT_SPACE_ERROR",
         cpp::lang::Exception::NO_MAPPED_ERROR_ID},
        // Steps after the account's row, groups and users: no account stays.
        {"account: no such console server", none, [&] { accounts->addAccount(u"acct-new", 999999); },
         u"IDS_GET_CONSOLE_NAME_ERROR", cpp::lang::Exception::NO_MAPPED_ERROR_ID},
        {"account: web address copy fails", failing("t_account", "UPDATE", "TRUE"),
         [&] { accounts->addAccount(u"acct-new", console); }, nullptr, 0},
        {"account: no enterprise", noEnterprise, [&] { accounts->addAccount(u"acct-new", console); },
         u"IDS_FIND_ACCOUNT_ERROR", 1},
        // The second expired account fails at each of its steps: the first
        // one, deleted before, is back too.
        {"expiry: a user's deletion fails", failing("t_user", "DELETE", ofBeta + " AND OLD.f_user = 'audit'"),
         [&] { accounts->delOverTime(u"00-11-22-33-44-55", expiryTime()); }, u"IDS_DEL_USER_ERROR",
         cpp::lang::Exception::NO_MAPPED_ERROR_ID},
        {"expiry: the speed windows' deletion fails", failing("t_speed", "DELETE", ofBeta),
         [&] { accounts->delOverTime(u"00-11-22-33-44-55", expiryTime()); }, u"IDS_CLEAR_SETTING_ERROR",
         cpp::lang::Exception::NO_MAPPED_ERROR_ID},
        {"expiry: the account row's deletion fails", failing("t_account", "DELETE", ofBeta),
         [&] { accounts->delOverTime(u"00-11-22-33-44-55", expiryTime()); }, u"IDS_DEL_ACCOUNT_ERROR",
         cpp::lang::Exception::NO_MAPPED_ERROR_ID},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const kt::TableRows before = kt::everyRow();
        {
            const std::shared_ptr<void> fault = c.fault();
            if (c.key == nullptr) {
                expectMappingError(c.operation);
            } else {
                kt::expectCatalogueError(c.operation, c.key, c.errorId);
            }
        }
        EXPECT_EQ(kt::rowDifferences(before, kt::everyRow()), "");
    }

    // Without the faults each operation goes through, and once.
    users->updateUserSpace(alpha, ann, u"MC-pc", 100);
    EXPECT_EQ(kt::scalar("SELECT f_use_space FROM t_user WHERE f_user_id = " + s(ann)) +
                  kt::scalar("SELECT f_used_space FROM t_client WHERE f_machine_code = 'MC-pc'"),
              "100100");
    EXPECT_EQ(accounts->addAccount(u"acct-new", console).name.toUtf8(), "acct-new");
    accounts->delOverTime(u"00-11-22-33-44-55", expiryTime());
    EXPECT_EQ(count("t_account", "f_account_id IN (" + s(alpha) + "," + s(beta) + ")"), "0");
}

}  // namespace
}  // namespace account_test
