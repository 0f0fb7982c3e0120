/*
 * Defines the tape job table class, with default and database constructors.
 */
#include "schema/tape_job_tables.h"

#include "schema/table_names.h"

namespace tqorm {

TQ_DEFINE_TABLE(tqTTapeJob, kTTapeJob, TQ_TAPE_JOB_COLUMNS)

}  // namespace tqorm
