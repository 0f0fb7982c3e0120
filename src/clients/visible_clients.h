// The clients a user sees, for the clients area's own reads and for the
// user manager's trees and lists. The header includes no manager header.
#pragma once

#include <cstdint>

#include "corra/string.h"
#include "nodebook/nodebook.h"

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
