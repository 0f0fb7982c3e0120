/*
 * Expands the manager-frame definition for tqJobDBManager, pairing the header's TQ_MANAGER_FRAME.
 */
#include "jobs/job_manager.h"

TQ_MANAGER_FRAME_DEFINE(tqJobDBManager)
