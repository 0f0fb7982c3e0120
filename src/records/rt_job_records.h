// Records of the long-lived real-time jobs: the continuous-protection side of
// a CDP backup job and media synchronisation jobs, with their execution
// bodies and pause periods. Plain values: copying copies every member (lists
// element by element), so a copy never shares anything with its source.
// Nothing here raises an error of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "corra/date.h"
#include "corra/string.h"

// Status of a real-time job or of one of its execution bodies. Only the two
// values below have a fixed meaning here; the host sets and names the rest.
enum tqRTStatusType : int32_t {
    // Matches every status; used only as a filter value when listing jobs.
    TQ_RT_STATUS_ANY = 0,
    // The status a job or body is created with.
    TQ_RT_STATUS_NEW = 3,
    // The same two values under the names the managers' interfaces use.
    RT_STATUS_ANY = TQ_RT_STATUS_ANY,
    RT_STATUS_INITIAL = TQ_RT_STATUS_NEW
};

// One execution body of a real-time job: one machine taking part in it.
struct tqRTBodyInfo {
    bool deleted = false;
    int32_t status = TQ_RT_STATUS_NEW;
    cpp::lang::String statusDesc;
    // Not stored with the body: the name of its machine (the data source's
    // client for a CDP job, the source media server for a media-sync job),
    // filled in by the manager that builds the record.
    cpp::lang::String sourceName;
    // Machine code of the body's machine.
    cpp::lang::String execBodyMac;
};

// One period in which a real-time job pauses. Aggregate: may be built as
// tqPausePeriod{type, beginTime, endTime, weekDays, monthDays}.
struct tqPausePeriod {
    int32_t type = 0;
    int64_t beginTime = 0;
    int64_t endTime = 0;
    int64_t weekDays = 0;
    int64_t monthDays = 0;
};

// One real-time job with its execution bodies and pause periods.
struct tqRTJobInfo {
    bool deleted = false;
    int64_t rtJobId = 0;
    int64_t accountId = 0;
    int64_t userId = 0;
    // How long the job's messages are kept, in ticks: seven days unless set.
    int64_t msgsSaveTime = 7 * cpp::global::Date::ticksPerDay;
    cpp::lang::String name;
    // The job's execution-queue item contract ID, e.g. tqMediaSyncJobType()
    // (core/contract_ids.h).
    cpp::lang::String type;
    int32_t status = TQ_RT_STATUS_NEW;
    std::vector<tqRTBodyInfo> bodies;
    std::vector<tqPausePeriod> pausePeriods;
};

// One media-sync job: its real-time job, its media-sync settings and one
// body per source media server. Numbers start at 0 and texts empty, except
// replaceRule, which starts at 1; the media-sync manager sets the members it
// uses.
struct tqMediaSyncJobInfo {
    bool deleted = false;
    int64_t accountId = 0;
    int64_t userId = 0;
    int64_t rtJobId = 0;
    int64_t mediaSyncJobId = 0;
    int64_t destMediaSvrId = 0;
    int64_t retryNum = 0;
    int64_t retryInterval = 0;
    int64_t grayObjKeepTime = 0;
    cpp::lang::String name;
    // Not stored: the destination media server's name.
    cpp::lang::String destMediaSvrName;
    // The source media servers' ids as decimal texts joined by ",".
    cpp::lang::String sourceMediaSvrIds;
    // Not stored: the source media servers' names, in the order of the ids,
    // joined by "," without a trailing separator.
    cpp::lang::String sourceMediaSvrNames;
    std::vector<tqRTBodyInfo> bodies;
    int32_t replaceRule = 1;
};

// One synchronisation path: a source media server of a media-sync job and
// the job's destination. Aggregate, no defaults:
// tqSyncPath{rtJobId, sourceMediaSvrId, destMediaSvrId}.
struct tqSyncPath {
    int64_t rtJobId;
    int64_t sourceMediaSvrId;
    int64_t destMediaSvrId;
};
