// Server addresses: the re-addressing of console servers, media servers,
// restore servers and devices, and the web address of the default server's
// account, with the checks on that address and the system-log entries of
// failures.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "corra/diagnostics.h"
#include "kelvo_test/manager_db.h"
#include "kelvo_test/table_rows.h"
#include "media_fixture.h"
#include "relmap/relmap.h"
#include "storage/device_manager.h"

namespace {

namespace kt = kelvo::test;
using cpp::diagnostics::SystemLog;
using cpp::lang::String;
using Rows = std::vector<std::vector<std::string>>;

// Every device row is stored with this password, so the failure test can check that no log entry
// contains it.
const char kDevicePassword[] = "dev-secret-7731";

// The address columns start at a known value, so a written address shows as a change.
int64_t addRestoreSvr(const std::string& machineCode) {
    return kt::insertRow("t_restore_svr", {{"f_host_name", "rs"},
                                           {"f_machine_code", machineCode},
                                           {"f_lan_ip", "10.0.0.1"},
                                           {"f_wan_ip", "10.0.0.1"},
                                           {"f_port", 9903},
                                           {"f_os_type", 10},
                                           {"f_status", 1},
                                           {"f_version", "1"}});
}

// The media server gets the same starting LAN and WAN address as the rows of the other tables.
int64_t addMediaSvr(const std::string& machineCode) {
    const int64_t id = kt::addMediaSvr(1, "media", machineCode);
    kt::exec("UPDATE t_media_svr SET f_lan_ip = '10.0.0.1', f_wan_ip = '10.0.0.1' WHERE f_media_svr_id = " +
             std::to_string(id));
    return id;
}

int64_t addDevice(const std::string& machineCode) {
    return kt::insertRow("t_nas_device",
                         {{"f_machine_code", machineCode}, {"f_ip", "10.0.0.1"}, {"f_password", kDevicePassword}});
}

// One re-addressing operation, the rows it works on and how to read them.
struct Readdressing {
    const char* operation;
    const char* table;
    // Inserts one row with the given machine code and returns its key.
    int64_t (*addRow)(const std::string& identity);
    void (*call)(tqDeviceDBManager* mgr, const String& ip, const String& identity);
    std::vector<std::string> addressColumns;  // the columns a call writes
    // The key column used to order the rows and to pick each one out when reading it back.
    const char* key;
};

// One entry for each re-addressing method, so all four face the same checks in the loops below.
const Readdressing kReaddressings[] = {
    {"setConsoleAddr", "t_console_svr", [](const std::string& mac) { return kt::addConsoleSvr("console", mac); },
     [](tqDeviceDBManager* m, const String& ip, const String& id) { m->setConsoleAddr(ip, id); },
     {"f_console_svr_ip"}, "f_console_svr_id"},
    {"setMediaSvrAddr", "t_media_svr", addMediaSvr,
     [](tqDeviceDBManager* m, const String& ip, const String& id) { m->setMediaSvrAddr(ip, id); },
     {"f_lan_ip", "f_wan_ip"}, "f_media_svr_id"},
    {"setRestoreSvrAddr", "t_restore_svr", addRestoreSvr,
     [](tqDeviceDBManager* m, const String& ip, const String& id) { m->setRestoreSvrAddr(ip, id); },
     {"f_lan_ip", "f_wan_ip"}, "f_restore_svr_id"},
    {"setDeviceAddr", "t_nas_device", addDevice,
     [](tqDeviceDBManager* m, const String& ip, const String& id) { m->setDeviceAddr(ip, id); }, {"f_ip"},
     "f_device_id"},
};

// The written address columns of every row of the operation's table, in key
// order.
std::vector<kt::NamedRow> addresses(const Readdressing& r) {
    // Reads the keys first and then each row's address columns by key. The result is in key order,
    // so rows are compared by position.
    std::vector<kt::NamedRow> out;
    for (const auto& row : kt::query(std::string("SELECT ") + r.key + " FROM " + r.table + " ORDER BY " + r.key)) {
        out.push_back(kt::namedRow(r.table, r.addressColumns, std::string(r.key) + " = " + row.at(0)));
    }
    return out;
}

class ServerAddresses : public kt::ManagersTest<tqDeviceDBManager> {
protected:
    void SetUp() override {
        ManagersTest::SetUp();
        // The manager is fetched again in every SetUp, so no test uses one left over from another.
        mgr = the<tqDeviceDBManager>();
    }

    // Writes an entry of its own, so that what a call logs, or that it logs
    // nothing, shows in the last entry.
    static std::string markLog() {
        // The counter makes each marker unique, so a last entry equal to the marker proves that
        // nothing was logged after it.
        static std::atomic<int> serial{0};
        const std::string marker = "address test marker " + std::to_string(++serial);
        SystemLog::getInstance()->log(SystemLog::LOG_INFORMATION, String::fromUtf8(marker));
        return marker;
    }
    static std::string lastLogEntry() { return SystemLog::getInstance()->lastEntry().toUtf8(); }

