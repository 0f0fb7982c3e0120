// Storage devices.
#pragma once

#include "core/manager_frame.h"

class tqDeviceDBManager {
    TQ_MANAGER_FRAME(tqDeviceDBManager);
};
