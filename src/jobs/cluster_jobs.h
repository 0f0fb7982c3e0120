// Jobs made for a cluster binding, for the cluster-binding manager, which
// deletes them with the binding. The header includes no manager header: the
// clients area calls the jobs area through it alone.
#pragma once

#include <cstdint>

namespace tqorm {
class tqDatabase;
}

// Deletes every job made for the cluster binding `clusterBindId` (the jobs
// whose t_job row holds it in f_cluster_bind_id), in key order, each as
// signedDelJob does for its account and user: already deleted ones too
// (renamed again, or removed when they now meet the rule for removal). All
// or nothing, inside the caller's transaction when there is one; a failing
// step raises its error. tqJobDBManager::delClusterJobs does the same on the
// manager's connection.
void tqDelClusterJobs(tqorm::tqDatabase* db, int64_t clusterBindId);
