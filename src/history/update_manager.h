// Update packages and the update log.
#pragma once

#include "core/manager_frame.h"

class tqUpdateDBManager {
    TQ_MANAGER_FRAME(tqUpdateDBManager);
};
