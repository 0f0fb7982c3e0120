// Real-time and media-sync job records: defaults, deep copies, and the
// media-sync contract ID.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/contract_ids.h"
#include "records/rt_job_records.h"

namespace {

using cpp::lang::String;

// Compares strings as std::string, so failures print readable text.
std::string utf8(const String& s) { return s.toUtf8(); }

// Sets every member to a non-default value (deleted true, a 32-character execBodyMac), so a copy
// that loses any member fails the comparison.
tqRTBodyInfo body(const char* source, int32_t status) {
    tqRTBodyInfo b;
    b.deleted = true;
    b.status = status;
    b.statusDesc = String::fromUtf8("running \xE2\x9C\x93");
    b.sourceName = String::fromUtf8(source);
    b.execBodyMac = String(u"0123456789ABCDEF0123456789ABCDEF");
    return b;
}

// Checks all five members of a body one by one, with strings compared as UTF-8.
void expectSameBody(const tqRTBodyInfo& a, const tqRTBodyInfo& b) {
    EXPECT_EQ(a.deleted, b.deleted);
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(utf8(a.statusDesc), utf8(b.statusDesc));
    EXPECT_EQ(utf8(a.sourceName), utf8(b.sourceName));
    EXPECT_EQ(utf8(a.execBodyMac), utf8(b.execBodyMac));
}

TEST(RtJobRecords, DefaultsOfANewJobAndBody) {
    const tqRTJobInfo job;
    EXPECT_FALSE(job.deleted);
    EXPECT_EQ(job.rtJobId, 0);
    EXPECT_EQ(job.accountId, 0);
    EXPECT_EQ(job.userId, 0);
    EXPECT_EQ(job.msgsSaveTime, 7LL * 24 * 3600 * 1000000);  // seven days of microsecond ticks
    // Both expressions give 604800000000: 7 × 24 × 3600 = 604800 seconds, times 1000000 ticks per
    // second. The default is therefore tied to the library's tick unit.
    EXPECT_EQ(job.msgsSaveTime, 7 * cpp::global::Date::ticksPerDay);
    EXPECT_TRUE(job.name.isEmpty());
    EXPECT_TRUE(job.type.isEmpty());
    EXPECT_EQ(job.status, 3);
    EXPECT_TRUE(job.bodies.empty());
    EXPECT_TRUE(job.pausePeriods.empty());

    const tqRTBodyInfo b;
    EXPECT_FALSE(b.deleted);
    EXPECT_EQ(b.status, 3);
    EXPECT_TRUE(b.statusDesc.isEmpty());
    EXPECT_TRUE(b.sourceName.isEmpty());
    EXPECT_TRUE(b.execBodyMac.isEmpty());
}

// A record the manager fills only in part must not carry indeterminate values.
TEST(RtJobRecords, MediaSyncJobAndPausePeriodStartAtZeroButTheReplaceRule) {
    const tqMediaSyncJobInfo m;
    EXPECT_FALSE(m.deleted);
    // Every value is converted to int64_t for the loop, so members of any integer width are
    // checked against zero the same way.
    for (int64_t v : {m.accountId, m.userId, m.rtJobId, m.mediaSyncJobId, m.destMediaSvrId, m.retryNum,
                      m.retryInterval, m.grayObjKeepTime}) {
        EXPECT_EQ(v, 0);
    }
    // The replacement rule alone starts at 1.
    EXPECT_EQ(m.replaceRule, 1);
    EXPECT_TRUE(m.name.isEmpty());
    EXPECT_TRUE(m.sourceMediaSvrIds.isEmpty());
    EXPECT_TRUE(m.bodies.empty());

    const tqPausePeriod zero;
    EXPECT_EQ(zero.type, 0);
    EXPECT_EQ(zero.beginTime, 0);
    EXPECT_EQ(zero.endTime, 0);
    EXPECT_EQ(zero.weekDays, 0);
    EXPECT_EQ(zero.monthDays, 0);
    // Aggregate order is type, beginTime, endTime, weekDays, monthDays. monthDays must hold the
    // full 0x7fffffff.
    const tqPausePeriod p{2, 3600, 7200, 0x7f, 0x7fffffff};
    EXPECT_EQ(p.type, 2);
    EXPECT_EQ(p.monthDays, 0x7fffffff);
}

// Checks both the copy constructor and copy assignment: bodies must be copied deeply, so a change
// on one side never shows on the other.
TEST(RtJobRecords, CopiedMediaSyncJobIsIndependent) {
    tqMediaSyncJobInfo source;
    source.rtJobId = 8;
    source.mediaSyncJobId = 9;
    source.destMediaSvrId = 2;
    source.retryNum = 3;
    source.retryInterval = 60;
    source.grayObjKeepTime = 86400;
    source.name = String(u"sync");
    source.destMediaSvrName = String(u"dest");
    // Ids are kept as comma-joined text, here "4,12".
    source.sourceMediaSvrIds = String::toString(int64_t{4}) + u"," + String::toString(int64_t{12});
    source.sourceMediaSvrNames = String(u"m4,m12");
    source.bodies = {body("m4", 3), body("m12", 5)};
    source.replaceRule = 1;

    tqMediaSyncJobInfo copy(source);
    ASSERT_EQ(copy.bodies.size(), 2u);
    expectSameBody(copy.bodies[0], source.bodies[0]);
    expectSameBody(copy.bodies[1], source.bodies[1]);
    EXPECT_EQ(utf8(copy.sourceMediaSvrIds), "4,12");
    EXPECT_EQ(copy.grayObjKeepTime, 86400);
    EXPECT_EQ(copy.replaceRule, 1);

    // Changes the copy's name, the first body, and the body count; the checks after this confirm
    // that the source keeps all three.
    copy.name = String(u"changed");
    copy.bodies[0].sourceName = String(u"changed");
    copy.bodies.pop_back();
    EXPECT_EQ(utf8(source.name), "sync");
    EXPECT_EQ(utf8(source.bodies[0].sourceName), "m4");
    EXPECT_EQ(source.bodies.size(), 2u);

    tqMediaSyncJobInfo assigned;
    assigned = source;
    EXPECT_EQ(utf8(assigned.destMediaSvrName), "dest");
    ASSERT_EQ(assigned.bodies.size(), 2u);
    expectSameBody(assigned.bodies[1], source.bodies[1]);
}

// This test goes the other way: the source changes after assignment, and the copy must keep the
// values it had before.
TEST(RtJobRecords, CopiedJobKeepsBodiesAndPausePeriodsInOrder) {
    tqRTJobInfo source;
    source.rtJobId = 5;
    source.msgsSaveTime = 1;
    // The job type holds the media-sync contract id string.
    source.type = tqMediaSyncJobType();
    source.status = 7;
    source.bodies = {body("a", 3), body("b", 4)};
    source.pausePeriods = {tqPausePeriod{1, 10, 20, 3, 4}, tqPausePeriod{2, 30, 40, 5, 6}};

    tqRTJobInfo copy;
    copy = source;
    source.bodies[1].statusDesc = String(u"changed");
    source.pausePeriods[0].beginTime = 99;

    EXPECT_EQ(copy.rtJobId, 5);
    EXPECT_EQ(copy.msgsSaveTime, 1);
    EXPECT_EQ(copy.status, 7);
    ASSERT_EQ(copy.bodies.size(), 2u);
    EXPECT_EQ(utf8(copy.bodies[0].sourceName), "a");
    EXPECT_EQ(utf8(copy.bodies[1].statusDesc), "running \xE2\x9C\x93");
    ASSERT_EQ(copy.pausePeriods.size(), 2u);
    EXPECT_EQ(copy.pausePeriods[0].beginTime, 10);
    EXPECT_EQ(copy.pausePeriods[1].type, 2);
    EXPECT_EQ(copy.pausePeriods[1].monthDays, 6);
}

// The id is "@", then the vendor domain, then "/execqueueitem/mediasync;1". The fixed default
// domain is checked only when KELVO_VENDOR_DOMAIN is unset or empty.
TEST(RtJobRecords, MediaSyncContractIdCarriesTheVendorDomain) {
    EXPECT_EQ(utf8(tqMediaSyncJobType()), "@" + utf8(tqVendorDomain()) + "/execqueueitem/mediasync;1");
    const char* configured = std::getenv("KELVO_VENDOR_DOMAIN");
    if (configured == nullptr || *configured == '\0') {
        EXPECT_EQ(utf8(tqMediaSyncJobType()), "@kelvo.local/execqueueitem/mediasync;1");
    }
}

}  // namespace
