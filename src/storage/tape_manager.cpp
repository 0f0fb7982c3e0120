/*
 * Instantiates the manager frame that TQ_MANAGER_FRAME declares for tqTapeDBManager.
 */
#include "storage/tape_manager.h"

TQ_MANAGER_FRAME_DEFINE(tqTapeDBManager)
