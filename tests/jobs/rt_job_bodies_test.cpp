// Real-time jobs: exec bodies, pause periods and the execution lists. The
// jobs are account 4's; its clients run on the machines A, B and C.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/contract_ids.h"
#include "jobs/rt_job_manager.h"
#include "jobs_testing.h"
#include "kelvo_test/table_rows.h"
#include "relmap/relmap.h"

namespace {

using namespace jobs_testing;
using cpp::lang::String;

// The fixture gives every test one CDP job, `job`, of user 9 in account 4, plus account 4 clients
// on A, B and C. Bodies the manager stores on those machines pass its check that a body runs on a
// machine of the job's account.
class RTJobParts : public kt::ManagersTest<tqRTJobDBManager> {
protected:
    void SetUp() override {
        ManagersTest::SetUp();
        // This is the jobs_testing helper, not `manager`. Later calls pass a status as the fifth
        // argument and a deleted flag as the sixth. For example, `addRTJob(4, 9, "second", cdp(),
        // 3, 1)` is a soft-deleted job in status 3.
        job = addRTJob(4, 9, "nightly", cdp());
        for (const char* mac : {"A", "B", "C"}) kt::addClient(4, mac, std::string("pc ") + mac);
    }
    // Gives the CDP type as UTF-8, the form the row helpers take.
    static std::string cdp() { return tqCdpRTJobType().toUtf8(); }
    // The default status 3 is RT_STATUS_INITIAL. sourceName gets a value that no expected row
    // contains, and `bodies()` selects no column for it.
    static tqRTBodyInfo body(const char16_t* mac, int status = 3, const char16_t* text = u"") {
        tqRTBodyInfo b;
        b.execBodyMac = mac;
        b.status = status;
        b.statusDesc = text;
        b.sourceName = u"never stored";
        return b;
    }
    // Every job's bodies, soft-deleted ones included, in insertion order by body id. This lets a
    // test see rows it did not mean to touch.
    static Rows bodies() {
        return kt::query("SELECT f_rt_job_id, f_execbody_mac, f_status, f_status_desc, f_deleted FROM t_rt_body "
                         "ORDER BY f_rt_body_id");
    }
    // The type comes after the two times here, while tqPausePeriod's braces start with it. So
    // `{-1, 100, 200, 62, 0}` reads back as the row `100, 200, -1, 62, 0`.
    static Rows periods() {
        return kt::query("SELECT f_rt_job_id, f_begin_time, f_end_time, f_type, f_week_days, f_month_days "
                         "FROM t_rt_pause_period ORDER BY f_rt_pause_period_id");
    }

