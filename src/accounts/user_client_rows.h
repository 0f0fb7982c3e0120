// The account's clients as a user's lists show them (core/rows.h): t_client
// -> tqSourceClientMember and the display name of a client in every such
// list; a tree member (tqAuthenClientInfo) reads through the clients'
// mapper (clients/client_rows.h).
#pragma once

#include <vector>

#include "clients/client_rows.h"
#include "corra/string.h"
#include "records/user_records.h"
#include "relmap/field.h"
#include "schema/client_tables.h"

// "client name (host name)".
cpp::lang::String tqClientDisplayName(const tqorm::tqTClient& row);

// Id, status and the display name.
void tqFillInfo(tqSourceClientMember& member, const tqorm::tqTClient& row);

// The columns of a display name: id, client name, host name.
std::vector<tqorm::tqField*> tqClientNameColumns(tqorm::tqTClient& row);
// The home tree: id, client name, bound user, type, status, client group.
std::vector<tqorm::tqField*> tqAuthenClientColumns(tqorm::tqTClient& row);
