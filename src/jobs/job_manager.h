// Jobs, job groups, strategies and strategy groups.
#pragma once

#include "core/manager_frame.h"

class tqJobDBManager {
    TQ_MANAGER_FRAME(tqJobDBManager);
};
