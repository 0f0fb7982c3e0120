// Tenant accounts and console servers.
#pragma once

#include "core/manager_frame.h"

class tqAccountMgrDBManager {
    TQ_MANAGER_FRAME(tqAccountMgrDBManager);
};
