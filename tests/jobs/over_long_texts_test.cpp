// Names longer than their columns: a name from the host that does not fit
// is refused with the operation's key before anything is written, at the
// real limit of each column; only the names the library derives itself (a
// deletion name, the mirror of a stored name) are cut.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "job_fixture.h"
#include "kelvo_test/over_long_texts.h"
#include "kelvo_test/table_rows.h"
#include "relmap/relmap.h"

namespace {

using namespace jobs_testing;
using cpp::lang::String;
using kt::text;

const char16_t* const kJobKey = u"IDS_SAVE_JOB_INFO_FAILED";
const char16_t* const kRTJobKey = u"IDS_SAVE_RT_JOB_INFO_FAILED";

// The real limits of the two name columns.
std::size_t columnLength(const std::string& table, const std::string& column) {
    return std::stoul(kt::scalar("SELECT CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS WHERE TABLE_SCHEMA "
                                 "= DATABASE() AND TABLE_NAME = '" +
                                 table + "' AND COLUMN_NAME = '" + column + "'"));
}

class OverLongJobNames : public JobFixtureWith<tqRTJobDBManager> {
protected:
    void SetUp() override {
        JobFixtureWith::SetUp();
        rtJobs = the<tqRTJobDBManager>();
        jobLimit = columnLength("t_job", "f_job_name");
        rtLimit = columnLength("t_rt_job", "f_rt_job_name");
        ASSERT_LT(rtLimit, jobLimit);  // a CDP job's name must fit both

        tqJobInfo plainJob = record(annNormal, "daily");
        plain = jobs->addJob(alpha, ann, plainJob);
        tqJobInfo cdpJob = record(annCdp, "mirror", u"cdp");
        cdp = jobs->addJob(alpha, ann, cdpJob);
        cdpRt = cdpJob.rtJobId;
    }

    tqRTJobInfo rtJob(const String& name) const {
        tqRTJobInfo job;
        job.accountId = alpha;
        job.userId = ann;
        job.name = name;
        job.type = tqCdpRTJobType();
        return job;
    }
    // The record that edits job `id` of `groupId` to bear `name`.
    tqJobInfo edited(int64_t id, int64_t groupId, const String& name, const char16_t* category) const {
        tqJobInfo job = record(groupId, "", category);
        job.jobId = id;
        job.name = name;
        return job;
    }
    // Every row of every table a job or a real-time job writes.
    static kt::TableRows allRows() {
        return kt::tableRows({"t_job", "t_rt_job", "t_rt_body", "t_tape_job", "t_data_source", "t_job_clients",
                              "t_dir_filter", "t_job_oracle", "t_job_cdp", "t_event_plan"});
    }
    static std::string rtName(int64_t rtJobId) {
        return kt::scalar("SELECT f_rt_job_name FROM t_rt_job WHERE f_rt_job_id = " + s(rtJobId));
    }
    static std::string jobName(int64_t jobId) {
        return kt::scalar("SELECT f_job_name FROM t_job WHERE f_job_id = " + s(jobId));
    }

