// Every message key the library's source raises must have a text in its
// catalogue; the two keys of the system wrapper live in hostrim's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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

// A key's definition in a catalogue file.
const char* const kKeyDefinition = R"re(msgid\s+"(IDS_[A-Z0-9_]+)")re";

std::set<std::string> catalogueKeys(const fs::path& po) { return matches(readFile(po), std::regex(kKeyDefinition)); }

// Every catalogue file: the library's (src/catalogue/*.po) and the system
// wrapper's.
std::vector<fs::path> allCatalogues(const fs::path& root) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(root / "src/catalogue")) {
        if (entry.path().extension() == ".po") files.push_back(entry.path());
    }
    files.push_back(root / "platform/hostrim/hostrim.po");
    return files;
}

// Each key of every catalogue is defined once, in one file and once there:
// a key has one text, whichever catalogue the host opens.
TEST(Catalogue, EveryKeyIsDefinedOnce) {
    const std::regex definition(kKeyDefinition);
    std::map<std::string, std::vector<std::string>> where;
    std::size_t keys = 0;
    for (const fs::path& po : allCatalogues(fs::path(KELVO_SOURCE_DIR))) {
        const std::string text = readFile(po);
        ASSERT_FALSE(text.empty()) << po;
        for (std::sregex_iterator it(text.begin(), text.end(), definition), end; it != end; ++it) {
            where[(*it)[1].str()].push_back(po.filename().string());
            ++keys;
        }
    }
    EXPECT_GT(keys, 100u);
    std::string list;
    for (const auto& [key, files] : where) {
        if (files.size() == 1) continue;
        list += "\n  " + key + ":";
        for (const auto& f : files) list += " " + f;
    }
    EXPECT_TRUE(list.empty()) << "keys defined more than once:" << list;
}

TEST(Catalogue, EveryKeyUsedInTheSourceHasAText) {
    const fs::path root(KELVO_SOURCE_DIR);
    std::set<std::string> known;
    for (const fs::path& po : allCatalogues(root)) {
        for (const auto& k : catalogueKeys(po)) known.insert(k);
    }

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
