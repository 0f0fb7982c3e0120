// Account settings, clean-up settings, speed limits and forbidden periods.
#include "account_fixture.h"
#include "kelvo_test/table_rows.h"

namespace account_test {
namespace {

// Two accounts with their defaults. beta serves as the untouched neighbour.
class AccountSettings : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        alpha = kt::addAccount("alpha");
        beta = kt::addAccount("beta");
    }
    // Every settings column of the account's row.
    static kt::NamedRow row(int64_t account) {
        // Every settings column of one account row, for whole-row comparisons with sameColumns.
        return kt::namedRow("t_account",
                            {"f_web_url", "f_smtp", "f_smtp_port", "f_sender", "f_password", "f_partition_size",
                             "f_exec_num", "f_download_size", "f_download_save_time", "f_uninstall_password",
                             "f_need_uninstall_password", "f_speed", "f_retry_num", "f_retry_time"},
                            "f_account_id = " + s(account));
    }
    int64_t alpha = 0, beta = 0;
};

TEST_F(AccountSettings, NewAccountDefaults) {
    // Filled with "x" so the checks below show the call overwrites them with empty text.
    String smtp = u"x", sender = u"x", password = u"x";
    int32_t port = 0;
    settings->getSMTP(alpha, smtp, port, sender, password);
    EXPECT_EQ(port, 25);
    EXPECT_TRUE(smtp.isEmpty() && sender.isEmpty() && password.isEmpty());
    int64_t size = 0, saveTime = 0;
    settings->getDownloadSet(alpha, size, saveTime);
    // A new account's download size is 20 and its save time 1.
    EXPECT_EQ(size, 20);
    EXPECT_EQ(saveTime, 1);
    EXPECT_EQ(settings->getBakSplit(alpha), 0);
    EXPECT_EQ(settings->getExecQueueNum(alpha), 0);
    EXPECT_EQ(settings->getNeedUninstallPwd(alpha), 0);
    EXPECT_TRUE(settings->getUninstallPwd(alpha).isEmpty());
    EXPECT_TRUE(settings->getWebUrl(alpha).isEmpty());
}

TEST_F(AccountSettings, EditsWriteTheirColumnsOfTheirAccount) {
    // Snapshot of beta before any edit. The last check proves each edit touched alpha's row alone.
    const kt::NamedRow other = row(beta);
    // The quotes in these values check they are stored character for character.
    settings->editWebUrl(alpha, u"https://a.example/?q='1'");
    settings->editSMTP(alpha, u"smtp.example", 587, u"it's@example", u"pa'ss");
    settings->editBakSplit(alpha, -3);  // stored as it comes
    settings->editExecQueueNum(alpha, 4);
    settings->editDownloadSet(alpha, 50, 7);
    // Columns no edit names keep their defaults: NULL uninstall password, speed 0, 10 retries
    // every 30.
    EXPECT_PRED_FORMAT2(kt::sameColumns, row(alpha),
                        (kt::NamedRow{{"f_web_url", "https://a.example/?q='1'"},
                                      {"f_smtp", "smtp.example"},
                                      {"f_smtp_port", "587"},
                                      {"f_sender", "it's@example"},
                                      {"f_password", "pa'ss"},
                                      {"f_partition_size", "-3"},
                                      {"f_exec_num", "4"},
                                      {"f_download_size", "50"},
                                      {"f_download_save_time", "7"},
                                      {"f_uninstall_password", "NULL"},
                                      {"f_need_uninstall_password", "0"},
                                      {"f_speed", "0"},
                                      {"f_retry_num", "10"},
                                      {"f_retry_time", "30"}}));
    EXPECT_EQ(settings->getWebUrl(alpha).toUtf8(), "https://a.example/?q='1'");
    // The account manager reads the same column the settings manager wrote.
    EXPECT_EQ(accounts->getWebUrl(alpha).toUtf8(), "https://a.example/?q='1'");
    String smtp, sender, password;
    int32_t port = 0;
    settings->getSMTP(alpha, smtp, port, sender, password);
    EXPECT_PRED_FORMAT2(kt::sameColumns,
                        (kt::NamedRow{{"smtp", smtp.toUtf8()},
                                      {"port", std::to_string(port)},
                                      {"sender", sender.toUtf8()},
                                      {"password", password.toUtf8()}}),
                        (kt::NamedRow{{"smtp", "smtp.example"},
                                      {"port", "587"},
                                      {"sender", "it's@example"},
                                      {"password", "pa'ss"}}));
    EXPECT_EQ(settings->getBakSplit(alpha), -3);
    EXPECT_EQ(settings->getExecQueueNum(alpha), 4);
    int64_t size = 0, saveTime = 0;
    settings->getDownloadSet(alpha, size, saveTime);
    // One comparison for both values: 50 * 100 + 7 = 5007.
    EXPECT_EQ(size * 100 + saveTime, 5007);
    EXPECT_PRED_FORMAT2(kt::sameColumns, row(beta), other);
}

