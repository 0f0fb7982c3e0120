// Every message key the library's source raises must have a text in its
// catalogue; the two keys of the system wrapper live in hostrim's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::set<std::string> matches(const std::string& text, const std::regex& re) {
    std::set<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) {
        found.insert((*it)[1].str());
    }
    return found;
}

std::set<std::string> catalogueKeys(const fs::path& po) {
    return matches(readFile(po), std::regex(R"re(msgid\s+"(IDS_[A-Z0-9_]+)")re"));
}

// The keys of the library's catalogue files (src/catalogue/*.po); a key
// given in two files is reported, since only one text can win.
std::set<std::string> libraryKeys(const fs::path& root, std::set<std::string>& twice) {
    std::set<std::string> keys;
    for (const auto& entry : fs::directory_iterator(root / "src/catalogue")) {
        if (entry.path().extension() != ".po") continue;
        for (const auto& k : catalogueKeys(entry.path())) {
            if (!keys.insert(k).second) twice.insert(k);
        }
    }
    return keys;
}

TEST(Catalogue, NoKeyHasTwoTexts) {
    std::set<std::string> twice;
    libraryKeys(fs::path(KELVO_SOURCE_DIR), twice);
    std::string list;
    for (const auto& k : twice) list += " " + k;
    EXPECT_TRUE(twice.empty()) << "keys in more than one catalogue file:" << list;
}

TEST(Catalogue, EveryKeyUsedInTheSourceHasAText) {
    const fs::path root(KELVO_SOURCE_DIR);
    std::set<std::string> twice;
    std::set<std::string> known = libraryKeys(root, twice);
    for (const auto& k : catalogueKeys(root / "platform/hostrim/hostrim.po")) known.insert(k);

    const std::regex keyUse(R"re("(IDS_[A-Z0-9_]+)")re");
    std::set<std::string> missing;
    for (const auto& entry : fs::recursive_directory_iterator(root / "src")) {
        const auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        for (const auto& key : matches(readFile(entry.path()), keyUse)) {
            if (!known.count(key)) missing.insert(key + " (" + entry.path().filename().string() + ")");
        }
    }
    std::string list;
    for (const auto& m : missing) list += "\n  " + m;
    EXPECT_TRUE(missing.empty()) << "keys without a catalogue text:" << list;
}

}  // namespace
