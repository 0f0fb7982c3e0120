// Component contract IDs: the texts that name a plug-in category, an
// execution-queue item or a data source kind, each under the deployment's
// vendor domain. Only tqRequireVendorDomainFits raises, and none of them
// needs the message catalogue.
#pragma once

#include <cstdint>

#include "corra/string.h"

// A component contract ID: "@", the vendor domain (tqVendorDomain(), or
// `vendorDomain`), then `ending` ("/pluginCategory/cdp",
// "/execqueueitem/cdpbak;1", "/datasource/desktop;1"). Every contract ID
// the library writes or compares is built here; kinds are compared with
// it as whole texts, letter case included.
cpp::lang::String tqContractId(const cpp::lang::String& ending);
cpp::lang::String tqContractId(const cpp::lang::String& vendorDomain, const cpp::lang::String& ending);

// The bit of a backup plug-in category from its full contract ID
// "@<vendor domain>/pluginCategory/<name>": sqlsvr 1, oracle 2, lotus 4,
// sybsvr 8, exchgsvr 16, vssad 32, sharepoint 64. The whole ID must match,
// letter case included, with the vendor domain of tqVendorDomain(); any
// other text gives 0.
int32_t tqGetPluginCategoryFlag(const cpp::lang::String& contractId);

// The vendor domain every component contract ID carries: the environment
// variable KELVO_VENDOR_DOMAIN, read once on the first call; "kelvo.local"
// when it is unset or empty. The reference stays valid for the life of the
// process.
const cpp::lang::String& tqVendorDomain();

// The execution-queue item contract ID of a media-sync job, the type its
// real-time job row carries: "@", the vendor domain (tqVendorDomain()), then
// "/execqueueitem/mediasync;1".
cpp::lang::String tqMediaSyncJobType();

// The deployment's vendor domain must leave room for the media-sync contract
// ID in a real-time job's type column (50 characters): a domain of at most
// 23 characters does nothing; a longer one raises cpp::lang::Exception
// (NO_MAPPED_ERROR_ID) whose message names the setting KELVO_VENDOR_DOMAIN,
// the domain and the limit. The library refuses to start with such a domain.
void tqRequireVendorDomainFits(const cpp::lang::String& vendorDomain);
