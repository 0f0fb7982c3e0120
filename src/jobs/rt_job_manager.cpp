/*
 * Supplies the manager frame definitions for tqRTJobDBManager.
 */
#include "jobs/rt_job_manager.h"

TQ_MANAGER_FRAME_DEFINE(tqRTJobDBManager)
