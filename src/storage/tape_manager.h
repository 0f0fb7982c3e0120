// Tape libraries, drives, slots, tapes and tape sets.
#pragma once

#include "core/manager_frame.h"

class tqTapeDBManager {
    TQ_MANAGER_FRAME(tqTapeDBManager);
};
