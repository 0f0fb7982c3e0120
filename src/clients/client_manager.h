// Backup clients, client groups and users' clients.
#pragma once

#include "core/manager_frame.h"

class tqClientDBManager {
    TQ_MANAGER_FRAME(tqClientDBManager);
};
