// The default connection against the private server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "core/config.h"
#include "core/library.h"
#include "corra/exception.h"
#include "kelvo_test/catalogue.h"
#include "kelvo_test/database.h"
#include "kelvo_test/library_config.h"
#include "relmap/database.h"
#include "relmap/exception.h"

namespace {

using cpp::lang::String;

// Writes console.config into the library's directory (the only place
// createDatabaseConnection reads) and puts back what was there.
class DefaultConnection : public kelvo::test::CatalogueTest {
protected:
    void SetUp() override {
        const auto& db = kelvo::test::dbSettings();  // also exports the account settings
        kelvo::test::exec("CREATE DATABASE IF NOT EXISTS tn_xim_1_3 CHARACTER SET utf8mb4");
        user = db.user;
        password = db.password;
        port = db.port;
        CatalogueTest::SetUp();
    }
    void TearDown() override {
        tqorm::tqDatabase::deleteInstance();
        setenv("KELVO_DB_USER", user.c_str(), 1);
        setenv("KELVO_DB_PASSWORD", password.c_str(), 1);
        CatalogueTest::TearDown();
    }

    void configure(const std::string& address, unsigned portValue) {
        tqConfigInfo info;
        info.version = String(u"ignored");
        info.dbServerIpAddress = String::fromUtf8(address);
        info.dbServerPort = static_cast<uint16_t>(portValue);
        saveConfigInfo(info, String::EMPTY);
    }

    // The message of what createDatabaseConnection raises; it must never
    // hold the password.
    std::string failure() {
        try {
            createDatabaseConnection();
        } catch (const cpp::lang::Exception& e) {
            const std::string text = e.toString().toUtf8();
            EXPECT_EQ(text.find(password), std::string::npos) << text;
            return text;
        }
        ADD_FAILURE() << "connected";
        return {};
    }

    std::string user, password;
    unsigned port = 0;
    const kelvo::test::SavedLibraryConfig config;
};

TEST_F(DefaultConnection, OpensTheDefaultDatabase) {
    configure("127.0.0.1", port);
    tqorm::tqDatabase* db = createDatabaseConnection();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(tqorm::tqDatabase::getInstance(), db);
    std::vector<tqorm::tqRecord> rows;
    db->execute(String(u"SELECT DATABASE()"), &rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].toString(0), String(u"tn_xim_1_3"));
    deleteDatabaseConnection();
    EXPECT_EQ(tqorm::tqDatabase::getInstance(), nullptr);
}

TEST_F(DefaultConnection, AccountSettingsAreCheckedAndNeverShown) {
    configure("127.0.0.1", port);
    unsetenv("KELVO_DB_PASSWORD");
    EXPECT_NE(failure().find("KELVO_DB_PASSWORD"), std::string::npos);

    setenv("KELVO_DB_PASSWORD", (password + ",database=mysql").c_str(), 1);
    EXPECT_NE(failure().find("KELVO_DB_PASSWORD"), std::string::npos);

    setenv("KELVO_DB_PASSWORD", password.c_str(), 1);
    setenv("KELVO_DB_USER", "", 1);
    EXPECT_NE(failure().find("KELVO_DB_USER"), std::string::npos);

    setenv("KELVO_DB_USER", (user + "=x").c_str(), 1);
    EXPECT_NE(failure().find("KELVO_DB_USER"), std::string::npos);

    // A wrong password is the server's refusal, which names no password.
    setenv("KELVO_DB_USER", user.c_str(), 1);
    setenv("KELVO_DB_PASSWORD", "wrong-secret-value", 1);
    const std::string refused = failure();
    EXPECT_EQ(refused.find("wrong-secret-value"), std::string::npos);
    EXPECT_EQ(tqorm::tqDatabase::getInstance(), nullptr);
}

TEST_F(DefaultConnection, AddressMayNotRewriteTheConnectionText) {
    configure("127.0.0.1,database=mysql", port);
    EXPECT_NE(failure().find("dbServerIpAddress"), std::string::npos);
}

// A port the file does not give as a number from 1 to 65535 is never
// connected to: not cut to its low 16 bits (85086 would be 19550), not left
// to the connection text's own check.
TEST_F(DefaultConnection, BadOrMissingPortIsRefusedBeforeConnecting) {
    const std::string address = "<property name=\"dbServerIpAddress\"><value>127.0.0.1</value></property>";
    const std::string bodies[] = {
        "<property name=\"dbServerPort\"><value>" + std::to_string(port + 65536) + "</value></property>" + address,
        "<property name=\"dbServerPort\"><value>85086</value></property>" + address,
        address,
    };
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body);
        std::ofstream(config.path()) << "<config>" << body << "</config>";
        const std::string message = failure();
        EXPECT_NE(message.find(config.path().lexically_normal().string()), std::string::npos) << message;
        EXPECT_NE(message.find("dbServerPort"), std::string::npos) << message;
        EXPECT_EQ(tqorm::tqDatabase::getInstance(), nullptr);
    }
}

}  // namespace
