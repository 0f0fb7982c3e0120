// Accounts as rows (core/rows.h): t_account <-> tqAccountInfo. The console
// server's name and the user and client counts come from other tables: the
// caller's.
#pragma once

#include <vector>

#include "records/account_records.h"
#include "records/client_records.h"
#include "relmap/field.h"
#include "schema/account_tables.h"

// Id, name, console server id, creation time, space, used space and the
// end of service.
void tqFillInfo(tqAccountInfo& info, const tqorm::tqTAccount& row);
// The account as a list member: the id as decimal text and the name.
void tqFillInfo(tqMemberInfo& member, const tqorm::tqTAccount& row);
// The member list: id and name.
std::vector<tqorm::tqField*> tqAccountMemberColumns(tqorm::tqTAccount& row);
