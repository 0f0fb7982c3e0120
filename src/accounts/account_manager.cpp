#include "accounts/account_manager.h"

TQ_MANAGER_FRAME_DEFINE(tqAccountMgrDBManager)
