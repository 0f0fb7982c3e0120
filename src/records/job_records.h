// Plain value records in which the job manager hands jobs, strategies and
// their groups to the host and takes them back: the job and strategy lists
// the console shows (groups with their members, each with an XML form), the
// full job and strategy records with their data sources, filters, event
// plans and schedule plans, and the bundle describing a system-backup job
// with its media server, cache server and clients.
//
// Copying copies every member (texts, nested records and lists deeply), so
// a copy never shares anything with its source. The records that hold
// schedule plans (tqJobInfo, tqStrategyInfo) own the plan objects in
// `tasks`: their destructors delete them, and a copy gets its own clones
// (tqCloneTaskList), never the same objects. Put only objects created with
// new into `tasks`, and never the same object into two records.
//
// No record raises an error of its own. The serializers write exactly one
// element at the writer's current position and catch nothing: an exception
// of the writer or of a date conversion reaches the caller, and what was
// written stays written. The writer must not be null.
#pragma once

#include <cstdint>
#include <vector>

#include "corra/string.h"
#include "corra/xml.h"
#include "records/media_records.h"
#include "records/schedule_plans.h"

// The kind of a job group (t_job_group.f_type).
enum tqJobGroupType {
    JOB_GROUP_NORMAL = 0,  // ordinary backup jobs
    JOB_GROUP_CDP = 1,     // continuous data protection jobs
    JOB_GROUP_TAPE = 3,    // tape jobs
};

// Kinds of file-selection filter.
enum tqFilterType : int32_t {
    FILTER_FILE_TYPE = 0,
    FILTER_FILE = 1,
    FILTER_DIR = 2,
    FILTER_TIME = 3
};

// One job as a member of a job-group list.
struct tqJobTree {
    int32_t planStatus = 0;
    int64_t id = 0;
    int64_t mediaSvrId = 0;   // the job's media server; -1 while none is assigned
    int64_t lastBakTime = 0;  // Date ticks of the last backup
    int64_t nextBakTime = 0;  // the next backup, as a local time; 0 = none
    cpp::lang::String name;
    cpp::lang::String jobType;  // the job kind's contract ID

    tqJobTree();
    tqJobTree(const tqJobTree& other);
    tqJobTree& operator=(const tqJobTree& other);
    ~tqJobTree();

    // <member> with id (64-bit), name, jobType, lastBakTime (the display
    // date of the ticks, 0 included), nextBakTime (empty for 0, otherwise
    // the display date of the local time), planStatus (32-bit), mediaSvrId
    // (64-bit).
    void serialize(cpp::xml::XmlTextWriter* writer) const;
};

// One strategy as a member of a strategy-group list.
struct tqStrategyTree {
    int64_t id = 0;
    cpp::lang::String name;
    cpp::lang::String description;
    cpp::lang::String type;

    tqStrategyTree();
    tqStrategyTree(const tqStrategyTree& other);
    tqStrategyTree& operator=(const tqStrategyTree& other);
    ~tqStrategyTree();

    // <member> with id (decimal text), name, type, description.
    void serialize(cpp::xml::XmlTextWriter* writer) const;
};

// A job group with its jobs, in the order the manager appended them.
struct tqJobGroupTree {
    int64_t id = 0;
    cpp::lang::String name;
    cpp::lang::String description;
    std::vector<tqJobTree> members;

    tqJobGroupTree();
    tqJobGroupTree(const tqJobGroupTree& other);
    tqJobGroupTree& operator=(const tqJobGroupTree& other);
    ~tqJobGroupTree();

    // <group> with id (decimal text), name, description, then each
    // member's <member> in list order.
    void serialize(cpp::xml::XmlTextWriter* writer) const;
};

// A strategy group with its strategies.
struct tqStrategyGroupTree {
    int64_t id = 0;
    cpp::lang::String name;
    cpp::lang::String description;
    std::vector<tqStrategyTree> members;

    tqStrategyGroupTree();
    tqStrategyGroupTree(const tqStrategyGroupTree& other);
    tqStrategyGroupTree& operator=(const tqStrategyGroupTree& other);
    ~tqStrategyGroupTree();

    // As tqJobGroupTree::serialize.
    void serialize(cpp::xml::XmlTextWriter* writer) const;
};

// One data source of a job, with the client it is on.
struct tqDataSourceInfo {
    int64_t clientId = 0;
    cpp::lang::String clientName;
    cpp::lang::String hostName;
    cpp::lang::String machineCode;
    cpp::lang::String source;
    cpp::lang::String pluginCid;  // the data source's component contract ID
    cpp::lang::String fullPath;
};

