#include "accounts/life_cycle.h"

#include "accounts/system_set_manager.h"
#include "accounts/usb_key_manager.h"
#include "accounts/user_manager.h"
#include "clients/client_manager.h"
#include "core/transaction.h"
#include "jobs/job_manager.h"
#include "jobs/job_owners.h"
#include "jobs/job_steps.h"
#include "relmap/relmap.h"
#include "schema/job_tables.h"

namespace {

// Whether the user has a default job group of that kind.
bool hasDefaultJobGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, tqJobGroupType type) {
    tqorm::tqTJobGroup group(db);
    group.f_account_id.setValue(accountId);
    group.f_user_id.setValue(userId);
    group.f_default.setValue(1);
    group.f_type.setValue(static_cast<int32_t>(type));
    return group.tryFind();
}

}  // namespace

void tqInitAccount(tqorm::tqDatabase* db, int64_t accountId) {
    // Joins the caller's transaction when there is one.
    tqRunTransaction(db, [&] {
        tqCreateDefaultUserGroup(db, accountId);
        tqCreateDefaultClientGroup(db, accountId);
        tqCreateDefaultStrategyGroup(db, accountId);
    });
}

// One step each: a caller's transaction holds it as it is.
void tqInitAccountForNas(tqorm::tqDatabase* db, int64_t accountId) { tqCreateDefaultUserGroupForNas(db, accountId); }

void tqRemoveAccount(tqorm::tqDatabase* db, int64_t accountId) { tqClearTimeSpeeds(db, accountId); }

void tqInitUser(tqorm::tqDatabase* db, int64_t accountId, int64_t userId) {
    tqRunTransaction(db, [&] {
        // The owner once for the three groups, in the transaction that
        // writes them.
        tqRequireAccountUser(db, accountId, userId);
        for (const tqJobGroupType type : {JOB_GROUP_NORMAL, JOB_GROUP_CDP, JOB_GROUP_TAPE}) {
            if (!hasDefaultJobGroup(db, accountId, userId, type)) tqInsertDefaultJobGroup(db, accountId, userId, type);
        }
    });
}

void tqRemoveUser(tqorm::tqDatabase* db, int64_t accountId, int64_t userId) {
    tqClearUserUsbKey(db, accountId, userId);
}
