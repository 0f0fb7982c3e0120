// Users, user groups, domains, rights and log-in.
#pragma once

#include "core/manager_frame.h"

class tqUserDBManager {
    TQ_MANAGER_FRAME(tqUserDBManager);
};
