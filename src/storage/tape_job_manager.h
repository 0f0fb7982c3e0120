// Tape jobs.
#pragma once

#include "core/manager_frame.h"

class tqTapeJobDBManager {
    TQ_MANAGER_FRAME(tqTapeJobDBManager);
};
