#include "schema/tape_tables.h"

#include "schema/table_names.h"

namespace tqorm {

TQ_DEFINE_TABLE(tqTTapeLibraryInfo, kTTapeLibraryInfo, TQ_TAPE_LIBRARY_INFO_COLUMNS)
TQ_DEFINE_TABLE(tqTTapeDrive, kTTapeDrive, TQ_TAPE_DRIVE_COLUMNS)
TQ_DEFINE_TABLE(tqTTapeSlot, kTTapeSlot, TQ_TAPE_SLOT_COLUMNS)
TQ_DEFINE_TABLE(tqTTapeSet, kTTapeSet, TQ_TAPE_SET_COLUMNS)
TQ_DEFINE_DB_TABLE(tqTTapeInfo, kTTapeInfo, TQ_TAPE_INFO_COLUMNS)

// Libraries, drives and slots are found by product id (and drive path or slot
// number), slots of a set and sets by set name, tapes by guid.
TQ_DEFINE_NAMED_INDEX(kIxTapeLibraryByProduct, kTTapeLibraryInfo, f_lib_product_id)
TQ_DEFINE_NAMED_INDEX(kIxTapeDriveByPath, kTTapeDrive, f_lib_product_id, f_drive_path)
TQ_DEFINE_NAMED_INDEX(kIxTapeSlotByNumber, kTTapeSlot, f_lib_product_id, f_slot_libid)
TQ_DEFINE_INDEX(kTTapeSlot, f_set_name)
TQ_DEFINE_NAMED_INDEX(kIxTapeSetByName, kTTapeSet, f_set_name)
TQ_DEFINE_INDEX(kTTapeInfo, f_tape_guid)

}  // namespace tqorm
