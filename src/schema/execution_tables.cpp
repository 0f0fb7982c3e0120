#include "schema/execution_tables.h"

#include "schema/table_names.h"

namespace tqorm {

TQ_DEFINE_TABLE(tqTExecute, kTExecute, TQ_EXECUTE_COLUMNS)
TQ_DEFINE_TABLE(tqTExecReport, kTExecReport, TQ_EXEC_REPORT_COLUMNS)
TQ_DEFINE_TABLE(tqTExecuteExport, kTExecuteExport, TQ_EXECUTE_EXPORT_COLUMNS)
TQ_DEFINE_TABLE(tqTDownloadRecord, kTDownloadRecord, TQ_DOWNLOAD_RECORD_COLUMNS)

}  // namespace tqorm
