#include "core/contract_ids.h"

#include <cstdlib>

using cpp::lang::String;

int32_t tqGetPluginCategoryFlag(const String& contractId) {
    struct Category {
        const char16_t* name;
        int32_t bit;
    };
    static const Category categories[] = {
        {u"sqlsvr", 1},  {u"oracle", 2}, {u"lotus", 4},       {u"sybsvr", 8},
        {u"exchgsvr", 16}, {u"vssad", 32}, {u"sharepoint", 64},
    };
    const String prefix = tqContractId(u"/pluginCategory/");
    for (const Category& c : categories) {
        if (contractId.equals(prefix + String(c.name))) return c.bit;
    }
    return 0;
}

String tqContractId(const String& ending) { return tqContractId(tqVendorDomain(), ending); }

String tqContractId(const String& vendorDomain, const String& ending) {
    return String(u"@") + vendorDomain + ending;
}

const String& tqVendorDomain() {
    static const String domain = [] {
        const char* value = std::getenv("KELVO_VENDOR_DOMAIN");
        if (value == nullptr || *value == '\0') return String(u"kelvo.local");
        return String::fromUtf8(value);
    }();
    return domain;
}
