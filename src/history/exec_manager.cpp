#include "history/exec_manager.h"

TQ_MANAGER_FRAME_DEFINE(tqExecDBManager)
