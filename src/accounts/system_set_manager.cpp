/*
 * Supplies the manager frame of tqSystemSetDBManager; speed_limits.cpp defines its speed and
 * forbidden-period methods.
 */
#include "accounts/system_set_manager.h"

TQ_MANAGER_FRAME_DEFINE(tqSystemSetDBManager)
