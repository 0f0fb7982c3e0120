// Strategies: creating, editing and reading them.
#include "core/row_reads.h"
#include "jobs/job_manager.h"
#include "schema/strategy_tables.h"

cpp::lang::String tqGetStrategyNames(tqorm::tqDatabase* db, const cpp::lang::String& strategyIdList) {
    tqorm::tqTStrategy strategy;
    return tqJoinNamesOfIds(db, strategy.f_strategy_id, strategy.f_strategy_name, strategyIdList,
                            u"IDS_GET_STRATEGY_NAME_ERROR");
}