// One file-selection filter of a job or a strategy. `value` serves the kinds
// file type, file name and directory; the five time values serve time
// filters.
struct tqFilterInfo {
    int32_t include = 0;  // 1 include, 0 exclude
    tqFilterType filterType = FILTER_FILE_TYPE;
    cpp::lang::String value;
    int32_t optType = 0;
    int32_t timeUnit = 0;
    int32_t timeScope = 0;
    int64_t timeBegin = 0;
    int64_t timeEnd = 0;
};

// One event plan of a job or a strategy.
struct tqEventPlanInfo {
    int32_t eventType = 0;
    int32_t totalNum = 0;    // 0 = no limit
    int32_t execNum = 0;     // executions so far
    int32_t backupType = 0;  // the backup type to run
};

// A full job.
struct tqJobInfo {
    int32_t deleted = 0;
    int32_t compress = 0;
    int32_t entDuplicates = 0;
    int32_t encrypt = 0;
    int32_t maxConnect = 0;
    int32_t cluster = 0;
    int32_t shell = 0;        // 1 for the account's shell job
    int32_t planStatus = 0;
    int32_t bakDest = -1;
    int32_t remoteSync = 0;
    int64_t accountId = -1;   // the account owning the job's group
    int64_t userId = -1;      // the user owning the job's group
    int64_t jobId = -1;
    int64_t groupId = 0;
    int64_t strategyId = 0;   // 0 = the job has its own settings
    int64_t mediaSvrId = -1;  // -1 = none assigned
    int64_t createTime = 0;
    int64_t clusterBindId = 0;
    int64_t rtJobId = 0;      // the real-time job of a CDP job
    int64_t tapeJobId = 0;    // the tape job of a tape-backup job
    int64_t tapeSetId = 0;
    int32_t tapeBakType = 0;
    cpp::lang::String name;
    cpp::lang::String jobType;  // the job kind's contract ID
    cpp::lang::String accountName;
    cpp::lang::String strategyName;
    std::vector<tqDataSourceInfo> dataSources;
    std::vector<tqFilterInfo> filters;
    std::vector<tqTaskBase*> tasks;  // owned schedule plans
    std::vector<tqEventPlanInfo> eventPlans;
    int32_t reserveDays = 0;        // Oracle jobs
    int32_t reserveTimes = 0;       // Oracle jobs
    int32_t tpIntervalHour = 1;     // CDP jobs
    int32_t tpIntervalMinute = 0;   // CDP jobs
    int32_t fileDupNum = 30;        // CDP jobs

    tqJobInfo() = default;
    // The copy gets clones of the plans in `tasks`. A failure leaves the
    // target as it was (assignment) and leaks nothing.
    tqJobInfo(const tqJobInfo& other);
    tqJobInfo& operator=(const tqJobInfo& other);
    // Deletes the plans in `tasks`.
    ~tqJobInfo();
};

// A full strategy.
struct tqStrategyInfo {
    bool useMedia = false;  // stored as media server 0 when true, -1 when false
    int32_t compress = 0;
    int32_t entDuplicates = 0;
    int32_t reserved = 0;   // not used by the library
    int32_t maxConnect = 0;
    int64_t strategyId = 0;
    int64_t groupId = 0;
    cpp::lang::String name;
    cpp::lang::String type;
    cpp::lang::String description;
    std::vector<tqFilterInfo> filters;
    std::vector<tqTaskBase*> tasks;  // owned schedule plans
    std::vector<tqEventPlanInfo> eventPlans;

    tqStrategyInfo() = default;
    // As for tqJobInfo.
    tqStrategyInfo(const tqStrategyInfo& other);
    tqStrategyInfo& operator=(const tqStrategyInfo& other);
    // Deletes the plans in `tasks`.
    ~tqStrategyInfo();
};

// A client of a job.
struct tqClientInfo {
    int64_t id = 0;  // 0 when the client recorded for the job is not a known client
    int32_t type = 0;
    cpp::lang::String name;
    cpp::lang::String mac;  // the client's machine code
};

// A system-backup job with what a backup of it needs. By default the cache
// server record has isCache true, the media server record false.
struct tqJobClientsInfo {
    int64_t jobId = 0;
    cpp::lang::String jobName;
    cpp::lang::String jobType;
    tqMediaSvrInfo mediaSvr;
    tqCacheSvrInfo cacheSvr;  // the cache server bound to the job's account
    std::vector<tqClientInfo> clients;
};

// A job of an account as the synchronisation lists give it: the account
// asked for, the owner of the job's group and the job. Aggregate, no
// defaults: tqBakJobInfo{accountId, userId, jobId}.
struct tqBakJobInfo {
    int64_t accountId;
    int64_t userId;
    int64_t jobId;
};
