/*
 * Expands the manager frame definition macro for tqMediaDBManager.
 */
#include "storage/media_manager.h"

TQ_MANAGER_FRAME_DEFINE(tqMediaDBManager)
