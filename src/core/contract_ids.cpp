/*
 * Builds contract IDs as "@", a vendor domain, then an ending, with the domain read once from the
 * environment. Plug-in category bits come from comparing a whole ID against IDs built here the
 * same way. The media-sync job type is checked against the width of the real-time job's type
 * column.
 */
#include "core/contract_ids.h"

#include <cstdlib>

#include "core/column_text.h"
#include "corra/exception.h"
#include "schema/rt_job_tables.h"

using cpp::lang::String;

namespace {

String mediaSyncJobTypeOf(const String& vendorDomain) {
    return tqContractId(vendorDomain, u"/execqueueitem/mediasync;1");
}

}  // namespace

int32_t tqGetPluginCategoryFlag(const String& contractId) {
    struct Category {
        const char16_t* name;
        int32_t bit;
    };
    static const Category categories[] = {
        {u"sqlsvr", 1},  {u"oracle", 2}, {u"lotus", 4},       {u"sybsvr", 8},
        {u"exchgsvr", 16}, {u"vssad", 32}, {u"sharepoint", 64},
    };
    // The prefix is built from the current domain on each call. For example, with the default
    // domain, "@kelvo.local/pluginCategory/oracle" gives 2.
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
    // The function-local static is initialised once; an empty value counts as unset.
    static const String domain = [] {
        const char* value = std::getenv("KELVO_VENDOR_DOMAIN");
        if (value == nullptr || *value == '\0') return String(u"kelvo.local");
        return String::fromUtf8(value);
    }();
    return domain;
}

String tqMediaSyncJobType() { return mediaSyncJobTypeOf(tqVendorDomain()); }

void tqRequireVendorDomainFits(const String& vendorDomain) {
    // The row object is made only to reach the type column's length.
    const tqorm::tqTRtJob job;
    const String type = mediaSyncJobTypeOf(vendorDomain);
    if (tqFitsColumn(type, job.f_rt_job_type)) return;
    // The longest domain that still fits, for the message.
    const std::size_t room = tqCharCount(tqFitColumn(type, job.f_rt_job_type)) -
                             (tqCharCount(type) - tqCharCount(vendorDomain));
    throw cpp::lang::Exception(
        String(u"The vendor domain \"") + vendorDomain +
            String(u"\" (setting KELVO_VENDOR_DOMAIN) is too long: media synchronisation jobs need a domain of "
                   u"at most ") +
            String::toString(static_cast<int64_t>(room)) + String(u" characters."),
        cpp::lang::Exception::NO_MAPPED_ERROR_ID);
}
