/*
 * Tests corra's I/O layer: the binary data streams, the text writers, and the path and file
 * helpers. Data written by ByteArrayOutputStream is read back through ByteArrayInputStream. Its
 * remaining count shows how far each read got and that a failed read consumes nothing. The
 * FileStreamWriter tests work inside a TempDir from the test helpers and read results back with
 * readFile. The path and file tests use the Linux /proc file system and /dev devices.
 */
#include <gtest/gtest.h>

#include "kelvo_test/files.h"
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "corra/exception.h"
#include "corra/io.h"

using cpp::io::ByteArrayInputStream;
using cpp::io::ByteArrayOutputStream;
using cpp::io::DataInputStream;
using cpp::io::File;
using cpp::io::FileStreamWriter;
using cpp::io::IOException;
using cpp::io::Path;
using cpp::io::StreamWriter;
using cpp::io::StringStreamWriter;
using cpp::lang::String;

namespace {

using kelvo::test::readFile;
using kelvo::test::TempDir;
using kelvo::test::writeFile;

// Converts an exception's message to UTF-8 so it can be searched with std::string::find.
std::string messageOf(const cpp::lang::Exception& e) { return e.getMessage().toUtf8(); }

}  // namespace

// ---------------------------------------------------------------- data streams

TEST(DataStream, RoundTripsLimitsAndTexts) {
    // Mixes two- and three-byte characters with one outside the BMP, which the stream carries as a
    // surrogate pair.
    const String nonAscii(u"Gr\u00FC\u00DFe \u20AC \U0001F600 \u65E5\u672C");
    ByteArrayOutputStream out;
    out.writeBool(true);
    out.writeBool(false);
    out.writeInt32(INT32_MIN);
    out.writeInt32(INT32_MAX);
    out.writeInt32(-1);
    out.writeInt64(INT64_MIN);
    out.writeInt64(INT64_MAX);
    out.writeInt64(-1);
    // An empty String is written too, so a zero count is part of the round trip.
    out.writeString(String());
    out.writeString(nonAscii);
    out.writeString(String(u"plain"));

    ByteArrayInputStream in(out.getBytes());
    EXPECT_TRUE(in.readBool());
    EXPECT_FALSE(in.readBool());
    EXPECT_EQ(in.readInt32(), INT32_MIN);
    EXPECT_EQ(in.readInt32(), INT32_MAX);
    EXPECT_EQ(in.readInt32(), -1);
    EXPECT_EQ(in.readInt64(), INT64_MIN);
    EXPECT_EQ(in.readInt64(), INT64_MAX);
    EXPECT_EQ(in.readInt64(), -1);
    EXPECT_EQ(in.readString(), String());
    EXPECT_EQ(in.readString(), nonAscii);
    EXPECT_EQ(in.readString(), String(u"plain"));
    // Every byte must be consumed, and one read more must raise rather than return a default.
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_THROW(in.readBool(), IOException);
}

TEST(DataStream, ByteLayoutIsLittleEndianWithUtf16Units) {
    ByteArrayOutputStream out;
    out.writeBool(true);
    out.writeInt32(0x01020304);
    out.writeInt64(-2);
    out.writeString(String(u"A\u00E9"));
    out.writeString(String(u"\U0001F600"));  // one surrogate pair: two units

    // Every value is little-endian. A bool is one byte. A string is an int32 count of UTF-16 units
    // followed by the units, so U+1F600 is a count of 2 and then its high and low surrogates.
    const std::vector<uint8_t> expected = {
        0x01,                                            // true
        0x04, 0x03, 0x02, 0x01,                          // int32
        0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // int64 -2
        0x02, 0x00, 0x00, 0x00, 0x41, 0x00, 0xE9, 0x00,  // "Aé"
        0x02, 0x00, 0x00, 0x00, 0x3D, 0xD8, 0x00, 0xDE,  // U+1F600
    };
    EXPECT_EQ(out.getBytes(), expected);
}

