// Log-in and password checks, a domain user's through a fake local service.
#include <gtest/gtest.h>

#include "accounts/account_manager.h"
#include "accounts/agent_channel.h"
#include "accounts/usb_key_manager.h"
#include "accounts/user_manager.h"
#include "hostrim/hostrim.h"
#include "kelvo_test/fake_agent_service.h"
#include "kelvo_test/manager_db.h"
#include "kelvo_test/table_rows.h"
#include "relmap/relmap.h"
#include "vob/settings.h"

namespace {

namespace kt = kelvo::test;
namespace agent = kelvo::test::agent;
using cpp::lang::String;

// Fixture: account alpha with its default user group, and ann, a password user with password "pw"
// and e-mail ann@x.
class Login : public kt::ManagersTest<tqUserDBManager> {
protected:
    void SetUp() override {
        ManagersTest::SetUp();
        account = kt::addAccount("alpha");
        group = tqCreateDefaultUserGroup(db, account);
        ann = manager->addUser(account, group, u"ann", u"", 0, AUTHEN_TYPE_PASSWORD, u"");
        manager->editUserPwd(account, ann, u"pw", u"ann@x");
    }
    // Resets the local-service port and reply wait that the domain test changes.
    void TearDown() override {
        tqVobSettings::setPort(0);
        tqVobSettings::setReplyWaitMs(-1);
        ManagersTest::TearDown();
    }
    // Writes f_authen_type directly, without going through the manager.
    void setType(int64_t user, int type) {
        kt::exec("UPDATE t_user SET f_authen_type = " + std::to_string(type) + " WHERE f_user_id = " + std::to_string(user));
    }
    // A null code stores SQL NULL; any other code is quoted as it stands.
    void setCode(int64_t user, const char* code) {
        kt::exec("UPDATE t_user SET f_login_code = " + (code ? "'" + std::string(code) + "'" : std::string("NULL")) +
                 " WHERE f_user_id = " + std::to_string(user));
    }
    std::string storedCode(int64_t user) {
        return kt::scalar("SELECT f_login_code FROM t_user WHERE f_user_id = " + std::to_string(user));
    }
    // Logs in as alpha/ann. An empty key and code mean that neither is offered.
    tqUserLogin login(const char16_t* password, const String& key = String(), const String& code = String()) {
        return manager->login(u"alpha", u"ann", password, key, code);
    }
    // The key code the USB-key manager hands out for ann.
    String keyCode() {
        tqUSBKeyMgrDBManager* keys = tqUSBKeyMgrDBManager::createInstance(db);
        tqUsbKeyInfo key;
        key.sn = u"SN-1";
        keys->addUsbKey(account, ann, key);
        String accountName, userName, code;
        keys->getUsbKeyLogin(account, ann, accountName, userName, code);
        tqUSBKeyMgrDBManager::delInstance();
        return code;
    }