TEST_F(AccountSettings, UninstallPassword) {
    // Flag 1 stores the flag and the password.
    settings->setUninstallPwd(alpha, 1, u"0000");
    EXPECT_EQ(settings->getNeedUninstallPwd(alpha), 1);
    EXPECT_EQ(settings->getUninstallPwd(alpha).toUtf8(), "0000");
    // A flag of 2 writes nothing: the stored password stays "0000".
    settings->setUninstallPwd(alpha, 2, u"9999");  // neither column changes
    EXPECT_EQ(settings->getUninstallPwd(alpha).toUtf8(), "0000");
    // Flag 0 clears the flag, and the password column reads back empty.
    settings->setUninstallPwd(alpha, 0, u"9999");
    EXPECT_EQ(settings->getNeedUninstallPwd(alpha), 0);
    EXPECT_EQ(kt::scalar("SELECT f_uninstall_password FROM t_account WHERE f_account_id = " + s(alpha)), "");

    // Every UPDATE on t_account fails while `failing` lives.
    kt::FailingStatement failing("t_account", "UPDATE", "TRUE");
    // Flag 2 issues no UPDATE, so the failing trigger is never reached.
    EXPECT_NO_THROW(settings->setUninstallPwd(alpha, 2, u"9999"));  // nothing to write
    kt::expectCatalogueError([&] { settings->setUninstallPwd(alpha, 1, u"9999"); }, u"IDS_UPDATA_UNINSTALLPWD_FAILED");
}