// Cutting a known record at every byte: each read before the cut succeeds,
// the read the cut falls into raises and leaves the stream where it was.
TEST(DataStream, TruncatedStreamRaisesAtEveryCutPoint) {
    // Each field's encoded size tells whether a cut leaves it whole: 1 for the bool, 4 and 8 for
    // the integers, and 4 for a count plus 2 per UTF-16 unit for a text.
    struct Field {
        const char* name;
        std::size_t size;
        std::function<void(DataInputStream&)> read;
    };
    const std::vector<Field> fields = {
        {"bool", 1, [](DataInputStream& in) { EXPECT_TRUE(in.readBool()); }},
        {"int32", 4, [](DataInputStream& in) { EXPECT_EQ(in.readInt32(), -7); }},
        {"int64", 8, [](DataInputStream& in) { EXPECT_EQ(in.readInt64(), INT64_C(1) << 40); }},
        {"text", 4 + 2 * 3, [](DataInputStream& in) { EXPECT_EQ(in.readString(), String(u"h\u00E9!")); }},
        {"empty text", 4, [](DataInputStream& in) { EXPECT_EQ(in.readString(), String()); }},
    };
    ByteArrayOutputStream out;
    out.writeBool(true);
    out.writeInt32(-7);
    out.writeInt64(INT64_C(1) << 40);
    out.writeString(String(u"h\u00E9!"));
    out.writeString(String());
    // A reference into out, which lives through the whole loop; the record is 1 + 4 + 8 + 10 + 4 =
    // 27 bytes.
    const std::vector<uint8_t>& full = out.getBytes();

    for (std::size_t cut = 0; cut < full.size(); ++cut) {
        // Views only the first cut bytes. With cut = 7, the bool and int32 end at byte 5, but the
        // int64 needs bytes 5 to 12, so its read must raise and leave 7 - 5 = 2 bytes unread.
        ByteArrayInputStream in(full.data(), cut);
        std::size_t start = 0;
        for (const Field& field : fields) {
            SCOPED_TRACE(std::string("cut at ") + std::to_string(cut) + ", field " + field.name);
            if (start + field.size <= cut) {
                field.read(in);
                start += field.size;
                continue;
            }
            EXPECT_THROW(field.read(in), IOException);
            // A failed read must not move the position, not even past a string count it could
            // already decode.
            EXPECT_EQ(in.remaining(), cut - start);
            // The later fields lie even further past the cut, so checking stops at the first
            // failure.
            break;
        }
    }
}

TEST(DataStream, CorruptValuesRaiseAndConsumeNothing) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::function<void(DataInputStream&)> read;
    };
    auto readBool = [](DataInputStream& in) { in.readBool(); };
    auto readString = [](DataInputStream& in) { in.readString(); };
    // A bool byte other than 0 or 1 is corrupt. So is a string count that is negative, needs more
    // bytes than follow, covers half a UTF-16 unit, or is one of the two signed 32-bit extremes.
    const std::vector<Case> cases = {
        {"bool byte 2", {0x02}, readBool},
        {"bool byte 0xFF", {0xFF}, readBool},
        {"negative count", {0xFF, 0xFF, 0xFF, 0xFF, 0x41, 0x00}, readString},
        {"count beyond the data", {0x03, 0x00, 0x00, 0x00, 0x41, 0x00, 0x42, 0x00}, readString},
        {"count of half a unit", {0x01, 0x00, 0x00, 0x00, 0x41}, readString},
        {"largest count", {0xFF, 0xFF, 0xFF, 0x7F, 0x41, 0x00}, readString},
        {"smallest count", {0x00, 0x00, 0x00, 0x80}, readString},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteArrayInputStream in(c.bytes);
        EXPECT_THROW(c.read(in), IOException);
        // Nothing may be consumed, not even the four count bytes.
        EXPECT_EQ(in.remaining(), c.bytes.size());
    }
}

