// What the user lists and the account manager share: the number of an
// account's users and its user groups as records.
#pragma once

#include <cstdint>
#include <vector>

#include "records/user_records.h"

namespace tqorm {
class tqDatabase;
}

// The number of the account's users other than "system" and "admin" (as the
// column compares names); "audit" counts. A failing count raises
// "IDS_GET_USER_COUNT_ERROR".
int64_t tqGetUserCount(tqorm::tqDatabase* db, int64_t accountId);

// The account's user groups in key order, without users, in place of what
// `groups` held. A failing select leaves `groups` empty and raises nothing.
void tqLoadUserGroups(tqorm::tqDatabase* db, int64_t accountId, std::vector<tqUserGroupInfo>& groups);