TEST_F(AccountSettings, MissingAccountsAndFailingWrites) {
    // 100 past the last id, so no row has it.
    const int64_t missing = beta + 100;
    String text;
    int32_t port = 0;
    int64_t size = 0, saveTime = 0;
    // Each call on the missing account with the key it raises. The download-set and
    // uninstall-password calls raise their own keys, even from the setters.
    const struct {
        std::function<void()> call;
        const char16_t* key;
    } absent[] = {
        {[&] { settings->getSMTP(missing, text, port, text, text); }, u"IDS_ACCOUNT_NOT_FIND"},
        {[&] { settings->editSMTP(missing, u"s", 1, u"s", u"p"); }, u"IDS_ACCOUNT_NOT_FIND"},
        {[&] { settings->getBakSplit(missing); }, u"IDS_ACCOUNT_NOT_FIND"},
        {[&] { settings->editBakSplit(missing, 1); }, u"IDS_ACCOUNT_NOT_FIND"},
        {[&] { settings->getExecQueueNum(missing); }, u"IDS_ACCOUNT_NOT_FIND"},
        {[&] { settings->editExecQueueNum(missing, 1); }, u"IDS_ACCOUNT_NOT_FIND"},
        {[&] { settings->getDownloadSet(missing, size, saveTime); }, u"IDS_EDIT_DOWNLOAD_SET_FAILED_1"},
        {[&] { settings->editDownloadSet(missing, 1, 1); }, u"IDS_EDIT_DOWNLOAD_SET_FAILED_1"},
        {[&] { settings->setUninstallPwd(missing, 1, u"p"); }, u"IDS_GET_UNINSTALLPWD_FAILED"},
        {[&] { settings->getNeedUninstallPwd(missing); }, u"IDS_GET_UNINSTALLPWD_FAILED"},
        {[&] { settings->getUninstallPwd(missing); }, u"IDS_GET_UNINSTALLPWD_FAILED"},
    };
    for (const auto& c : absent) kt::expectCatalogueError(c.call, c.key);
    // The web address has no key of its own.
    expectMappingError([&] { settings->getWebUrl(missing); });
    expectMappingError([&] { settings->editWebUrl(missing, u"u"); });
    // None of the calls on the missing account added a row.
    EXPECT_EQ(count("t_account"), "2");

    // An SMTP host of 251 characters is refused with the edit key, before any trigger is set.
    const String tooLong(std::u16string(251, u'x'));
    kt::expectCatalogueError([&] { settings->editSMTP(alpha, tooLong, 25, u"", u""); }, u"IDS_EDIT_SMTP_ERROR");
    // Snapshot taken after the refusal above, so the failing writes can be shown to change
    // nothing.
    const kt::NamedRow before = row(alpha);
    kt::FailingStatement failing("t_account", "UPDATE", "TRUE");
    const struct {
        std::function<void()> call;
        const char16_t* key;
    } failingWrites[] = {
        {[&] { settings->editSMTP(alpha, u"s", 1, u"s", u"secret-word"); }, u"IDS_EDIT_SMTP_ERROR"},
        {[&] { settings->editBakSplit(alpha, 1); }, u"IDS_EDIT_BAK_SPLIT_ERROR"},
        {[&] { settings->editExecQueueNum(alpha, 1); }, u"IDS_EDIT_EXEC_NUM_ERROR"},
        {[&] { settings->editDownloadSet(alpha, 1, 1); }, u"IDS_EDIT_DOWNLOAD_SET_FAILED_1"},
    };
    for (const auto& c : failingWrites) kt::expectCatalogueError(c.call, c.key);
    // Each failing UPDATE left alpha's row as it was.
    EXPECT_PRED_FORMAT2(kt::sameColumns, row(alpha), before);
}

TEST_F(AccountSettings, AutoClean) {
    // Keyed by setting type. Before any row of type 3 exists, both reads raise.
    kt::expectCatalogueError([&] { settings->getEnableAutoClean(3); }, u"IDS_GET_AUTO_CLEAN_FAILED");
    kt::expectCatalogueError([&] { settings->getAutoCleanValue(3); }, u"IDS_GET_AUTO_CLEAN_FAILED");
    // Status 0 reads as disabled, and the status 2 stored below reads as enabled.
    settings->setAutoClean(3, 30, 0);
    settings->setAutoClean(4, 40, 1);
    EXPECT_FALSE(settings->getEnableAutoClean(3));
    EXPECT_EQ(settings->getAutoCleanValue(3), 30);
    // The same type updates its row instead of adding one. The query shows two rows, not three.
    settings->setAutoClean(3, 31, 2);  // the same row, updated
    EXPECT_TRUE(settings->getEnableAutoClean(3));
    EXPECT_EQ(settings->getAutoCleanValue(3), 31);
    EXPECT_EQ(kt::query("SELECT f_setting_type, f_setting_value, f_setting_status FROM t_clean_setting "
                        "ORDER BY f_setting_id"),
              (Rows{{"3", "31", "2"}, {"4", "40", "1"}}));

    {
        // Type 3 has a row, so this goes down the UPDATE path.
        kt::FailingStatement failing("t_clean_setting", "UPDATE", "TRUE");
        kt::expectCatalogueError([&] { settings->setAutoClean(3, 1, 1); }, u"IDS_SET_AUTO_CLEAN_FAILED");
    }
    {
        // Type 5 has no row, so this goes down the INSERT path.
        kt::FailingStatement failing("t_clean_setting", "INSERT", "TRUE");
        kt::expectCatalogueError([&] { settings->setAutoClean(5, 1, 1); }, u"IDS_SET_AUTO_CLEAN_FAILED");
    }
    {
        kt::MissingTable missing("t_clean_setting");
        kt::expectCatalogueError([&] { settings->setAutoClean(3, 1, 1); }, u"IDS_SET_AUTO_CLEAN_FAILED");
        kt::expectCatalogueError([&] { settings->getEnableAutoClean(3); }, u"IDS_GET_AUTO_CLEAN_FAILED");
    }
    // None of the failures added or removed a row.
    EXPECT_EQ(count("t_clean_setting"), "2");
}