    int64_t account = 0, group = 0, ann = 0;
};

// A password log-in answers ann's ids, name, e-mail and type 1 with a 32-character token. The same
// token is stored in f_login_code, and the log-in time is set.
TEST_F(Login, PasswordLogInStoresAFreshToken) {
    const tqUserLogin result = login(u"pw");
    EXPECT_EQ(result.accountId, account);
    EXPECT_EQ(result.userId, ann);
    EXPECT_EQ(result.userName.toUtf8(), "ann");
    EXPECT_EQ(result.email.toUtf8(), "ann@x");
    EXPECT_EQ(result.authenType, 1);
    EXPECT_EQ(result.verifiedByDomain, 0);
    EXPECT_EQ(result.loginCode.getLength(), 32u);
    EXPECT_EQ(storedCode(ann), result.loginCode.toUtf8());
    EXPECT_NE(kt::scalar("SELECT f_login_time FROM t_user WHERE f_user_id = " + std::to_string(ann)), "0");

    // The password comparison is case-sensitive. An unknown account and an unknown user each raise
    // their own key.
    kt::expectCatalogueError([&] { login(u"PW"); }, u"IDS_USER_PASSWORD_ERROR");
    kt::expectCatalogueError([&] { manager->login(u"beta", u"ann", u"pw", u"", u""); }, u"IDS_ACCOUNT_NOT_EXITS");
    kt::expectCatalogueError([&] { manager->login(u"alpha", u"bob", u"pw", u"", u""); }, u"IDS_ACCOUNT_USER_NOT_EXITS");
}

TEST_F(Login, TokensLogInWithoutAPasswordOnlyAsStored) {
    const String token = login(u"pw").loginCode;
    // An empty password with the stored token logs in and hands back the same token.
    EXPECT_EQ(login(u"", String(), token).loginCode, token);  // kept
    const String lower = token.toLowerCase() == token ? token.toUpperCase() : token.toLowerCase();
    // Only the exact stored text passes: another letter case, a trailing space, and the text NULL
    // are all refused.
    for (const String& wrong : {lower, token + u" ", String(u"NULL")}) {
        kt::expectCatalogueError([&] { login(u"", String(), wrong); }, u"IDS_AUTO_LOGIN_AUTH_FAILED");
    }
    setCode(ann, nullptr);
    // Once the column is SQL NULL, the text "NULL" still does not match it.
    kt::expectCatalogueError([&] { login(u"", String(), u"NULL"); }, u"IDS_AUTO_LOGIN_AUTH_FAILED");

    // A verify code and a key code are no log-in tokens.
    manager->setVerifyCode(account, ann, u"1234");
    // A verify code is kept in the same column (see VerifyCodes...), yet it works as a token
    // neither bare nor with a "verify:" prefix.
    kt::expectCatalogueError([&] { login(u"", String(), u"1234"); }, u"IDS_AUTO_LOGIN_AUTH_FAILED");
    kt::expectCatalogueError([&] { login(u"", String(), u"verify:1234"); }, u"IDS_AUTO_LOGIN_AUTH_FAILED");
    setType(ann, 3);
    const String key = keyCode();
    kt::expectCatalogueError([&] { login(u"", key, key); }, u"IDS_AUTO_LOGIN_AUTH_FAILED");

    // A disabled user is refused before any proof.
    const String fresh = login(u"pw", key).loginCode;
    kt::exec("UPDATE t_user SET f_enable = 0");
    kt::expectCatalogueError([&] { login(u"", fresh, fresh); }, u"IDS_USER_IS_DISABLE");
}

TEST_F(Login, AuthenticationTypes) {
    // No type at all: the password, never a log-in by name alone.
    setType(ann, 0);
    // Type 0 still needs the password: an empty one is refused.
    kt::expectCatalogueError([&] { login(u""); }, u"IDS_USER_PASSWORD_ERROR");
    EXPECT_NO_THROW(login(u"pw"));

    // Key only: the key code, and no password.
    setType(ann, 2);
    // Type 2 without a key is refused with the key error; a valid key with a password is refused
    // by a key of its own.
    kt::expectCatalogueError([&] { login(u""); }, u"IDS_USB_KEY_AUTH_FAILED");
    String key = keyCode();
    kt::expectCatalogueError([&] { login(u"pw", key); }, u"IDS_KEY_AUTH_NOT_PASSWORD_ERROR");
    // A key log-in replaces the key code with a new token, stored with f_code_kind 0.
    const tqUserLogin byKey = login(u"", key);
    EXPECT_NE(byKey.loginCode, key);
    EXPECT_PRED_FORMAT2(
        kt::sameColumns, kt::namedRow("t_user", {"f_login_code", "f_code_kind"}, "f_user_id = " + std::to_string(ann)),
        (kt::NamedRow{{"f_login_code", byKey.loginCode.toUtf8()}, {"f_code_kind", "0"}}));  // a token now
    // The key code is spent, so offering it again fails.
    kt::expectCatalogueError([&] { login(u"", key); }, u"IDS_USB_KEY_AUTH_FAILED");  // used up
    manager->setVerifyCode(account, ann, u"55");
    // Neither a verify code nor the text NULL over a NULL column passes as a key.
    kt::expectCatalogueError([&] { login(u"", u"55"); }, u"IDS_USB_KEY_AUTH_FAILED");
    setCode(ann, nullptr);
    kt::expectCatalogueError([&] { login(u"", u"NULL"); }, u"IDS_USB_KEY_AUTH_FAILED");

    // Both: the key code and the password, or a token instead of the password.
    setType(ann, 3);
    key = keyCode();
    // Type 3 checks the key and then the password, so a valid key with a bad password raises the
    // password error.
    kt::expectCatalogueError([&] { login(u"bad", key); }, u"IDS_USER_PASSWORD_ERROR");
    const String token = login(u"pw", key).loginCode;
    // The token then stands in for both the key and the password; an altered token is refused.
    EXPECT_NO_THROW(login(u"", token, token));
    kt::expectCatalogueError([&] { login(u"", token, token.toLowerCase() + u"x"); }, u"IDS_AUTO_LOGIN_AUTH_FAILED");
}

TEST_F(Login, VerifyCodesReadBackAsSetAndNeverLogIn) {
    // The cases cover plain ASCII, 50 ASCII characters, 50 two-byte characters (100 bytes), and a
    // "verify:" prefix.
    const String longest = String::fromUtf8(std::string(50, 'v'));
    String wide;  // 50 characters, 100 bytes of UTF-8
    for (int i = 0; i < 50; ++i) wide += u'\u00e9';
    for (const String& code : {String(u"VC-1"), longest, wide, String(u"verify:7")}) {
        SCOPED_TRACE(code.toUtf8());
        setType(ann, 3);
        const String key = keyCode();
        manager->setVerifyCode(account, ann, code);
        // Each code reads back unchanged through the manager and is stored as its UTF-8 text.
        EXPECT_EQ(manager->getUserLoginCode(account, ann), code);
        EXPECT_EQ(storedCode(ann), code.toUtf8());
        // Neither as a token nor as a key code, also for a key user.
        kt::expectCatalogueError([&] { login(u"pw", code); }, u"IDS_USB_KEY_AUTH_FAILED");
        kt::expectCatalogueError([&] { login(u"", key, code); }, u"IDS_USB_KEY_AUTH_FAILED");
        setType(ann, 1);
        // As a token for a password user, the code is refused, and it stays stored.
        kt::expectCatalogueError([&] { login(u"", String(), code); }, u"IDS_AUTO_LOGIN_AUTH_FAILED");
        EXPECT_EQ(storedCode(ann), code.toUtf8());
        // It serves the edit it was set for.
        manager->editUser(account, group, ann, u"ann", u"", 0, static_cast<tqAuhenType>(3), code);
        EXPECT_EQ(manager->getAuthenType(account, ann), 3);
        // A log-in makes it a token again.
        setType(ann, 1);
        // A password log-in overwrites the verify code with a new token, which then works.
        const String token = login(u"pw").loginCode;
        EXPECT_EQ(manager->getUserLoginCode(account, ann), token);
        EXPECT_NO_THROW(login(u"", String(), token));
    }
}

TEST_F(Login, DomainUserThroughTheLocalService) {
    // bob belongs to domain corp. While accept holds, the fake service answers status 0 for
    // "domain-pw" and a full error for anything else.
    const int64_t bob = manager->addUser(account, group, u"bob", u"", 0, AUTHEN_TYPE_PASSWORD, u"corp");
    bool accept = true;
    agent::FakeService service([&](const agent::Request& request) {
        return accept && request.password == String(u"domain-pw") ? agent::Action{agent::Act::STATUS, 0}
                                                                    : agent::Action{agent::Act::ERROR_FULL};
    });
    // Points the manager at the fake service and waits up to 2000 ms for a reply.
    tqVobSettings::setPort(service.port());
    tqVobSettings::setReplyWaitMs(2000);

    const tqUserLogin result = manager->login(u"alpha", u"bob", u"domain-pw", u"", u"");
    // The log-in reports that the domain service verified bob.
    EXPECT_EQ(result.verifiedByDomain, 1);
    EXPECT_EQ(result.userId, bob);
    EXPECT_THROW(manager->login(u"alpha", u"bob", u"wrong", u"", u""), cpp::lang::Exception);
    EXPECT_NO_THROW(manager->checkPassword(account, bob, u"domain-pw"));
    // The stored digest of a domain user is the initial password's; it must not pass.
    EXPECT_THROW(manager->checkPassword(account, bob, String::fromUtf8(std::getenv("KELVO_INITIAL_PASSWORD"))),
                 cpp::lang::Exception);
    // The service is stopped before its recorded requests are read. The first request carries the
    // account id, the domain and the user.
    service.stop();
    const std::vector<agent::Request> requests = service.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].accountId, account);
    EXPECT_EQ(requests[0].domain.toUtf8(), "corp");
    EXPECT_EQ(requests[0].user.toUtf8(), "bob");

    // A service that never answers, with a 200 ms wait, makes the log-in raise tqTimeOutException.
    agent::FakeService silent([](const agent::Request&) { return agent::Action{agent::Act::SILENCE}; });
    tqVobSettings::setPort(silent.port());
    tqVobSettings::setReplyWaitMs(200);
    EXPECT_THROW(manager->login(u"alpha", u"bob", u"domain-pw", u"", u""), tqTimeOutException);
}

TEST_F(Login, CheckPassword) {
    // The check works by ids and by account and user names.
    EXPECT_NO_THROW(manager->checkPassword(account, ann, u"pw"));
    EXPECT_NO_THROW(manager->checkPassword(u"alpha", u"ann", u"pw"));
    kt::expectCatalogueError([&] { manager->checkPassword(account, ann, u"pW"); }, u"IDS_USER_PASSWORD_ERROR");
    // The check is case-sensitive, and a user outside the given account id counts as no such user.
    // An unknown account name raises with error id 1.
    kt::expectCatalogueError([&] { manager->checkPassword(account + 1, ann, u"pw"); }, u"IDS_ACCOUNT_USER_NOT_EXITS");
    kt::expectCatalogueError([&] { manager->checkPassword(u"nobody", u"ann", u"pw"); }, u"IDS_FIND_ACCOUNT_ERROR", 1);
    kt::exec("UPDATE t_user SET f_enable = 0");
    // A disabled user is refused even with the right password.
    kt::expectCatalogueError([&] { manager->checkPassword(account, ann, u"pw"); }, u"IDS_USER_IS_DISABLE");
}

}  // namespace
