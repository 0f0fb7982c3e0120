// Table classes of the report statistics: space samples of media and
// accounts, space samples and current space of iSCSI targets, and energy
// samples of devices.
//
// tqTEnergyReport has the database form only; the other classes have both
// forms (schema/table_frame.h gives what the constructors do and raise).
// Member k is column k of the list below and entry k of `fields`. Times are
// date ticks; space and energy values are stored as given.
#pragma once

#include "schema/table_frame.h"

namespace tqorm {

// t_report_data: space samples. Key f_data_id, generated. f_data_type is
// the kind of row: 1 media space, 2 account space, 3 media space by day,
// 4 account space increment; f_data_name names the media or account.
#define TQ_REPORT_DATA_COLUMNS(COLUMN)            \
    COLUMN(f_data_id, "", 20, 0xA2)               \
    COLUMN(f_data_type, "0", 20, 0x12)            \
    COLUMN(f_data_name, "", 50, 0x03)             \
    COLUMN(f_data_first, "0", 20, 0x12)           \
    COLUMN(f_data_second, "0", 20, 0x12)          \
    COLUMN(f_data_time, "", 20, 0x02)             \
    COLUMN(f_reserve, "", 20, 0x42)
TQ_DECLARE_TABLE(tqTReportData, TQ_REPORT_DATA_COLUMNS)
// The index the samples of one kind and name are found by time through.
TQ_DECLARE_INDEX(kIxReportDataBySeries)

// t_iscsi: one row per space sample of an iSCSI target. Key f_iscsi_id,
// generated; rows are selected by f_iscsi_targetname.
#define TQ_ISCSI_COLUMNS(COLUMN)                  \
    COLUMN(f_iscsi_id, "", 20, 0xA2)              \
    COLUMN(f_iscsi_name, "", 50, 0x03)            \
    COLUMN(f_iscsi_totalspace, "", 20, 0x02)      \
    COLUMN(f_iscsi_usedspace, "", 20, 0x02)       \
    COLUMN(f_iscsi_freespace, "", 20, 0x02)       \
    COLUMN(f_time, "", 20, 0x02)                  \
    COLUMN(f_iscsi_serverip, "", 15, 0x03)        \
    COLUMN(f_iscsi_serverport, "", 4, 0x01)       \
    COLUMN(f_iscsi_targetname, "", 50, 0x03)
TQ_DECLARE_TABLE(tqTIscsi, TQ_ISCSI_COLUMNS)

// t_iscsi_info: the current space of each iSCSI target, one row per
// target. The key is the target's name, f_iscsi_targetname, given by the
// caller (not generated).
#define TQ_ISCSI_INFO_COLUMNS(COLUMN)             \
    COLUMN(f_iscsi_targetname, "", 50, 0x83)      \
    COLUMN(f_iscsi_totalspace, "", 20, 0x02)      \
    COLUMN(f_iscsi_usedspace, "", 20, 0x02)       \
    COLUMN(f_iscsi_freespace, "", 20, 0x02)       \
    COLUMN(f_time, "", 20, 0x42)
TQ_DECLARE_TABLE(tqTIscsiInfo, TQ_ISCSI_INFO_COLUMNS)

// t_energy_report: energy samples of a device; written, never read back.
// Key f_energy_id, generated.
#define TQ_ENERGY_REPORT_COLUMNS(COLUMN)          \
    COLUMN(f_energy_id, "", 20, 0xA2)             \
    COLUMN(f_device_id, "", 20, 0x02)             \
    COLUMN(f_cur_energy, "", 20, 0x02)            \
    COLUMN(f_max_energy, "", 20, 0x02)            \
    COLUMN(f_time_point, "", 20, 0x02)
TQ_DECLARE_DB_TABLE(tqTEnergyReport, TQ_ENERGY_REPORT_COLUMNS)

}  // namespace tqorm
