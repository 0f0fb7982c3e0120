// Cluster bindings of clients.
#pragma once

#include "core/manager_frame.h"

class tqClientBindDBManager {
    TQ_MANAGER_FRAME(tqClientBindDBManager);
};
