// Table classes of the share grants: which users and which user groups may
// use which shares of a storage device, and with which rights.
//
// Both classes have both forms of constructor (schema/table_frame.h gives
// what they do and raise). Member k is column k of the list below and entry
// k of `fields`. f_dev_id is the f_device_id of t_nas_device;
// f_share_rights is stored and returned unchanged.
#pragma once

#include "schema/table_frame.h"

namespace tqorm {

// t_user_share_list: one row per grant of a share to a user (t_user). Key
// f_share_id, generated.
#define TQ_USER_SHARE_LIST_COLUMNS(COLUMN)        \
    COLUMN(f_share_id, "", 20, 0xA2)              \
    COLUMN(f_user_id, "", 20, 0x02)               \
    COLUMN(f_dev_id, "", 20, 0x02)                \
    COLUMN(f_share_name, "", 255, 0x03)           \
    COLUMN(f_share_path, "", 255, 0x03)           \
    COLUMN(f_share_rights, "0", 11, 0x11)
TQ_DECLARE_TABLE(tqTUserShareList, TQ_USER_SHARE_LIST_COLUMNS)

// t_group_share_list: one row per grant of a share to a user group; f_group_id
// is the f_user_group_id of t_user_group. Key f_share_id, generated.
#define TQ_GROUP_SHARE_LIST_COLUMNS(COLUMN)       \
    COLUMN(f_share_id, "", 20, 0xA2)              \
    COLUMN(f_group_id, "", 20, 0x02)              \
    COLUMN(f_dev_id, "", 20, 0x02)                \
    COLUMN(f_share_name, "", 255, 0x03)           \
    COLUMN(f_share_path, "", 255, 0x03)           \
    COLUMN(f_share_rights, "0", 11, 0x11)
TQ_DECLARE_TABLE(tqTGroupShareList, TQ_GROUP_SHARE_LIST_COLUMNS)

}  // namespace tqorm
