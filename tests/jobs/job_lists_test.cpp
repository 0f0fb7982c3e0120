// Job lists and the shell job.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "job_fixture.h"
#include "kelvo_test/table_rows.h"
#include "relmap/relmap.h"

namespace {

using namespace jobs_testing;
using cpp::lang::String;

// The tests use the fixture's account alpha, its users ann and bob, their groups of each kind, and
// cid's group in another account.
class JobLists : public JobFixture {
protected:
    // Fixed times of 111 and 222, status 1 and media server 9 keep the dump strings predictable. A
    // deleted value of 1 marks the job deleted.
    static int64_t addTimedJob(int64_t groupId, const std::string& name, int deleted = 0) {
        return kt::insertRow("t_job", {{"f_job_group_id", n(groupId)},
                                       {"f_strategy_id", 0},
                                       {"f_job_name", name},
                                       {"f_job_type", "file"},
                                       {"f_last_bak_time", 111},
                                       {"f_next_bak_time", 222},
                                       {"f_plan_status", 1},
                                       {"f_media_svr_id", 9},
                                       {"f_deleted", deleted}});
    }
    // One line per group: "id name description: member, member", each
    // member id/name/type/last/next/status/media.
    static std::vector<std::string> dump(const std::vector<tqJobGroupTree>& groups) {
        // Each group gives "id name description:", then " id/name/type/last/next/status/media" for
        // each member. A group with no members ends at the colon.
        std::vector<std::string> lines;
        for (const tqJobGroupTree& group : groups) {
            std::string line = s(group.id) + " " + group.name.toUtf8() + " " + group.description.toUtf8() + ":";
            for (const tqJobTree& m : group.members) {
                line += " " + s(m.id) + "/" + m.name.toUtf8() + "/" + m.jobType.toUtf8() + "/" + s(m.lastBakTime) +
                        "/" + s(m.nextBakTime) + "/" + std::to_string(m.planStatus) + "/" + s(m.mediaSvrId);
            }
            lines.push_back(line);
        }
        return lines;
    }
};

TEST_F(JobLists, GroupsOfAKindWithTheirJobs) {
    const int64_t a = addTimedJob(annNormal, "a");
    const int64_t b = addTimedJob(annNormal, "b", 1);
    const int64_t c = addTimedJob(annOther, "c", 1);
    const int64_t t = addTimedJob(annTape, "t");
    const int64_t d = addTimedJob(annCdp, "d");
    addTimedJob(bobNormal, "bobs");

    // Starts with two empty groups. The later call for bob returns empty, so the list is replaced
    // rather than appended to.
    std::vector<tqJobGroupTree> groups(2);
    // With the fourth argument false, deleted jobs b and c are left out. With true they are
    // listed. Bob's job is never in ann's groups.
    jobs->getJobList(alpha, ann, groups, false, JOB_GROUP_NORMAL);
    EXPECT_EQ(dump(groups), (std::vector<std::string>{s(annNormal) + " ann default : " + s(a) + "/a/file/111/222/1/9",
                                                      s(annOther) + " ann other :"}));
    jobs->getJobList(alpha, ann, groups, true, JOB_GROUP_NORMAL);
    EXPECT_EQ(dump(groups), (std::vector<std::string>{
                                s(annNormal) + " ann default : " + s(a) + "/a/file/111/222/1/9 " + s(b) +
                                    "/b/file/111/222/1/9",
                                s(annOther) + " ann other : " + s(c) + "/c/file/111/222/1/9"}));
    // The tape kind lists only ann's tape group and its job.
    jobs->getJobList(alpha, ann, groups, false, JOB_GROUP_TAPE);
    EXPECT_EQ(dump(groups), (std::vector<std::string>{s(annTape) + " ann tape : " + s(t) + "/t/file/111/222/1/9"}));

    // CDP lists carry no times and no status, each defined as 0.
    std::vector<tqJobGroupTree> cdp(1);
    // The planted status of 5 reads back as 0, so the member was built afresh rather than kept.
    cdp[0].members.resize(1);
    cdp[0].members[0].planStatus = 5;
    jobs->getJobList(alpha, ann, cdp, false, JOB_GROUP_CDP);
    // The row holds times 111/222 and status 1, but the CDP list gives 0/0/0. The media server 9
    // is kept.
    EXPECT_EQ(dump(cdp), (std::vector<std::string>{s(annCdp) + " ann cdp : " + s(d) + "/d/file/0/0/0/9"}));

    // No groups of the kind: an empty list.
    jobs->getJobList(alpha, bob, groups, true, JOB_GROUP_CDP);
    // Bob has no CDP group, so the list comes back empty.
    EXPECT_TRUE(groups.empty());
}

TEST_F(JobLists, EachGroupGetsItsOwnJobsAndAFailureListsNoGroup) {
    // Jobs of the two groups written in turns: each group still lists only
    // its own, in id order.
    const int64_t a1 = addTimedJob(annNormal, "a1");
    const int64_t o1 = addTimedJob(annOther, "o1");
    const int64_t a2 = addTimedJob(annNormal, "a2");
    const int64_t o2 = addTimedJob(annOther, "o2");
    // The tape job must not appear in the normal list.
    addTimedJob(annTape, "t");
    std::vector<tqJobGroupTree> groups;
    jobs->getJobList(alpha, ann, groups, false, JOB_GROUP_NORMAL);
    EXPECT_EQ(dump(groups),
              (std::vector<std::string>{
                  s(annNormal) + " ann default : " + s(a1) + "/a1/file/111/222/1/9 " + s(a2) + "/a2/file/111/222/1/9",
                  s(annOther) + " ann other : " + s(o1) + "/o1/file/111/222/1/9 " + s(o2) + "/o2/file/111/222/1/9"}));

    // The jobs cannot be read: no group is listed, not even without its
    // jobs, and what the caller had is gone.
    kt::MissingTable missing("t_job");
    // The ORM error with id 1146 is passed on. The two groups the vector held from the earlier
    // call are cleared as well.
    expectORMError([&] { jobs->getJobList(alpha, ann, groups, true, JOB_GROUP_NORMAL); }, 1146);
    EXPECT_TRUE(groups.empty());
}

// Returns (user, job) pairs for one strategy in the account. Bob's job is included although it is
// marked deleted.
TEST_F(JobLists, JobsOfAStrategyWithTheirOwners) {
    auto follow = [](int64_t groupId, const std::string& name, int64_t strategy, int deleted = 0) {
        return kt::insertRow("t_job", {{"f_job_group_id", n(groupId)},
                                       {"f_strategy_id", n(strategy)},
                                       {"f_job_name", name},
                                       {"f_job_type", "file"},
                                       {"f_deleted", deleted}});
    };
    const int64_t a = follow(annNormal, "a", 5);
    const int64_t b = follow(bobNormal, "b", 5, 1);
    follow(annNormal, "other strategy", 6);
    follow(cidNormal, "another account", 5);

    // The planted pair is replaced. Other strategies and cid's account are not listed.
    std::vector<std::pair<int64_t, int64_t>> found{{1, 1}};
    jobs->getTacticJobAndUser(alpha, 5, found);
    EXPECT_EQ(found, (std::vector<std::pair<int64_t, int64_t>>{{ann, a}, {bob, b}}));
    // A strategy with no jobs gives an empty vector.
    jobs->getTacticJobAndUser(alpha, 7, found);
    EXPECT_TRUE(found.empty());
}

class ShellJobs : public JobFixture {
protected:
    // The last entry is an expression, not a column. It reads 1 once a creation time has been set.
    static kt::NamedRow shellRow(int64_t id) {
        return kt::namedRow("t_job",
                            {"f_job_group_id", "f_strategy_id", "f_job_name", "f_job_type", "f_compress", "f_encrypt",
                             "f_cluster", "f_max_connect", "f_cluster_bind_id", "f_ent_duplicates", "f_media_svr_id",
                             "f_rt_job_id", "f_shell", "f_bak_dest", "f_deleted", "f_create_time > 0"},
                            "f_job_id = " + s(id));
    }
    // The expected new shell job: it sits in ann's normal default group, with a catalogue name,
    // compression on, four connections, and -1 for the media server and backup destination.
    kt::NamedRow expectedShell() const {
        return {{"f_job_group_id", s(annNormal)},
                {"f_strategy_id", "0"},
                {"f_job_name", tqLoadString(u"IDS_SHELL_JOB_DEFAULT_NAME").toUtf8()},
                {"f_job_type", kind(u"file").toUtf8()},
                {"f_compress", "1"},
                {"f_encrypt", "0"},
                {"f_cluster", "0"},
                {"f_max_connect", "4"},
                {"f_cluster_bind_id", "0"},
                {"f_ent_duplicates", "0"},
                {"f_media_svr_id", "-1"},
                {"f_rt_job_id", "0"},
                {"f_shell", "1"},
                {"f_bak_dest", "-1"},
                {"f_deleted", "0"},
                {"f_create_time > 0", "1"}};
    }
};

TEST_F(ShellJobs, OneShellJobPerUserCreatedOnceAndRevived) {
    const int64_t id = jobs->getShellJob(alpha, ann);
    EXPECT_PRED_FORMAT2(kt::sameColumns, shellRow(id), expectedShell());
    const Rows before = kt::query("SELECT * FROM t_job");
    // The second call returns the same id and leaves every t_job cell unchanged.
    EXPECT_EQ(jobs->getShellJob(alpha, ann), id);
    EXPECT_EQ(kt::query("SELECT * FROM t_job"), before);

    // Soft-deletes the shell job and changes its fields, so that the next call has to revive it.
    kt::exec("UPDATE t_job SET f_deleted = 1, f_job_name = 'old', f_compress = 0, f_encrypt = 1, "
             "f_max_connect = 9, f_ent_duplicates = 5, f_create_time = 0, f_media_svr_id = 3");
    EXPECT_EQ(jobs->getShellJob(alpha, ann), id);
    kt::NamedRow revived = expectedShell();
    // Reviving resets every expected field except the media server, which keeps 3. The creation
    // time is set again.
    revived["f_media_svr_id"] = "3";  // kept
    EXPECT_PRED_FORMAT2(kt::sameColumns, shellRow(id), revived);

    // Moved out of the default group: a new one is made there.
    kt::exec("UPDATE t_job SET f_job_group_id = " + s(annOther));
    // A shell job is found only in the default group. Once the existing one is moved to annOther,
    // a new one is made.
    const int64_t second = jobs->getShellJob(alpha, ann);
    EXPECT_NE(second, id);
    EXPECT_PRED_FORMAT2(kt::sameColumns, shellRow(second), expectedShell());
}

TEST_F(ShellJobs, FailuresAreReportedAndMakeNoSecondShellJob) {
    // cid + 100 is not a user, so there is no default group to hold a shell job.
    kt::expectCatalogueError([&] { jobs->getShellJob(alpha, cid + 100); }, u"IDS_DEF_JOB_GROUP_NOT_EXISTS");
    {
        // The failed insert is reported with the catalogue message and the kSignalled cause.
        kt::FailingStatement failing("t_job", "INSERT", "1 = 1");
        kt::expectErrorWithCause([&] { jobs->getShellJob(alpha, ann); }, u"IDS_CREATE_SHELL_JOB_FAILED", kSignalled);
    }
    // Once the block ends, a plain call creates the shell job.
    const int64_t id = jobs->getShellJob(alpha, ann);
    kt::exec("UPDATE t_job SET f_deleted = 1");
    {
        // Reviving fails here, and the check below shows the row is still marked deleted.
        kt::FailingStatement failing("t_job", "UPDATE", "1 = 1");
        kt::expectErrorWithCause([&] { jobs->getShellJob(alpha, ann); }, u"IDS_CREATE_SHELL_JOB_FAILED", kSignalled);
    }
    EXPECT_EQ(kt::scalar("SELECT f_deleted FROM t_job WHERE f_job_id = " + s(id)), "1");
    {
        // A failing look-up is not taken for "no shell job".
        kt::MissingTable missing("t_job");
        // A failed look-up is reported with cause 1146 and does not lead to an insert.
        kt::expectErrorWithCause([&] { jobs->getShellJob(alpha, ann); }, u"IDS_CREATE_SHELL_JOB_FAILED", 1146);
    }
    // One row only: none of the failing calls created a second shell job.
    EXPECT_EQ(count("t_job"), "1");
}

TEST_F(ShellJobs, DesktopPathsAreAddedOnce) {
    const int64_t id = jobs->getShellJob(alpha, ann);
    const std::string desktop = "@kelvo.local/datasource/desktop;1";
    // '|' separates the paths. Each path becomes a data-source row with the same source and full
    // path, and the client is recorded once by its MAC.
    jobs->saveShellDataSource(id, pc1, u"C:\\Users\\ann\\Desktop|C:\\Users\\ann\\Documents");
    const Rows expected{{s(id), s(pc1), "C:\\Users\\ann\\Desktop", desktop, "C:\\Users\\ann\\Desktop"},
                        {s(id), s(pc1), "C:\\Users\\ann\\Documents", desktop, "C:\\Users\\ann\\Documents"}};
    const std::string sources =
        "SELECT f_job_id, f_client_id, f_source, f_plugin_cid, f_full_path FROM t_data_source ORDER BY f_source_id";
    EXPECT_EQ(kt::query(sources), expected);
    EXPECT_PRED_FORMAT2(kt::sameColumns, kt::namedRow("t_job_clients", {"f_job_id", "f_client_mac"}, "TRUE"),
                        (kt::NamedRow{{"f_job_id", s(id)}, {"f_client_mac", "MC-1"}}));

    // The order is reversed and an empty item is added. No new rows appear and no client is added
    // twice.
    jobs->saveShellDataSource(id, pc1, u"C:\\Users\\ann\\Documents||C:\\Users\\ann\\Desktop");
    EXPECT_EQ(kt::query(sources), expected);
    EXPECT_EQ(count("t_job_clients"), "1");
}

TEST_F(ShellJobs, DesktopPathFailuresWriteNothing) {
    const int64_t id = jobs->getShellJob(alpha, ann);
    // Job id 0 is refused with the shell-job error.
    kt::expectCatalogueError([&] { jobs->saveShellDataSource(0, pc1, u"C:\\a"); }, u"IDS_CREATE_SHELL_JOB_FAILED");
    {
        // The second path's insert fails. The message is formatted with that path, and the cause
        // carries kSignalled.
        kt::FailingStatement failing("t_data_source", "INSERT", "NEW.f_source = 'C:\\\\b'");
        try {
            jobs->saveShellDataSource(id, pc1, u"C:\\a|C:\\b");
            ADD_FAILURE() << "no exception";
        } catch (const cpp::lang::Exception& e) {
            EXPECT_EQ(e.getMessage(), String::format(tqLoadString(u"IDS_SAVE_SHELL_JOB_DATA_SOURCE_FAILED"), u"C:\\b"));
            ASSERT_NE(e.getCause(), nullptr);
            EXPECT_EQ(e.getCause()->getErrorId(), kSignalled);
        }
    }
    // An unknown client: its job client cannot be recorded.
    expectORMError([&] { jobs->saveShellDataSource(id, pc2 + 100, u"C:\\a"); }, tqorm::TQ_ERR_NO_ROW);
    // Neither data sources nor job clients remain, including the first path of the failed two-path
    // call.
    EXPECT_EQ(count("t_data_source"), "0");
    EXPECT_EQ(count("t_job_clients"), "0");
}

TEST_F(ShellJobs, RemoteSyncFlag) {
    const int64_t id = addJob(annNormal, "synced");
    kt::exec("UPDATE t_job SET f_remote_sync = 1 WHERE f_job_id = " + s(id));
    // The flag is read from f_remote_sync. An unknown job id gives IDS_SPECIAL_JOBID_NOT_EXIST.
    EXPECT_EQ(jobs->getJobIsSync(id), 1);
    kt::expectCatalogueError([&] { jobs->getJobIsSync(id + 100); }, u"IDS_SPECIAL_JOBID_NOT_EXIST");
}

}  // namespace
