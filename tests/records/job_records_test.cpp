/*
 * Checks the XML forms of job and strategy trees and their groups, how backup times are shown in
 * different time zones, the defaults each record's constructor sets, and the rules for records
 * that own schedule plans. Small builders (job, strategy, fullJob, fullStrategy, somePlans)
 * produce records with no member at its default. The describe functions flatten a whole record,
 * plans included, into one string, so one comparison shows whether a copy, an assignment or a
 * failed copy changed anything. Plans are held as raw tqTaskBase pointers; the tests rely on the
 * records cloning them on copy and deleting them on destruction, and use CountingTask and ASan to
 * check both.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "corra/exception.h"
#include "kelvo_test/files.h"
#include "record_test_util.h"
#include "records/job_records.h"
#include "records/schedule_plans.h"

namespace {

using cpp::lang::ArgumentException;
using cpp::lang::String;
using records_test::xmlOf;

// 2024-03-05 06:07:08 and 2023-12-31 23:59:00, counted as if local time were UTC.
constexpr int64_t kMarch5 = 1709618828000000LL;
// Both constants are in microsecond ticks: seconds since the epoch times 1,000,000.
constexpr int64_t kNewYearsEve = 1704067140000000LL;

String u8(const char* text) {
    return String::fromUtf8(text);
}

// Every job built here gets the same jobType, so the expected XML can repeat it literally.
tqJobTree job(int64_t id, const char* name, int64_t last, int64_t next, int32_t status, int64_t media) {
    tqJobTree j;
    j.id = id;
    j.name = u8(name);
    j.jobType = u8("@kelvo.local/pluginCategory/cdp");
    j.lastBakTime = last;
    j.nextBakTime = next;
    j.planStatus = status;
    j.mediaSvrId = media;
    return j;
}

tqStrategyTree strategy(int64_t id, const char* name, const char* description, const char* type) {
    tqStrategyTree s;
    s.id = id;
    s.name = u8(name);
    s.description = u8(description);
    s.type = u8(type);
    return s;
}

// With the zone forced to UTC, the last-backup instant prints with the same wall-clock digits as
// the next-backup value. A time of 0 prints as an empty element, mediaSvrId -1 prints as a number,
// and double quotes stay literal in element text.
TEST(JobRecordsXml, WholeDocuments) {
    kelvo::test::ScopedTimeZone utc("UTC", "UTC0");
    const std::string defaultJob =
        "<member><id>0</id><name/><jobType/><lastBakTime/><nextBakTime/><planStatus>0</planStatus>"
        "<mediaSvrId>0</mediaSvrId></member>";
    const std::string fullJob =
        "<member><id>9000000000</id><name>Sicherung &lt;Ü&gt; &amp; \"東京\"</name>"
        "<jobType>@kelvo.local/pluginCategory/cdp</jobType><lastBakTime>2023-12-31 23:59:00</lastBakTime>"
        "<nextBakTime>2024-03-05 06:07:08</nextBakTime><planStatus>1</planStatus>"
        "<mediaSvrId>-1</mediaSvrId></member>";
    const std::string secondJob =
        "<member><id>2</id><name>b</name><jobType>@kelvo.local/pluginCategory/cdp</jobType>"
        "<lastBakTime/><nextBakTime/><planStatus>2</planStatus><mediaSvrId>7</mediaSvrId></member>";
    struct Case {
        const char* what;
        // Each case builds its record inside a lambda, so the group cases can fill their member
        // lists in place.
        std::function<std::string()> xml;
        std::string expected;
    };
    const Case cases[] = {
        {"job tree, defaults", [] { return xmlOf(tqJobTree()); }, defaultJob},
        {"job tree, every value, markup and non-ASCII",
         [] { return xmlOf(job(9000000000LL, "Sicherung <Ü> & \"東京\"", kNewYearsEve, kMarch5, 1, -1)); },
         fullJob},
        {"strategy tree, defaults", [] { return xmlOf(tqStrategyTree()); },
         "<member><id>0</id><name/><type/><description/></member>"},
        {"strategy tree, every value",
         [] { return xmlOf(strategy(-5, "Täglich <voll>", "a & b", "@kelvo.local/strategy/file")); },
         "<member><id>-5</id><name>Täglich &lt;voll&gt;</name><type>@kelvo.local/strategy/file</type>"
         "<description>a &amp; b</description></member>"},
        {"job group without members", [] { return xmlOf(tqJobGroupTree()); },
         "<group><id>0</id><name/><description/></group>"},
        {"job group with two members in list order",
         [] {
             tqJobGroupTree g;
             g.id = 12;
             g.name = u8("Gruppe „Büro“");
             g.description = u8("<alle>");
             g.members = {job(9000000000LL, "Sicherung <Ü> & \"東京\"", kNewYearsEve, kMarch5, 1, -1),
                          job(2, "b", 0, 0, 2, 7)};
             return xmlOf(g);
         },
         "<group><id>12</id><name>Gruppe „Büro“</name><description>&lt;alle&gt;</description>" + fullJob +
             secondJob + "</group>"},
        {"strategy group without members", [] { return xmlOf(tqStrategyGroupTree()); },
         "<group><id>0</id><name/><description/></group>"},
        {"strategy group with two members in list order",
         [] {
             tqStrategyGroupTree g;
             g.id = 3;
             g.name = u8("S");
             g.description = u8("d");
             g.members = {strategy(1, "eins", "", "t1"), strategy(2, "zwei", "x", "t2")};
             return xmlOf(g);
         },
         "<group><id>3</id><name>S</name><description>d</description>"
         "<member><id>1</id><name>eins</name><type>t1</type><description/></member>"
         "<member><id>2</id><name>zwei</name><type>t2</type><description>x</description></member></group>"},
    };
    // A failure is labelled with the case's description.
    for (const Case& c : cases) EXPECT_EQ(c.xml(), c.expected) << c.what;
}

// The last backup is an instant shown in local time; the next backup is a
// local wall-clock value and shows as itself.
TEST(JobRecordsXml, BackupTimesInAnotherZone) {
    // At nine hours ahead of UTC, 2023-12-31 23:59:00 UTC becomes 2024-01-01 08:59:00, while the
    // next-backup value keeps its digits.
    kelvo::test::ScopedTimeZone tokyo("Asia/Tokyo", "JST-9");
    const std::string xml = xmlOf(job(1, "a", kNewYearsEve, kMarch5, 1, 4));
    EXPECT_NE(xml.find("<lastBakTime>2024-01-01 08:59:00</lastBakTime>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<nextBakTime>2024-03-05 06:07:08</nextBakTime>"), std::string::npos) << xml;
}

// ---- defaults ----

// Built on memory full of junk, so a member the constructor leaves unset
// shows up.
template <typename Record>
struct OnDirtyMemory {
    // Raw storage aligned for Record, so placement new below is valid for it.
    alignas(Record) unsigned char buffer[sizeof(Record)];
    Record* record;
    OnDirtyMemory() {
        // Every byte is 0xAB first, so an integer the constructor skips reads as non-zero and a
        // bool reads as set.
        std::memset(buffer, 0xAB, sizeof buffer);
        // Placement new runs only the default constructor over the dirty bytes.
        record = new (buffer) Record;
    }
    // Memory from placement new needs an explicit destructor call; the buffer itself is never
    // freed.
    ~OnDirtyMemory() { record->~Record(); }
};

TEST(JobRecordsDefaults, EveryMemberHasItsDefault) {
    OnDirtyMemory<tqJobTree> tree;
    EXPECT_EQ(tree.record->planStatus, 0);
    EXPECT_EQ(tree.record->id, 0);
    EXPECT_EQ(tree.record->mediaSvrId, 0);
    EXPECT_EQ(tree.record->lastBakTime, 0);
    EXPECT_EQ(tree.record->nextBakTime, 0);

    OnDirtyMemory<tqDataSourceInfo> source;
    EXPECT_EQ(source.record->clientId, 0);

    OnDirtyMemory<tqFilterInfo> filter;
    const tqFilterInfo& f = *filter.record;
    EXPECT_EQ(std::vector<int64_t>({f.include, f.filterType, f.optType, f.timeUnit, f.timeScope, f.timeBegin,
                                    f.timeEnd}),
              std::vector<int64_t>(7, 0));
    EXPECT_TRUE(f.value.isEmpty());

    OnDirtyMemory<tqEventPlanInfo> event;
    const tqEventPlanInfo& e = *event.record;
    EXPECT_EQ(std::vector<int32_t>({e.eventType, e.totalNum, e.execNum, e.backupType}), std::vector<int32_t>(4, 0));

    OnDirtyMemory<tqClientInfo> client;
    EXPECT_EQ(client.record->id, 0);
    EXPECT_EQ(client.record->type, 0);

    OnDirtyMemory<tqStrategyInfo> strategyInfo;
    const tqStrategyInfo& s = *strategyInfo.record;
    EXPECT_FALSE(s.useMedia);
    EXPECT_EQ(std::vector<int64_t>({s.compress, s.entDuplicates, s.reserved, s.maxConnect, s.strategyId,
                                    s.groupId}),
              std::vector<int64_t>(6, 0));
    EXPECT_TRUE(s.tasks.empty());

    OnDirtyMemory<tqJobClientsInfo> bundle;
    EXPECT_EQ(bundle.record->jobId, 0);
    // The constructor marks the cache server as a cache and the media server as not one, so each
    // member's isCache has its own default.
    EXPECT_TRUE(bundle.record->cacheSvr.isCache);
    EXPECT_FALSE(bundle.record->mediaSvr.isCache);
    EXPECT_EQ(bundle.record->cacheSvr.bufferSvrId, 0);
    EXPECT_EQ(bundle.record->cacheSvr.accountId, 0);
}

// ---- the records that own plans ----

// Counts its destructions; a class the plan functions do not know, so a
// record holding one cannot be copied.
struct CountingTask : tqTaskOnce {
    // Counts destructions across all instances; each test that reads it sets it to 0 first.
    static int destroyed;
    ~CountingTask() override { ++destroyed; }
};
int CountingTask::destroyed = 0;

// The dynamic type name appears for each plan, so a clone of the wrong class changes the string;
// null slots appear as "[null]" so their position is checked too.
std::string describeTasks(const std::vector<tqTaskBase*>& tasks) {
    std::string s;
    for (const tqTaskBase* t : tasks) {
        if (t == nullptr) {
            s += "[null]";
            continue;
        }
        s += "[" + std::string(typeid(*t).name()) + " " + std::to_string(t->type) + " " +
             std::to_string(t->nextRunTime) + " " + t->run.data.toUtf8();
        if (const auto* w = dynamic_cast<const tqTaskWeekly*>(t)) {
            s += " " + std::to_string(w->interval) + " " + std::to_string(w->daysOfTheWeek);
        }
        if (const auto* m = dynamic_cast<const tqTaskMonthly*>(t)) s += " " + std::to_string(m->monthDay);
        s += "]";
    }
    return s;
}

std::string describe(const tqFilterInfo& f) {
    return std::to_string(f.include) + "/" + std::to_string(f.filterType) + "/" + f.value.toUtf8() + "/" +
           std::to_string(f.optType) + "/" + std::to_string(f.timeUnit) + "/" + std::to_string(f.timeScope) +
           "/" + std::to_string(f.timeBegin) + "/" + std::to_string(f.timeEnd);
}

std::string describe(const tqEventPlanInfo& e) {
    return std::to_string(e.eventType) + "/" + std::to_string(e.totalNum) + "/" + std::to_string(e.execNum) +
           "/" + std::to_string(e.backupType);
}

// Every member of a job in declaration order.
std::string describe(const tqJobInfo& j) {
    // Numbers are widened to int64_t so members of any integer type share one loop and one format.
    std::string s;
    for (int64_t v : {int64_t{j.deleted}, int64_t{j.compress}, int64_t{j.entDuplicates}, int64_t{j.encrypt},
                      int64_t{j.maxConnect}, int64_t{j.cluster}, int64_t{j.shell}, int64_t{j.planStatus},
                      int64_t{j.bakDest}, int64_t{j.remoteSync}, j.accountId, j.userId, j.jobId, j.groupId,
                      j.strategyId, j.mediaSvrId, j.createTime, j.clusterBindId, j.rtJobId, j.tapeJobId,
                      j.tapeSetId, int64_t{j.tapeBakType}}) {
        s += std::to_string(v) + ",";
    }
    s += j.name.toUtf8() + "," + j.jobType.toUtf8() + "," + j.accountName.toUtf8() + "," +
         j.strategyName.toUtf8() + ",sources:";
    for (const tqDataSourceInfo& d : j.dataSources) {
        s += "(" + std::to_string(d.clientId) + " " + d.clientName.toUtf8() + " " + d.hostName.toUtf8() + " " +
             d.machineCode.toUtf8() + " " + d.source.toUtf8() + " " + d.pluginCid.toUtf8() + " " +
             d.fullPath.toUtf8() + ")";
    }
    s += ",filters:";
    for (const tqFilterInfo& f : j.filters) s += "(" + describe(f) + ")";
    s += ",tasks:" + describeTasks(j.tasks) + ",events:";
    for (const tqEventPlanInfo& e : j.eventPlans) s += "(" + describe(e) + ")";
    for (int32_t v : {j.reserveDays, j.reserveTimes, j.tpIntervalHour, j.tpIntervalMinute, j.fileDupNum}) {
        s += "," + std::to_string(v);
    }
    return s;
}

std::string describe(const tqStrategyInfo& st) {
    std::string s = std::to_string(st.useMedia);
    for (int64_t v : {int64_t{st.compress}, int64_t{st.entDuplicates}, int64_t{st.reserved},
                      int64_t{st.maxConnect}, st.strategyId, st.groupId}) {
        s += "," + std::to_string(v);
    }
    s += "," + st.name.toUtf8() + "," + st.type.toUtf8() + "," + st.description.toUtf8() + ",filters:";
    for (const tqFilterInfo& f : st.filters) s += "(" + describe(f) + ")";
    s += ",tasks:" + describeTasks(st.tasks) + ",events:";
    for (const tqEventPlanInfo& e : st.eventPlans) s += "(" + describe(e) + ")";
    return s;
}

// A weekly plan, a null slot and a monthly plan: the null in the middle checks that cloning and
// deleting both skip empty slots. The data text shows which record a plan came from.
std::vector<tqTaskBase*> somePlans(const char* data) {
    auto* w = new tqTaskWeekly;
    w->interval = 2;
    w->daysOfTheWeek = 62;
    w->run.data = u8(data);
    auto* m = new tqTaskMonthly;
    m->monthDay = 16384;
    m->nextRunTime = kMarch5;
    return {w, nullptr, m};
}

// A time filter whose members are all non-default, so a lost or swapped member shows in describe.
tqFilterInfo timeFilter() {
    tqFilterInfo f;
    f.include = 1;
    f.filterType = FILTER_TIME;
    f.value = u8("*.tmp");
    f.optType = 2;
    f.timeUnit = 3;
    f.timeScope = 4;
    f.timeBegin = kNewYearsEve;
    f.timeEnd = kMarch5;
    return f;
}

// A job with no member at its default.
tqJobInfo fullJob() {
    // Each member gets a distinct value, so two members swapped during a copy would change
    // describe's output.
    tqJobInfo j;
    j.deleted = 1;
    j.compress = 2;
    j.entDuplicates = 3;
    j.encrypt = 4;
    j.maxConnect = 5;
    j.cluster = 6;
    j.shell = 7;
    j.planStatus = 8;
    j.bakDest = 9;
    j.remoteSync = 10;
    j.accountId = 11;
    j.userId = 12;
    j.jobId = 13;
    j.groupId = 14;
    j.strategyId = 15;
    j.mediaSvrId = 16;
    j.createTime = kMarch5;
    j.clusterBindId = 17;
    j.rtJobId = 18;
    j.tapeJobId = 19;
    j.tapeSetId = 20;
    j.tapeBakType = 21;
    j.name = u8("Auftrag <1> & \"Ü\"");
    j.jobType = u8("@kelvo.local/pluginCategory/oracle");
    j.accountName = u8("Konto");
    j.strategyName = u8("Strategie");
    j.dataSources.push_back({22, u8("client"), u8("host"), u8("MC"), u8("src"), u8("@p/1"), u8("/data")});
    j.filters.push_back(timeFilter());
    j.tasks = somePlans("job");
    j.eventPlans.push_back({23, 24, 25, 26});
    j.reserveDays = 27;
    j.reserveTimes = 28;
    j.tpIntervalHour = 29;
    j.tpIntervalMinute = 30;
    j.fileDupNum = 31;
    return j;
}

// Made on the heap so a test can delete the original while its copies are still in use.
tqStrategyInfo* fullStrategy() {
    auto* s = new tqStrategyInfo;
    s->useMedia = true;
    s->compress = 1;
    s->entDuplicates = 2;
    s->reserved = 3;
    s->maxConnect = 4;
    s->strategyId = 5;
    s->groupId = 6;
    s->name = u8("Strategie <x>");
    s->type = u8("@kelvo.local/strategy/file");
    s->description = u8("Beschreibung");
    s->filters.push_back(timeFilter());
    s->tasks = somePlans("strategy");
    s->eventPlans.push_back({1, 0, 2, 3});
    return s;
}

TEST(JobRecordsOwners, JobDefaults) {
    const tqJobInfo j;
    // Members in describe's order: bakDest, accountId, userId, jobId and mediaSvrId start at -1,
    // and the five trailing integers are reserveDays 0, reserveTimes 0, tpIntervalHour 1,
    // tpIntervalMinute 0 and fileDupNum 30.
    EXPECT_EQ(describe(j),
              "0,0,0,0,0,0,0,0,-1,0,-1,-1,-1,0,0,-1,0,0,0,0,0,0,,,,,sources:,filters:,tasks:,events:,0,0,1,0,30");
}

// Every member survives a copy and an assignment, the plans as clones of
// their own; afterwards the records share nothing (ASan reports a double
// delete or a leak otherwise).
TEST(JobRecordsOwners, JobCopiesAreDeepAndIndependent) {
    // The original lives on the heap so it can be deleted while the copy and the assigned record
    // are still checked.
    auto* original = new tqJobInfo(fullJob());
    const std::string text = describe(*original);

    tqJobInfo copy(*original);
    tqJobInfo assigned;
    // The target's own plans must be deleted when it is assigned over; otherwise ASan reports them
    // as leaked.
    assigned.tasks = somePlans("old, deleted by the assignment");
    assigned = *original;
    tqJobInfo& self = assigned;
    // Assigning a record to itself must leave its plans usable, not delete them and then clone
    // from freed memory.
    assigned = self;

    for (tqJobInfo* other : {&copy, &assigned}) {
        EXPECT_EQ(describe(*other), text);
        ASSERT_EQ(other->tasks.size(), 3u);
        // Different pointers with an equal description mean the plan was cloned, not shared.
        EXPECT_NE(other->tasks[0], original->tasks[0]);
        EXPECT_EQ(other->tasks[1], nullptr);
        EXPECT_NE(other->tasks[2], original->tasks[2]);
    }
    // Changing the copy's plan and data source must leave the original's text unchanged.
    copy.tasks[0]->run.data = u8("changed");
    copy.dataSources[0].source = u8("changed");
    EXPECT_EQ(describe(*original), text);

    delete original;  // the copies keep their own plans
    EXPECT_EQ(describe(assigned), text);
    // The monthly plan's nextRunTime survives in the assigned record after the original and its
    // plans are gone.
    EXPECT_EQ(assigned.tasks[2]->nextRunTime, kMarch5);
}

TEST(JobRecordsOwners, StrategyCopiesAreDeepAndIndependent) {
    auto* original = fullStrategy();
    const std::string text = describe(*original);

    tqStrategyInfo copy(*original);
    tqStrategyInfo assigned;
    assigned.tasks = somePlans("old, deleted by the assignment");
    assigned = *original;
    tqStrategyInfo& self = assigned;
    assigned = self;

    for (tqStrategyInfo* other : {&copy, &assigned}) {
        EXPECT_EQ(describe(*other), text);
        ASSERT_EQ(other->tasks.size(), 3u);
        EXPECT_NE(other->tasks[0], original->tasks[0]);
        EXPECT_NE(other->tasks[2], original->tasks[2]);
    }
    // Changing the copy's plan and name must leave the original's text unchanged.
    copy.tasks[2]->nextRunTime = 1;
    copy.name = u8("changed");
    EXPECT_EQ(describe(*original), text);

    delete original;
    EXPECT_EQ(describe(assigned), text);
}

TEST(JobRecordsOwners, DestructionDeletesEachPlanOnce) {
    CountingTask::destroyed = 0;
    {
        tqStrategyInfo s;
        // The record takes ownership of raw pointers put into its tasks; three non-null plans and
        // one null slot give exactly three destructions.
        s.tasks = {new CountingTask, nullptr, new CountingTask, new CountingTask};
    }
    EXPECT_EQ(CountingTask::destroyed, 3);
    { tqStrategyInfo empty; }
    // Destroying a record with no plans deletes nothing.
    EXPECT_EQ(CountingTask::destroyed, 3);
    {
        tqJobInfo j;
        j.tasks = {new CountingTask};
    }
    EXPECT_EQ(CountingTask::destroyed, 4);
}

// A plan that cannot be cloned stops the copy: the clones made before it are
// deleted (ASan would see a leak) and an assignment target keeps what it had.
TEST(JobRecordsOwners, FailedCopyLeaksNothingAndChangesNothing) {
    // Only the two CountingTask objects placed in the sources are ever destroyed, once each when
    // the sources go away: a failed copy never destroys a plan it does not own, and it makes no
    // CountingTask clone. That gives the count of 2 checked at the end.
    CountingTask::destroyed = 0;
    {
        tqJobInfo source = fullJob();
        source.tasks.push_back(new CountingTask);
        // CountingTask is a class the plan functions do not know, so cloning it throws
        // ArgumentException after the weekly and monthly plans were already cloned.
        EXPECT_THROW(tqJobInfo copy(source), ArgumentException);

        tqJobInfo target;
        target.name = u8("target");
        target.tasks = somePlans("target");
        const std::string before = describe(target);
        tqTaskBase* const firstPlan = target.tasks[0];
        // A failed assignment leaves the target with the same plan pointers and the same text it
        // had before.
        EXPECT_THROW(target = source, ArgumentException);
        EXPECT_EQ(describe(target), before);
        EXPECT_EQ(target.tasks[0], firstPlan);

        tqStrategyInfo* strategySource = fullStrategy();
        // Inserted after the first plan, so the copy fails with one clone already made, and that
        // clone must be deleted.
        strategySource->tasks.insert(strategySource->tasks.begin() + 1, new CountingTask);
        EXPECT_THROW(tqStrategyInfo copy(*strategySource), ArgumentException);
        tqStrategyInfo strategyTarget;
        EXPECT_THROW(strategyTarget = *strategySource, ArgumentException);
        // A failed assignment to an empty strategy leaves it empty.
        EXPECT_TRUE(strategyTarget.tasks.empty());
        delete strategySource;
    }
    EXPECT_EQ(CountingTask::destroyed, 2);
}

}  // namespace
