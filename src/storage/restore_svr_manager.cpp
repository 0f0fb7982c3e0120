#include "storage/restore_svr_manager.h"

TQ_MANAGER_FRAME_DEFINE(tqRestoreSvrDBManager)