    int64_t job = 0;
};

// The job has A (soft-deleted, status 5) and C; the record names A and B.
TEST_F(RTJobParts, SavingBodiesRevivesAddsAndRetires) {
    // The fifth argument 1 stores A as soft-deleted.
    addBody(job, "A", 5, "paused", 1);
    addBody(job, "C", 4, "running");
    const int64_t other = addRTJob(4, 9, "other", cdp());
    addBody(other, "C", 4, "running");
    tqRTJobInfo record;
    record.bodies = {body(u"A", 3, u"new source"), body(u"B", 6, u"new source")};
    // The flag is false. A is revived: f_deleted goes to 0, but its status 5 and text "paused"
    // stay, and the record's 3 and "new source" are ignored. C is named nowhere, so it is marked
    // deleted. B is inserted with the record's status 6 and text. The other job's C is left alone.
    manager->saveRTBodys(job, record, false);
    EXPECT_EQ(bodies(), (Rows{{s(job), "A", "5", "paused", "0"},
                              {s(job), "C", "4", "running", "1"},
                              {s(other), "C", "4", "running", "0"},
                              {s(job), "B", "6", "new source", "0"}}));

    // A new job with no bodies: nothing changes.
    const Rows before = bodies();
    // With the flag true and no bodies, no existing body is retired either.
    manager->saveRTBodys(job, tqRTJobInfo(), true);
    EXPECT_EQ(bodies(), before);
}

TEST_F(RTJobParts, FailedSaveOfBodiesChangesNothing) {
    addBody(job, "A", 5, "paused");
    const Rows before = bodies();
    // C is inserted before B's insert fails. The table still equals `before`, so C's row is undone
    // as well, and A is not retired.
    kt::FailingStatement failing("t_rt_body", "INSERT", "NEW.f_execbody_mac = 'B'");
    tqRTJobInfo record;
    record.bodies = {body(u"C"), body(u"B")};
    expectORMError([&] { manager->saveRTBodys(job, record, false); }, kSignalled);
    EXPECT_EQ(bodies(), before);
}

// delRTBody is silent when the machine or the job has no body. changeRTExecBodyStatus instead
// throws "no row".
TEST_F(RTJobParts, RemovingAndChangingOneBody) {
    addBody(job, "A", 3, "new");
    addBody(job, "B", 3, "new");
    // X has no body and job + 1 has no bodies, so neither call writes or throws.
    manager->delRTBody(job, u"X");
    manager->delRTBody(job + 1, u"A");
    manager->changeRTExecBodyStatus(job, u"A", static_cast<tqRTStatusType>(8), u"copying");
    EXPECT_EQ(bodies(), (Rows{{s(job), "A", "8", "copying", "0"}, {s(job), "B", "3", "new", "0"}}));

    // No body of that machine: "no row", and nothing is written.
    expectORMError([&] { manager->changeRTExecBodyStatus(job, u"X", RT_STATUS_INITIAL, u"x"); },
                   tqorm::TQ_ERR_NO_ROW);
    EXPECT_EQ(bodies().size(), 2u);

    {
        // The trigger is on DELETE, so delRTBody removes the row rather than marking it. The
        // failure comes out as an error, and the retry below then succeeds.
        kt::FailingStatement failing("t_rt_body", "DELETE", "OLD.f_execbody_mac = 'B'");
        expectORMError([&] { manager->delRTBody(job, u"B"); }, kSignalled);
    }
    manager->delRTBody(job, u"B");
    // After B's removal only A's row is left, still at status 8 with "copying".
    EXPECT_PRED_FORMAT2(
        kt::sameColumns,
        kt::namedRow("t_rt_body", {"f_rt_job_id", "f_execbody_mac", "f_status", "f_status_desc", "f_deleted"}, "TRUE"),
        (kt::NamedRow{{"f_rt_job_id", s(job)},
                      {"f_execbody_mac", "A"},
                      {"f_status", "8"},
                      {"f_status_desc", "copying"},
                      {"f_deleted", "0"}}));
}

// A machine code or status text longer than its column: refused before
// anything is written, also when the bodies before it fit, when the body
// would only be revived, and for a new job (no job row either).
TEST_F(RTJobParts, BodyTextsTooLongForTheirColumnsAreRefusedBeforeAnyWrite) {
    // A is an existing body of the job. So the third case updates a machine already present rather
    // than inserting one.
    addBody(job, "A", 5, "paused");
    // Repeats one UTF-8 character `count` times. Two-byte characters show that the limit counts
    // characters, not bytes.
    const auto text = [](std::size_t count, const char* character) {
        std::string out;
        for (std::size_t i = 0; i < count; ++i) out += character;
        return String::fromUtf8(out);
    };
    const auto withBodies = [](std::vector<tqRTBodyInfo> bodies) {
        tqRTJobInfo record;
        record.type = tqCdpRTJobType();
        record.bodies = std::move(bodies);
        return record;
    };
    // One character over the 50-character column.
    const String mac51 = text(51, "m");
    // 51 characters in 102 bytes, over the limit by character count.
    const String status51 = text(51, "\xc3\xa9");
    tqRTBodyInfo longMac = body(u"B");
    longMac.execBodyMac = mac51;
    tqRTBodyInfo longStatus = body(u"B");
    longStatus.statusDesc = status51;
    tqRTBodyInfo revivedLongStatus = body(u"A");
    revivedLongStatus.statusDesc = status51;
    const struct {
        const char* operation;
        std::function<void()> call;
    } cases[] = {
        {"saveRTBodys machine code", [&] { manager->saveRTBodys(job, withBodies({body(u"C"), longMac}), false); }},
        {"saveRTBodys status text", [&] { manager->saveRTBodys(job, withBodies({longStatus}), true); }},
        {"saveRTBodys revived body", [&] { manager->saveRTBodys(job, withBodies({revivedLongStatus}), false); }},
        {"changeRTExecBodyStatus", [&] { manager->changeRTExecBodyStatus(job, u"A", RT_STATUS_INITIAL, status51); }},
        {"addRTJob body", [&] { manager->addRTJob(withBodies({body(u"C"), longMac})); }},
    };
    // t_rt_job is compared too, so the addRTJob case shows that no job row is written before the
    // refusal.
    const Rows jobsBefore = kt::query("SELECT * FROM t_rt_job ORDER BY 1");
    const Rows before = bodies();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        // In the first and last cases, C fits and comes before the long body, yet C is not written
        // either.
        kt::expectCatalogueError(c.call, u"IDS_RT_BODY_TEXT_TOO_LONG");
        EXPECT_EQ(bodies(), before);
        EXPECT_EQ(kt::query("SELECT * FROM t_rt_job ORDER BY 1"), jobsBefore);
    }

