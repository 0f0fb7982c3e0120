// Host texts longer than their columns: every account, user and settings
// operation that writes one refuses it with its key before anything is
// written, and a secret never shows in the message.
#include "account_fixture.h"
#include "accounts/user_steps.h"
#include "kelvo_test/over_long_texts.h"
#include "kelvo_test/table_rows.h"

namespace account_test {
namespace {

using kt::text;

// Every row of every table the operations write.
kt::TableRows allRows() {
    // These are the tables whose rows each refused case must leave untouched; the helper is given
    // the function, not a fixed snapshot.
    return kt::tableRows({"t_account", "t_user", "t_console_svr", "t_domain", "t_func_code"});
}

class OverLongAccountTexts : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        // The console is created first so that the account can be placed on it through
        // addAccountOn.
        const int64_t console = settings->createConsole(u"00-11", u"north", u"10.0.0.1", 9000);
        account = addAccountOn("alpha", console);
        group = tqCreateDefaultUserGroup(db, account);
        ann = users->addUser(account, group, u"ann", u"", 0, AUTHEN_TYPE_PASSWORD, u"");
        // "VC-1" is the code the last check reads back, which shows that no refused setVerifyCode
        // overwrote it.
        users->setVerifyCode(account, ann, u"VC-1");
    }

    int64_t account = 0, group = 0, ann = 0;
};

TEST_F(OverLongAccountTexts, RefusedWithTheStepsKeyAndNothingWritten) {
    // 51 characters is one past the 50 that the next test stores, and the header's rule means this
    // text must not appear in the refusal message.
    const String secret = text(51, "s");
    // Each case holds a label, the call and the key it must be refused with; each text is one
    // character past its column (51 against 50, 21 against 20, 251 against 250), and the "wide"
    // case shows the limit counts characters, not bytes.
    const std::vector<kt::OverLongCase> cases = {
        {"setVerifyCode", [&] { users->setVerifyCode(account, ann, secret); }, u"IDS_VERIFY_CODE_TOO_LONG"},
        {"setVerifyCode wide", [&] { users->setVerifyCode(account, ann, text(51, "\xc3\xa9")); },
         u"IDS_VERIFY_CODE_TOO_LONG"},
        {"createConsole MAC", [&] { settings->createConsole(text(51), u"south", u"10.0.0.2", 1); },
         u"IDS_CREATE_CONSOLE_ERROR"},
        {"createConsole name", [&] { settings->createConsole(u"00-22", text(51), u"10.0.0.2", 1); },
         u"IDS_CREATE_CONSOLE_ERROR"},
        {"createConsole IP address", [&] { settings->createConsole(u"00-22", u"south", text(21, "1"), 1); },
         u"IDS_CREATE_CONSOLE_ERROR"},
        {"editIpAndPort", [&] { settings->editIpAndPort(account, text(21, "1"), 9001); }, u"IDS_IP_ADDRESS_TOO_LONG"},
        {"editWebUrl", [&] { settings->editWebUrl(account, text(251)); }, u"IDS_WEB_URL_TOO_LONG"},
        {"editSMTP server", [&] { settings->editSMTP(account, text(251), 25, u"a@x", u"pw"); }, u"IDS_EDIT_SMTP_ERROR"},
        {"editSMTP sender", [&] { settings->editSMTP(account, u"mail", 25, text(251), u"pw"); }, u"IDS_EDIT_SMTP_ERROR"},
        {"editSMTP password", [&] { settings->editSMTP(account, u"mail", 25, u"a@x", text(251, "s")); },
         u"IDS_EDIT_SMTP_ERROR"},
        {"setUninstallPwd", [&] { settings->setUninstallPwd(account, 1, secret); }, u"IDS_UPDATA_UNINSTALLPWD_FAILED"},
        {"createDomain", [&] { users->createDomain(account, text(251)); }, u"IDS_DOMAIN_NAME_TOO_LONG"},
        {"addUser with a new domain",
         [&] { users->addUser(account, group, u"bob", u"", 0, AUTHEN_TYPE_PASSWORD, text(251)); },
         u"IDS_DOMAIN_NAME_TOO_LONG"},
        {"tqInsertUserFuncCode", [&] { tqInsertUserFuncCode(db, ann, text(51)); }, u"IDS_INSERT_USER_POWER_ERROR"},
    };
    // Runs every case, checking its key and that the rows from allRows are unchanged.
    kt::expectOverLongTextsRefused(cases, allRows);
    // The stored code is still the one set in SetUp, so no refused write reached the user's row.
    EXPECT_EQ(users->getUserLoginCode(account, ann).toUtf8(), "VC-1");
}

TEST_F(OverLongAccountTexts, TextsThatFillTheirColumnsAreStored) {
    // 50 two-byte characters fill the 50-character column, although they take 100 bytes.
    const String code = text(50, "\xc3\xa9");
    users->setVerifyCode(account, ann, code);
    EXPECT_EQ(users->getUserLoginCode(account, ann), code);
    settings->editIpAndPort(account, text(20, "1"), 9001);
    settings->editWebUrl(account, text(250));
    // CHAR_LENGTH counts characters, so "250" shows that the URL was stored whole and not cut.
    EXPECT_EQ(kt::scalar("SELECT CHAR_LENGTH(f_web_url) FROM t_account WHERE f_account_id = " + s(account)), "250");
    // A 250-character domain name of two-byte characters fits, and the call returns a positive id.
    EXPECT_GT(users->createDomain(account, text(250, "\xc3\xa9")), 0);
}

}  // namespace
}  // namespace account_test
