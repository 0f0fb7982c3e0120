// Table classes of the hardware a user or the console works with: the USB
// log-in keys of users and the storage devices known to the console.
//
// Both classes have both forms of constructor (schema/table_frame.h gives
// what they do and raise). Member k is column k of the list below and entry
// k of `fields`.
#pragma once

#include "schema/table_frame.h"

namespace tqorm {

// t_usb_key: the USB log-in key bound to a user (f_user_id refers to
// t_user). Key f_key_id, generated. f_provider has the text default "0".
#define TQ_USB_KEY_COLUMNS(COLUMN)                \
    COLUMN(f_key_id, "", 20, 0xA2)                \
    COLUMN(f_user_id, "", 20, 0x02)               \
    COLUMN(f_sn, "", 255, 0x03)                   \
    COLUMN(f_provider, "0", 255, 0x13)            \
    COLUMN(f_user_pin, "", 255, 0x43)
TQ_DECLARE_TABLE(tqTUsbKey, TQ_USB_KEY_COLUMNS)
// The index a key is found by its serial number through.
TQ_DECLARE_INDEX(kIxUsbKeyBySerial)

// t_nas_device: one row per storage device. Key f_device_id, generated
// (the f_dev_id of the share lists); a device is found by f_machine_code
// or by f_ip. f_master 0 marks the master device; the default 1 means not
// the master.
#define TQ_NAS_DEVICE_COLUMNS(COLUMN)             \
    COLUMN(f_device_id, "", 20, 0xA2)             \
    COLUMN(f_machine_code, "", 50, 0x03)          \
    COLUMN(f_host, "", 50, 0x43)                  \
    COLUMN(f_ip, "", 15, 0x43)                    \
    COLUMN(f_identify, "0", 4, 0x11)              \
    COLUMN(f_password, "", 50, 0x03)              \
    COLUMN(f_master, "1", 4, 0x11)                \
    COLUMN(f_memo, "", 200, 0x43)                 \
    COLUMN(f_reserved, "0", 10, 0x11)
TQ_DECLARE_TABLE(tqTNasDevice, TQ_NAS_DEVICE_COLUMNS)
// The index a device is found by machine code through.
TQ_DECLARE_INDEX(kIxNasDeviceByMachine)

}  // namespace tqorm
