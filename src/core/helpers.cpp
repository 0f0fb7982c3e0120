/*
 * Small helpers shared across the library. Contract IDs are "@" plus the vendor domain plus an
 * ending. The vendor domain is read from the environment once and then kept for the process. The
 * plug-in category lookup builds its expected IDs through tqContractId, so it always matches
 * against the same domain that stored IDs carry.
 */
#include "core/helpers.h"

#include <cstdlib>

#include "corra/guid.h"

using cpp::lang::String;

String makeGUID() {
    String text = cpp::lang::Guid().toString();
    text = text.trim(u'{').trim(u'}');
    for (std::size_t pos = text.find(u'-'); pos != String::NO_POSITION; pos = text.find(u'-')) {
        text = text.remove(pos);
    }
    return text;
}

DEV_USER_TYPE tqGetUserRoleFlag(const String& userName) {
    // compareIgnoreCase compares whole texts, so a name that only begins
    // with one of the role names is a normal user.
    if (userName.compareIgnoreCase(String(u"system")) == 0) return DEV_USER_SYSTEM;
    // The checks run in order and the first whole-name match wins, so a name matches at most one
    // role.
    if (userName.compareIgnoreCase(String(u"admin")) == 0) return DEV_USER_ADMIN;
    if (userName.compareIgnoreCase(String(u"audit")) == 0) return DEV_USER_AUDIT;
    return DEV_USER_NORMAL;
}

int32_t tqGetPluginCategoryFlag(const String& contractId) {
    struct Category {
        const char16_t* name;
        int32_t bit;
    };
    // Each category has its own bit, so callers can OR several categories into one mask.
    static const Category categories[] = {
        {u"sqlsvr", 1},  {u"oracle", 2}, {u"lotus", 4},       {u"sybsvr", 8},
        {u"exchgsvr", 16}, {u"vssad", 32}, {u"sharepoint", 64},
    };
    // The prefix is built per call from tqVendorDomain. With the default domain,
    // "@kelvo.local/pluginCategory/oracle" matches the second entry and gives 2.
    const String prefix = tqContractId(u"/pluginCategory/");
    for (const Category& c : categories) {
        // equals compares exactly, so a different letter case or any trailing text falls through
        // to 0.
        if (contractId.equals(prefix + String(c.name))) return c.bit;
    }
    return 0;
}

String tqContractId(const String& ending) { return tqContractId(tqVendorDomain(), ending); }

String tqContractId(const String& vendorDomain, const String& ending) {
    return String(u"@") + vendorDomain + ending;
}

const String& tqVendorDomain() {
    // The lambda runs once, on the first call, as a function-local static. Changing the variable
    // after that has no effect.
    static const String domain = [] {
        const char* value = std::getenv("KELVO_VENDOR_DOMAIN");
        // An empty value counts as unset, so the domain is never empty.
        if (value == nullptr || *value == '\0') return String(u"kelvo.local");
        return String::fromUtf8(value);
    }();
    return domain;
}