TEST(DataStream, EmptyInputRaisesForEveryRead) {
    // A null pointer with length zero makes an empty stream, and every kind of read must raise on
    // it.
    ByteArrayInputStream in(nullptr, 0);
    EXPECT_THROW(in.readBool(), IOException);
    EXPECT_THROW(in.readInt32(), IOException);
    EXPECT_THROW(in.readInt64(), IOException);
    EXPECT_THROW(in.readString(), IOException);
}

// ---------------------------------------------------------------- text writers

TEST(StringStreamWriter, CollectsTextAndLines) {
    StringStreamWriter collected;
    // The calls go through the StreamWriter base, and writeLine appends the text plus a newline,
    // an empty text included.
    StreamWriter& writer = collected;
    writer.write(String(u"a"));
    writer.writeLine(String(u"b"));
    writer.writeLine(String());
    writer.write(String(u"\u00E9"));
    EXPECT_EQ(collected.getText(), String(u"ab\n\n\u00E9"));
}

class FileStreamWriterTest : public ::testing::Test {
protected:
    TempDir dir_;
};

TEST_F(FileStreamWriterTest, TruncatesAndWritesUtf8) {
    // The file starts with longer content, so the check below also proves the writer truncates
    // instead of overwriting in place.
    const std::string path = dir_.file("out.txt");
    writeFile(path, "old content that is longer than the new one");
    FileStreamWriter writer(String::fromUtf8(path));
    writer.write(String(u"Gr\u00FC\u00DFe "));
    writer.writeLine(String(u"\U0001F600"));
    writer.writeLine(String(u"end"));
    writer.close();
    writer.close();  // a second close does nothing
    // The text is written as UTF-8, and the surrogate pair becomes one four-byte sequence.
    EXPECT_EQ(readFile(path), u8"Gr\u00FC\u00DFe \U0001F600\nend\n");
    // Writing after close must raise.
    EXPECT_THROW(writer.write(String(u"x")), IOException);
}

TEST_F(FileStreamWriterTest, DestructorFlushesWhatWasWritten) {
    const std::string path = dir_.file("out.txt");
    {
        FileStreamWriter writer(String::fromUtf8(path));
        // No close is called; leaving the scope must still put the line into the file.
        writer.writeLine(String(u"kept"));
    }
    EXPECT_EQ(readFile(path), "kept\n");
}

TEST_F(FileStreamWriterTest, OpenFailureNamesThePath) {
    // The subdirectory is never created, so the open must fail, and the exception must name the
    // full path.
    const std::string path = dir_.file("missing/out.txt");
    try {
        FileStreamWriter writer(String::fromUtf8(path));
        FAIL() << "no exception";
    } catch (const IOException& e) {
        EXPECT_NE(messageOf(e).find(path), std::string::npos) << messageOf(e);
    }
}

TEST_F(FileStreamWriterTest, FailedWriteShowsAtClose) {
    // /dev/full opens normally but refuses every write for lack of space; the test skips on
    // systems without it.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    FileStreamWriter writer(String(u"/dev/full"));
    // This write is expected not to raise, since the data is buffered; the failure has to surface
    // at close and name the file.
    writer.write(String(u"does not fit"));
    try {
        writer.close();
        FAIL() << "no exception";
    } catch (const IOException& e) {
        EXPECT_NE(messageOf(e).find("/dev/full"), std::string::npos) << messageOf(e);
    }
}

// ---------------------------------------------------------------- paths and files

