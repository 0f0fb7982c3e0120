#include "storage/tape_job_manager.h"

TQ_MANAGER_FRAME_DEFINE(tqTapeJobDBManager)
