/*
 * Defines the USB key and storage device table classes and registers their secondary indexes,
 * which the schema generator writes into each CREATE TABLE.
 */
#include "schema/device_tables.h"

#include "schema/table_names.h"

namespace tqorm {

// Indexes reach the DDL in registration order, so their order here is their order there.
TQ_DEFINE_TABLE(tqTUsbKey, kTUsbKey, TQ_USB_KEY_COLUMNS)
TQ_DEFINE_COMMENTED_INDEX(kIxUsbKeyBySerial, kTUsbKey,
                          "a key bound to a user is checked free by its serial without reading, or locking, "
                          "every key",
                          f_sn)
TQ_DEFINE_TABLE(tqTNasDevice, kTNasDevice, TQ_NAS_DEVICE_COLUMNS)
TQ_DEFINE_NAMED_INDEX(kIxNasDeviceByMachine, kTNasDevice, f_machine_code)
TQ_DEFINE_INDEX(kTNasDevice, f_ip)

}  // namespace tqorm
