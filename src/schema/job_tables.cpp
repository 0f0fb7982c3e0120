#include "schema/job_tables.h"

#include "schema/table_names.h"

namespace tqorm {

TQ_DEFINE_TABLE(tqTJob, kTJob, TQ_JOB_COLUMNS)
TQ_DEFINE_TABLE(tqTJobGroup, kTJobGroup, TQ_JOB_GROUP_COLUMNS)
// A user's job groups of a kind, and their names.
TQ_DEFINE_NAMED_INDEX(kIxJobGroupByOwner, kTJobGroup, f_account_id, f_user_id, f_type)
TQ_DEFINE_TABLE(tqTJobClients, kTJobClients, TQ_JOB_CLIENTS_COLUMNS)
// A job's client row of a machine.
TQ_DEFINE_NAMED_INDEX(kIxJobClientByMac, kTJobClients, f_job_id, f_client_mac)
TQ_DEFINE_TABLE(tqTJobCdp, kTJobCdp, TQ_JOB_CDP_COLUMNS)
TQ_DEFINE_TABLE(tqTJobOracle, kTJobOracle, TQ_JOB_ORACLE_COLUMNS)

}  // namespace tqorm
