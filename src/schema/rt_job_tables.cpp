#include "schema/rt_job_tables.h"

#include "schema/table_names.h"

namespace tqorm {

TQ_DEFINE_TABLE(tqTRtJob, kTRtJob, TQ_RT_JOB_COLUMNS)
// A user's real-time jobs, and the names of its media synchronisation jobs.
TQ_DEFINE_NAMED_INDEX(kIxRtJobByOwner, kTRtJob, f_account_id, f_user_id)
TQ_DEFINE_TABLE(tqTRtBody, kTRtBody, TQ_RT_BODY_COLUMNS)
// A machine's bodies, and one job's body of a machine.
TQ_DEFINE_NAMED_INDEX(kIxRtBodyByMachine, kTRtBody, f_execbody_mac, f_rt_job_id)
TQ_DEFINE_TABLE(tqTRtPausePeriod, kTRtPausePeriod, TQ_RT_PAUSE_PERIOD_COLUMNS)
TQ_DEFINE_TABLE(tqTMediaSyncJob, kTMediaSyncJob, TQ_MEDIA_SYNC_JOB_COLUMNS)

}  // namespace tqorm
