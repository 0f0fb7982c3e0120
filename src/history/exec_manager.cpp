// The execution manager's frame; its operations live in executions.cpp and
// download_records.cpp.
#include "history/exec_manager.h"

TQ_MANAGER_FRAME_DEFINE(tqExecDBManager)
