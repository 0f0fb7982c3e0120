#include "records/job_records.h"

#include "corra/date.h"
#include "hostrim/hostrim.h"

using cpp::global::Date;
using cpp::lang::String;
using cpp::xml::XmlTextWriter;

namespace {

// The display text of a next-backup time, a local wall-clock value; 0 (no
// next backup) gives the empty text.
String tqLocalDateToString(int64_t localTime) {
    if (localTime == 0) return String::EMPTY;
    Date date(Date::getCurrentTime());
    date.setLocalTime(localTime);
    return dateToString(date.getTicks());
}

// Every member of a job but its plans.
void copyJobValues(tqJobInfo& to, const tqJobInfo& from) {
    to.deleted = from.deleted;
    to.compress = from.compress;
    to.entDuplicates = from.entDuplicates;
    to.encrypt = from.encrypt;
    to.maxConnect = from.maxConnect;
    to.cluster = from.cluster;
    to.shell = from.shell;
    to.planStatus = from.planStatus;
    to.bakDest = from.bakDest;
    to.remoteSync = from.remoteSync;
    to.accountId = from.accountId;
    to.userId = from.userId;
    to.jobId = from.jobId;
    to.groupId = from.groupId;
    to.strategyId = from.strategyId;
    to.mediaSvrId = from.mediaSvrId;
    to.createTime = from.createTime;
    to.clusterBindId = from.clusterBindId;
    to.rtJobId = from.rtJobId;
    to.tapeJobId = from.tapeJobId;
    to.tapeSetId = from.tapeSetId;
    to.tapeBakType = from.tapeBakType;
    to.name = from.name;
    to.jobType = from.jobType;
    to.accountName = from.accountName;
    to.strategyName = from.strategyName;
    to.dataSources = from.dataSources;
    to.filters = from.filters;
    to.eventPlans = from.eventPlans;
    to.reserveDays = from.reserveDays;
    to.reserveTimes = from.reserveTimes;
    to.tpIntervalHour = from.tpIntervalHour;
    to.tpIntervalMinute = from.tpIntervalMinute;
    to.fileDupNum = from.fileDupNum;
}

// Every member of a strategy but its plans.
void copyStrategyValues(tqStrategyInfo& to, const tqStrategyInfo& from) {
    to.useMedia = from.useMedia;
    to.compress = from.compress;
    to.entDuplicates = from.entDuplicates;
    to.reserved = from.reserved;
    to.maxConnect = from.maxConnect;
    to.strategyId = from.strategyId;
    to.groupId = from.groupId;
    to.name = from.name;
    to.type = from.type;
    to.description = from.description;
    to.filters = from.filters;
    to.eventPlans = from.eventPlans;
}

// Copy construction of a plan owner: its own clones of the plans; should
// copying a value fail, the clones are deleted (the destructor of a record
// under construction does not run).
template <typename Record>
void constructCopy(Record& to, const Record& from, void (*copyValues)(Record&, const Record&)) {
    to.tasks = tqCloneTaskList(from.tasks);
    try {
        copyValues(to, from);
    } catch (...) {
        tqDeleteTaskList(to.tasks);
        throw;
    }
}

// Assignment of a plan owner: the clones are made first, so a failure there
// leaves the target as it was; the target's old plans go once all is copied.
template <typename Record>
void assignCopy(Record& to, const Record& from, void (*copyValues)(Record&, const Record&)) {
    if (&to == &from) return;
    std::vector<tqTaskBase*> clones = tqCloneTaskList(from.tasks);
    try {
        copyValues(to, from);
    } catch (...) {
        tqDeleteTaskList(clones);
        throw;
    }
    tqDeleteTaskList(to.tasks);
    to.tasks = std::move(clones);
}

}  // namespace

// The exported special members are defined here, out of line, so that they
// are functions of the library the host links against.
#define JOB_RECORD_VALUE_OPERATIONS(Record)             \
    Record::Record() = default;                         \
    Record::Record(const Record&) = default;            \
    Record& Record::operator=(const Record&) = default; \
    Record::~Record() = default;

JOB_RECORD_VALUE_OPERATIONS(tqJobTree)
JOB_RECORD_VALUE_OPERATIONS(tqStrategyTree)
JOB_RECORD_VALUE_OPERATIONS(tqJobGroupTree)
JOB_RECORD_VALUE_OPERATIONS(tqStrategyGroupTree)

#undef JOB_RECORD_VALUE_OPERATIONS

void tqJobTree::serialize(XmlTextWriter* writer) const {
    writer->writeStartElement(u"member");
    writer->writeElementString(u"id", id);
    writer->writeElementString(u"name", name);
    writer->writeElementString(u"jobType", jobType);
    writer->writeElementString(u"lastBakTime", dateToString(lastBakTime));
    writer->writeElementString(u"nextBakTime", tqLocalDateToString(nextBakTime));
    writer->writeElementString(u"planStatus", planStatus);
    writer->writeElementString(u"mediaSvrId", mediaSvrId);
    writer->writeEndElement();
}

void tqStrategyTree::serialize(XmlTextWriter* writer) const {
    writer->writeStartElement(u"member");
    writer->writeElementString(u"id", String::toString(id));
    writer->writeElementString(u"name", name);
    writer->writeElementString(u"type", type);
    writer->writeElementString(u"description", description);
    writer->writeEndElement();
}

void tqJobGroupTree::serialize(XmlTextWriter* writer) const {
    writer->writeStartElement(u"group");
    writer->writeElementString(u"id", String::toString(id));
    writer->writeElementString(u"name", name);
    writer->writeElementString(u"description", description);
    for (const tqJobTree& member : members) member.serialize(writer);
    writer->writeEndElement();
}

void tqStrategyGroupTree::serialize(XmlTextWriter* writer) const {
    writer->writeStartElement(u"group");
    writer->writeElementString(u"id", String::toString(id));
    writer->writeElementString(u"name", name);
    writer->writeElementString(u"description", description);
    for (const tqStrategyTree& member : members) member.serialize(writer);
    writer->writeEndElement();
}

tqJobInfo::tqJobInfo(const tqJobInfo& other) {
    constructCopy(*this, other, copyJobValues);
}

tqJobInfo& tqJobInfo::operator=(const tqJobInfo& other) {
    assignCopy(*this, other, copyJobValues);
    return *this;
}

tqJobInfo::~tqJobInfo() {
    tqDeleteTaskList(tasks);
}

tqStrategyInfo::tqStrategyInfo(const tqStrategyInfo& other) {
    constructCopy(*this, other, copyStrategyValues);
}

tqStrategyInfo& tqStrategyInfo::operator=(const tqStrategyInfo& other) {
    assignCopy(*this, other, copyStrategyValues);
    return *this;
}

tqStrategyInfo::~tqStrategyInfo() {
    tqDeleteTaskList(tasks);
}
