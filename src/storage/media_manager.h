// Media servers, media and cache servers.
#pragma once

#include "core/manager_frame.h"

class tqMediaDBManager {
    TQ_MANAGER_FRAME(tqMediaDBManager);
};
