/*
 * Reads and writes console.config through one XML handler, and opens the default database
 * connection from the record it gives. During a read the reader drives tqDBConfigHandler:
 * startElement picks a state from propertyStates by the property's "name" attribute, characters
 * stores the text into the record by that state, and the end of "config" adds a bit that shuts out
 * later content. saveConfigInfo passes the same handler's write a copy of the record.
 * createDatabaseConnection reads the record and joins host, port, account and database name into
 * one comma-separated text of key=value pairs.
 */
#include "core/config.h"

#include "core/library.h"
#include "core/settings.h"
#include "corra/exception.h"
#include "corra/io.h"
#include "relmap/database.h"

using cpp::lang::String;

const char16_t* const DEFAULT_DATABASE_NAME = u"tn_xim_1_3";

namespace {

const char16_t* const kConfigFile = u"console.config";
const char16_t* const kProperty = u"property";
const char16_t* const kValue = u"value";
const char16_t* const kConfig = u"config";
const char16_t* const kPortProperty = u"dbServerPort";

String configPath(const String& directory) {
    // An empty directory falls back to the module's own path, so the file is looked for beside the
    // library.
    const String dir = directory.getLength() == 0 ? cpp::io::Path::getCurrentModulePath() : directory;
    return cpp::io::Path::combine(dir, String(kConfigFile));
}

// The port a text of console.config names: ASCII digits only, 1 to 65535;
// 0 for any other text.
uint16_t portNumber(const String& text) {
    const std::u16string& digits = text.str();
    if (digits.empty()) return 0;
    // The range is checked after each digit, so a long run of digits stops before the 32-bit total
    // can overflow. For example, "65536" passes 65535 at its fifth digit and gives 0. "08080"
    // gives 8080, and "0" gives 0, which is refused.
    uint32_t value = 0;
    for (char16_t c : digits) {
        if (c < u'0' || c > u'9') return 0;
        value = value * 10 + static_cast<uint32_t>(c - u'0');
        if (value > 65535) return 0;
    }
    return static_cast<uint16_t>(value);
}

// A value that goes into the connection text: a comma or an equals sign
// would change what the text says, so such a value is refused. The error
// names the setting, never the value.
String connectionValue(const String& value, const String& setting) {
    // A host such as "db,user=x" would otherwise add a setting of its own to the connection text.
    if (value.find(u',') != String::NO_POSITION || value.find(u'=') != String::NO_POSITION) {
        throw tqCatalogueError(u"IDS_DB_SETTING_INVALID", setting);
    }
    return value;
}

// A deployment setting of the default connection.
String deploymentSetting(const char* name) {
    return connectionValue(tqDeploymentSetting(name), String::fromUtf8(name));
}

}  // namespace

tqDBConfigHandler::tqDBConfigHandler(tqConfigInfo* configInfo, const String& sourceName)
    : state(STATE_NONE), info(configInfo), source(sourceName) {
    if (info == nullptr) {
        throw cpp::lang::ArgumentException(tqLoadHostrimString(u"IDS_NULL_ARGUMENT"), String(u"configInfo"),
                                           cpp::lang::Exception::NO_MAPPED_ERROR_ID);
    }
    // The keys are the texts of the "name" attribute. Any other name leads startElement to
    // STATE_NONE.
    propertyStates[u"version"] = STATE_VERSION;
    propertyStates[u"dbServerIpAddress"] = STATE_IP_ADDRESS;
    propertyStates[kPortProperty] = STATE_PORT;
}

String tqDBConfigHandler::getRootName() const { return String(kConfig); }

void tqDBConfigHandler::startElement(const String& name, const std::vector<std::pair<String, String>>& attributes) {
    // Once the ended bit is set it stays set. No later state matches a case in characters, so text
    // after "config" is dropped too.
    if ((state & STATE_CONFIG_ENDED) != 0) return;
    if (name != String(kProperty)) return;
    if (attributes.empty() || attributes.front().first != String(u"name")) {
        throw cpp::xml::XmlConfigException(String(u"Bad xml file format."), cpp::lang::Exception::NO_MAPPED_ERROR_ID);
    }
    auto it = propertyStates.find(attributes.front().second.str());
    // An unknown name resets the state, so its text cannot overwrite the property selected before
    // it. A "value" element returns before this point, so the state stays set and its text reaches
    // the property.
    state = it == propertyStates.end() ? STATE_NONE : it->second;
}

