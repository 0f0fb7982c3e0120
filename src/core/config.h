// console.config, the console's settings file, and the default database
// connection opened from it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "corra/string.h"
#include "corra/xml.h"

namespace tqorm {
class tqDatabase;
}

struct tqConfigInfo {
    cpp::lang::String version;            // carried, never interpreted
    cpp::lang::String dbServerIpAddress;  // host name or address of the database server
    uint16_t dbServerPort = 0;            // 1 to 65535 in a record read from a file
};

// Reads and writes the vocabulary of console.config:
//   <config><property name="version"><value>..</value></property>...</config>
class tqDBConfigHandler : public cpp::xml::IContentHandler {
public:
    enum : int32_t {
        STATE_NONE = 0,
        STATE_VERSION = 1,
        STATE_IP_ADDRESS = 2,
        STATE_PORT = 3,
        STATE_CONFIG_ENDED = 0x1000,  // added when "config" ends; later content is ignored
    };

    // A null record raises cpp::lang::ArgumentException ("configInfo").
    // `source` names the file being read in the handler's errors
    // (getConfigInfo passes its full path).
    explicit tqDBConfigHandler(tqConfigInfo* info, const cpp::lang::String& source = cpp::lang::String::EMPTY);
    ~tqDBConfigHandler() override = default;

    // "config".
    cpp::lang::String getRootName() const override;
    // A "property" selects the property its first attribute "name" names (no
    // attribute, or another first attribute: cpp::xml::XmlConfigException
    // "Bad xml file format."); an unknown name selects nothing.
    void startElement(const cpp::lang::String& name,
                      const std::vector<std::pair<cpp::lang::String, cpp::lang::String>>& attributes) override;
    void endElement(const cpp::lang::String& name) override;
    // The text goes to the selected property, replacing its value. The
    // port's text must be a decimal number from 1 to 65535, ASCII digits
    // only (no sign, no blank around it): any other text raises
    // cpp::lang::Exception with the catalogue text of
    // "IDS_CONSOLE_CONFIG_BAD_PORT", naming the source, the property and the
    // text, and the port keeps its value.
    void characters(const cpp::lang::String& text) override;
    // Writes the record: "version", "dbServerPort", "dbServerIpAddress".
    // A null writer writes nothing.
    void write(cpp::xml::XmlTextWriter* writer) override;

    int32_t state;
    std::map<std::u16string, int32_t> propertyStates;
    tqConfigInfo* info;
    cpp::lang::String source;
};

// Reads <directory>/console.config (the library's own directory when the
// argument is empty). A missing file raises cpp::lang::Exception with the
// catalogue text "IDS_CONSOLE_CONFIG_NOT_EXIST" naming the full path. A
// port that is not a number from 1 to 65535 is refused as the handler's
// characters says, with the full path as the source; a file that gives the
// port no value (no "dbServerPort" property, or one without text) raises
// cpp::lang::Exception with the catalogue text of
// "IDS_CONSOLE_CONFIG_NO_PORT", naming the full path and the property. So a
// record read has a port from 1 to 65535. Errors of the reader reach the
// caller unchanged.
tqConfigInfo getConfigInfo(const cpp::lang::String& directory);
// Creates or replaces <directory>/console.config with the record. The
// record is written as it is: one whose port is 0 gives a file that
// getConfigInfo refuses.
void saveConfigInfo(const tqConfigInfo& info, const cpp::lang::String& directory);

// The database name of the default connection.
extern const char16_t* const DEFAULT_DATABASE_NAME;

// Opens the process-wide database from console.config in the library's
// directory. The account comes from the deployment settings KELVO_DB_USER
// and KELVO_DB_PASSWORD (environment): a missing one, or a value holding a
// comma or an equals sign, raises cpp::lang::Exception naming the setting,
// never its value. Errors of getConfigInfo (among them a bad or missing
// port) and of the mapping layer reach the caller unchanged; nothing is
// connected to when the file is refused. Requires the catalogue (init) to be open.
tqorm::tqDatabase* createDatabaseConnection();
// Closes the process-wide database.
void deleteDatabaseConnection();