class SpeedLimits : public AccountSettings {
protected:
    // A speed window from bh:bm to eh:em.
    static tqTimeSpeed window(int bh, int bm, int eh, int em, int64_t speed) {
        tqTimeSpeed w;
        w.beginHour = bh;
        w.beginMinute = bm;
        w.endHour = eh;
        w.endMinute = em;
        w.speed = speed;
        return w;
    }
    static tqForbidExecPeriod period(int bh, int bm, int eh, int em) {
        tqForbidExecPeriod p;
        p.beginHour = bh;
        p.beginMinute = bm;
        p.endHour = eh;
        p.endMinute = em;
        return p;
    }
    // Renders as "defSpeed/retryInterval/retryNum", then " bh:bm-eh:em@speed" for each window,
    // e.g. "100/60/3 22:0-6:0@5".
    static std::string text(const tqNetTransfer& t) {
        std::string out = s(t.defSpeed) + "/" + s(t.retryInterval) + "/" + s(t.retryNum);
        for (const tqTimeSpeed& w : t.timeSpeeds) {
            out += " " + s(w.beginHour) + ":" + s(w.beginMinute) + "-" + s(w.endHour) + ":" + s(w.endMinute) + "@" +
                   s(w.speed);
        }
        return out;
    }
    // Each period is followed by a space, so none gives "" and two end in a trailing space.
    static std::string text(const tqForbidExec& f) {
        std::string out;
        for (const tqForbidExecPeriod& p : f.periods) {
            out += s(p.beginHour) + ":" + s(p.beginMinute) + "-" + s(p.endHour) + ":" + s(p.endMinute) + " ";
        }
        return out;
    }
    std::string netTransfer(int64_t account) {
        tqNetTransfer t;
        // The stale window would show in the text if the call appended instead of replacing.
        t.timeSpeeds.resize(1);  // replaced
        settings->getNetTransfer(account, t);
        return text(t);
    }
    std::string forbidExec(int64_t account) {
        tqForbidExec f;
        f.periods.resize(1);  // replaced
        settings->getForbidExec(account, f);
        return text(f);
    }
    static tqNetTransfer transfer(int64_t speed, int32_t interval, int32_t retries, std::vector<tqTimeSpeed> windows) {
        tqNetTransfer t;
        t.defSpeed = speed;
        t.retryInterval = interval;
        t.retryNum = retries;
        t.timeSpeeds = std::move(windows);
        return t;
    }
};

TEST_F(SpeedLimits, NetTransfer) {
    // A new account reads speed 0, interval 30 and 10 retries, matching the t_account defaults.
    EXPECT_EQ(netTransfer(alpha), "0/30/10");
    // Windows across midnight, minutes out of range and negative speeds are
    // stored as they come.
    settings->editNetTransfer(alpha, transfer(100, 60, 3, {window(22, 0, 6, 0, 5), window(1, 75, 2, 0, -1)}));
    settings->editNetTransfer(beta, transfer(7, 8, 9, {window(8, 0, 9, 0, 1)}));
    EXPECT_EQ(netTransfer(alpha), "100/60/3 22:0-6:0@5 1:75-2:0@-1");
    // An empty window list removes alpha's windows.
    settings->editNetTransfer(alpha, transfer(200, 61, 4, {}));
    EXPECT_EQ(netTransfer(alpha), "200/61/4");
    // beta's settings are untouched by alpha's edits.
    EXPECT_EQ(netTransfer(beta), "7/8/9 8:0-9:0@1");

    kt::expectCatalogueError([&] { settings->editNetTransfer(beta + 100, transfer(1, 1, 1, {window(1, 0, 2, 0, 1)})); },
                             u"IDS_ACCOUNT_NOT_FIND");
    kt::expectCatalogueError([&] { netTransfer(beta + 100); }, u"IDS_ACCOUNT_NOT_FIND");
    // Only beta's one window is left. The missing account added none.
    EXPECT_EQ(count("t_speed"), "1");
}

