// Per-account system settings, transfer speeds, forbidden execution periods, console servers.
#pragma once

#include <cstdint>

#include "core/manager_frame.h"
#include "corra/string.h"

class tqSystemSetDBManager {
    TQ_MANAGER_FRAME(tqSystemSetDBManager);

    // Console servers.

    // The f_console_svr_id of the console server whose f_console_svr_mac is
    // `mac`; 0 when there is none. Never raises: a failing lookup gives 0 as
    // well, since its callers only list what runs on that server.
    int64_t getConsoleSvrIdByMac(const cpp::lang::String& mac);
};
