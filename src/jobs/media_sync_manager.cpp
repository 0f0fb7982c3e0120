/*
 * Pairs the class's TQ_MANAGER_FRAME declaration with its TQ_MANAGER_FRAME_DEFINE expansion.
 */
#include "jobs/media_sync_manager.h"

TQ_MANAGER_FRAME_DEFINE(tqMediaSyncDBManager)
