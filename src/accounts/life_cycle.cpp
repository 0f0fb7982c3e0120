#include "accounts/life_cycle.h"

#include "accounts/system_set_manager.h"
#include "accounts/user_steps.h"
#include "accounts/usb_key_manager.h"
#include "accounts/user_manager.h"
#include "clients/client_manager.h"
#include "clients/client_steps.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/transaction.h"
#include "jobs/job_manager.h"
#include "jobs/job_owners.h"
#include "jobs/job_steps.h"
#include "relmap/relmap.h"
#include "schema/job_tables.h"

namespace {

// Whether the user has a default job group of that kind, read with a lock
// (the user's row is locked first): two requests at once give one group.
bool hasDefaultJobGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, tqJobGroupType type) {
    tqorm::tqTJobGroup group;
    tqorm::tqSelect select =
        tqSelectOf(group, {&group.f_job_group_id},
                   tqEquals(group.f_account_id, accountId) && tqEquals(group.f_user_id, userId) &&
                       tqEquals(group.f_default, 1) && tqEquals(group.f_type, static_cast<int32_t>(type)));
    select.limit = 1;
    return tqTryReadRowLocked(db, select);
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

void tqInitNewAccount(tqorm::tqDatabase* db, int64_t accountId) {
    tqRunTransaction(db, [&] {
        tqCreateNewAccountUserGroup(db, accountId);
        tqCreateNewAccountClientGroup(db, accountId);
        tqCreateDefaultStrategyGroup(db, accountId);
    });
}

// One step each: a caller's transaction holds it as it is.
void tqInitAccountForNas(tqorm::tqDatabase* db, int64_t accountId) { tqCreateDefaultUserGroupForNas(db, accountId); }

void tqRemoveAccount(tqorm::tqDatabase* db, int64_t accountId) { tqClearTimeSpeeds(db, accountId); }

void tqInitUser(tqorm::tqDatabase* db, int64_t accountId, int64_t userId) {
    tqRunTransaction(db, [&] {
        // The owner once for the three groups, in the transaction that
        // writes them: its row is locked for writing first, so a second
        // request for the user waits here, then finds the groups.
        tqLockUserRow(db, userId);
        tqRequireAccountUser(db, accountId, userId);
        for (const tqJobGroupType type : {JOB_GROUP_NORMAL, JOB_GROUP_CDP, JOB_GROUP_TAPE}) {
            if (!hasDefaultJobGroup(db, accountId, userId, type)) tqInsertDefaultJobGroup(db, accountId, userId, type);
        }
    });
}

void tqInitNewUser(tqorm::tqDatabase* db, int64_t accountId, int64_t userId) {
    // The user's row was inserted by the caller's transaction, so no other
    // request can see it, let alone have given it groups: no look for them,
    // whose locking read of an absent user's rows would share an index gap
    // with the users added beside it and deadlock with their inserts.
    for (const tqJobGroupType type : {JOB_GROUP_NORMAL, JOB_GROUP_CDP, JOB_GROUP_TAPE}) {
        tqInsertDefaultJobGroup(db, accountId, userId, type);
    }
}

void tqRemoveUser(tqorm::tqDatabase* db, int64_t accountId, int64_t userId) {
    tqClearUserUsbKey(db, accountId, userId);
}
