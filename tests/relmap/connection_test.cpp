// The process's database: the connection text, what a failed connection
// reports (never the password), server errors, and recovery after the
// server dropped the layer's connections.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "relmap_fixture.h"

namespace relmap_test {
namespace {

using namespace tqorm;
namespace kt = kelvo::test;

// A port on 127.0.0.1 on which nothing listens: bound once, then closed.
unsigned closedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    unsigned port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

// Every test here starts without a database in the process.
class Connecting : public ::testing::Test {
protected:
    void SetUp() override { tqDatabase::deleteInstance(); }
};

TEST_F(Connecting, BadConnectionsRaiseWithoutThePassword) {
    const kt::DbSettings& s = kt::dbSettings();
    const std::string host = "host=" + s.host;
    const std::string port = "port=" + std::to_string(s.port);
    const std::string user = "user=" + s.user;
    const std::string database = "database=" + s.database;
    // Distinctive pieces: none of them may show up in any message.
    const std::string secret = "Sekr3t-Pa55-xyzzy";
    const std::vector<std::string> secretPieces = {secret, "Sekr3t", "Pa55", "xyzzy", s.password};
    const std::string password = "password=" + secret;
    const std::string realPassword = "password=" + s.password;
    const unsigned refusedPort = closedPort();
    ASSERT_NE(0u, refusedPort);

    struct Case {
        const char* label;
        std::string text;
        int errorId;        // 0: any client error (2000..2999)
        const char* words;  // a part of the message, or null
    };
    const std::vector<Case> cases = {
        {"unknown key", host + "," + port + "," + user + "," + password + "," + database + ",colour=blue",
         TQ_ERR_CONNECTION, "unknown key"},
        {"key named twice", host + "," + user + "," + port + "," + user + "," + password, TQ_ERR_CONNECTION, "user"},
        {"password named twice", host + "," + port + "," + user + "," + password + "," + password,
         TQ_ERR_CONNECTION, "password"},
        {"no user", host + "," + port + "," + password + "," + database, TQ_ERR_CONNECTION, "user"},
        {"empty user", host + "," + port + ",user=," + password, TQ_ERR_CONNECTION, "user"},
        {"empty text", "", TQ_ERR_CONNECTION, nullptr},
        {"entry without =", host + "," + port + "," + user + "," + "password=Sekr3t,Pa55-xyzzy", TQ_ERR_CONNECTION,
         nullptr},
        {"port not a number", host + ",port=xyzzy," + user + "," + password, TQ_ERR_CONNECTION, "port"},
        {"port 0", host + ",port=0," + user + "," + password, TQ_ERR_CONNECTION, "port"},
        {"port too large", host + ",port=65536," + user + "," + password, TQ_ERR_CONNECTION, "port"},
        {"port empty", host + ",port=," + user + "," + password, TQ_ERR_CONNECTION, "port"},
        {"port negative", host + ",port=-1," + user + "," + password, TQ_ERR_CONNECTION, "port"},
        {"port with trailing text", host + ",port=33061x," + user + "," + password, TQ_ERR_CONNECTION, "port"},
        {"refused connection", host + ",port=" + std::to_string(refusedPort) + "," + user + "," + password, 0,
         nullptr},
        {"wrong password", host + "," + port + "," + user + "," + password + "," + database, 1045, "Access denied"},
        {"unknown user", host + "," + port + ",user=nobody_here," + password, 1045, "Access denied"},
        {"unknown database", host + "," + port + "," + user + "," + realPassword + ",database=rm_no_such_db", 1049,
         "rm_no_such_db"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto e = ormError([&] { tqDatabase::createInstance(u"mysql", u16(c.text)); });
        EXPECT_EQ(nullptr, tqDatabase::getInstance());
        if (!e) continue;
        const std::string message = u8(e->getMessage());
        const std::string what = e->what();
        if (c.errorId == 0) {
            EXPECT_GE(e->getErrorId(), 2000) << what;
            EXPECT_LT(e->getErrorId(), 3000) << what;
        } else {
            EXPECT_EQ(c.errorId, e->getErrorId()) << what;
        }
        if (c.words != nullptr) {
            EXPECT_NE(std::string::npos, message.find(c.words)) << message;
        }
        for (const std::string& piece : secretPieces) {
            EXPECT_EQ(std::string::npos, message.find(piece)) << message;
            EXPECT_EQ(std::string::npos, what.find(piece)) << what;
        }
    }
}

TEST_F(Connecting, OneDatabasePerProcess) {
    const String text = u16(kt::connectionText());
    for (const char16_t* type : {u"oracle", u"", u"MYSQL", u"mysql "}) {
        SCOPED_TRACE(u8(type));
        const auto e = ormError([&] { tqDatabase::createInstance(type, text); });
        if (e) {
            EXPECT_EQ(TQ_ERR_CONNECTION, e->getErrorId());
        }
        EXPECT_EQ(nullptr, tqDatabase::getInstance());
    }

    tqDatabase* first = tqDatabase::createInstance(u"mysql", text);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ("mysql", u8(first->getType()));
    EXPECT_EQ(first, tqDatabase::getInstance());
    // The process's database is returned as it is, whatever the second text says.
    EXPECT_EQ(first, tqDatabase::createInstance(u"mysql", u"garbage"));
    std::vector<tqRecord> rows;
    first->execute(u"SELECT 1", &rows);
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(1, rows[0].toInt(0));

    // Keys in any order, blanks around keys.
    const kt::DbSettings& s = kt::dbSettings();
    tqDatabase::deleteInstance();
    tqDatabase::deleteInstance();  // harmless when there is none
    EXPECT_EQ(nullptr, tqDatabase::getInstance());
    tqDatabase* second = tqDatabase::createInstance(
        u"mysql", u16("database=" + s.database + ", password=" + s.password + ",user=" + s.user +
                      ",port=" + std::to_string(s.port) + ",host=" + s.host));
    ASSERT_NE(nullptr, second);
    rows.clear();
    second->execute(u"SELECT DATABASE()", &rows);
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(s.database, u8(rows[0].toString(0)));

    EXPECT_TRUE(ormError([] { tqTransaction t(nullptr); }));
}

// A socket alone names the server: no TCP address is tried instead.
TEST_F(Connecting, ThroughTheSocket) {
    const kt::DbSettings& s = kt::dbSettings();
    if (s.socket.empty()) GTEST_SKIP() << "the test server has no socket";
    tqDatabase* d = tqDatabase::createInstance(
        u"mysql", u16("socket=" + s.socket + ",user=" + s.user + ",password=" + s.password + ",database=" + s.database));
    ASSERT_NE(nullptr, d);
    std::vector<tqRecord> rows;
    d->execute(u"SELECT CURRENT_USER(), DATABASE()", &rows);
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(s.user + "@localhost", u8(rows[0].toString(0)));
    EXPECT_EQ(s.database, u8(rows[0].toString(1)));
}

// Kills every connection the layer holds to this executable's database, on
// whichever node of a cluster it is (a single server is one node). Returns
// how many there were.
std::size_t killLayerConnections() {
    const kt::DbSettings& s = kt::dbSettings();
    // The support library's own connection is not the layer's: it is the one
    // with this id on the node with this port.
    const auto self = kt::query("SELECT @@port, CONNECTION_ID()").at(0);
    std::size_t killed = 0;
    for (const kt::DbSettings& node : kt::serverNodes()) {
        std::string others = "SELECT ID FROM information_schema.PROCESSLIST WHERE DB = '" + s.database +
                             "' AND USER = '" + s.user + "'";
        if (std::to_string(node.port) == self[0]) others += " AND ID <> " + self[1];
        const auto victims = kt::queryNode(node, others);
        for (const auto& row : victims) kt::queryNode(node, "KILL CONNECTION " + row[0]);
        for (int i = 0; i < 200 && !kt::queryNode(node, others).empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        EXPECT_TRUE(kt::queryNode(node, others).empty()) << "port " << node.port;
        killed += victims.size();
    }
    return killed;
}

class LostConnection : public RelmapDb {};

TEST_F(LostConnection, NextStatementRaisesAndTheOneAfterReconnects) {
    // Three connections in the pool: three threads inside a transaction at once.
    std::atomic<int> started{0};
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back([&] {
            try {
                tqTransaction tx(db());
                db()->execute(u"SELECT 1", nullptr);
                ++started;
                while (started < 3) std::this_thread::yield();
                tx.commit();
            } catch (const std::exception&) {
                ++failures;
                ++started;  // the others must not wait for this one
            }
        });
    }
    for (auto& t : threads) t.join();
    ASSERT_EQ(0, failures.load());
    ASSERT_GE(killLayerConnections(), 3u);

    // The statement right after the loss raises a lost-connection error -
    // unless the pool found the connection dead before using it, which it
    // checks once a connection has been idle for a while. Either way it never
    // claims a success that did not happen.
    const auto lostOrChecked = [](const std::function<void()>& statement) {
        try {
            statement();
            return 1;
        } catch (const tqORMException& e) {
            EXPECT_TRUE(e.getErrorId() == 1927 || (e.getErrorId() >= 2000 && e.getErrorId() < 3000)) << e.what();
            return 0;
        }
    };
    int stored = lostOrChecked([] { addItem(u"lost", 1); });

    const int64_t id = addItem(u"after", 2);
    ItemTable t(db());
    t.id.setValue(id);
    t.get();
    EXPECT_EQ("after", u8(t.name.getValue().text));
    EXPECT_EQ(std::to_string(stored + 1), scalar("SELECT COUNT(*) FROM rm_item"));

    // A transaction after a loss works as well.
    killLayerConnections();
    lostOrChecked([] { db()->execute(u"SELECT 1", nullptr); });
    {
        tqTransaction tx(db());
        addItem(u"in a transaction", 3);
        tx.commit();
    }
    EXPECT_EQ(std::to_string(stored + 2), scalar("SELECT COUNT(*) FROM rm_item"));
}

}  // namespace
}  // namespace relmap_test
