// Console logs.
#pragma once

#include "core/manager_frame.h"

class tqLogDBManager {
    TQ_MANAGER_FRAME(tqLogDBManager);
};
