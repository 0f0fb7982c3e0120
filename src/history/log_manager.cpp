#include "history/log_manager.h"

TQ_MANAGER_FRAME_DEFINE(tqLogDBManager)
