/*
 * Defines the manager frame of tqClientDBManager through TQ_MANAGER_FRAME_DEFINE.
 */
#include "clients/client_manager.h"

TQ_MANAGER_FRAME_DEFINE(tqClientDBManager)
