/*
 * Defines the strategy, strategy group, strategy plan and user-strategy table classes from their
 * headers' column lists.
 */
#include "schema/strategy_tables.h"

#include "schema/table_names.h"

namespace tqorm {

// Each line also registers its class with the schema generator.
TQ_DEFINE_TABLE(tqTStrategy, kTStrategy, TQ_STRATEGY_COLUMNS)
TQ_DEFINE_TABLE(tqTStrategyGroup, kTStrategyGroup, TQ_STRATEGY_GROUP_COLUMNS)
TQ_DEFINE_TABLE(tqTStrategyPlan, kTStrategyPlan, TQ_STRATEGY_PLAN_COLUMNS)
TQ_DEFINE_TABLE(tqTUserStrategy, kTUserStrategy, TQ_USER_STRATEGY_COLUMNS)

}  // namespace tqorm
