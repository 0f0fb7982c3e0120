// Steps of the clients area that only the library calls, on rows its own
// transaction has just written; not installed.
#pragma once

#include <cstdint>

namespace tqorm {
class tqDatabase;
}

// tqCreateDefaultClientGroup for the account `accountId`, whose row the
// caller's transaction has just inserted: the group's name is not looked
// for (a new account has no group), so that accounts added at the same
// moment lock nothing they share. Raises as tqCreateDefaultClientGroup.
int64_t tqCreateNewAccountClientGroup(tqorm::tqDatabase* db, int64_t accountId);
