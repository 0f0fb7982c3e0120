// The clients a user sees, for the clients area's own reads and for the
// user manager's trees and lists. The header includes no manager header.
#pragma once

#include <cstdint>

#include "corra/string.h"
#include "nodebook/nodebook.h"
#include "relmap/expr.h"
#include "schema/client_tables.h"

namespace tqorm {
class tqDatabase;
}

// Clients visible to a user, as a "," list of client ids in key order
// (duplicates kept): an ordinary user (role DEV_USER_NORMAL) sees its bound
// clients; another role its bound clients followed by the account's present
// clients of a type other than 2 (getAllClientsForUser), or every present
// client of the account (getAllClientsForAllUser). The user id of another
// account has no bound clients here; a bound row may still name a client of
// another account, so callers keep to the account's clients in their own
// selects. The role is the caller's. A failing select raises
// "IDS_GET_ALL_CLIENTS_FOR_USER".
cpp::lang::String getAllClientsForUser(tqorm::tqDatabase* db, DEV_USER_TYPE type, int64_t accountId, int64_t userId);
cpp::lang::String getAllClientsForAllUser(tqorm::tqDatabase* db, DEV_USER_TYPE type, int64_t accountId,
                                          int64_t userId);

// The same set as a condition on the rows of `client` (t_client), for the
// server to evaluate within a select of the account's clients (the caller
// adds the account): a client listed by getAllClientsForUser's list for
// this role matches, each client once. No id is read here; `db` gives the
// database type the subquery is rendered for.
tqorm::tqRawExpr tqVisibleToUser(tqorm::tqDatabase* db, const tqorm::tqTClient& client, DEV_USER_TYPE type,
                                 int64_t accountId, int64_t userId);
// Whether getAllClientsForUser's list for this role would be empty, read
// with at most two one-row selects. A failing select raises
// "IDS_GET_ALL_CLIENTS_FOR_USER".
bool tqSeesNoClient(tqorm::tqDatabase* db, DEV_USER_TYPE type, int64_t accountId, int64_t userId);
