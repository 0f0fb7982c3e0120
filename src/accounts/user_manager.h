// Users, user groups, domains, rights and log-in.
#pragma once

#include <cstdint>

#include "core/manager_frame.h"
#include "corra/string.h"

class tqUserDBManager {
    TQ_MANAGER_FRAME(tqUserDBManager);
};

// The f_user_id of the user `name` of the account `accountId`. No such user,
// or a failing lookup, raises "IDS_GET_USER_ID_ERROR" (NO_MAPPED_ERROR_ID, no
// cause). Changes nothing.
int64_t tqGetUserId(tqorm::tqDatabase* db, int64_t accountId, const cpp::lang::String& name);
