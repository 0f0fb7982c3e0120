/*
 * Tests MoResourceLoader on gettext .mo catalogues from two sources: one compiled by msgfmt from
 * the committed catalogue.po, and images that MoImage builds byte by byte. Each test gets a fresh
 * directory from MoFileTest, writes its catalogue there and loads it by path. Every rejected file
 * must raise an IOException whose message names the path. The hand-built images let single header
 * words and table entries be damaged, so each bounds check in the loader is hit on its own.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "corra/exception.h"
#include "corra/resource.h"

using cpp::io::IOException;
using cpp::lang::String;
using cpp::util::MoResourceLoader;

namespace {

namespace fs = std::filesystem;

// A private directory for the files of one test, removed afterwards.
class MoFileTest : public ::testing::Test {
protected:
    // mkdtemp replaces the XXXXXX in place and creates the directory, so it needs the string's own
    // writable buffer at the template's length.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "corra_mo_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // Removal errors are ignored so cleanup never throws from TearDown.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    std::string writeFile(const std::string& name, const std::string& bytes) const {
        const std::string p = path(name);
        // Binary mode keeps NUL and non-ASCII bytes as they are; the stream closes when out leaves
        // scope, before the path is returned.
        std::ofstream out(p, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p;
    }

    // Expects loading `file` to fail with an IOException that names the file.
    static void expectRejected(const std::string& file) {
        try {
            MoResourceLoader loader(String::fromUtf8(file));
            // Reaching this line means construction succeeded; the entry count helps show what was
            // accepted.
            ADD_FAILURE() << "no exception, " << loader.size() << " entries";
        } catch (const IOException& e) {
            EXPECT_NE(e.getMessage().find(String::fromUtf8(file)), String::NO_POSITION)
                << e.what();
        }
    }

    fs::path dir_;
};

// The committed catalogue, compiled by the gettext tool the way a build does.
class CompiledCatalogue : public MoFileTest {
protected:
    void SetUp() override {
        MoFileTest::SetUp();
        mo_ = path("catalogue.mo");
        // The paths are single-quoted for the shell. KELVO_TEST_DATA_DIR comes from the build, and
        // msgfmt must be on the PATH, or setup fails.
        const std::string command = std::string("msgfmt --check -o '") + mo_ + "' '" +
                                    KELVO_TEST_DATA_DIR + "/catalogue.po'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    std::string mo_;
};

TEST_F(CompiledCatalogue, LoadsTranslations) {
    const MoResourceLoader loader(String::fromUtf8(mo_));
    EXPECT_EQ(loader.loadString(u"greeting"), String(u"Grüße aus 北京 𝄞"));
    const String pattern = loader.loadString(u"The file %s was not found.");
    EXPECT_EQ(String::format(pattern, "a.txt"), String(u"Die Datei a.txt wurde nicht gefunden."));
    // Plural entries are found by their first form and give the first translation.
    EXPECT_EQ(loader.loadString(u"one file"), String(u"eine Datei"));
    // The plural form is no key of its own, so its lookup falls back to the key.
    EXPECT_EQ(loader.loadString(u"%d files"), String(u"%d files"));
    // A missing key comes back unchanged.
    EXPECT_EQ(loader.loadString(u"absent key"), String(u"absent key"));
    // The header entry is not a translation.
    EXPECT_EQ(loader.loadString(u""), String(u""));
    // Three entries are counted; the header is not among them.
    EXPECT_EQ(loader.size(), 3u);
}

TEST_F(CompiledCatalogue, TruncatedFileIsRejected) {
    std::ifstream in(mo_, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 100u);
    // Cut inside the string data, after the tables, and inside the tables.
    for (std::size_t keep : {bytes.size() - 1, bytes.size() / 2, std::size_t(40)}) {
        SCOPED_TRACE(keep);
        // Each length rewrites the same cut.mo.
        expectRejected(writeFile("cut.mo", bytes.substr(0, keep)));
    }
}

TEST_F(MoFileTest, MissingFileIsRejected) { expectRejected(path("no-such-file.mo")); }

// Writes a catalogue by hand in either byte order: header, the two string
// tables, an empty hash table, then the NUL-terminated strings.
struct MoImage {
    std::vector<std::pair<std::string, std::string>> entries;
    bool bigEndian = false;

    // The header is seven 32-bit words, 28 bytes, and the originals table starts right after it.
    static constexpr std::size_t kOriginals = 28;

    std::string bytes() const {
        const uint32_t n = static_cast<uint32_t>(entries.size());
        // Each table entry is a length and an offset, 8 bytes. With the five entries of kEntries,
        // translations start at 28 + 40 = 68, the tables end at 108, and the first string lands at
        // 108.
        const uint32_t translations = static_cast<uint32_t>(kOriginals + 8 * n);
        // Sized for the header and both tables only; strings are appended afterwards, so table
        // positions stay fixed.
        std::string out(translations + 8 * n, '\0');
        putWord(out, 0, 0x950412de);
        putWord(out, 4, 0);
        putWord(out, 8, n);
        putWord(out, 12, static_cast<uint32_t>(kOriginals));
        putWord(out, 16, translations);
        // A hash table of size zero, placed at the end of the tables, where the strings begin.
        putWord(out, 20, 0);
        putWord(out, 24, static_cast<uint32_t>(out.size()));
        auto addString = [&](std::size_t entry, const std::string& s) {
            // The recorded length leaves out the NUL added after the string, and the offset is
            // where the string is about to be appended.
            putWord(out, entry, static_cast<uint32_t>(s.size()));
            putWord(out, entry + 4, static_cast<uint32_t>(out.size()));
            out += s;
            out += '\0';
        };
        for (uint32_t i = 0; i < n; ++i) {
            addString(kOriginals + 8 * i, entries[i].first);
            addString(translations + 8 * i, entries[i].second);
        }
        return out;
    }

    // Writes v into the four bytes starting at at, most significant first when bigEndian; out must
    // already hold those bytes.
    void putWord(std::string& out, std::size_t at, uint32_t v) const {
        for (int i = 0; i < 4; ++i) {
            const int shift = bigEndian ? 24 - 8 * i : 8 * i;
            out[at + i] = static_cast<char>((v >> shift) & 0xFF);
        }
    }
};

// The header entry has an empty key. The plural entry separates its forms with an embedded NUL,
// which is why its length of 12 is given explicitly. "untranslated" has an empty translation.
const std::vector<std::pair<std::string, std::string>> kEntries = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"Hello", "Hallo"},
    {std::string("apple\0apples", 12), std::string("Apfel\0\xC3\x84pfel", 12)},
    {"untranslated", ""},
    {"north", "\xE5\x8C\x97"},
};

TEST_F(MoFileTest, ReadsBothByteOrders) {
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const MoImage image{kEntries, bigEndian};
        const MoResourceLoader loader(String::fromUtf8(writeFile("hand.mo", image.bytes())));
        EXPECT_EQ(loader.loadString(u"Hello"), String(u"Hallo"));
        EXPECT_EQ(loader.loadString(u"apple"), String(u"Apfel"));
        EXPECT_EQ(loader.loadString(u"north"), String(u"北"));
        // An empty translation gives back the key; with the header, that entry leaves size() at
        // three.
        EXPECT_EQ(loader.loadString(u"untranslated"), String(u"untranslated"));
        EXPECT_EQ(loader.size(), 3u);
    }
}

TEST_F(MoFileTest, MalformedFilesAreRejected) {
    const MoImage image{kEntries, false};
    const std::string good = image.bytes();
    // Matches MoImage::kOriginals; originals + 8 and + 12 are the length and offset of the second
    // original, "Hello".
    const uint32_t originals = 28;
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
    };
    const Case cases[] = {
        {"empty", [](std::string& b) { b.clear(); }},
        {"shorter than the header", [](std::string& b) { b.resize(27); }},
        {"bad magic", [](std::string& b) { b[0] = 0; }},
        {"unknown major revision", [&](std::string& b) { image.putWord(b, 4, 0x00020000); }},
        // 0x20000000 entries of 8 bytes wrap a 32-bit table size to zero.
        {"entry count wrapping", [&](std::string& b) { image.putWord(b, 8, 0x20000000); }},
        {"originals table past the end",
         [&](std::string& b) { image.putWord(b, 12, static_cast<uint32_t>(b.size() - 4)); }},
        {"translations table past the end",
         [&](std::string& b) { image.putWord(b, 16, 0xFFFFFFF8); }},
        {"string longer than the file",
         [&](std::string& b) { image.putWord(b, originals + 8, 0x1000); }},
        {"string offset past the end",
         [&](std::string& b) {
             // With its length of 5, a string starting at the file's end runs past it.
             image.putWord(b, originals + 12, static_cast<uint32_t>(b.size()));
         }},
        // Offset plus length wraps around in 32 bits.
        {"string offset wrapping", [&](std::string& b) {
             // 0xFFFFFFF0 + 0x20 would wrap to 0x10, an end that lies inside the file.
             image.putWord(b, originals + 8, 0x20);
             image.putWord(b, originals + 12, 0xFFFFFFF0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages its own copy of the good image.
        std::string bytes = good;
        c.damage(bytes);
        expectRejected(writeFile("bad.mo", bytes));
    }
}

}  // namespace
