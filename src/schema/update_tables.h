// Table classes of the software updates of an account: the imported update
// packages, the path where an account's packages are saved, and the update
// log.
//
// The three classes have the database form only (schema/table_frame.h
// gives what the constructor does and raises): even a statement source
// carries the database. Member k is column k of the list below and entry k
// of `fields`. f_account_id refers to t_account.
#pragma once

#include "schema/table_frame.h"

namespace tqorm {

// t_package: one row per package and account. The key is the pair
// f_package_id, f_account_id; neither is generated, so every insert sets
// both. f_package_note and f_package_description are long texts.
#define TQ_PACKAGE_COLUMNS(COLUMN)                \
    COLUMN(f_package_id, "", 20, 0x82)            \
    COLUMN(f_account_id, "", 20, 0x82)            \
    COLUMN(f_package_name, "", 100, 0x03)         \
    COLUMN(f_package_type, "", 100, 0x03)         \
    COLUMN(f_package_date, "", 10, 0x03)          \
    COLUMN(f_package_version, "", 20, 0x03)       \
    COLUMN(f_valid_version, "", 20, 0x03)         \
    COLUMN(f_contract_id, "", 100, 0x03)          \
    COLUMN(f_package_note, "", 0, 0x03)           \
    COLUMN(f_package_size, "", 20, 0x02)          \
    COLUMN(f_package_description, "", 0, 0x03)    \
    COLUMN(f_reserved, "", 11, 0x41)
TQ_DECLARE_DB_TABLE(tqTPackage, TQ_PACKAGE_COLUMNS)

// t_update_configure: the package path of an account, one row per account.
// The key is f_account_id, not generated.
#define TQ_UPDATE_CONFIGURE_COLUMNS(COLUMN)       \
    COLUMN(f_account_id, "", 20, 0x82)            \
    COLUMN(f_package_path, "", 100, 0x03)         \
    COLUMN(f_reserved, "", 11, 0x41)
TQ_DECLARE_DB_TABLE(tqTUpdateConfigure, TQ_UPDATE_CONFIGURE_COLUMNS)

// t_update_log: the update log of an account. Key f_log_id, generated
// (unrelated to f_log_id of t_log). f_log_type: 0 info, 1 warning,
// 2 error; f_log_category: 0 check, 1 import, 2 update, 3 delete.
#define TQ_UPDATE_LOG_COLUMNS(COLUMN)             \
    COLUMN(f_log_id, "", 20, 0xA2)                \
    COLUMN(f_account_id, "", 20, 0x02)            \
    COLUMN(f_log_type, "0", 11, 0x11)             \
    COLUMN(f_log_category, "0", 11, 0x11)         \
    COLUMN(f_log_time, "", 20, 0x02)              \
    COLUMN(f_log_desc, "", 0, 0x03)               \
    COLUMN(f_reserved, "", 11, 0x41)
TQ_DECLARE_DB_TABLE(tqTUpdateLog, TQ_UPDATE_LOG_COLUMNS)
// The index an account's update log is paged and counted through.
TQ_DECLARE_INDEX(kIxUpdateLogByAccount)

}  // namespace tqorm
