// Clients, client groups and cluster bindings as rows (core/rows.h): a
// loaded t_client, t_client_group or t_client_cluster_bind row read into the
// records of this area by member, and the column lists of the partial
// selects, in select order. A record member whose column a select does not
// list reads as 0 or the empty text.
#pragma once

#include <vector>

#include "records/client_records.h"
#include "records/job_records.h"
#include "records/user_records.h"
#include "relmap/field.h"
#include "schema/client_tables.h"

// ------------------------------------------------------------------- t_client

// Every member: identity, agent, address, kind and state, used space and
// last backup as stored (bytes, ticks).
void tqFillInfo(tqClientInfoForDB& info, const tqorm::tqTClient& row);
// Every member: identity, agent, address, kind and state.
void tqFillInfo(tqClientInfoForBind& info, const tqorm::tqTClient& row);
// Id, name, machine code (as mac) and type.
void tqFillInfo(tqClientInfo& info, const tqorm::tqTClient& row);
// A tree leaf: id, type, status, name, host name, last backup, used space.
void tqFillInfo(tqClientInTree& leaf, const tqorm::tqTClient& row);
// A binding's member: id, type, status, name, host name.
void tqFillInfo(tqClientInTreeForBind& member, const tqorm::tqTClient& row);
// A member of a home page or of a user's client tree: the id as decimal
// text, name, type, status and the user it is bound to (bindId; 0 where the
// select leaves f_user_bind_id out); authenClient and isBind 0, for the
// caller to set.
void tqFillInfo(tqAuthenClientInfo& member, const tqorm::tqTClient& row);
// Host name and address.
void tqFillInfo(tqInstalledClient& client, const tqorm::tqTClient& row);

// The console tree's page: group, id, name, host name, type, status, last
// backup, used space.
std::vector<tqorm::tqField*> tqClientTreeColumns(tqorm::tqTClient& row);
// The home page's page: group, id, name, type, status.
std::vector<tqorm::tqField*> tqHomeTreeColumns(tqorm::tqTClient& row);
// A binding's member: id, name, host name, type, status.
std::vector<tqorm::tqField*> tqBindMemberColumns(tqorm::tqTClient& row);
// The same under the node that receives it: `node` (the client's group or
// binding column) first, then a binding member's columns.
std::vector<tqorm::tqField*> tqNodeMemberColumns(tqorm::tqTClient& row, tqorm::tqField& node);
// The on-line clients: id, type, status, name, host name, last backup,
// used space.
std::vector<tqorm::tqField*> tqOnlineClientColumns(tqorm::tqTClient& row);
// The clients of a cluster binding across the accounts: id, name, machine
// code, type.
std::vector<tqorm::tqField*> tqSpareClientColumns(tqorm::tqTClient& row);
// The installed clients: host name, address.
std::vector<tqorm::tqField*> tqInstalledClientColumns(tqorm::tqTClient& row);
// The last backups: name, last backup.
std::vector<tqorm::tqField*> tqLastBakColumns(tqorm::tqTClient& row);

// ------------------------------------------------------------- t_client_group

// Id, name and description (empty for none).
void tqFillInfo(tqClientGroupInfo& info, const tqorm::tqTClientGroup& row);
// A tree node without members: id (the home page's as decimal text) and
// name, the latter through the table's accessor of its column 2, f_group.
void tqFillInfo(tqClientGroupInTree& node, const tqorm::tqTClientGroup& row);
void tqFillInfo(tqAuthenClientGroup& node, const tqorm::tqTClientGroup& row);

// ------------------------------------------------------ t_client_cluster_bind

// Id, type (widened with its sign), name and description (empty for none).
void tqFillInfo(tqClientBindInfo& info, const tqorm::tqTClientClusterBind& row);
// A tree node without members: id, name, type.
void tqFillInfo(tqClientBindInTree& node, const tqorm::tqTClientClusterBind& row);