    tqRTJobDBManager* rtJobs = nullptr;
    std::size_t jobLimit = 0, rtLimit = 0;
    int64_t plain = 0, cdp = 0, cdpRt = 0;
};

TEST_F(OverLongJobNames, RefusedWithTheOperationsKeyAndNothingWritten) {
    // One character over; "é" is two bytes, so the limit is in characters.
    const String overRt = text(rtLimit + 1);
    const String overJob = text(jobLimit + 1, "\xc3\xa9");
    const std::vector<kt::OverLongCase> cases = {
        {"addRTJob", [&] { rtJobs->addRTJob(rtJob(overRt)); }, kRTJobKey},
        {"addRTJob, two-byte characters", [&] { rtJobs->addRTJob(rtJob(text(rtLimit + 1, "\xc3\xa9"))); },
         kRTJobKey},
        {"editRTJobName", [&] { rtJobs->editRTJobName(cdpRt, overRt); }, kRTJobKey},
        {"signedDelRTJob", [&] { rtJobs->signedDelRTJob(cdpRt, overRt); }, kRTJobKey},
        {"addJob", [&] {
             tqJobInfo job = record(annNormal, "");
             job.name = overJob;
             jobs->addJob(alpha, ann, job);
         },
         kJobKey},
        {"addJob, CDP name fitting the job but not its real-time job", [&] {
             tqJobInfo job = record(annCdp, "", u"cdp");
             job.name = overRt;
             jobs->addJob(alpha, ann, job);
         },
         kJobKey},
        {"editJob", [&] { jobs->editJob(alpha, ann, annNormal, edited(plain, annNormal, overJob, u"file")); },
         kJobKey},
        {"editJob, CDP name fitting the job but not its real-time job",
         [&] { jobs->editJob(alpha, ann, annCdp, edited(cdp, annCdp, overRt, u"cdp")); }, kJobKey},
    };
    kt::expectOverLongTextsRefused(cases, allRows);
}

TEST_F(OverLongJobNames, NamesThatFillTheirColumnsAreStoredWhole) {
    const String full = text(rtLimit, "\xc3\xa9");
    const int64_t added = rtJobs->addRTJob(rtJob(full));
    EXPECT_EQ(rtName(added), full.toUtf8());
    rtJobs->editRTJobName(added, text(rtLimit, "r"));
    EXPECT_EQ(rtName(added), std::string(rtLimit, 'r'));
    rtJobs->signedDelRTJob(added, text(rtLimit, "d"));
    EXPECT_PRED_FORMAT2(kt::sameColumns,
                        kt::namedRow("t_rt_job", {"f_rt_job_name", "f_deleted"}, "f_rt_job_id = " + s(added)),
                        (kt::NamedRow{{"f_rt_job_name", std::string(rtLimit, 'd')}, {"f_deleted", "1"}}));

    // A CDP job: the job and its real-time job bear the whole name.
    tqJobInfo job = record(annCdp, "", u"cdp");
    job.name = full;
    const int64_t id = jobs->addJob(alpha, ann, job);
    EXPECT_EQ(jobName(id), full.toUtf8());
    EXPECT_EQ(rtName(job.rtJobId), full.toUtf8());
    jobs->editJob(alpha, ann, annCdp, edited(cdp, annCdp, text(rtLimit, "m"), u"cdp"));
    EXPECT_EQ(jobName(cdp), std::string(rtLimit, 'm'));
    EXPECT_EQ(rtName(cdpRt), std::string(rtLimit, 'm'));

    // Any other job: its own column's limit.
    jobs->editJob(alpha, ann, annNormal, edited(plain, annNormal, text(jobLimit, "\xc3\xa9"), u"file"));
    EXPECT_EQ(jobName(plain), text(jobLimit, "\xc3\xa9").toUtf8());
}

// The names the job manager derives for a CDP job's real-time job are cut
// to its column: the deletion name, and a stored name longer than the
// column that an edit leaves as it is.
TEST_F(OverLongJobNames, TheJobManagersOwnNamesAreCut) {
    tqJobInfo job = record(annCdp, "", u"cdp");
    job.name = text(rtLimit, "n");
    const int64_t id = jobs->addJob(alpha, ann, job);
    tqJobInfo deleted;
    deleted.jobId = id;
    deleted.groupId = annCdp;
    jobs->signedDelJob(alpha, ann, deleted);
    const std::string name = jobName(id);
    ASSERT_GT(String::fromUtf8(name).getLength(), rtLimit);
    EXPECT_EQ(withoutTime(name), deletedName(std::string(rtLimit, 'n')));
    EXPECT_PRED_FORMAT2(kt::sameColumns,
                        kt::namedRow("t_rt_job", {"f_rt_job_name", "f_deleted"}, "f_rt_job_id = " + s(job.rtJobId)),
                        (kt::NamedRow{{"f_rt_job_name", name.substr(0, rtLimit)}, {"f_deleted", "1"}}));

    // A CDP job whose stored name is longer than the real-time job's column
    // (a row written by hand) stays editable under that name.
    const std::string stored(rtLimit + 10, 's');
    kt::exec("UPDATE t_job SET f_job_name = '" + stored + "' WHERE f_job_id = " + s(cdp));
    tqJobInfo edit = edited(cdp, annCdp, String::fromUtf8(stored), u"cdp");
    edit.compress = 0;
    jobs->editJob(alpha, ann, annCdp, edit);
    EXPECT_EQ(kt::scalar("SELECT f_compress FROM t_job WHERE f_job_id = " + s(cdp)), "0");
    EXPECT_EQ(jobName(cdp), stored);
    EXPECT_EQ(rtName(cdpRt), stored.substr(0, rtLimit));
}

}  // namespace