    static Rows webUrls() {
        // f_smtp is read as well, so an update that touched another column of the account would
        // show up.
        return kt::query("SELECT f_account, f_web_url, f_smtp FROM t_account ORDER BY f_account_id");
    }

    // The default account name for every test is "enterprise"; the accounts the tests add under
    // that name are the ones expected to get the web address.
    media_test::ScopedEnv defaultAccount{"KELVO_DEFAULT_ACCOUNT", "enterprise"};
    tqDeviceDBManager* mgr = nullptr;
};

// --- Re-addressing ---

TEST_F(ServerAddresses, ReaddressingWritesTheFirstRowOfTheIdentityOnly) {
    for (const Readdressing& r : kReaddressings) {
        SCOPED_TRACE(r.operation);
        // Two rows share ID-1 so that the test can check only one of them is written; ID-2 is the
        // bystander.
        r.addRow("ID-1");
        r.addRow("ID-1");
        r.addRow("ID-2");
        const std::vector<kt::NamedRow> before = addresses(r);

        // An identity that is not stored: nothing changes, nothing is logged.
        const std::string marker = markLog();
        // ID-9 has no row, so the call is expected to change nothing and log nothing.
        r.call(mgr, u"192.0.2.50", u"ID-9");
        EXPECT_EQ(addresses(r), before);
        EXPECT_EQ(lastLogEntry(), marker);

        r.call(mgr, u"192.0.2.50", u"ID-1");
        kt::NamedRow written;
        // The expected row has the new address in every column this method writes.
        for (const std::string& column : r.addressColumns) written[column] = "192.0.2.50";
        const std::vector<kt::NamedRow> after = addresses(r);
        ASSERT_EQ(after.size(), 3u);
        // The test does not fix which ID-1 row is written, only that exactly one of them is.
        EXPECT_EQ((after[0] == written) + (after[1] == written), 1);  // one of the two rows of ID-1
        // The ID-2 row, third in key order, keeps its old address.
        EXPECT_PRED_FORMAT2(kt::sameColumns, after[2], before[2]);
        EXPECT_EQ(lastLogEntry(), marker);
    }
}

TEST_F(ServerAddresses, ReaddressingFailuresAreLoggedNotRaised) {
    for (const Readdressing& r : kReaddressings) {
        SCOPED_TRACE(r.operation);
        r.addRow("ID-1");
        const std::vector<kt::NamedRow> before = addresses(r);
        {
            kt::FailingStatement failing(r.table, "UPDATE", "1");
            const std::string marker = markLog();
            // The failed update must be caught and logged. The entry must name the method and the
            // identity but must not contain the device password.
            EXPECT_NO_THROW(r.call(mgr, u"192.0.2.50", u"ID-1"));
            const std::string entry = lastLogEntry();
            EXPECT_NE(entry, marker);
            EXPECT_NE(entry.find(r.operation), std::string::npos) << entry;
            EXPECT_NE(entry.find("ID-1"), std::string::npos) << entry;
            EXPECT_EQ(entry.find(kDevicePassword), std::string::npos) << entry;
        }
        // The refused update leaves every address as it was.
        EXPECT_EQ(addresses(r), before);
        {
            // A failing lookup is no absent row: it is logged too.
            kt::MissingTable missing(r.table);
            const std::string marker = markLog();
            // Without the table the lookup itself fails; this must be logged as well, not treated
            // as a missing row.
            EXPECT_NO_THROW(r.call(mgr, u"192.0.2.50", u"ID-1"));
            EXPECT_NE(lastLogEntry().find(r.operation), std::string::npos) << lastLogEntry();
        }
        EXPECT_EQ(addresses(r), before);
    }
}

// A lost lock conflict is not logged and forgotten: it reaches the caller
// as the server raised it, and the row keeps its address.
TEST_F(ServerAddresses, ALostLockConflictPassesOnUnlogged) {
    // Held row locks only make another session wait where they are not per node.
    if (!kt::HeldRows::possible()) GTEST_SKIP() << "row locks are per node on a cluster";
    kt::addAccount("enterprise");
    struct Call {
        const char* operation;
        const char* table;
        std::function<void()> call;
    };
    // The web-address call is checked together with the four re-addressing calls.
    std::vector<Call> calls{{"setAccountWebAddr", "t_account", [&] { mgr->setAccountWebAddr(u"192.0.2.10"); }}};
    for (const Readdressing& r : kReaddressings) {
        r.addRow("ID-1");
        // Captures the element of the static table by reference, which stays valid after the loop.
        calls.push_back({r.operation, r.table, [&] { r.call(mgr, u"192.0.2.50", u"ID-1"); }});
    }
    // A snapshot of all tables, compared once every call has timed out.
    const kt::TableRows before = kt::everyRow();
    for (const Call& c : calls) {
        SCOPED_TRACE(c.operation);
        // Keeps every row of the table locked while the call runs, so the call has to wait until
        // it times out.
        kt::HeldRows held(db, c.table, "TRUE");
        const std::string marker = markLog();
        try {
            c.call();
            ADD_FAILURE() << "no exception";
        } catch (const tqorm::tqORMException& e) {
            // Only a lock-wait timeout counts; any other ORM error means the conflict surfaced
            // some other way.
            EXPECT_EQ(e.getErrorId(), tqorm::TQ_ERR_LOCK_WAIT_TIMEOUT) << e.toString().toUtf8();
        }
        // The timeout goes to the caller and is not logged.
        EXPECT_EQ(lastLogEntry(), marker);
    }
    EXPECT_EQ(kt::rowDifferences(before, kt::everyRow()), "");
}

// --- Web address ---

TEST_F(ServerAddresses, WebAddressOfTheDefaultAccount) {
    kt::addAccount("enterprise");
    kt::addAccount("other");
    // A second account with the default name; the test expects both to get the URL while "other"
    // keeps NULL.
    kt::addAccount("enterprise");  // every account of the name
    // Gives every account a mail server, so the expected rows show that this column is left alone.
    kt::exec("UPDATE t_account SET f_smtp = 'mail.example.com'");
    const struct {
        const char* address;
        const char* url;
    } cases[] = {
        {"backup.example.com", "http://backup.example.com:9800"},
        {"192.0.2.10", "http://192.0.2.10:9800"},
        {"Host-7", "http://Host-7:9800"},
        {"2001:db8::5", "http://[2001:db8::5]:9800"},
        {"[fe80::1]", "http://[fe80::1]:9800"},
        {"::ffff:192.0.2.1", "http://[::ffff:192.0.2.1]:9800"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        mgr->setAccountWebAddr(String::fromUtf8(c.address));
        EXPECT_EQ(webUrls(), (Rows{{"enterprise", c.url, "mail.example.com"},
                                   {"other", "NULL", "mail.example.com"},
                                   {"enterprise", c.url, "mail.example.com"}}));
    }

    // No account of the default server's name: nothing changes, no error.
    const Rows before = webUrls();
    // Points the default name at an account that does not exist; the call must then neither write
    // nor throw.
    media_test::ScopedEnv elsewhere{"KELVO_DEFAULT_ACCOUNT", "nobody"};
    mgr->setAccountWebAddr(u"192.0.2.99");
    EXPECT_EQ(webUrls(), before);
}

TEST_F(ServerAddresses, OnlyHostNamesAndIpAddressesMakeAWebAddress) {
    kt::addAccount("enterprise");
    mgr->setAccountWebAddr(u"good.example.com");
    const Rows before = webUrls();
    // Refused: quotes, spaces inside or at either end, the empty string, ports, paths, schemes,
    // non-ASCII text, brackets around a name, malformed or zoned IPv6, backslashes and semicolons.
    const char* const refused[] = {
        "a'b",
        "a b",
        " host",
        "host ",
        "a\"b",
        "",
        "host:8080",
        "host/path",
        "http://host",
        "x', f_password = 'y",
        "h\xc3\xa9st",
        "[host]",
        "[2001:db8::5",
        "2001:db8::zz",
        "fe80::1%eth0",
        "a\\b",
        "h;x",
    };
    for (const char* address : refused) {
        SCOPED_TRACE(address);
        kt::expectCatalogueError([&] { mgr->setAccountWebAddr(String::fromUtf8(address)); },
                                 u"IDS_INVALID_WEB_ADDRESS");
    }
    // Too long for the web address column.
    kt::expectCatalogueError([&] { mgr->setAccountWebAddr(String::fromUtf8(std::string(240, 'a'))); },
                             u"IDS_INVALID_WEB_ADDRESS");
    // None of the refused addresses changed the stored URL.
    EXPECT_EQ(webUrls(), before);
    mgr->setAccountWebAddr(String::fromUtf8(std::string(238, 'a')));  // exactly fits
    EXPECT_EQ(kt::scalar("SELECT CHAR_LENGTH(f_web_url) FROM t_account"), "250");
}

TEST_F(ServerAddresses, AFailingWebAddressUpdateIsLoggedNotRaised) {
    kt::addAccount("enterprise");
    kt::FailingStatement failing("t_account", "UPDATE", "1");
    const std::string marker = markLog();
    // A failing update is expected to be logged under the method's name and the account's name,
    // not thrown.
    EXPECT_NO_THROW(mgr->setAccountWebAddr(u"192.0.2.10"));
    const std::string entry = lastLogEntry();
    EXPECT_NE(entry.find("setAccountWebAddr"), std::string::npos) << entry;
    EXPECT_NE(entry.find("enterprise"), std::string::npos) << entry;
    // The failed update leaves the web address NULL.
    EXPECT_EQ(kt::scalar("SELECT f_web_url FROM t_account"), "NULL");
}

}  // namespace
