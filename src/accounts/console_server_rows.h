// Console servers as rows (core/rows.h): t_console_svr <-> tqConsoleSvrInfo.
#pragma once

#include <vector>

#include "records/account_records.h"
#include "records/client_records.h"
#include "relmap/field.h"
#include "schema/account_tables.h"

// Id, name, MAC, IP (also as the second address) and port; the spare value
// is 0, never stored.
void tqFillInfo(tqConsoleSvrInfo& info, const tqorm::tqTConsoleSvr& row);
// The console server as a list member: the id as decimal text and the name.
void tqFillInfo(tqMemberInfo& member, const tqorm::tqTConsoleSvr& row);
// The console-server list: id, name, MAC, IP, port.
std::vector<tqorm::tqField*> tqConsoleSvrColumns(tqorm::tqTConsoleSvr& row);
// The member list: id and name.
std::vector<tqorm::tqField*> tqConsoleMemberColumns(tqorm::tqTConsoleSvr& row);
