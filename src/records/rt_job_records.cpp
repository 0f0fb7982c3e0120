#include "records/rt_job_records.h"

#include "core/helpers.h"

cpp::lang::String tqMediaSyncJobType() {
    return cpp::lang::String(u"@") + tqVendorDomain() + cpp::lang::String(u"/execqueueitem/mediasync;1");
}
