// Tapes and tape sets as rows: the mappers between their records and their
// table objects (core/rows.h). tqFillRow sets the members that both the
// insert and the update of the entity write (what only one of them writes,
// and the keys, stay the caller's); tqFillInfo reads a loaded row by member.
#pragma once

#include "records/tape_records.h"
#include "schema/tape_tables.h"

// t_tape_info: the three flags (stored 0 for true, 1 for false), the first
// and last write, capacity and used space. The guid is the caller's: an
// insert writes it, an update finds the row by it.
void tqFillRow(tqorm::tqTTapeInfo& row, const tqTapeInfo& tape);

// t_tape_set: name, prefix, library, create and modify time, append and
// overwrite limit. The client address (an insert writes it, an update keeps
// the stored one) and the block size are the caller's.
void tqFillRow(tqorm::tqTTapeSet& row, const tqTapeSetInfo& set);
// id, name, prefix, create and modify time, the two limits, library and
// client address; the slots and the library record are not columns.
void tqFillInfo(tqTapeSetInfo& set, const tqorm::tqTTapeSet& row);
