// console.config in the library's directory, the file the library reads when
// no directory is named. Tests that write it keep what was there.
#pragma once

#include <filesystem>
#include <string>

#include "kelvo_test/files.h"

namespace kelvo {
namespace test {

// Holds the content of the library's console.config from construction and
// puts it back on destruction; the file is removed again when there was none.
// Errors while putting it back are ignored.
class SavedLibraryConfig {
public:
    SavedLibraryConfig()
        : path_(std::filesystem::path(KELVO_RESOURCE_DIR) / "console.config"),
          existed_(std::filesystem::exists(path_)) {
        if (existed_) content_ = readFile(path_.string());
    }
    ~SavedLibraryConfig() {
        if (existed_) {
            writeFile(path_.string(), content_);
        } else {
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
        }
    }
    SavedLibraryConfig(const SavedLibraryConfig&) = delete;
    SavedLibraryConfig& operator=(const SavedLibraryConfig&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    bool existed_;
    std::string content_;
};

}  // namespace test
}  // namespace kelvo