    // Texts that fill their columns, in 2-byte characters, are stored.
    const String mac50 = text(50, "\xc3\xa9");
    // mac50 must be a client of account 4, or the body would be refused for its machine instead.
    kt::addClient(4, mac50.toUtf8(), "pc 50");
    tqRTBodyInfo full = body(u"B");
    full.execBodyMac = mac50;
    full.statusDesc = text(50, "\xc3\xa9");
    // 50 two-byte characters, 100 bytes, fill the column and are accepted.
    manager->saveRTBodys(job, withBodies({full}), true);
    manager->changeRTExecBodyStatus(job, mac50, RT_STATUS_INITIAL, text(50, "\xc3\xa8"));
    // The condition picks the new body. CHAR_LENGTH 50 confirms that the mac is stored whole.
    EXPECT_PRED_FORMAT2(
        kt::sameColumns,
        kt::namedRow("t_rt_body", {"CHAR_LENGTH(f_execbody_mac)", "f_status_desc"}, "f_execbody_mac <> 'A'"),
        (kt::NamedRow{{"CHAR_LENGTH(f_execbody_mac)", "50"}, {"f_status_desc", text(50, "\xc3\xa8").toUtf8()}}));
}

// getRTBodys appends without clearing. Two reads give A, B, A, B, with the soft-deleted B included
// and job + 1's C left out.
TEST_F(RTJobParts, ReadingBodiesAppends) {
    addBody(job, "A", 3, "new");
    addBody(job, "B", 5, "gone", 1);
    addBody(job + 1, "C");
    std::vector<tqRTBodyInfo> read;
    manager->getRTBodys(job, read);
    manager->getRTBodys(job, read);
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(read[1].execBodyMac.toUtf8(), "B");
    EXPECT_EQ(read[1].status, 5);
    EXPECT_EQ(read[1].statusDesc.toUtf8(), "gone");
    EXPECT_TRUE(read[1].deleted);
    EXPECT_FALSE(read[2].deleted);
    EXPECT_EQ(read[2].execBodyMac.toUtf8(), "A");
    // sourceName is never filled by a read.
    for (const tqRTBodyInfo& b : read) EXPECT_TRUE(b.sourceName.isEmpty());
}

// cdp2 is a soft-deleted CDP job; sync and syncElse are media synchronisation jobs.
TEST_F(RTJobParts, ClientDeletedRetiresItsBodies) {
    const int64_t cdp2 = addRTJob(4, 9, "second", cdp(), 3, 1);
    const int64_t sync = addRTJob(4, 9, "sync", tqMediaSyncJobType().toUtf8());
    const int64_t syncElse = addRTJob(4, 9, "sync2", tqMediaSyncJobType().toUtf8());
    addBody(job, "GONE");
    addBody(job, "STAYS");
    addBody(cdp2, "GONE");
    addBody(sync, "GONE");
    addBody(syncElse, "GONE");

    // The list comes in holding sync. Jobs already listed have their bodies on the machine retired
    // too: sync's GONE body is marked, syncElse's is not.
    std::vector<int64_t> ids{sync};
    manager->onClientDeleted(u"GONE", ids);
    // The CDP jobs with a body on GONE, the soft-deleted cdp2 included, are appended after the
    // entries given.
    EXPECT_EQ(ids, (std::vector<int64_t>{sync, job, cdp2}));
    EXPECT_EQ(kt::query("SELECT f_rt_job_id, f_execbody_mac, f_deleted FROM t_rt_body ORDER BY f_rt_body_id"),
              (Rows{{s(job), "GONE", "1"},
                    {s(job), "STAYS", "0"},
                    {s(cdp2), "GONE", "1"},
                    {s(sync), "GONE", "1"},
                    {s(syncElse), "GONE", "0"}}));

    const Rows before = bodies();
    std::vector<int64_t> none;
    // No body is on that machine, so nothing is appended.
    manager->onClientDeleted(u"NO-CDP-HERE", none);
    EXPECT_TRUE(none.empty());
    {
        // The search fails: nothing is appended or marked, and no error.
        kt::MissingTable missing("t_rt_job");
        std::vector<int64_t> listed{job};
        manager->onClientDeleted(u"STAYS", listed);
        EXPECT_EQ(listed, (std::vector<int64_t>{job}));
    }
    EXPECT_EQ(bodies(), before);
    {
        // Retiring is an UPDATE of f_deleted. Unlike a failed search, a failed update throws.
        kt::FailingStatement failing("t_rt_body", "UPDATE", "OLD.f_execbody_mac = 'STAYS'");
        std::vector<int64_t> listed;
        expectORMError([&] { manager->onClientDeleted(u"STAYS", listed); }, kSignalled);
    }
    EXPECT_EQ(bodies(), before);
}

