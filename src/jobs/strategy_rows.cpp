/*
 * Maps strategies and strategy groups between their records and table rows. tqFillRow copies a
 * record into a t_strategy row before it is written, and the tqFillInfo overloads copy a loaded
 * row back into a full record or a list entry. Each column function lists exactly the fields its
 * matching list overload reads, so a partial select and its mapper must change together.
 */
#include "jobs/strategy_rows.h"

// useMedia true stores 0 and false stores -1; tqFillInfo treats only 0 as useMedia, so a stored 5
// reads back as false.
int64_t tqStrategyMediaSvr(const tqStrategyInfo& strategy) { return strategy.useMedia ? 0 : -1; }

// The strategy id is left unset, so an update must set the key on the row itself before writing.
void tqFillRow(tqorm::tqTStrategy& row, const tqStrategyInfo& strategy) {
    row.f_strategy_group_id.setValue(strategy.groupId);
    row.f_media_svr_id.setValue(tqStrategyMediaSvr(strategy));
    row.f_strategy_name.setValue(strategy.name);
    row.f_strategy_type.setValue(strategy.type);
    row.f_compress.setValue(strategy.compress);
    row.f_max_connect.setValue(strategy.maxConnect);
    row.f_ent_duplicates.setValue(strategy.entDuplicates);
    row.f_description.setValue(strategy.description);
}

void tqFillInfo(tqStrategyInfo& strategy, const tqorm::tqTStrategy& row) {
    strategy.strategyId = row.f_strategy_id.getValue().int64Value;
    strategy.useMedia = row.f_media_svr_id.getValue().int64Value == 0;
    strategy.compress = row.f_compress.getValue().intValue;
    strategy.entDuplicates = row.f_ent_duplicates.getValue().intValue;
    strategy.maxConnect = row.f_max_connect.getValue().intValue;
    strategy.groupId = row.f_strategy_group_id.getValue().int64Value;
    strategy.name = row.f_strategy_name.getValue().text;
    strategy.type = row.f_strategy_type.getValue().text;
    strategy.description = row.f_description.getValue().text;
}

// A member added to the tqStrategyTree overload needs its field here too, or it reads a column the
// list select never fetched.
std::vector<tqorm::tqField*> tqStrategyListColumns(tqorm::tqTStrategy& row) {
    return {&row.f_strategy_id, &row.f_strategy_name, &row.f_strategy_type, &row.f_description};
}

void tqFillInfo(tqStrategyTree& member, const tqorm::tqTStrategy& row) {
    member.id = row.f_strategy_id.getValue().int64Value;
    member.name = row.f_strategy_name.getValue().text;
    member.type = row.f_strategy_type.getValue().text;
    member.description = row.f_description.getValue().text;
}

// Same pairing as the strategy columns: these three fields are all the tqStrategyGroupTree
// overload reads.
std::vector<tqorm::tqField*> tqStrategyGroupListColumns(tqorm::tqTStrategyGroup& row) {
    return {&row.f_strategy_group_id, &row.f_strategy_group, &row.f_description};
}

void tqFillInfo(tqStrategyGroupTree& tree, const tqorm::tqTStrategyGroup& row) {
    tree.id = row.f_strategy_group_id.getValue().int64Value;
    tree.name = row.f_strategy_group.getValue().text;
    tree.description = row.f_description.getValue().text;
}
