// The sample host loads the real shared library with dlopen.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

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

const std::string kHost = std::string(KELVO_RESOURCE_DIR) + "/../bin/kelvo-host";

TEST(Host, LoadsInitialisesAndReleasesTheLibrary) {
    CommandResult r = run("'" + kHost + "' '" + KELVO_RESOURCE_DIR + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("registered library: kelvo"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("initialised"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("released"), std::string::npos) << r.output;
}

TEST(Host, ReportsAMissingLibrary) {
    CommandResult r = run("'" + kHost + "' /nonexistent");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("cannot load /nonexistent/libkelvo.so"), std::string::npos) << r.output;
}

}  // namespace
