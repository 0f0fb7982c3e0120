#include "storage/device_manager.h"

TQ_MANAGER_FRAME_DEFINE(tqDeviceDBManager)
