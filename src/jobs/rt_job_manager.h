// Real-time jobs and their execution bodies.
#pragma once

#include "core/manager_frame.h"

class tqRTJobDBManager {
    TQ_MANAGER_FRAME(tqRTJobDBManager);
};
