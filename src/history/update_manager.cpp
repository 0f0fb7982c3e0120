#include "history/update_manager.h"

TQ_MANAGER_FRAME_DEFINE(tqUpdateDBManager)