TEST_F(SpeedLimits, NetTransferEditIsAllOrNothing) {
    settings->editNetTransfer(alpha, transfer(100, 60, 3, {window(22, 0, 6, 0, 5)}));
    const std::string before = netTransfer(alpha);
    // The second window's speed, 666, is what the INSERT trigger below matches, so the first
    // window is already in when the second fails.
    const tqNetTransfer edit = transfer(1, 2, 3, {window(1, 0, 2, 0, 10), window(3, 0, 4, 0, 666)});
    const struct {
        const char* table;
        const char* event;
        const char* condition;
        const char16_t* key;
    } cases[] = {
        {"t_account", "UPDATE", "TRUE", u"IDS_EDIT_NET_TRANSFER_ERROR"},
        {"t_speed", "DELETE", "TRUE", u"IDS_CLEAR_TIME_NET_TRANSFER_ERROR"},
        {"t_speed", "INSERT", "NEW.f_speed = 666", u"IDS_ADD_TIME_SPEED_ERROR"},
    };
    // Each case fails a different step. In every case, alpha reads exactly as before the edit.
    for (const auto& c : cases) {
        kt::FailingStatement failing(c.table, c.event, c.condition);
        kt::expectCatalogueError([&] { settings->editNetTransfer(alpha, edit); }, c.key);
        EXPECT_EQ(netTransfer(alpha), before) << c.table;
    }
    kt::MissingTable missing("t_speed");
    // With t_speed absent, the read raises its own key.
    kt::expectCatalogueError([&] { netTransfer(alpha); }, u"IDS_GET_NET_TRANSFER_ERROR");
}

TEST_F(SpeedLimits, ForbiddenPeriods) {
    // No periods gives the empty text.
    EXPECT_EQ(forbidExec(alpha), "");
    tqForbidExec forbid;
    forbid.periods = {period(22, 0, 6, 0), period(12, 75, 13, 0)};
    settings->editForbidExec(alpha, forbid);
    EXPECT_EQ(forbidExec(alpha), "22:0-6:0 12:75-13:0 ");
    // An account id without an account row works all the same.
    settings->editForbidExec(beta + 100, forbid);
    EXPECT_EQ(forbidExec(beta + 100), "22:0-6:0 12:75-13:0 ");

    forbid.periods = {period(1, 0, 2, 0), period(3, 0, 4, 0)};
    {
        // The first period is inserted before the second, with begin hour 3, fails.
        kt::FailingStatement failing("t_forbid_exec_period", "INSERT", "NEW.f_begin_hour = 3");
        kt::expectCatalogueError([&] { settings->editForbidExec(alpha, forbid); }, u"IDS_ADD_FORBID_EXEC_PERIOD_ERROR");
    }
    {
        // The clearing of the old periods fails, before any insert.
        kt::FailingStatement failing("t_forbid_exec_period", "DELETE", "TRUE");
        kt::expectCatalogueError([&] { settings->editForbidExec(alpha, forbid); },
                                 u"IDS_CLEAR_FORBID_EXEC_PERIOD_ERROR");
    }
    // Neither failure changed alpha's periods.
    EXPECT_EQ(forbidExec(alpha), "22:0-6:0 12:75-13:0 ");
    forbid.periods.clear();
    // An empty list clears alpha's periods.
    settings->editForbidExec(alpha, forbid);
    EXPECT_EQ(forbidExec(alpha), "");
    // The other id's periods stay.
    EXPECT_EQ(forbidExec(beta + 100), "22:0-6:0 12:75-13:0 ");

    kt::MissingTable missing("t_forbid_exec_period");
    // With the table absent, the read raises its own key.
    kt::expectCatalogueError([&] { forbidExec(alpha); }, u"IDS_GET_FORBID_EXEC_ERROR");
}

}  // namespace
}  // namespace account_test
