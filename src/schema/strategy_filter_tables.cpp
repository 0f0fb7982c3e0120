/*
 * Defines the four strategy filter table classes, each from its header's column list, with
 * constructors, reuse hooks and schema registration.
 */
#include "schema/strategy_filter_tables.h"

#include "schema/table_names.h"

namespace tqorm {

// No secondary index is registered for these four tables.
TQ_DEFINE_TABLE(tqTStrategyDirFilter, kTStrategyDirFilter, TQ_STRATEGY_DIR_FILTER_COLUMNS)
TQ_DEFINE_TABLE(tqTStrategyFileFilter, kTStrategyFileFilter, TQ_STRATEGY_FILE_FILTER_COLUMNS)
TQ_DEFINE_TABLE(tqTStrategyFileTypeFilter, kTStrategyFileTypeFilter, TQ_STRATEGY_FILE_TYPE_FILTER_COLUMNS)
TQ_DEFINE_TABLE(tqTStrategyTimeFilter, kTStrategyTimeFilter, TQ_STRATEGY_TIME_FILTER_COLUMNS)

}  // namespace tqorm
