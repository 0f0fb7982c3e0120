// The owner a job-area row is written for: a user of one account.
#pragma once

#include <cstdint>

namespace tqorm {
class tqDatabase;
}

// Raises "IDS_JOB_USER_NOT_IN_ACCOUNT" unless `userId` is a user of the
// account `accountId` (a user of another account, or none, is refused
// alike). Run it in the transaction of the write it guards. A failing read
// raises its tqorm::tqORMException.
void tqRequireAccountUser(tqorm::tqDatabase* db, int64_t accountId, int64_t userId);
