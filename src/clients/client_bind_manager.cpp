/*
 * Defines the manager frame that the class tqClientBindDBManager declares with TQ_MANAGER_FRAME.
 */
#include "clients/client_bind_manager.h"

TQ_MANAGER_FRAME_DEFINE(tqClientBindDBManager)
