#include "accounts/life_cycle.h"

#include "accounts/system_set_manager.h"
#include "accounts/usb_key_manager.h"
#include "accounts/user_manager.h"
#include "clients/client_manager.h"
#include "core/transaction.h"
#include "jobs/job_manager.h"
#include "relmap/relmap.h"
#include "schema/job_tables.h"
#include "storage/tape_job_manager.h"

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
    using Creator = int64_t (*)(tqorm::tqDatabase*, int64_t, int64_t);
    const std::pair<tqJobGroupType, Creator> steps[] = {
        {JOB_GROUP_NORMAL, &tqCreateDefaultJobGroup},
        {JOB_GROUP_CDP, &tqCreateDefaultCdpJobGroup},
        {JOB_GROUP_TAPE, &tqCreateDefaultTapeJobGroup},
    };
    tqRunTransaction(db, [&] {
        for (const auto& step : steps) {
            if (!hasDefaultJobGroup(db, accountId, userId, step.first)) step.second(db, accountId, userId);
        }
    });
}

void tqRemoveUser(tqorm::tqDatabase* db, int64_t accountId, int64_t userId) {
    tqClearUserUsbKey(db, accountId, userId);
}
