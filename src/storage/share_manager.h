// User and group share lists.
#pragma once

#include "core/manager_frame.h"

class tqShareDBManager {
    TQ_MANAGER_FRAME(tqShareDBManager);
};