// Each call replaces the job's whole set of pause periods and leaves other jobs' periods alone.
TEST_F(RTJobParts, PausePeriodsAreReplacedWhole) {
    const int64_t other = addRTJob(4, 9, "other", cdp());
    // This period must survive the two replacements made for `job`.
    manager->setPausePeriods(other, {tqPausePeriod{1, 1, 1, 1, 1}});
    manager->setPausePeriods(job, {tqPausePeriod{0, 5, 6, 7, 8}});
    // `{0, 5, 6, 7, 8}` disappears. `1 << 30` is stored as 1073741824.
    manager->setPausePeriods(job, {tqPausePeriod{-1, 100, 200, 62, 0}, tqPausePeriod{2, 300, 400, 0, 1 << 30}});
    EXPECT_EQ(periods(), (Rows{{s(other), "1", "1", "1", "1", "1"},
                               {s(job), "100", "200", "-1", "62", "0"},
                               {s(job), "300", "400", "2", "0", "1073741824"}}));
    // getPausePeriods appends. The default entry at index 0 stays, so the job's two periods are at
    // 1 and 2.
    std::vector<tqPausePeriod> read(1);
    manager->getPausePeriods(job, read);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[1].type, -1);
    EXPECT_EQ(read[1].beginTime, 100);
    EXPECT_EQ(read[1].endTime, 200);
    EXPECT_EQ(read[1].weekDays, 62);
    EXPECT_EQ(read[2].monthDays, 1 << 30);

    // A failing insert keeps the old periods.
    const Rows before = periods();
    {
        // The first period's insert comes before the second fails. Both are undone, and the error
        // is wrapped with the failure cause kept.
        kt::FailingStatement failing("t_rt_pause_period", "INSERT", "NEW.f_type = 9");
        kt::expectErrorWithCause(
            [&] { manager->setPausePeriods(job, {tqPausePeriod{1, 0, 0, 0, 0}, tqPausePeriod{9, 0, 0, 0, 0}}); },
            u"IDS_SAVE_RT_PAUSE_PERIOD_FAILED", kSignalled);
    }
    EXPECT_EQ(periods(), before);
    {
        kt::MissingTable missing("t_rt_pause_period");
        // A failed read appends nothing, so `read` keeps its three entries.
        kt::expectErrorWithCause([&] { manager->getPausePeriods(job, read); }, u"IDS_GET_RT_PAUSE_PERIOD_FAILED", 1146);
        EXPECT_EQ(read.size(), 3u);
    }

    // An empty set deletes the job's periods, leaving only the other job's.
    manager->setPausePeriods(job, {});
    EXPECT_PRED_FORMAT2(
        kt::sameColumns,
        kt::namedRow("t_rt_pause_period",
                     {"f_rt_job_id", "f_begin_time", "f_end_time", "f_type", "f_week_days", "f_month_days"}, "TRUE"),
        (kt::NamedRow{{"f_rt_job_id", s(other)},
                      {"f_begin_time", "1"},
                      {"f_end_time", "1"},
                      {"f_type", "1"},
                      {"f_week_days", "1"},
                      {"f_month_days", "1"}}));
}

// The rows the filter text matches, by id.
Rows matching(const String& condition) {
    // The condition text becomes the WHERE clause as it stands, so it must be valid SQL on
    // t_rt_job alone.
    return kt::query("SELECT f_rt_job_id FROM t_rt_job WHERE " + condition.toUtf8() + " ORDER BY f_rt_job_id");
}

