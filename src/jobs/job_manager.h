// Jobs, job groups, strategies and strategy groups.
#pragma once

#include "core/manager_frame.h"
#include "corra/string.h"

class tqJobDBManager {
    TQ_MANAGER_FRAME(tqJobDBManager);
};

// Strategies.

// The names of the strategies of a host id list ("3,5"), joined by ", " in
// the order the database returns them; empty for an empty list (nothing is
// read). A list that is not decimal ids, or a failing select, raises
// "IDS_GET_STRATEGY_NAME_ERROR".
cpp::lang::String tqGetStrategyNames(tqorm::tqDatabase* db, const cpp::lang::String& strategyIdList);
