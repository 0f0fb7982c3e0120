// The role a log-in name gives its user. Raises nothing of its own and needs
// no message catalogue.
#pragma once

#include "corra/string.h"
#include "nodebook/nodebook.h"

// The role of a log-in name: "system", "admin" and "audit" (whole name,
// ASCII letter case ignored) give DEV_USER_SYSTEM, DEV_USER_ADMIN and
// DEV_USER_AUDIT; every other name, the empty one included, DEV_USER_NORMAL.
// For a stored user name this agrees with the database's lookups by name:
// the user writers refuse every name the database takes for a role name
// (tqIsRoleName), so only the built-in users, stored under the literals
// themselves, bear one.
DEV_USER_TYPE tqGetUserRoleFlag(const cpp::lang::String& userName);
