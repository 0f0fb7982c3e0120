#include "core/settings.h"

#include <cstdlib>

#include "core/library.h"
#include "corra/exception.h"
#include "hostrim/hostrim.h"

using cpp::lang::String;

String tqDeploymentSetting(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        throw tqCatalogueError(u"IDS_SETTING_MISSING", String::fromUtf8(name));
    }
    return String::fromUtf8(value);
}

String tqInitialPassword() { return tqDeploymentSetting("KELVO_INITIAL_PASSWORD"); }

String tqInitialPasswordHash() { return genMD5String2(tqInitialPassword()); }
