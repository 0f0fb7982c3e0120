// Jobs made for a cluster binding.
#include "jobs/job_manager.h"

void tqJobDBManager::delClusterJobs(int64_t /*clusterBindId*/) {
    // The jobs of a binding are deleted by the job deletion, which comes
    // later; until then there is nothing to delete them with.
}
