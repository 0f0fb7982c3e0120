#include "accounts/user_manager.h"

TQ_MANAGER_FRAME_DEFINE(tqUserDBManager)
