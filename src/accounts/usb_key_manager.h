// USB log-in keys of users.
#pragma once

#include "core/manager_frame.h"

class tqUSBKeyMgrDBManager {
    TQ_MANAGER_FRAME(tqUSBKeyMgrDBManager);
};
