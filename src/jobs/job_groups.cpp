// Job groups: each user's groups of jobs, one default group per kind.
#include "core/column_text.h"
#include "core/library.h"
#include "jobs/job_manager.h"
#include "relmap/relmap.h"
#include "schema/job_tables.h"

using cpp::lang::String;

namespace {

int64_t insertDefaultGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t userId, tqJobGroupType type,
                           const char16_t* nameKey, const char16_t* descriptionKey, const char16_t* failureKey) {
    try {
        tqorm::tqTJobGroup group(db);
        group.f_account_id.setValue(accountId);
        group.f_user_id.setValue(userId);
        group.f_job_group.setValue(tqFitColumn(tqLoadString(nameKey), group.f_job_group));
        group.f_default.setValue(1);
        group.f_description.setValue(tqFitColumn(tqLoadString(descriptionKey), group.f_description));
        group.f_type.setValue(static_cast<int32_t>(type));
        group.insert();
        return group.f_job_group_id.getValue().int64Value;
    } catch (const cpp::lang::Exception& e) {
        throw tqCatalogueError(failureKey, e);
    }
}

}  // namespace

int64_t tqCreateDefaultJobGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t userId) {
    return insertDefaultGroup(db, accountId, userId, JOB_GROUP_NORMAL, u"IDS_USER_DEFAULT_JOB_GROUP",
                              u"IDS_USER_DEFAULT_JOB_GROUP_DES", u"IDS_CREATE_DEFAULT_GROUP_FAILED");
}

int64_t tqCreateDefaultCdpJobGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t userId) {
    return insertDefaultGroup(db, accountId, userId, JOB_GROUP_CDP, u"IDS_USER_DEFAULT_CDP_JOB_GROUP",
                              u"IDS_USER_DEFAULT_CDP_JOB_GROUP_DES", u"IDS_CREATE_DEFAULT_CDP_GROUP_FAILED");
}
