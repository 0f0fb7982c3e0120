// The sample host against the private server: it reads console.config from
// the library's directory, connects, creates the schema and the managers,
// walks the main road (accounts, log-in, storage, clients, a job, its
// execution with the history export, console logs, retention) and finds
// what exists on a second run.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kelvo_test/database.h"
#include "kelvo_test/files.h"
#include "kelvo_test/library_config.h"

namespace {

namespace fs = std::filesystem;

// Outcome of one shell command: the exit status, or -1 when the command could not be started or
// did not exit normally, and everything it wrote.
struct CommandResult {
    int status;
    std::string output;
};

CommandResult run(const std::string& command) {
    CommandResult r{-1, {}};
    // Appending 2>&1 merges stderr into the captured text, so the tests can search the host's
    // error messages along with its normal lines.
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) return r;
    // fgets reads at most 511 characters at a time, so a longer line arrives in pieces; appending
    // every piece rebuilds the output whole.
    char buf[512];
    while (fgets(buf, sizeof(buf), p) != nullptr) r.output += buf;
    int rc = pclose(p);
    // A process ended by a signal has no exit code, so it reports -1 like a failed popen, and a
    // test expecting 0, 1 or 2 fails.
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return r;
}

// The tools sit in bin beside the library's directory; every command wraps these paths in single
// quotes so that a space in them stays within one shell word.
const fs::path kLibDir(KELVO_RESOURCE_DIR);
const std::string kHost = (kLibDir / ".." / "bin" / "kelvo-host").string();
const std::string kSchema = (kLibDir / ".." / "bin" / "kelvo-schema").string();

// The fixture exports this as KELVO_DEMO_ADMIN_PASSWORD, and kEffects checks MD5 of the same
// literal, so changing one means changing the other.
const char kAdminPassword[] = "Host-test-pw-5521";

// console.config lives beside the library: keep what was there.
class Host : public ::testing::Test {
protected:
    void SetUp() override {
        settings = &kelvo::test::dbSettings();  // exports the account settings to the host
        // Every test starts from an empty tn_xim_1_3, the database the host reports connecting to,
        // so counts and "created the schema" do not depend on earlier tests.
        kelvo::test::exec("DROP DATABASE IF EXISTS tn_xim_1_3");
        kelvo::test::exec("CREATE DATABASE tn_xim_1_3 CHARACTER SET utf8mb4");
    }
    void writeConfig() {
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before the host is run; only the port varies, and the address is always
        // loopback.
        std::ofstream(file) << "<config><property name=\"dbServerPort\"><value>" << settings->port
                            << "</value></property><property name=\"dbServerIpAddress\"><value>127.0.0.1"
                               "</value></property></config>";
    }

    kelvo::test::SavedLibraryConfig savedConfig;
    kelvo::test::ScopedEnv password{"KELVO_DEMO_ADMIN_PASSWORD", kAdminPassword};
    const kelvo::test::DbSettings* settings = nullptr;
    // Members initialise in declaration order, so savedConfig exists before its path is read here;
    // moving this field above savedConfig would read an unconstructed object.
    fs::path file = savedConfig.path();
};

TEST_F(Host, ConnectsCreatesTheSchemaAndTheManagers) {
    writeConfig();
    CommandResult first = run("'" + kHost + "'");
    EXPECT_EQ(first.status, 0) << first.output;
    // Each line is only searched for anywhere in the output; their order is not checked.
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
    // Without writeConfig and with the file removed, the host must fail at reading console.config.
    fs::remove(file);
    CommandResult r = run("'" + kHost + "'");
    EXPECT_NE(r.status, 0);
    // The message must name the path in its normalised form, so a path that holds ".." segments
    // still matches.
    EXPECT_NE(r.output.find(file.lexically_normal().string()), std::string::npos) << r.output;
    // Even after the failure the library is still released.
    EXPECT_NE(r.output.find("released"), std::string::npos) << r.output;
}

