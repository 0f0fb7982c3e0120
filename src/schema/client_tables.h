// Table classes of the client tables: the client machines of an account,
// its client groups, which user may work with which client, and the named
// cluster bindings of clients.
//
// Every class has both forms of constructor (schema/table_frame.h gives what
// they do and raise). Member k is column k of the list below and entry k of
// `fields`. The `f_account_id` columns refer to t_account; the references
// between the tables are kept by the managers, the database declares none.
#pragma once

#include "schema/table_frame.h"

namespace tqorm {

// t_client: one row per client machine whose agent has come on line; rows
// are never deleted (f_deleted 1 marks a deleted client). Key f_client_id,
// generated. f_status 1 on line, 0 off line; f_client_group_id refers to
// t_client_group, f_cluster_bind_id to t_client_cluster_bind (0 none),
// f_user_bind_id 0 none. The column name f_unistall_password is spelt so.
#define TQ_CLIENT_COLUMNS(COLUMN)                 \
    COLUMN(f_client_id, "", 20, 0xA2)             \
    COLUMN(f_account_id, "", 20, 0x02)            \
    COLUMN(f_machine_code, "", 50, 0x03)          \
    COLUMN(f_host_name, "", 50, 0x03)             \
    COLUMN(f_client_ip, "", 15, 0x03)             \
    COLUMN(f_client_group_id, "0", 20, 0x12)      \
    COLUMN(f_type, "0", 4, 0x11)                  \
    COLUMN(f_uninstall, "1", 4, 0x11)             \
    COLUMN(f_unistall_password, "", 50, 0x43)     \
    COLUMN(f_ver, "", 50, 0x43)                   \
    COLUMN(f_status, "0", 4, 0x11)                \
    COLUMN(f_priority, "0", 4, 0x11)              \
    COLUMN(f_client_name, "", 50, 0x03)           \
    COLUMN(f_last_bak, "0", 20, 0x12)             \
    COLUMN(f_os_type, "0", 10, 0x11)              \
    COLUMN(f_agent_kinds, "0", 10, 0x11)          \
    COLUMN(f_used_space, "0", 20, 0x12)           \
    COLUMN(f_cluster_bind_id, "0", 20, 0x12)      \
    COLUMN(f_user_bind_id, "0", 20, 0x12)         \
    COLUMN(f_deleted, "0", 4, 0x11)               \
    COLUMN(f_reserved, "0", 10, 0x11)
TQ_DECLARE_TABLE(tqTClient, TQ_CLIENT_COLUMNS)
// The index an account's clients that are not deleted are counted and
// paged through, in name order; the same for its clients in one cluster
// binding (or none).
TQ_DECLARE_INDEX(kIxClientByMachine)
TQ_DECLARE_INDEX(kIxClientByMachineCode)
TQ_DECLARE_INDEX(kIxClientTree)
TQ_DECLARE_INDEX(kIxClientBinding)

// t_client_group: the client groups of an account. Key f_client_group_id,
// generated. f_default 1 marks the account's default group.
#define TQ_CLIENT_GROUP_COLUMNS(COLUMN)           \
    COLUMN(f_client_group_id, "", 20, 0xA2)       \
    COLUMN(f_account_id, "", 20, 0x02)            \
    COLUMN(f_group, "", 50, 0x03)                 \
    COLUMN(f_default, "0", 4, 0x11)               \
    COLUMN(f_description, "", 200, 0x43)
TQ_DECLARE_TABLE(tqTClientGroup, TQ_CLIENT_GROUP_COLUMNS)

// t_user_client: which user (t_user) may work with which client (t_client).
// Key f_user_client_id, generated; rows are found by user and client.
// f_bind 1 bound, 0 not; f_rights defaults to 3.
#define TQ_USER_CLIENT_COLUMNS(COLUMN)            \
    COLUMN(f_user_client_id, "", 20, 0xA2)        \
    COLUMN(f_user_id, "", 20, 0x02)               \
    COLUMN(f_client_id, "", 20, 0x02)             \
    COLUMN(f_bind, "0", 4, 0x11)                  \
    COLUMN(f_rights, "3", 11, 0x11)
TQ_DECLARE_TABLE(tqTUserClient, TQ_USER_CLIENT_COLUMNS)

// t_client_cluster_bind: named, typed sets of clients of an account; the
// members are the clients whose f_cluster_bind_id holds the key. Key
// f_cluster_bind_id, generated. f_bind_type has neither default nor NULL:
// every insert sets it.
#define TQ_CLIENT_CLUSTER_BIND_COLUMNS(COLUMN)    \
    COLUMN(f_cluster_bind_id, "", 20, 0xA2)       \
    COLUMN(f_account_id, "", 20, 0x02)            \
    COLUMN(f_bind_name, "", 50, 0x03)             \
    COLUMN(f_description, "", 200, 0x43)          \
    COLUMN(f_bind_type, "", 4, 0x01)
TQ_DECLARE_TABLE(tqTClientClusterBind, TQ_CLIENT_CLUSTER_BIND_COLUMNS)

}  // namespace tqorm
