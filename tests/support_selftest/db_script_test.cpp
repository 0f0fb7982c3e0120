// scripts/db.sh on arguments it cannot use: a usage error ends with status 2
// and the usage line; anything else with status 1 and its own message, every
// line of it marked "db.sh: " (no raw message of a command it runs), and
// nothing created or changed where it was pointed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kelvo_test/files.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

struct Result {
    int status;
    std::string errors;  // the standard error
};

// Runs db.sh with the arguments (each single-quoted) in the directory `dir`.
Result dbScript(const std::string& dir, const std::vector<std::string>& args) {
    std::string command = "cd '" + dir + "' && bash '" KELVO_SOURCE_DIR "/scripts/db.sh'";
    for (const std::string& a : args) command += " '" + a + "'";
    Result r{-1, {}};
    FILE* p = popen((command + " 2>&1 >/dev/null").c_str(), "r");
    if (p == nullptr) return r;
    char buf[512];
    while (fgets(buf, sizeof buf, p) != nullptr) r.errors += buf;
    const int rc = pclose(p);
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return r;
}

// Every path under `dir`, with a mark for regular files.
std::set<std::string> tree(const std::string& dir) {
    std::set<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        paths.insert(fs::relative(entry.path(), dir).string() + (entry.is_regular_file() ? " (file)" : ""));
    }
    return paths;
}

TEST(DbScript, BadArgumentsSayWhatIsWrongAndLeaveNothingBehind) {
    // Well over the 107 bytes of a socket path, wherever the temporary
    // directory is.
    const std::string longName(110, 'd');
    struct Case {
        std::vector<std::string> args;  // relative to a directory holding the file "afile" and the directory "adir"
        int status;
        const char* message;
    };
    const Case cases[] = {
        {{}, 2, "usage: "},
        {{"begin", "adir"}, 2, "usage: "},
        {{"start", "adir", "extra"}, 2, "usage: "},
        {{"start", "afile"}, 1, "db.sh: afile is not a directory"},
        {{"start", "afile/sub"}, 1, "db.sh: cannot create the directory afile/sub: Not a directory"},
        {{"start", longName + "/db"}, 1, "/mysqld.sock is too long"},
        {{"start", "adir/" + longName}, 1, "/mysqld.sock is too long"},
        {{"sql", "missing"}, 1, "db.sh: missing is not a directory"},
        {{"sql", "afile"}, 1, "db.sh: afile is not a directory"},
        {{"sql", "adir"}, 1, "is not running"},
    };
    for (const Case& c : cases) {
        std::string trace = "db.sh";
        for (const std::string& a : c.args) trace += " " + a;
        SCOPED_TRACE(trace);
        const kelvo::test::TempDir dir("kelvo-dbsh");
        kelvo::test::writeFile(dir.file("afile"), "text");
        fs::create_directory(dir.file("adir"));
        const std::set<std::string> before = tree(dir.path());

        const Result r = dbScript(dir.path(), c.args);
        EXPECT_EQ(c.status, r.status) << r.errors;
        EXPECT_THAT(r.errors, HasSubstr(c.message));
        std::istringstream lines(r.errors);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_THAT(line, StartsWith(c.status == 2 ? "usage: " : "db.sh: "));
        }
        EXPECT_EQ(before, tree(dir.path()));
        EXPECT_EQ("text", kelvo::test::readFile(dir.file("afile")));
    }
}

}  // namespace
