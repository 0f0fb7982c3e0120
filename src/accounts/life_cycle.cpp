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
        // request for the user waits here, then finds the groups. A group is
        // added unless the user has one of the kind (tqInsertUnlessNamed,
        // through the (account, user, kind) index); one another writer of the
        // user's default groups made meanwhile stays, and this one goes.
        tqLockUserRow(db, userId);
        tqRequireAccountUser(db, accountId, userId);
        for (const tqJobGroupType type : {JOB_GROUP_NORMAL, JOB_GROUP_CDP, JOB_GROUP_TAPE}) {
            const tqorm::tqTJobGroup other;
            const tqNameCheck defaultOfKind = tqOwnedNameCount(
                other,
                (tqEquals(other.f_account_id, accountId) && tqEquals(other.f_user_id, userId)) &&
                    (tqEquals(other.f_type, static_cast<int32_t>(type)) && tqEquals(other.f_default, 1)),
                other.f_job_group_id, tqorm::kIxJobGroupByOwner.name());
            tqorm::tqTJobGroup created(db);
            tqInsertUnlessNamed(
                db, defaultOfKind,
                [&] {
                    created.f_job_group_id.setValue(tqInsertDefaultJobGroup(db, accountId, userId, type));
                    return created.f_job_group_id.getValue().int64Value;
                },
                [&] { created.del(); });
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
