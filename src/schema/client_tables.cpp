#include "schema/client_tables.h"

#include "schema/table_names.h"

namespace tqorm {

TQ_DEFINE_TABLE(tqTClient, kTClient, TQ_CLIENT_COLUMNS)
// A client reports by its account and machine code.
TQ_DEFINE_NAMED_INDEX(kIxClientByMachine, kTClient, f_account_id, f_machine_code)
// An agent goes off line by its machine code alone, in every account.
TQ_DEFINE_COMMENTED_INDEX(kIxClientByMachineCode, kTClient,
                          "an agent going off line finds its rows in every account without reading, or locking, "
                          "other clients",
                          f_machine_code)
// The client tree: an account's clients that are not deleted, counted and
// paged in name order, equal names in key order.
TQ_DEFINE_NAMED_INDEX(kIxClientTree, kTClient, f_account_id, f_deleted, f_client_name, f_client_id)
// The cluster-binding lists: an account's clients in one binding or in none,
// in name order (the key follows, as in every secondary index).
TQ_DEFINE_NAMED_INDEX(kIxClientBinding, kTClient, f_account_id, f_cluster_bind_id, f_deleted, f_client_name)
TQ_DEFINE_TABLE(tqTClientGroup, kTClientGroup, TQ_CLIENT_GROUP_COLUMNS)
TQ_DEFINE_TABLE(tqTUserClient, kTUserClient, TQ_USER_CLIENT_COLUMNS)
TQ_DEFINE_TABLE(tqTClientClusterBind, kTClientClusterBind, TQ_CLIENT_CLUSTER_BIND_COLUMNS)

}  // namespace tqorm
