#include "schema/tape_tables.h"

#include "schema/table_names.h"

namespace tqorm {

TQ_DEFINE_TABLE(tqTTapeLibraryInfo, kTTapeLibraryInfo, TQ_TAPE_LIBRARY_INFO_COLUMNS)
TQ_DEFINE_TABLE(tqTTapeDrive, kTTapeDrive, TQ_TAPE_DRIVE_COLUMNS)
TQ_DEFINE_TABLE(tqTTapeSlot, kTTapeSlot, TQ_TAPE_SLOT_COLUMNS)
TQ_DEFINE_TABLE(tqTTapeSet, kTTapeSet, TQ_TAPE_SET_COLUMNS)
TQ_DEFINE_DB_TABLE(tqTTapeInfo, kTTapeInfo, TQ_TAPE_INFO_COLUMNS)

}  // namespace tqorm
