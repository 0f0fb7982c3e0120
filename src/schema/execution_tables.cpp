#include "schema/execution_tables.h"

#include "schema/table_names.h"

namespace tqorm {

TQ_DEFINE_TABLE(tqTExecute, kTExecute, TQ_EXECUTE_COLUMNS)
// The history lists and counts filter by account and user and page by the
// key (which each index carries). Both column orders, so that neither column
// has an index of its own that the planner could merge with the other
// instead of reading one of these in key order; the clean-up by age reads
// the end time.
TQ_DEFINE_NAMED_INDEX(kIxExecuteByUser, kTExecute, f_account_id, f_user_id)
TQ_DEFINE_INDEX(kTExecute, f_user_id, f_account_id)
TQ_DEFINE_INDEX(kTExecute, f_end_time)
// A user's history filtered by a period of end times reads only that
// period's rows.
TQ_DEFINE_NAMED_INDEX(kIxExecuteByEndTime, kTExecute, f_account_id, f_user_id, f_end_time)
TQ_DEFINE_TABLE(tqTExecReport, kTExecReport, TQ_EXEC_REPORT_COLUMNS)
TQ_DEFINE_TABLE(tqTExecuteExport, kTExecuteExport, TQ_EXECUTE_EXPORT_COLUMNS)
TQ_DEFINE_TABLE(tqTDownloadRecord, kTDownloadRecord, TQ_DOWNLOAD_RECORD_COLUMNS)
// A user's records are counted and listed by download time.
TQ_DEFINE_NAMED_INDEX(kIxDownloadRecordByTime, kTDownloadRecord, f_account_id, f_user_id, f_download_time)

}  // namespace tqorm
