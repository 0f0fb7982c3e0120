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
    void SetUp() override {
        CatalogueTest::SetUp();
        dir = fs::temp_directory_path() / ("kelvo-config-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        fs::remove_all(dir);
        CatalogueTest::TearDown();
    }

    void writeConfig(const std::string& xml) {
        std::ofstream out(dir / "console.config", std::ios::binary);
        out << xml;
    }
    String dirText() const { return String::fromUtf8(dir.string()); }
    tqConfigInfo read() { return getConfigInfo(dirText()); }

    fs::path dir;
};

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
    const Case cases[] = {
        {"all three", property("version", "1.3") + property("dbServerPort", "3306") +
                          property("dbServerIpAddress", "10.0.0.5"),
         "1.3", "10.0.0.5", 3306},
        {"no property", "", "", "", 0},
        {"name differs in case", property("DBServerPort", "3306") + property("Version", "9"), "", "", 0},
        {"unknown name, later ones still read",
         property("colour", "blue") + property("dbServerIpAddress", "db.local"), "", "db.local", 0},
        {"the later duplicate wins", property("dbServerPort", "1") + property("dbServerPort", "2"), "", "", 2},
        {"text outside value", "<property name=\"version\">7.0</property>", "7.0", "", 0},
        {"port keeps its low 16 bits", property("dbServerPort", "70000"), "", "", 4464},
        {"further attributes are not looked at",
         "<property name=\"version\" other=\"x\"><value>2</value></property>", "2", "", 0},
        {"other elements are ignored", "<comment/>" + property("version", "3"), "3", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeConfig("<?xml version=\"1.0\"?>\n<config>\n  " + c.body + "\n</config>\n");
        tqConfigInfo info = read();
        EXPECT_EQ(info.version.toUtf8(), c.version);
        EXPECT_EQ(info.dbServerIpAddress.toUtf8(), c.address);
        EXPECT_EQ(info.dbServerPort, c.port);
    }
}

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

TEST_F(ConfigFile, ContentAfterConfigInAnotherRootIsIgnored) {
    writeConfig("<settings><config>" + property("version", "1") + "</config>" + property("version", "2") +
                property("dbServerPort", "99") + "</settings>");
    tqConfigInfo info = read();
    EXPECT_EQ(info.version, String(u"1"));
    EXPECT_EQ(info.dbServerPort, 0);
}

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

TEST_F(ConfigFile, MalformedFileReachesTheCaller) {
    writeConfig("<config><property name=\"version\"><value>1</property></config>");
    EXPECT_THROW(read(), cpp::xml::XmlConfigException);
    writeConfig("<config>" + property("dbServerPort", "port") + "</config>");
    EXPECT_THROW(read(), cpp::lang::FormatException);
}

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

TEST_F(ConfigFile, EmptyDirectoryMeansTheLibrarysDirectory) {
    // The library's directory is where the catalogue was built.
    const kelvo::test::SavedLibraryConfig saved;
    tqConfigInfo info;
    info.version = String(u"module");
    saveConfigInfo(info, String::EMPTY);
    EXPECT_TRUE(fs::exists(saved.path()));
    EXPECT_EQ(getConfigInfo(String::EMPTY).version, String(u"module"));
}

TEST(ConfigHandler, NullRecordIsAnArgumentError) {
    try {
        tqDBConfigHandler handler(nullptr);
        FAIL();
    } catch (const cpp::lang::ArgumentException& e) {
        EXPECT_EQ(e.getArgumentName(), String(u"configInfo"));
        EXPECT_EQ(e.getMessage(), tqLoadHostrimString(u"IDS_NULL_ARGUMENT"));
    }
}

TEST(ConfigHandler, WriteToNullWriterWritesNothing) {
    tqConfigInfo info;
    tqDBConfigHandler handler(&info);
    handler.write(nullptr);
    EXPECT_EQ(handler.getRootName(), String(u"config"));
}

}  // namespace