TEST(Path, CombineJoinsWithOneSlash) {
    struct Case {
        const char16_t* dir;
        const char16_t* name;
        const char16_t* expected;
    };
    // Exactly one slash joins the parts, whichever side brings one. An empty directory gives the
    // name alone, an empty name gives the directory alone, and a root directory keeps its single
    // slash.
    const Case cases[] = {
        {u"", u"a.txt", u"a.txt"},
        {u"dir", u"", u"dir"},
        {u"dir", u"a.txt", u"dir/a.txt"},
        {u"dir/", u"a.txt", u"dir/a.txt"},
        {u"dir", u"/a.txt", u"dir/a.txt"},
        {u"dir/", u"/a.txt", u"dir/a.txt"},
        {u"/", u"a.txt", u"/a.txt"},
        {u"/x/y", u"sub/a.txt", u"/x/y/sub/a.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Path::combine(String(c.dir), String(c.name)), String(c.expected))
            << String(c.dir).toUtf8() << " + " << String(c.name).toUtf8();
    }
}

// An installation keeps the libraries' data in kelvo/ beside them, the build
// tree keeps it beside them: the file in kelvo/ wins when it is there.
TEST(Path, DataFileIsInTheDataDirectoryWhenThereOtherwiseBeside) {
    // dataFile returns the kelvo/ copy only when that file exists; otherwise it returns the path
    // beside lib, even when that file is missing too.
    TempDir dir;
    const String lib = String::fromUtf8(dir.path());
    const String beside = String::fromUtf8(dir.file("a.mo"));
    EXPECT_EQ(Path::dataFile(lib, u"a.mo"), beside) << "neither exists";
    writeFile(dir.file("a.mo"), "x");
    EXPECT_EQ(Path::dataFile(lib, u"a.mo"), beside);
    std::filesystem::create_directory(dir.file("kelvo"));
    EXPECT_EQ(Path::dataFile(lib, u"a.mo"), beside) << "an empty data directory";
    writeFile(dir.file("kelvo/a.mo"), "x");
    EXPECT_EQ(Path::dataFile(lib, u"a.mo"), String::fromUtf8(dir.file("kelvo/a.mo")));
    EXPECT_EQ(Path::dataFile(lib + u"/", u"a.mo"), String::fromUtf8(dir.file("kelvo/a.mo")));
    // A name with no copy in kelvo/ still resolves beside lib, while a.mo in the same call setup
    // resolves into kelvo/.
    EXPECT_EQ(Path::dataFile(lib, u"b.conf"), String::fromUtf8(dir.file("b.conf")));
}

TEST(Path, CurrentModulePathIsTheCallersModule) {
    // The program's own path from /proc/self/exe, cut at the last slash, is the directory expected
    // for code in the test program itself.
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    const String exeDir = String::fromUtf8(exe.substr(0, exe.rfind('/')));
    EXPECT_EQ(Path::getCurrentModulePath(), exeDir);

    // The text returned here lives in corra's own image, which the build puts
    // in another directory than the test program.
    const cpp::lang::Exception inCorra(String(u"x"));
    // getClassName's result points into corra's image, so the module path found from that address
    // must be the directory holding libcorra.so.
    const String corraDir = Path::getModulePath(inCorra.getClassName());
    EXPECT_NE(corraDir, exeDir);
    EXPECT_TRUE(File::exists(Path::combine(corraDir, String(u"libcorra.so")))) << corraDir.toUtf8();
}

TEST(Path, AddressOutsideEveryModuleRaises) {
    // Neither a heap address nor null lies in a loaded module, so both must raise.
    const auto onHeap = std::make_unique<int>(0);
    EXPECT_THROW(Path::getModulePath(onHeap.get()), IOException);
    EXPECT_THROW(Path::getModulePath(nullptr), IOException);
}

TEST(File, ExistsForFilesAndDirectoriesOnly) {
    TempDir dir;
    writeFile(dir.file("a.txt"), "x");
    EXPECT_TRUE(File::exists(String::fromUtf8(dir.file("a.txt"))));
    EXPECT_TRUE(File::exists(String::fromUtf8(dir.path())));
    EXPECT_FALSE(File::exists(String::fromUtf8(dir.file("b.txt"))));
    // An empty path does not count as an existing file.
    EXPECT_FALSE(File::exists(String()));
    EXPECT_FALSE(File::exists(String(u"/dev/null")));  // a device, neither file nor directory
}
