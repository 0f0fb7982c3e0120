// Media synchronisation jobs.
#pragma once

#include "core/manager_frame.h"

class tqMediaSyncDBManager {
    TQ_MANAGER_FRAME(tqMediaSyncDBManager);
};
