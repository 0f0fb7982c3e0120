/*
 * Tests reading and writing console.config through getConfigInfo and saveConfigInfo, and through
 * tqDBConfigHandler fed by hand. The ConfigFile fixture opens the catalogue before each test,
 * because refusal messages read it, then gives the test an empty directory of its own. Cases cover
 * which properties are taken, the port's range and form, what happens after the end of "config",
 * bad property elements, malformed and missing files, a save and read round trip, and the
 * library's own directory. The handler's argument checks need no file and use no fixture.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/config.h"
#include "core/library.h"
#include "corra/exception.h"
#include "corra/io.h"
#include "kelvo_test/catalogue.h"
#include "kelvo_test/database.h"
#include "kelvo_test/library_config.h"
#include "relmap/database.h"
#include "relmap/exception.h"

namespace {

namespace fs = std::filesystem;
using cpp::lang::String;

// The catalogue must be open: the missing-file error reads it.
class ConfigFile : public kelvo::test::CatalogueTest {
protected:
    // The catalogue opens first so that errors raised later in the test can read it.
    void SetUp() override {
        CatalogueTest::SetUp();
        // The process id and test name keep parallel runs and tests out of each other's directory;
        // remove_all clears what an aborted earlier run left.
        dir = fs::temp_directory_path() / ("kelvo-config-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // Undoes SetUp in reverse order: the directory goes before the catalogue closes.
    void TearDown() override {
        fs::remove_all(dir);
        CatalogueTest::TearDown();
    }

    // Each call truncates and rewrites the whole file, so a loop over cases never sees an earlier
    // case's properties; binary mode writes newlines unchanged.
    void writeConfig(const std::string& xml) {
        std::ofstream out(dir / "console.config", std::ios::binary);
        out << xml;
    }
    String dirText() const { return String::fromUtf8(dir.string()); }
    // Passes the directory, not the file: the tests write the file as console.config in dir, and
    // read gets it from there.
    tqConfigInfo read() { return getConfigInfo(dirText()); }

    fs::path dir;
};

// The value goes into the XML as it is, unescaped, so callers pass only text that needs no
// escaping.
std::string property(const std::string& name, const std::string& value) {
    return "<property name=\"" + name + "\"><value>" + value + "</value></property>";
}

TEST_F(ConfigFile, ReadsTheThreeProperties) {
    struct Case {
        const char* name;
        std::string body;
        const char* version;
        const char* address;
        uint16_t port;
    };
    const std::string port = property("dbServerPort", "4000");
    // Names match case-sensitively, so "DBServerPort" and "Version" are skipped; of two
    // dbServerPort properties the second is kept; text directly inside property counts as its
    // value.
    const Case cases[] = {
        {"all three", property("version", "1.3") + property("dbServerPort", "3306") +
                          property("dbServerIpAddress", "10.0.0.5"),
         "1.3", "10.0.0.5", 3306},
        {"only the port", port, "", "", 4000},
        {"name differs in case", port + property("DBServerPort", "3306") + property("Version", "9"), "", "", 4000},
        {"unknown name, later ones still read",
         port + property("colour", "blue") + property("dbServerIpAddress", "db.local"), "", "db.local", 4000},
        {"the later duplicate wins", property("dbServerPort", "1") + property("dbServerPort", "2"), "", "", 2},
        {"text outside value", port + "<property name=\"version\">7.0</property>", "7.0", "", 4000},
        {"further attributes are not looked at",
         port + "<property name=\"version\" other=\"x\"><value>2</value></property>", "2", "", 4000},
        {"other elements are ignored", "<comment/>" + port + property("version", "3"), "3", "", 4000},
    };
    // SCOPED_TRACE puts the case name on any failure inside this iteration.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeConfig("<?xml version=\"1.0\"?>\n<config>\n  " + c.body + "\n</config>\n");
        tqConfigInfo info = read();
        EXPECT_EQ(info.version.toUtf8(), c.version);
        EXPECT_EQ(info.dbServerIpAddress.toUtf8(), c.address);
        EXPECT_EQ(info.dbServerPort, c.port);
    }
}

// A port is a decimal number from 1 to 65535, written without blanks; any
// other text, and no text at all, is refused when the file is read, with a
// message that names the file, the property and the text found.
TEST_F(ConfigFile, PortMustBeANumberFrom1To65535) {
    struct Case {
        const char* name;
        std::string body;   // inside "config"
        uint16_t port;      // 0: refused
        const char* found;  // the text a refusal quotes; null: none
    };
    // Builds a dbServerPort property from raw text, so blanks and signs reach the parser
    // unchanged.
    const auto port = [](const std::string& text) { return property("dbServerPort", text); };
    // "a later bad one" shows that 3306 being read first does not save the file: the later 70000
    // still refuses it. Empty text, blank text and an absent property quote nothing, so for them
    // only the path, the property name and the range are checked.
    const Case cases[] = {
        {"the lowest", port("1"), 1, nullptr},
        {"the highest", port("65535"), 65535, nullptr},
        {"a usual one", port("3306"), 3306, nullptr},
        {"more than 16 bits", port("85086"), 0, "85086"},
        {"one past the highest", port("65536"), 0, "65536"},
        {"far past the highest", port("4294970000"), 0, "4294970000"},
        {"zero", port("0"), 0, "0"},
        {"negative", port("-1"), 0, "-1"},
        {"a sign", port("+3306"), 0, "+3306"},
        {"a blank before", port(" 3306"), 0, " 3306"},
        {"a blank after", port("3306 "), 0, "3306 "},
        {"trailing letters", port("3306x"), 0, "3306x"},
        {"letters", port("abc"), 0, "abc"},
        {"a later bad one", port("3306") + port("70000"), 0, "70000"},
        {"empty", port(""), 0, nullptr},
        {"only blanks", port("  "), 0, nullptr},
        {"no port property", property("version", "1.3") + property("dbServerIpAddress", "127.0.0.1"), 0, nullptr},
        {"no property at all", "", 0, nullptr},
    };
    // The message must hold the full path, not only "console.config".
    const std::string full = (dir / "console.config").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeConfig("<config>" + c.body + "</config>");
        // A nonzero port is a case that must be accepted with exactly that value.
        if (c.port != 0) {
            EXPECT_EQ(read().dbServerPort, c.port);
            continue;
        }
        // Reaching ADD_FAILURE means a value that should be refused was read; a refusal must be a
        // plain Exception with no mapped error id.
        try {
            const tqConfigInfo info = read();
            ADD_FAILURE() << "read the port " << info.dbServerPort;
        } catch (const cpp::lang::Exception& e) {
            const std::string message = e.getMessage().toUtf8();
            EXPECT_NE(message.find(full), std::string::npos) << message;
            EXPECT_NE(message.find("dbServerPort"), std::string::npos) << message;
            EXPECT_NE(message.find("1 to 65535"), std::string::npos) << message;
            if (c.found != nullptr) {
                EXPECT_NE(message.find("\"" + std::string(c.found) + "\""), std::string::npos) << message;
            }
            EXPECT_EQ(e.getErrorId(), cpp::lang::Exception::NO_MAPPED_ERROR_ID);
        }
    }
}

// No start tag for "config" is sent, yet the property before endElement is still taken. Once
// endElement sets STATE_CONFIG_ENDED, the "2" is not appended to the version, and the later port
// property leaves the port at 0.
TEST_F(ConfigFile, ContentAfterConfigEndsChangesNothing) {
    // The handler stops at the end of "config" even inside another root.
    tqConfigInfo info;
    tqDBConfigHandler handler(&info);
    handler.startElement(u"property", {{u"name", u"version"}});
    handler.characters(u"1");
    handler.endElement(u"config");
    handler.characters(u"2");
    handler.startElement(u"property", {{u"name", u"dbServerPort"}});
    handler.characters(u"99");
    EXPECT_EQ(info.version, String(u"1"));
    EXPECT_EQ(info.dbServerPort, 0);
    EXPECT_NE(handler.state & tqDBConfigHandler::STATE_CONFIG_ENDED, 0);
}

// The path given to the constructor is the one quoted in the refusal. A refused value must not
// overwrite the port the handler already stored, so 3306 stays.
TEST_F(ConfigFile, HandlerRefusesABadPortAndKeepsTheOneItHad) {
    tqConfigInfo info;
    tqDBConfigHandler handler(&info, u"/etc/site/console.config");
    handler.startElement(u"property", {{u"name", u"dbServerPort"}});
    handler.characters(u"3306");
    try {
        handler.characters(u"70000");
        ADD_FAILURE() << "took 70000, the port is now " << info.dbServerPort;
    } catch (const cpp::lang::Exception& e) {
        EXPECT_NE(e.getMessage().toUtf8().find("/etc/site/console.config"), std::string::npos)
            << e.getMessage().toUtf8();
    }
    EXPECT_EQ(info.dbServerPort, 3306);
}

// The same rule as the handler test, read from a file: inside an outer "settings" root, properties
// after </config> leave version 1 and port 4000.
TEST_F(ConfigFile, ContentAfterConfigInAnotherRootIsIgnored) {
    writeConfig("<settings><config>" + property("version", "1") + property("dbServerPort", "4000") + "</config>" +
                property("version", "2") + property("dbServerPort", "99") + "</settings>");
    tqConfigInfo info = read();
    EXPECT_EQ(info.version, String(u"1"));
    EXPECT_EQ(info.dbServerPort, 4000);
}

// A property with no name attribute, with only another attribute, or with name after another
// attribute is refused. A name given first, followed by other attributes, is accepted in
// ReadsTheThreeProperties.
TEST_F(ConfigFile, BadPropertyElementsAreRejected) {
    const std::string bodies[] = {
        "<property><value>1</value></property>",
        "<property id=\"version\"><value>1</value></property>",
        "<property other=\"x\" name=\"version\"><value>1</value></property>",
    };
    for (const auto& body : bodies) {
        writeConfig("<config>" + body + "</config>");
        try {
            read();
            ADD_FAILURE() << "accepted " << body;
        } catch (const cpp::xml::XmlConfigException& e) {
            EXPECT_EQ(e.getMessage(), String(u"Bad xml file format."));
            EXPECT_EQ(e.getErrorId(), cpp::lang::Exception::NO_MAPPED_ERROR_ID);
        }
    }
}

// The unclosed value makes the file malformed; the parser's XmlConfigException reaches the caller
// unchanged.
TEST_F(ConfigFile, MalformedFileReachesTheCaller) {
    writeConfig("<config><property name=\"version\"><value>1</property></config>");
    EXPECT_THROW(read(), cpp::xml::XmlConfigException);
}

// Nothing is written, so console.config does not exist in the fresh directory.
TEST_F(ConfigFile, MissingFileNamesTheFullPath) {
    try {
        read();
        FAIL() << "no error for a missing file";
    } catch (const cpp::lang::Exception& e) {
        const std::string full = (dir / "console.config").string();
        EXPECT_NE(e.getMessage().toUtf8().find(full), std::string::npos) << e.getMessage().toUtf8();
        EXPECT_EQ(e.getErrorId(), cpp::lang::Exception::NO_MAPPED_ERROR_ID);
    }
}

// A version holding <, & and quotes reads back equal only if saving escapes it. The properties
// must be written in the order version, dbServerPort, dbServerIpAddress, and the port as plain
// decimal text.
TEST_F(ConfigFile, SaveThenReadRoundTripsInPropertyOrder) {
    tqConfigInfo info;
    info.version = String::fromUtf8("1.3 <beta> & \"more\"");
    info.dbServerIpAddress = String(u"192.168.1.20");
    info.dbServerPort = 65535;
    saveConfigInfo(info, dirText());

    tqConfigInfo back = read();
    EXPECT_EQ(back.version, info.version);
    EXPECT_EQ(back.dbServerIpAddress, info.dbServerIpAddress);
    EXPECT_EQ(back.dbServerPort, 65535);

    std::ifstream in(dir / "console.config");
    std::stringstream text;
    text << in.rdbuf();
    const std::string file = text.str();
    const auto v = file.find("name=\"version\"");
    const auto p = file.find("name=\"dbServerPort\"");
    const auto a = file.find("name=\"dbServerIpAddress\"");
    ASSERT_NE(v, std::string::npos);
    EXPECT_LT(v, p);
    EXPECT_LT(p, a);
    EXPECT_NE(file.find("<value>65535</value>"), std::string::npos) << file;
}

// SavedLibraryConfig keeps and puts back the library's own config file; an empty directory makes
// saveConfigInfo write to saved.path(), and getConfigInfo reads from there too.
TEST_F(ConfigFile, EmptyDirectoryMeansTheLibrarysDirectory) {
    // The library's directory is where the catalogue was built.
    const kelvo::test::SavedLibraryConfig saved;
    tqConfigInfo info;
    info.version = String(u"module");
    info.dbServerPort = 3306;
    saveConfigInfo(info, String::EMPTY);
    EXPECT_TRUE(fs::exists(saved.path()));
    EXPECT_EQ(getConfigInfo(String::EMPTY).version, String(u"module"));
}

// The message is whatever tqLoadHostrimString returns for IDS_NULL_ARGUMENT, so the test holds
// whether or not a catalogue is open; the argument is named configInfo.
TEST(ConfigHandler, NullRecordIsAnArgumentError) {
    try {
        tqDBConfigHandler handler(nullptr);
        FAIL();
    } catch (const cpp::lang::ArgumentException& e) {
        EXPECT_EQ(e.getArgumentName(), String(u"configInfo"));
        EXPECT_EQ(e.getMessage(), tqLoadHostrimString(u"IDS_NULL_ARGUMENT"));
    }
}

// Writing to a null writer must not throw, and the root name stays "config".
TEST(ConfigHandler, WriteToNullWriterWritesNothing) {
    tqConfigInfo info;
    tqDBConfigHandler handler(&info);
    handler.write(nullptr);
    EXPECT_EQ(handler.getRootName(), String(u"config"));
}

}  // namespace
