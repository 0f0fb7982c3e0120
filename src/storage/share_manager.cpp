#include "storage/share_manager.h"

TQ_MANAGER_FRAME_DEFINE(tqShareDBManager)
