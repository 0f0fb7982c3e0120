// Execution history and reports, download records.
#pragma once

#include "core/manager_frame.h"

class tqExecDBManager {
    TQ_MANAGER_FRAME(tqExecDBManager);
};
