/*
 * Defines the report statistics table classes; only the energy report uses the database-only form.
 */
#include "schema/report_tables.h"

#include "schema/table_names.h"

namespace tqorm {

// The series index orders the samples of one type and name by f_data_time.
TQ_DEFINE_TABLE(tqTReportData, kTReportData, TQ_REPORT_DATA_COLUMNS)
TQ_DEFINE_NAMED_INDEX(kIxReportDataBySeries, kTReportData, f_data_type, f_data_name, f_data_time)
TQ_DEFINE_TABLE(tqTIscsi, kTIscsi, TQ_ISCSI_COLUMNS)
TQ_DEFINE_INDEX(kTIscsi, f_iscsi_targetname, f_time)
TQ_DEFINE_TABLE(tqTIscsiInfo, kTIscsiInfo, TQ_ISCSI_INFO_COLUMNS)
TQ_DEFINE_DB_TABLE(tqTEnergyReport, kTEnergyReport, TQ_ENERGY_REPORT_COLUMNS)

}  // namespace tqorm
