/*
 * Builds the media-sync job type from the vendor domain and checks that type against the width of
 * the real-time job type column. A domain that would make the type too long is refused with an
 * exception.
 */
#include "records/rt_job_records.h"

#include "core/column_text.h"
#include "core/contract_ids.h"
#include "corra/exception.h"
#include "schema/rt_job_tables.h"

using cpp::lang::String;

namespace {

String mediaSyncJobTypeOf(const String& vendorDomain) {
    return tqContractId(vendorDomain, u"/execqueueitem/mediasync;1");
}

}  // namespace

String tqMediaSyncJobType() { return mediaSyncJobTypeOf(tqVendorDomain()); }

void tqRequireVendorDomainFits(const String& vendorDomain) {
    const tqorm::tqTRtJob job;
    const String type = mediaSyncJobTypeOf(vendorDomain);
    // The full contract ID is checked, because the domain is only part of what the column has to
    // hold.
    if (tqFitsColumn(type, job.f_rt_job_type)) return;
    // The longest domain that still fits, for the message.
    const std::size_t room = tqCharCount(tqFitColumn(type, job.f_rt_job_type)) -
                             (tqCharCount(type) - tqCharCount(vendorDomain));
    // For example, a 50-character type built from a 30-character domain, fitted to 40 characters,
    // gives a room of 40 − (50 − 30) = 20.
    throw cpp::lang::Exception(
        String(u"The vendor domain \"") + vendorDomain +
            String(u"\" (setting KELVO_VENDOR_DOMAIN) is too long: media synchronisation jobs need a domain of "
                   u"at most ") +
            String::toString(static_cast<int64_t>(room)) + String(u" characters."),
        cpp::lang::Exception::NO_MAPPED_ERROR_ID);
}
