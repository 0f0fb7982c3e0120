// Restore servers as rows: the mapper between tqRestoreSvrInfo and
// t_restore_svr (core/rows.h). tqFillRow sets the members a registration
// writes; tqFillInfo reads a loaded row by member; the columns functions
// give the column lists of the reads, in select order.
#pragma once

#include <vector>

#include "records/media_records.h"
#include "relmap/field.h"
#include "schema/restore_svr_tables.h"

// host name, machine code, addresses, port, os type, status and version.
// The key and the default mark are the caller's.
void tqFillRow(tqorm::tqTRestoreSvr& row, const tqRestoreSvrInfo& info);
// Every member of the record; isDefault is f_default not 0.
void tqFillInfo(tqRestoreSvrInfo& info, const tqorm::tqTRestoreSvr& row);
// The lookups of one server: id, host name, machine code, addresses, port,
// os type, status, version, default mark.
std::vector<tqorm::tqField*> tqRestoreSvrColumns(tqorm::tqTRestoreSvr& row);
// The list of every server: id, host name, machine code, addresses, port,
// version, default mark, status, os type.
std::vector<tqorm::tqField*> tqRestoreSvrListColumns(tqorm::tqTRestoreSvr& row);