TEST_F(RTJobParts, FilterCondition) {
    const int64_t paused = addRTJob(4, 9, "paused", cdp(), 5);
    const int64_t sync = addRTJob(4, 9, "sync", tqMediaSyncJobType().toUtf8());
    addRTJob(4, 8, "other user", cdp());
    addRTJob(5, 9, "other account", cdp());

    // With an empty kind and RT_STATUS_ANY, only account 4 and user 9 restrict the rows. That
    // drops user 8's and account 5's jobs but keeps the sync job.
    const String ownerOnly = manager->getFilterCond(4, 9, u"", RT_STATUS_ANY);
    EXPECT_EQ(matching(ownerOnly), (Rows{{s(job)}, {s(paused)}, {s(sync)}}));
    const String initial = manager->getFilterCond(4, 9, u"", RT_STATUS_INITIAL);
    // The owner's condition, then the status one.
    EXPECT_NE(initial.find(ownerOnly), String::NO_POSITION) << initial.toUtf8();
    EXPECT_TRUE(initial.endsWith(u"`t_rt_job`.`f_status` = 3)")) << initial.toUtf8();
    // Status 3 leaves out the job created with status 5.
    EXPECT_EQ(matching(initial), (Rows{{s(job)}, {s(sync)}}));
    EXPECT_EQ(matching(manager->getFilterCond(4, 9, tqCdpRTJobType(), RT_STATUS_ANY)), (Rows{{s(job)}, {s(paused)}}));
    EXPECT_EQ(matching(manager->getFilterCond(4, 9, tqCdpRTJobType(), static_cast<tqRTStatusType>(5))),
              (Rows{{s(paused)}}));
    // The kind is a value, never SQL.
    EXPECT_TRUE(matching(manager->getFilterCond(4, 9, u"x' OR '1'='1", RT_STATUS_ANY)).empty());
}

// That makes 35 jobs of user 9: `job` plus 34 more. User 8's job must never appear.
TEST_F(RTJobParts, ExecutionPagesAndCount) {
    std::vector<int64_t> ids{job};
    for (int i = 1; i < 35; ++i) ids.push_back(addRTJob(4, 9, "job " + std::to_string(i), cdp()));
    addRTJob(4, 8, "not ann's", cdp());

    // Unlike getRTBodys, the list is replaced: three entries in, ten out.
    std::vector<tqRTJobInfo> page(3);
    // 20 rows are skipped and 10 taken, newest first. With ids[34] first, the page starts at
    // ids[14] ("job 14") and ends at ids[5].
    manager->getExecutionList(4, 9, tqCdpRTJobType(), RT_STATUS_INITIAL, 20, 10, page);
    ASSERT_EQ(page.size(), 10u);
    // Newest first: the 21st to the 30th.
    for (std::size_t k = 0; k < page.size(); ++k) EXPECT_EQ(page[k].rtJobId, ids[34 - 20 - k]) << k;
    EXPECT_EQ(page[0].accountId, 4);
    EXPECT_EQ(page[0].userId, 9);
    EXPECT_EQ(page[0].name.toUtf8(), "job 14");
    EXPECT_EQ(page[0].type, tqCdpRTJobType());
    EXPECT_EQ(page[0].status, 3);
    // msgsSaveTime is not read, so it keeps the default of a new record.
    EXPECT_EQ(page[0].msgsSaveTime, tqRTJobInfo().msgsSaveTime);

    manager->getExecutionList(4, 9, u"", RT_STATUS_ANY, 30, 10, page);
    // Skipping 30 of 35 leaves 5.
    EXPECT_EQ(page.size(), 5u);
    // A page size of 0 returns all 35, even with a skip of 1000.
    manager->getExecutionList(4, 9, u"", RT_STATUS_ANY, 1000, 0, page);
    EXPECT_EQ(page.size(), 35u);
    EXPECT_EQ(manager->getExecutionTotalNum(4, 9, u"", RT_STATUS_ANY), 35);
}

// The count leaves soft-deleted jobs out, the list does not.
TEST_F(RTJobParts, CountAndListDisagreeOnDeletedJobs) {
    // Status 3 and deleted 1. It is the newest row, so it comes first in the list.
    const int64_t gone = addRTJob(4, 9, "gone", cdp(), 3, 1);
    EXPECT_EQ(manager->getExecutionTotalNum(4, 9, tqCdpRTJobType(), RT_STATUS_INITIAL), 1);
    std::vector<tqRTJobInfo> list;
    manager->getExecutionList(4, 9, tqCdpRTJobType(), RT_STATUS_INITIAL, 0, 0, list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].rtJobId, gone);
    EXPECT_TRUE(list[0].deleted);
    EXPECT_FALSE(list[1].deleted);

    // Both calls throw. The list is already empty afterwards, so it is cleared before the failing
    // read.
    kt::MissingTable missing("t_rt_job");
    EXPECT_THROW(manager->getExecutionTotalNum(4, 9, u"", RT_STATUS_ANY), tqorm::tqORMException);
    EXPECT_THROW(manager->getExecutionList(4, 9, u"", RT_STATUS_ANY, 0, 0, list), tqorm::tqORMException);
    EXPECT_TRUE(list.empty());
}

}  // namespace
