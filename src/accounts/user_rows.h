// Users and user groups as rows (core/rows.h): t_user <-> tqUserInfo,
// t_user_group <-> tqUserGroupInfo.
#pragma once

#include "records/user_records.h"
#include "schema/user_admin_tables.h"
#include "schema/user_tables.h"

// Account, id, group, domain id, last log-in, authentication type, name,
// e-mail, memo (as description), enabled (a stored 1), space and used
// space. The domain's name is the caller's.
void tqFillInfo(tqUserInfo& info, const tqorm::tqTUser& row);

// Account, id, name, description and whether it is the account's default
// group (a stored 1); the users are the caller's.
void tqFillInfo(tqUserGroupInfo& info, const tqorm::tqTUserGroup& row);
