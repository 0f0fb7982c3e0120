// Per-account system settings, transfer speeds, forbidden execution periods, console servers.
#pragma once

#include "core/manager_frame.h"

class tqSystemSetDBManager {
    TQ_MANAGER_FRAME(tqSystemSetDBManager);
};
