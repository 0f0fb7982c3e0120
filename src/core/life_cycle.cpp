/*
 * Sets up and tears down a user's own data. tqInitUser, inside one transaction, creates each
 * default job group the user lacks (normal, CDP, tape). It checks for each by account, user,
 * default flag and type. tqRemoveUser clears the user's USB key.
 */
#include "core/life_cycle.h"

#include "accounts/usb_key_manager.h"
#include "jobs/job_manager.h"
#include "storage/tape_job_manager.h"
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
    // tryFind matches on the four fields set above.
    return group.tryFind();
}

}  // namespace

void tqInitUser(tqorm::tqDatabase* db, int64_t accountId, int64_t userId) {
    using Creator = int64_t (*)(tqorm::tqDatabase*, int64_t, int64_t);
    const std::pair<tqJobGroupType, Creator> steps[] = {
        {JOB_GROUP_NORMAL, &tqCreateDefaultJobGroup},
        {JOB_GROUP_CDP, &tqCreateDefaultCdpJobGroup},
        {JOB_GROUP_TAPE, &tqCreateDefaultTapeJobGroup},
    };
    // The groups are committed together. If a creator throws, the transaction is never committed.
    tqorm::tqTransaction transaction(db);
    for (const auto& step : steps) {
        // Only missing groups are created, so calling this again for the same user adds nothing
        // that exists.
        if (!hasDefaultJobGroup(db, accountId, userId, step.first)) step.second(db, accountId, userId);
    }
    transaction.commit();
}

void tqRemoveUser(tqorm::tqDatabase* db, int64_t accountId, int64_t userId) {
    tqClearUserUsbKey(db, accountId, userId);
}
