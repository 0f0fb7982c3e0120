// Space, iSCSI and energy statistics.
#pragma once

#include "core/manager_frame.h"

class tqReportDBManager {
    TQ_MANAGER_FRAME(tqReportDBManager);
};
