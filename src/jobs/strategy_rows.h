// Strategies and their groups as rows (core/rows.h): one mapper per entity
// between its record and its table object. tqFillRow sets the members an
// insert writes (the key is the database's); tqFillInfo reads a loaded row
// by member; the columns functions give the column lists of the partial
// reads, in select order. A NULL description reads as the empty text.
#pragma once

#include <cstdint>
#include <vector>

#include "records/job_records.h"
#include "relmap/field.h"
#include "schema/strategy_tables.h"

// The media choice of a strategy as stored: 0 uses media, -1 does not.
int64_t tqStrategyMediaSvr(const tqStrategyInfo& strategy);

// t_strategy: group, media choice, name, kind, compression, connections,
// full copies and description.
void tqFillRow(tqorm::tqTStrategy& row, const tqStrategyInfo& strategy);
// The same members and the id; filters and plans are not touched.
void tqFillInfo(tqStrategyInfo& strategy, const tqorm::tqTStrategy& row);

// The strategy lists: id, name, kind, description.
std::vector<tqorm::tqField*> tqStrategyListColumns(tqorm::tqTStrategy& row);
void tqFillInfo(tqStrategyTree& member, const tqorm::tqTStrategy& row);

// t_strategy_group: id, name, description; the same columns for the lists.
std::vector<tqorm::tqField*> tqStrategyGroupListColumns(tqorm::tqTStrategyGroup& row);
void tqFillInfo(tqStrategyGroupTree& tree, const tqorm::tqTStrategyGroup& row);
