// Strategy groups: each account's groups of strategies, one of them its
// default group.
#include "core/column_text.h"
#include "core/library.h"
#include "jobs/job_manager.h"
#include "relmap/relmap.h"
#include "schema/strategy_tables.h"

int64_t tqCreateDefaultStrategyGroup(tqorm::tqDatabase* db, int64_t accountId) {
    try {
        tqorm::tqTStrategyGroup group(db);
        group.f_account_id.setValue(accountId);
        group.f_strategy_group.setValue(
            tqFitColumn(tqLoadString(u"IDS_USER_DEFAULT_STRATEGY_GROUP"), group.f_strategy_group));
        group.f_default.setValue(1);
        group.f_description.setValue(
            tqFitColumn(tqLoadString(u"IDS_USER_DEFAULT_STRATEGY_GROUP_DES"), group.f_description));
        group.insert();
        return group.f_strategy_group_id.getValue().int64Value;
    } catch (const cpp::lang::Exception& e) {
        throw tqCatalogueError(u"IDS_CREATE_DEFAULT_STRATEGY_GROUP_FAILED", e);
    }
}
