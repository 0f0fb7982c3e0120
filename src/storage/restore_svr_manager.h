// Restore servers.
#pragma once

#include "core/manager_frame.h"

class tqRestoreSvrDBManager {
    TQ_MANAGER_FRAME(tqRestoreSvrDBManager);
};
