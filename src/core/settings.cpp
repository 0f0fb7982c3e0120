#include "core/settings.h"

#include <cstdlib>

#include "core/library.h"
#include "corra/exception.h"
#include "hostrim/hostrim.h"
#include "schema/user_tables.h"

using cpp::lang::String;

namespace {
// The column default of t_user.f_password comes from here; given when the
// library is loaded, before any table is built.
const bool initialPasswordGiven = (kelvo::schema::setInitialPasswordSource(&tqInitialPasswordHash), true);
}  // namespace

String tqDeploymentSetting(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        throw tqCatalogueError(u"IDS_SETTING_MISSING", String::fromUtf8(name));
    }
    return String::fromUtf8(value);
}

String tqInitialPassword() { return tqDeploymentSetting("KELVO_INITIAL_PASSWORD"); }

String tqInitialPasswordHash() { return genMD5String2(tqInitialPassword()); }
