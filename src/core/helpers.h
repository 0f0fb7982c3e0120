// Small helpers shared by the managers: compact GUID texts, the role of a
// log-in name, component contract IDs and the bit of a plug-in category.
// None of them raises anything of its own, and none needs the message
// catalogue.
#pragma once

#include <cstdint>

#include "corra/string.h"
#include "nodebook/nodebook.h"

// A new globally unique value as its 32 hexadecimal digits, without braces
// or hyphens (the digits' letter case is that of cpp::lang::Guid's text).
// Every call gives a new value.
cpp::lang::String makeGUID();

// The role of a log-in name: "system", "admin" and "audit" (whole name,
// ASCII letter case ignored) give DEV_USER_SYSTEM, DEV_USER_ADMIN and
// DEV_USER_AUDIT; every other name, the empty one included, DEV_USER_NORMAL.
// For a stored user name this agrees with the database's lookups by name:
// the user writers refuse every name the database takes for a role name
// (tqIsRoleName), so only the built-in users, stored under the literals
// themselves, bear one.
DEV_USER_TYPE tqGetUserRoleFlag(const cpp::lang::String& userName);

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
