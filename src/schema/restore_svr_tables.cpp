/*
 * Defines the restore server table class, found through its machine code index.
 */
#include "schema/restore_svr_tables.h"

#include "schema/table_names.h"

namespace tqorm {

TQ_DEFINE_TABLE(tqTRestoreSvr, kTRestoreSvr, TQ_RESTORE_SVR_COLUMNS)
TQ_DEFINE_NAMED_INDEX(kIxRestoreSvrByMachine, kTRestoreSvr, f_machine_code)

}  // namespace tqorm