// Like kelvo-schema, the host takes no argument: any one prints the usage
// and ends with status 2 before the library reads console.config, so the
// database is not connected to, and nothing is written.
TEST_F(Host, AnyArgumentPrintsTheUsageAndTouchesNothing) {
    writeConfig();
    const std::string tables = "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = 'tn_xim_1_3'";
    // "run now" reaches the host as two arguments, so several arguments are covered as well as
    // one.
    for (const char* arguments : {"--help", "-h", "run now"}) {
        SCOPED_TRACE(arguments);
        const CommandResult r = run("'" + kHost + "' " + arguments);
        EXPECT_EQ(r.status, 2) << r.output;
        // rfind with position 0 only matches at the start, so this checks that the output begins
        // with the usage line.
        EXPECT_EQ(r.output.rfind("usage: kelvo-host\n", 0), 0u) << r.output;
        EXPECT_EQ(r.output.find("registered library"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("connected"), std::string::npos) << r.output;
        // The table count stays 0 after each call because SetUp left the database empty and no
        // argument run may create a table.
        EXPECT_EQ(kelvo::test::scalar(tables), "0");
    }
    // Not even console.config is looked for.
    fs::remove(file);
    const CommandResult r = run("'" + kHost + "' --help");
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_EQ(r.output.find("console.config does not exist"), std::string::npos) << r.output;
}

// The initial password of new users is needed where the host creates users:
// on an empty database. On one it filled before, the host runs without it.
TEST_F(Host, NeedsTheInitialPasswordOnlyOnAnEmptyDatabase) {
    writeConfig();
    {
        // The variable is unset only inside this block; the run after it uses the environment the
        // test was started with.
        kelvo::test::ScopedEnv unset("KELVO_INITIAL_PASSWORD", nullptr);
        const CommandResult empty = run("'" + kHost + "'");
        EXPECT_EQ(empty.status, 1) << empty.output;
        EXPECT_NE(empty.output.find("KELVO_INITIAL_PASSWORD"), std::string::npos) << empty.output;
    }
    // The failed run may have written part of the schema, so the database is made empty again
    // before the run that fills it.
    kelvo::test::exec("DROP DATABASE tn_xim_1_3");
    kelvo::test::exec("CREATE DATABASE tn_xim_1_3 CHARACTER SET utf8mb4");
    const CommandResult first = run("'" + kHost + "'");
    ASSERT_EQ(first.status, 0) << first.output;
    // From here to the end of the test the variable stays unset, so the second run proves that a
    // filled database needs no initial password.
    kelvo::test::ScopedEnv unset("KELVO_INITIAL_PASSWORD", nullptr);
    const CommandResult again = run("'" + kHost + "'");
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_NE(again.output.find("the database already has"), std::string::npos) << again.output;
    EXPECT_NE(again.output.find("logged in as admin of acme"), std::string::npos) << again.output;
}

// The first line of a file ("" when there is none).
std::string firstLine(const std::string& path) {
    const std::string all = kelvo::test::readFile(path);
    // When there is no newline, find gives npos and substr takes the text to its end, so a
    // one-line file comes back whole.
    return all.substr(0, all.find('\n'));
}

std::string scalar(const std::string& sql) { return kelvo::test::scalar(sql); }

// The rows of the host's database that each run leaves: what the scenario
// creates stays single on the second run, what happens (an execution, its
// messages and report, the console logs) adds up.
struct Effect {
    // Label printed when a query's value differs from what was expected.
    const char* what;
    // Must yield a single value; GROUP_CONCAT with ORDER BY keeps lists in a fixed order from run
    // to run.
    const char* sql;
    // Expected value after the first run on an empty database.
    const char* afterFirst;
    // Expected value after a second run on the same database: equal to afterFirst for what is
    // created, larger for what each run adds.
    const char* afterSecond;
};
// Each run adds one execution, two messages, one body report and three logs of kinds 0, 1 and 2;
// ordering by f_log_id keeps the second run's three logs after the first run's three.
const Effect kEffects[] = {
    {"accounts", "SELECT GROUP_CONCAT(f_account ORDER BY f_account) FROM tn_xim_1_3.t_account", "acme,enterprise",
     "acme,enterprise"},
    {"users of the tenant",
     "SELECT GROUP_CONCAT(u.f_user ORDER BY u.f_user) FROM tn_xim_1_3.t_user u JOIN tn_xim_1_3.t_account a "
     "ON a.f_account_id = u.f_account_id WHERE a.f_account = 'acme'",
     "admin,alice,audit,system", "admin,alice,audit,system"},
    {"the admin's password and log-in code",
     "SELECT COUNT(*) FROM tn_xim_1_3.t_user u JOIN tn_xim_1_3.t_account a ON a.f_account_id = u.f_account_id "
     "WHERE a.f_account = 'acme' AND u.f_user = 'admin' AND u.f_password = MD5('Host-test-pw-5521') "
     "AND u.f_login_code <> '' AND u.f_login_time > 0",
     "1", "1"},
    {"clients on line, by group",
     "SELECT GROUP_CONCAT(CONCAT(g.f_group, ':', c.f_client_name, ':', c.f_status) ORDER BY c.f_client_name) "
     "FROM tn_xim_1_3.t_client c JOIN tn_xim_1_3.t_client_group g ON g.f_client_group_id = c.f_client_group_id",
     "Default client group:alice-laptop:1,Servers:db-01:1,Servers:web-01:1",
     "Default client group:alice-laptop:1,Servers:db-01:1,Servers:web-01:1"},
    {"the laptop bound to alice",
     "SELECT COUNT(*) FROM tn_xim_1_3.t_client c JOIN tn_xim_1_3.t_user u ON u.f_user_id = c.f_user_bind_id "
     "JOIN tn_xim_1_3.t_user_client b ON b.f_user_id = u.f_user_id AND b.f_client_id = c.f_client_id "
     "WHERE c.f_client_name = 'alice-laptop' AND u.f_user = 'alice' AND b.f_bind = 1",
     "1", "1"},
    {"media server and medium",
     "SELECT GROUP_CONCAT(CONCAT(s.f_host_name, ':', m.f_name)) FROM tn_xim_1_3.t_media_svr s "
     "JOIN tn_xim_1_3.t_media m ON m.f_media_svr_id = s.f_media_svr_id",
     "media-01:store-1", "media-01:store-1"},
    {"the job with its strategy, source and media server",
     "SELECT GROUP_CONCAT(CONCAT(j.f_job_name, ':', st.f_strategy_name, ':', d.f_full_path, ':', s.f_host_name)) "
     "FROM tn_xim_1_3.t_job j JOIN tn_xim_1_3.t_strategy st ON st.f_strategy_id = j.f_strategy_id "
     "JOIN tn_xim_1_3.t_data_source d ON d.f_job_id = j.f_job_id "
     "JOIN tn_xim_1_3.t_media_svr s ON s.f_media_svr_id = j.f_media_svr_id",
     "Web files:Daily:/var/www:media-01", "Web files:Daily:/var/www:media-01"},
    {"the strategy's daily plan",
     "SELECT COUNT(*) FROM tn_xim_1_3.t_strategy_plan WHERE f_plan_type = 0 AND f_repeat_day = 1", "1", "1"},
    {"executions",
     "SELECT GROUP_CONCAT(CONCAT(f_name, ':', f_type, ':', f_result)) FROM tn_xim_1_3.t_execute",
     "Web files:backup:1", "Web files:backup:1,Web files:backup:1"},
    {"execution messages", "SELECT COUNT(*) FROM tn_xim_1_3.t_execute_export", "2", "4"},
    {"body reports", "SELECT COUNT(*) FROM tn_xim_1_3.t_exec_report WHERE f_exec_body_name = 'web-01'", "1", "2"},
    {"console logs by kind",
     "SELECT GROUP_CONCAT(f_log_type ORDER BY f_log_id) FROM tn_xim_1_3.t_log", "0,1,2", "0,1,2,0,1,2"},
};

TEST_F(Host, WalksTheMainRoadAndFindsWhatExistsOnASecondRun) {
    writeConfig();
    // The host writes history.xml and history.txt into its working directory, so each run changes
    // into a temporary directory that the test then reads.
    kelvo::test::TempDir workDir("kelvo-host");
    const std::string command = "cd '" + workDir.path() + "' && '" + kHost + "'";
    // "\\" is a single backslash, so the prologue must hold exports\history.xsl literally; the
    // text ends at the opening of the total element.
    const std::string xmlStart =
        "<?xml version='1.0' encoding='UTF-8'?><?xml-stylesheet type=\"text/xsl\" href=\"exports\\history.xsl\"?>"
        "<executes><total>";

    // Both runs use the same database without a reset in between, so the second one meets
    // everything the first one made.
    for (int runNumber = 1; runNumber <= 2; ++runNumber) {
        SCOPED_TRACE("run " + std::to_string(runNumber));
        const CommandResult r = run(command);
        ASSERT_EQ(r.status, 0) << r.output;
        for (const char* line : {"logged in as admin of acme", "permission JOB_CREATE granted",
                                 "client tree: 3 clients in 2 groups", "<name>Servers</name>",
                                 "placed on media-01", "exported to history.xml and history.txt",
                                 "deleted the managers", "closed the connection", "released"}) {
            EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
        }
        // The fixture's password must not show up anywhere in what the host prints.
        EXPECT_EQ(r.output.find(kAdminPassword), std::string::npos) << "the password is never printed";
        EXPECT_NE(r.output.find(runNumber == 1 ? "created the schema" : "the database already has"),
                  std::string::npos)
            << r.output;
        // Each count agrees with its noun.
        const char* const firstRun[] = {"with 1 medium at", "history: 1 execution exported",
                                        "history.txt:\n", "admin's user log, 1 entry in all:\n"};
        const char* const secondRun[] = {"with 1 medium at", "history: 2 executions exported",
                                         "history.txt:\n", "admin's user log, 2 entries in all, newest first:\n"};
        // Only the export count and the log heading change between runs: one execution and one
        // entry, then two of each in plural form.
        for (const char* line : runNumber == 1 ? firstRun : secondRun) {
            EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
        }
        for (const Effect& e : kEffects) {
            EXPECT_EQ(scalar(e.sql), runNumber == 1 ? e.afterFirst : e.afterSecond) << e.what;
        }
        // The export counts every execution of the run so far; the text form
        // has one line per execution.
        EXPECT_EQ(firstLine(workDir.file("history.xml")).substr(0, xmlStart.size() + 2),
                  xmlStart + std::to_string(runNumber) + "<");
        // The text export's first line must start with the job name, its type and the result word.
        EXPECT_EQ(firstLine(workDir.file("history.txt")).rfind("Web files backup Succeeded 20", 0), 0u)
            << firstLine(workDir.file("history.txt"));
    }
}

TEST_F(Host, StopsAtTheFirstErrorWithoutTheAdministratorsPassword) {
    writeConfig();
    // Overrides the password the fixture exported, for this test only.
    kelvo::test::ScopedEnv noPassword("KELVO_DEMO_ADMIN_PASSWORD", nullptr);
    const CommandResult r = run("'" + kHost + "'");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("KELVO_DEMO_ADMIN_PASSWORD"), std::string::npos) << r.output;
    // The host must stop before logging in, yet still release the library.
    EXPECT_EQ(r.output.find("logged in"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("released"), std::string::npos) << r.output;
}

// No fixture here: the schema tool is run without a database of its own being prepared.
TEST(Schema, NamesTheInitialPasswordInItsUsageAndWhenItIsMissing) {
    const CommandResult usage = run("'" + kSchema + "' --help");
    EXPECT_EQ(usage.status, 2) << usage.output;
    EXPECT_EQ(usage.output.rfind("usage: KELVO_INITIAL_PASSWORD=", 0), 0u) << usage.output;

    kelvo::test::ScopedEnv unset("KELVO_INITIAL_PASSWORD", nullptr);
    const CommandResult missing = run("'" + kSchema + "'");
    EXPECT_EQ(missing.status, 1) << missing.output;
    EXPECT_NE(missing.output.find("KELVO_INITIAL_PASSWORD"), std::string::npos) << missing.output;
    // When the variable is missing, no statement is printed at all, so nothing partial can be
    // loaded.
    EXPECT_EQ(missing.output.find("CREATE TABLE"), std::string::npos) << missing.output;
}

TEST(Schema, PrintsTheTablesWithTheirIndexes) {
    // Relies on KELVO_INITIAL_PASSWORD being set in the test's environment; the tool exits with 1
    // without it.
    CommandResult r = run("'" + kSchema + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    // A column, the primary key, the composite key and the table's end, then the same index once
    // more as a separate CREATE INDEX IF NOT EXISTS for tables that already exist.
    for (const char* text : {"CREATE TABLE IF NOT EXISTS `t_user` (",
                             "  `f_code_kind` INT NOT NULL DEFAULT 0,\n  PRIMARY KEY (`f_user_id`),\n",
                             "  KEY `ix_f_account_id_f_user` (`f_account_id`, `f_user`),\n",
                             ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;\n",
                             "CREATE INDEX IF NOT EXISTS `ix_f_account_id_f_user` ON `t_user` (`f_account_id`, "
                             "`f_user`);\n"}) {
        EXPECT_NE(r.output.find(text), std::string::npos) << text;
    }
}

// The printed statements, fed one by one to the test's own database as a
// database client feeds them: a new database takes them without a single
// note, and a table made before one of its indexes was declared gets it.
TEST(Schema, LoadsWithoutANoteAndAddsTheIndexesATableLacks) {
    const CommandResult r = run("'" + kSchema + "'");
    ASSERT_EQ(r.status, 0) << r.output;
    std::vector<std::string> statements;
    // Each statement is cut before its ";\n", and the search restarts after those two characters;
    // end is only assigned inside the condition.
    for (std::size_t begin = 0, end; (end = r.output.find(";\n", begin)) != std::string::npos; begin = end + 2) {
        statements.push_back(r.output.substr(begin, end - begin));
    }
    ASSERT_FALSE(statements.empty());
    // The output must end exactly with ";\n", or text after the last statement would be missed by
    // the split.
    ASSERT_EQ(r.output.rfind(";\n") + 2, r.output.size()) << "text after the last statement";
    // The notes and warnings each statement left, with the statement's start.
    const auto load = [&statements] {
        std::vector<std::string> notes;
        for (const std::string& statement : statements) {
            kelvo::test::exec(statement);
            // SHOW WARNINGS lists level, code and message; keeping the level and the message, plus
            // the statement's first 60 characters, tells which statement produced the note.
            for (const auto& row : kelvo::test::query("SHOW WARNINGS")) {
                notes.push_back(row.at(0) + " " + row.at(2) + " after " + statement.substr(0, 60));
            }
        }
        return notes;
    };
    EXPECT_EQ(load(), std::vector<std::string>{});
    // Whatever the script does with sql_notes while loading, it must leave the session value at 1.
    EXPECT_EQ(kelvo::test::scalar("SELECT @@sql_notes"), "1") << "the notes stay off after the script";

    // Makes t_user look like a table created before this index was declared.
    kelvo::test::exec("ALTER TABLE t_user DROP INDEX ix_f_account_id_f_user");
    // The notes of this second load are ignored: the tables already exist, and only the result
    // counts.
    load();
    // The separate CREATE INDEX IF NOT EXISTS must have restored the index with its columns in
    // their declared order.
    EXPECT_EQ(kelvo::test::query("SELECT GROUP_CONCAT(column_name ORDER BY seq_in_index) "
                                 "FROM information_schema.statistics WHERE table_schema = DATABASE() "
                                 "AND table_name = 't_user' AND index_name = 'ix_f_account_id_f_user'"),
              (std::vector<std::vector<std::string>>{{"f_account_id,f_user"}}));
}

}  // namespace