void tqDBConfigHandler::endElement(const String& name) {
    if (name == String(kConfig)) state |= STATE_CONFIG_ENDED;
}

void tqDBConfigHandler::characters(const String& text) {
    switch (state) {
        case STATE_VERSION: info->version = text; break;
        case STATE_IP_ADDRESS: info->dbServerIpAddress = text; break;
        case STATE_PORT: {
            // Refused rather than cut to 16 bits or defaulted: a port read
            // wrongly would connect to some other server, or to none.
            const uint16_t port = portNumber(text);
            if (port == 0) {
                throw cpp::lang::Exception(
                    String::format(tqLoadString(u"IDS_CONSOLE_CONFIG_BAD_PORT"), source, String(kPortProperty), text),
                    cpp::lang::Exception::NO_MAPPED_ERROR_ID);
            }
            info->dbServerPort = port;
            break;
        }
        default: break;
    }
}

void tqDBConfigHandler::write(cpp::xml::XmlTextWriter* writer) {
    if (writer == nullptr || info == nullptr) return;
    // The order of this array is the order of the properties in the file.
    const std::pair<const char16_t*, String> properties[] = {
        {u"version", info->version},
        {kPortProperty, String::toString(static_cast<uint32_t>(info->dbServerPort))},
        {u"dbServerIpAddress", info->dbServerIpAddress},
    };
    // The nesting written here is config, then property with "name" as its first attribute, then
    // value, then the text. That is the shape startElement requires on the next read.
    writer->writeStartElement(kConfig);
    for (const auto& p : properties) {
        writer->writeStartElement(kProperty);
        writer->writeAttributeString(u"name", p.first);
        writer->writeStartElement(kValue);
        writer->writeString(p.second);
        writer->writeEndElement();
        writer->writeEndElement();
    }
    writer->writeEndElement();
}

tqConfigInfo getConfigInfo(const String& directory) {
    const String path = configPath(directory);
    // Existence is checked first, so a missing file gives this catalogue error rather than
    // whatever the reader would raise.
    if (!cpp::io::File::exists(path)) throw tqCatalogueError(u"IDS_CONSOLE_CONFIG_NOT_EXIST", path);
    tqConfigInfo info;
    // The full path is the handler's source, so a bad port's error names this file.
    tqDBConfigHandler handler(&info, path);
    cpp::xml::XmlConfigReader reader(path, 1);
    reader.registerHandler(&handler);
    reader.load();
    // The handler takes only ports from 1 up, so 0 is a port never given
    // (the reader passes no empty text on).
    if (info.dbServerPort == 0) {
        throw cpp::lang::Exception(
            String::format(tqLoadString(u"IDS_CONSOLE_CONFIG_NO_PORT"), path, String(kPortProperty)),
            cpp::lang::Exception::NO_MAPPED_ERROR_ID);
    }
    return info;
}

void saveConfigInfo(const tqConfigInfo& info, const String& directory) {
    const String path = configPath(directory);
    // The handler holds a non-const pointer, so it is given a copy and the caller's record is
    // never touched.
    tqConfigInfo copy = info;
    tqDBConfigHandler handler(&copy);
    cpp::xml::XmlConfigWriter writer(path);
    writer.registerHandler(&handler);
    writer.save();
}

tqorm::tqDatabase* createDatabaseConnection() {
    // The empty directory means the file beside the library.
    const tqConfigInfo info = getConfigInfo(String::EMPTY);
    // The host from the file is refused in the same way as the deployment settings, and the error
    // names "dbServerIpAddress".
    const String host = connectionValue(info.dbServerIpAddress, u"dbServerIpAddress");
    const String user = deploymentSetting("KELVO_DB_USER");
    const String password = deploymentSetting("KELVO_DB_PASSWORD");
    const String text = String::format(u"host=%s,port=%d,user=%s,password=%s,database=%s", host,
                                       static_cast<unsigned>(info.dbServerPort), user, password,
                                       DEFAULT_DATABASE_NAME);
    return tqorm::tqDatabase::createInstance(String(u"mysql"), text);
}

void deleteDatabaseConnection() { tqorm::tqDatabase::deleteInstance(); }
