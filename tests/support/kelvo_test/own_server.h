// A private database server of a test's own (scripts/db.sh) in a fresh
// temporary directory, for tests that stop or restart a server. The account
// is the one of the shared test server: db.sh takes KELVO_DB_USER and
// KELVO_DB_PASSWORD from the environment, which dbSettings() exports, so it
// stays the same across restarts. Stopped and removed with the object.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "kelvo_test/database.h"
#include "kelvo_test/files.h"

namespace kelvo {
namespace test {

class OwnServer {
public:
    // `prefix` names the directory, in the system's temporary directory
    // (TMPDIR when set); kept short, so that the socket path stays within
    // its limit.
    explicit OwnServer(const std::string& prefix) {
        dbSettings();
        std::string path = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(&path[0]) == nullptr) throw std::runtime_error("cannot create a temporary directory");
        dir_ = path;
        try {
            script("start");
            env_ = detail::parseEnv(readEnv());
        } catch (...) {
            cleanUp();
            throw;
        }
    }
    ~OwnServer() { cleanUp(); }
    OwnServer(const OwnServer&) = delete;
    OwnServer& operator=(const OwnServer&) = delete;

    void stop() const { script("stop"); }
    // Ends the server at once (SIGKILL), as a crash would; start() brings it
    // back on the same data and, when it is still free, the same port.
    void kill() const { script("kill"); }
    void start() const { script("start"); }

    // Stops the server and starts it again on the same data. The port may
    // change; the socket does not, which is why connectionText() names it.
    void restart() {
        script("stop");
        script("start");
        if (detail::parseEnv(readEnv()).at("KELVO_DB_PASSWORD") != env_.at("KELVO_DB_PASSWORD")) {
            throw std::runtime_error("the restarted server has another password");
        }
    }

    std::string connectionText() const {
        return "socket=" + env_.at("KELVO_DB_SOCKET") + ",user=" + env_.at("KELVO_DB_USER") +
               ",password=" + env_.at("KELVO_DB_PASSWORD");
    }

private:
    std::string readEnv() const {
        const std::string text = readFile(dir_ + "/env");
        if (text.empty()) throw std::runtime_error("db.sh wrote no settings in " + dir_);
        return text;
    }
    void script(const std::string& action) const {
        const std::string command = "bash '" KELVO_SOURCE_DIR "/scripts/db.sh' " + action + " '" + dir_ + "'";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("db.sh " + action + " " + dir_ + " failed");
    }
    void cleanUp() {
        const std::string command = "bash '" KELVO_SOURCE_DIR "/scripts/db.sh' stop '" + dir_ + "' >/dev/null 2>&1";
        [[maybe_unused]] const int stopped = std::system(command.c_str());
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string dir_;
    std::map<std::string, std::string> env_;
};

}  // namespace test
}  // namespace kelvo
