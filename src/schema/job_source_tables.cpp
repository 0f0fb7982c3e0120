/*
 * Defines the data source, event plan and directory, file, file type and time filter table
 * classes.
 */
#include "schema/job_source_tables.h"

#include "schema/table_names.h"

namespace tqorm {

// Only the event plan declares an index, over f_job_id then f_event_type, which the generator
// names ix_f_job_id_f_event_type.
TQ_DEFINE_TABLE(tqTDataSource, kTDataSource, TQ_DATA_SOURCE_COLUMNS)
TQ_DEFINE_TABLE(tqTEventPlan, kTEventPlan, TQ_EVENT_PLAN_COLUMNS)
TQ_DEFINE_INDEX(kTEventPlan, f_job_id, f_event_type)
TQ_DEFINE_TABLE(tqTDirFilter, kTDirFilter, TQ_DIR_FILTER_COLUMNS)
TQ_DEFINE_TABLE(tqTFileFilter, kTFileFilter, TQ_FILE_FILTER_COLUMNS)
TQ_DEFINE_TABLE(tqTFileTypeFilter, kTFileTypeFilter, TQ_FILE_TYPE_FILTER_COLUMNS)
TQ_DEFINE_TABLE(tqTTimeFilter, kTTimeFilter, TQ_TIME_FILTER_COLUMNS)

}  // namespace tqorm
