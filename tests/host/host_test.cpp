// The sample host against the private server: it reads console.config from
// the library's directory, connects, creates the schema and the managers.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "kelvo_test/database.h"
#include "kelvo_test/library_config.h"

namespace {

namespace fs = std::filesystem;

struct CommandResult {
    int status;
    std::string output;
};

CommandResult run(const std::string& command) {
    CommandResult r{-1, {}};
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) return r;
    char buf[512];
    while (fgets(buf, sizeof(buf), p) != nullptr) r.output += buf;
    int rc = pclose(p);
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return r;
}

const fs::path kLibDir(KELVO_RESOURCE_DIR);
const std::string kHost = (kLibDir / ".." / "bin" / "kelvo-host").string();
const std::string kSchema = (kLibDir / ".." / "bin" / "kelvo-schema").string();

// console.config lives beside the library: keep what was there.
class Host : public ::testing::Test {
protected:
    void SetUp() override {
        settings = &kelvo::test::dbSettings();  // exports the account settings to the host
        kelvo::test::exec("DROP DATABASE IF EXISTS tn_xim_1_3");
        kelvo::test::exec("CREATE DATABASE tn_xim_1_3 CHARACTER SET utf8mb4");
    }
    void writeConfig() {
        std::ofstream(file) << "<config><property name=\"dbServerPort\"><value>" << settings->port
                            << "</value></property><property name=\"dbServerIpAddress\"><value>127.0.0.1"
                               "</value></property></config>";
    }

    kelvo::test::SavedLibraryConfig savedConfig;
    const kelvo::test::DbSettings* settings = nullptr;
    fs::path file = savedConfig.path();
};

TEST_F(Host, ConnectsCreatesTheSchemaAndTheManagers) {
    writeConfig();
    CommandResult first = run("'" + kHost + "'");
    EXPECT_EQ(first.status, 0) << first.output;
    for (const char* line : {"registered library: kelvo", "initialised", "connected to the database tn_xim_1_3",
                             "created the schema", "created 19 managers", "deleted the managers",
                             "closed the connection", "released"}) {
        EXPECT_NE(first.output.find(line), std::string::npos) << line << "\n" << first.output;
    }
    // The second run finds the schema in place.
    CommandResult second = run("'" + kHost + "'");
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_NE(second.output.find("the database already has"), std::string::npos) << second.output;
}

TEST_F(Host, ReportsAMissingConfigurationFile) {
    fs::remove(file);
    CommandResult r = run("'" + kHost + "'");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find(file.lexically_normal().string()), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("released"), std::string::npos) << r.output;
}

TEST(Schema, PrintsTheTablesWithTheirIndexes) {
    CommandResult r = run("'" + kSchema + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    for (const char* text : {"CREATE TABLE IF NOT EXISTS `t_user` (",
                             "  KEY `ix_f_account_id_f_user` (`f_account_id`, `f_user`)\n",
                             ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;\n"}) {
        EXPECT_NE(r.output.find(text), std::string::npos) << text;
    }
}

}  // namespace
