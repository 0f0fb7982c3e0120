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

// Whether the user has a default job group of that kind other than
// `exceptId`, read through the (account, user, kind) index: plainly, or
// with a lock once this request's own group of the kind is in, so that two
// requests at once give one group.
bool hasDefaultJobGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, tqJobGroupType type,
                        int64_t exceptId, bool locked) {
    const tqorm::tqTJobGroup group;
    return tqCountName(db, group,
                       ((tqEquals(group.f_account_id, accountId) && tqEquals(group.f_user_id, userId)) &&
                        (tqEquals(group.f_type, static_cast<int32_t>(type)) && tqEquals(group.f_default, 1))) &&
                           tqNotEquals(group.f_job_group_id, exceptId),
                       tqorm::kIxJobGroupByOwner.name(), locked) > 0;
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
        // request for the user waits here, then finds the groups. A group
        // is looked for plainly, inserted when there is none, and looked for
        // again with a lock beside the new one (a locking look before the
        // insert would lock the gap after the user's groups, which other
        // users' new groups share); one found then (a group made by another
        // writer of the user's default groups) stays, and this one goes.
        tqLockUserRow(db, userId);
        tqRequireAccountUser(db, accountId, userId);
        for (const tqJobGroupType type : {JOB_GROUP_NORMAL, JOB_GROUP_CDP, JOB_GROUP_TAPE}) {
            if (hasDefaultJobGroup(db, accountId, userId, type, 0, false)) continue;
            tqorm::tqTJobGroup created(db);
            created.f_job_group_id.setValue(tqInsertDefaultJobGroup(db, accountId, userId, type));
            if (hasDefaultJobGroup(db, accountId, userId, type, created.f_job_group_id.getValue().int64Value, true)) {
                created.del();
            }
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
