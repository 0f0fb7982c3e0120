// Table classes of the accounts and their settings: the account table,
// the clean-up settings, the console servers, the speed limits by time of
// day and the periods in which an account runs no jobs.
//
// tqTCleanSetting has the database form only; the other classes have both
// forms (schema/table_frame.h gives what the constructors do and raise).
// Member k is column k of the list below and entry k of `fields`. The
// numbers are stored and returned unchanged; their units are the callers'.
#pragma once

#include "schema/table_frame.h"

namespace tqorm {

// t_account: one row per account. Key f_account_id, generated; the
// f_account_id columns of the other tables refer to it. f_account is the
// unique account name ("enterprise" is the built-in top account);
// f_console_svr_id refers to t_console_svr. Times are date ticks.
#define TQ_ACCOUNT_COLUMNS(COLUMN)                     \
    COLUMN(f_account_id, "", 20, 0xA2)                 \
    COLUMN(f_account, "", 50, 0x03)                    \
    COLUMN(f_description, "", 0, 0x43)                 \
    COLUMN(f_create_time, "", 20, 0x02)                \
    COLUMN(f_space, "0", 20, 0x12)                     \
    COLUMN(f_use_space, "0", 20, 0x12)                 \
    COLUMN(f_svc_end_time, "0", 20, 0x12)              \
    COLUMN(f_console_svr_id, "", 20, 0x02)             \
    COLUMN(f_partition_size, "0", 4, 0x11)             \
    COLUMN(f_exec_num, "0", 10, 0x11)                  \
    COLUMN(f_speed, "0", 20, 0x12)                     \
    COLUMN(f_retry_num, "10", 4, 0x11)                 \
    COLUMN(f_retry_time, "30", 4, 0x11)                \
    COLUMN(f_smtp, "", 250, 0x43)                      \
    COLUMN(f_smtp_port, "25", 10, 0x51)                \
    COLUMN(f_sender, "", 250, 0x43)                    \
    COLUMN(f_password, "", 250, 0x43)                  \
    COLUMN(f_web_url, "", 250, 0x43)                   \
    COLUMN(f_download_size, "20", 20, 0x12)            \
    COLUMN(f_download_save_time, "1", 20, 0x12)        \
    COLUMN(f_uninstall_password, "", 50, 0x43)         \
    COLUMN(f_need_uninstall_password, "0", 4, 0x11)
TQ_DECLARE_TABLE(tqTAccount, TQ_ACCOUNT_COLUMNS)
// The index an account is found by name through.
TQ_DECLARE_INDEX(kIxAccountByName)

// t_clean_setting: the automatic clean-up settings of the whole database,
// at most one row per f_setting_type. Key f_setting_id, generated.
// f_setting_status non-zero means enabled.
#define TQ_CLEAN_SETTING_COLUMNS(COLUMN)               \
    COLUMN(f_setting_id, "", 20, 0xA2)                 \
    COLUMN(f_setting_type, "0", 20, 0x12)              \
    COLUMN(f_setting_status, "0", 20, 0x12)            \
    COLUMN(f_setting_value, "0", 20, 0x12)             \
    COLUMN(f_reserve, "", 20, 0x42)
TQ_DECLARE_DB_TABLE(tqTCleanSetting, TQ_CLEAN_SETTING_COLUMNS)
// The index a setting is found by type through.
TQ_DECLARE_INDEX(kIxCleanSettingByType)

// t_console_svr: one row per console server. Key f_console_svr_id,
// generated; a console server is looked up by f_console_svr_mac.
#define TQ_CONSOLE_SVR_COLUMNS(COLUMN)                 \
    COLUMN(f_console_svr_id, "", 20, 0xA2)             \
    COLUMN(f_console_svr_name, "", 50, 0x03)           \
    COLUMN(f_console_svr_mac, "", 50, 0x03)            \
    COLUMN(f_console_svr_ip, "", 20, 0x03)             \
    COLUMN(f_console_svr_port, "", 4, 0x01)            \
    COLUMN(f_reserved, "", 100, 0x43)
TQ_DECLARE_TABLE(tqTConsoleSvr, TQ_CONSOLE_SVR_COLUMNS)
// The index a console server is found by MAC through.
TQ_DECLARE_INDEX(kIxConsoleSvrByMac)

// t_speed: the transfer speed of an account within one time window of the
// day, one row per window. Key f_speed_id, generated. Hours and minutes are
// stored as given, unchecked.
#define TQ_SPEED_COLUMNS(COLUMN)                       \
    COLUMN(f_speed_id, "", 20, 0xA2)                   \
    COLUMN(f_account_id, "", 20, 0x02)                 \
    COLUMN(f_begin_hour, "", 4, 0x01)                  \
    COLUMN(f_begin_minute, "", 4, 0x01)                \
    COLUMN(f_end_hour, "", 4, 0x01)                    \
    COLUMN(f_end_minute, "", 4, 0x01)                  \
    COLUMN(f_speed, "", 20, 0x02)
TQ_DECLARE_TABLE(tqTSpeed, TQ_SPEED_COLUMNS)

// t_forbid_exec_period: a period of the day in which an account runs no
// jobs, one row per period. Key f_forbid_exec_period_id, generated.
#define TQ_FORBID_EXEC_PERIOD_COLUMNS(COLUMN)          \
    COLUMN(f_forbid_exec_period_id, "", 20, 0xA2)      \
    COLUMN(f_account_id, "", 20, 0x02)                 \
    COLUMN(f_begin_hour, "", 4, 0x01)                  \
    COLUMN(f_begin_minute, "", 4, 0x01)                \
    COLUMN(f_end_hour, "", 4, 0x01)                    \
    COLUMN(f_end_minute, "", 4, 0x01)
TQ_DECLARE_TABLE(tqTForbidExecPeriod, TQ_FORBID_EXEC_PERIOD_COLUMNS)

}  // namespace tqorm
