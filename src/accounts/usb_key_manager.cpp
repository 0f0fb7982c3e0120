#include "accounts/usb_key_manager.h"

TQ_MANAGER_FRAME_DEFINE(tqUSBKeyMgrDBManager)
