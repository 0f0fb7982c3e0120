// Jobs, job groups, strategies and strategy groups.
#pragma once

#include <cstdint>

#include "core/manager_frame.h"
#include "corra/string.h"

// The kind of a job group (t_job_group.f_type).
enum tqJobGroupType {
    JOB_GROUP_NORMAL = 0,  // ordinary backup jobs
    JOB_GROUP_CDP = 1,     // continuous data protection jobs
    JOB_GROUP_TAPE = 3,    // tape jobs
};

class tqJobDBManager {
    TQ_MANAGER_FRAME(tqJobDBManager);
};

// Job groups.

// Insert the user's default job group of kind JOB_GROUP_NORMAL /
// JOB_GROUP_CDP (f_default 1, name and description from the catalogue, cut
// to their columns) and return its id. They do not look for an existing
// default group: tqInitUser does. A failing insert raises
// "IDS_CREATE_DEFAULT_GROUP_FAILED" / "IDS_CREATE_DEFAULT_CDP_GROUP_FAILED"
// with the caught exception as cause.
int64_t tqCreateDefaultJobGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t userId);
int64_t tqCreateDefaultCdpJobGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t userId);

// Strategies.

// The names of the strategies of a host id list ("3,5"), joined by ", " in
// the order the database returns them; empty for an empty list (nothing is
// read). A list that is not decimal ids, or a failing select, raises
// "IDS_GET_STRATEGY_NAME_ERROR".
cpp::lang::String tqGetStrategyNames(tqorm::tqDatabase* db, const cpp::lang::String& strategyIdList);
