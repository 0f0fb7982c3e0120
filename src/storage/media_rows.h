// Media servers and their media as rows: one mapper per entity between its
// record and its table object (core/rows.h). tqFillRow sets the members an
// insert writes (the keys, and what the caller decides, stay the caller's);
// tqFillInfo reads a loaded row by member, a member the select did not list
// reading as unset (0, the empty text); the columns functions give the
// column lists of the partial reads, in select order.
#pragma once

#include <vector>

#include "records/media_records.h"
#include "relmap/field.h"
#include "schema/media_tables.h"

// t_media_svr: account, host name, machine code, addresses, ports, os type,
// status, version and the default flag (1 / 0). The kind (f_type) and the
// cache flag are the caller's.
void tqFillRow(tqorm::tqTMediaSvr& row, const tqMediaSvrInfo& info);
// id, account, host name, machine code, addresses, ports, os type, status,
// version, kind, isDefault (f_default not 0) and isCache (f_is_cache not 0);
// osName is not a column.
void tqFillInfo(tqMediaSvrInfo& info, const tqorm::tqTMediaSvr& row);
// The server lists: id, host name, machine code, addresses, ports, os type,
// status, default and cache flags.
std::vector<tqorm::tqField*> tqMediaSvrListColumns(tqorm::tqTMediaSvr& row);
// The first server on line: id, host name, machine code, addresses, ports,
// os type, status, version, default flag and kind.
std::vector<tqorm::tqField*> tqMediaSvrOnlineColumns(tqorm::tqTMediaSvr& row);

// t_media: name, storage path, option, disk and free size. The server, the
// data size and the time of the last report are the caller's.
void tqFillRow(tqorm::tqTMedia& row, const tqMediaInfo& info);
// id, server, name, storage path, option and the three sizes.
void tqFillInfo(tqMediaInfo& info, const tqorm::tqTMedia& row);
// The media of a server: server, id, name, storage path, option and the
// three sizes.
std::vector<tqorm::tqField*> tqMediaColumns(tqorm::tqTMedia& row);
