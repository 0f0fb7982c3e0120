// Tape jobs and the default tape job group.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/column_text.h"
#include "core/library.h"
#include "corra/exception.h"
#include "kelvo_test/manager_db.h"
#include "kelvo_test/table_rows.h"
#include "relmap/exception.h"
#include "schema/job_tables.h"
#include "storage/tape_job_manager.h"

namespace {

namespace kt = kelvo::test;
using cpp::lang::String;
using Rows = std::vector<std::vector<std::string>>;

// tapeJobId and sources keep their defaults. Backup type defaults to 1 and the record is not
// deleted.
tqTapeJob tapeJob(int64_t jobId, int64_t tapeSetId, const char16_t* name, int32_t backupType = 1,
                  bool deleted = false) {
    tqTapeJob job;
    job.jobId = jobId;
    job.tapeSetId = tapeSetId;
    job.name = name;
    job.backupType = backupType;
    job.deleted = deleted;
    return job;
}

// Passes only if f throws tqORMException with TQ_ERR_NO_ROW. Returning normally is a failure, and
// other exception types leave the test.
void expectNoRow(const std::function<void()>& f) {
    try {
        f();
        ADD_FAILURE() << "no exception";
    } catch (const tqorm::tqORMException& e) {
        EXPECT_EQ(e.getErrorId(), tqorm::TQ_ERR_NO_ROW) << e.toString().toUtf8();
    }
}

// A backup job of the tape kind with the id `jobId`: a tape job names one.
void addBackupJob(int64_t jobId) {
    // The id is given explicitly so tape jobs can name it. The job is always in job group 1 with
    // job type "tape".
    kt::insertRow("t_job", {{"f_job_id", static_cast<long long>(jobId)},
                            {"f_job_group_id", 1},
                            {"f_strategy_id", 0},
                            {"f_job_name", "tape backup " + std::to_string(jobId)},
                            {"f_job_type", "tape"}});
}

class TapeJobs : public kt::ManagersTest<tqTapeJobDBManager> {
protected:
    void SetUp() override {
        ManagersTest::SetUp();
        // Jobs 10, 11 and 12 exist in every test, so tape jobs on these ids are accepted.
        for (int64_t jobId : {10, 11, 12}) addBackupJob(jobId);
    }

    // Reads six columns of one tape job by its tape job id. delTapeJob's check relies on this
    // giving an empty row once the tape job is gone.
    kt::NamedRow row(int64_t id) {
        return kt::namedRow(
            "t_tape_job",
            {"f_job_id", "f_tape_set_id", "f_tape_job_name", "f_tape_job_baktype", "f_tape_job_deleted", "f_sources"},
            "f_tape_job_id = " + std::to_string(id));
    }
};

TEST_F(TapeJobs, AddStoresTheRecordAndReadsBack) {
    tqTapeJob job = tapeJob(10, 4, u"nightly", 2, true);
    // Both fields are set to show that addTapeJob ignores them: the id comes from the table (the
    // new maximum), and sources are stored as NULL.
    job.tapeJobId = 999;
    job.sources = u"ignored";
    const int64_t id = manager->addTapeJob(job);
    EXPECT_NE(id, 999);
    EXPECT_EQ(kt::scalar("SELECT MAX(f_tape_job_id) FROM t_tape_job"), std::to_string(id));
    // Soft-deleted as the record says; no sources yet.
    EXPECT_PRED_FORMAT2(kt::sameColumns, row(id),
                        (kt::NamedRow{{"f_job_id", "10"},
                                      {"f_tape_set_id", "4"},
                                      {"f_tape_job_name", "nightly"},
                                      {"f_tape_job_baktype", "2"},
                                      {"f_tape_job_deleted", "0"},
                                      {"f_sources", "NULL"}}));
    // The stored flag is the opposite of the record's: deleted false is stored as 1, and deleted
    // true as 0.
    const int64_t live = manager->addTapeJob(tapeJob(11, 4, u"weekly"));
    EXPECT_EQ(row(live).at("f_tape_job_deleted"), "1");

    // Reading back turns the 0 into deleted true and the NULL sources into empty text.
    tqTapeJob read;
    manager->getJobInfo(id, read);
    EXPECT_EQ(read.tapeJobId, id);
    EXPECT_EQ(read.jobId, 10);
    EXPECT_EQ(read.tapeSetId, 4);
    EXPECT_EQ(read.name.toUtf8(), "nightly");
    EXPECT_EQ(read.backupType, 2);
    EXPECT_EQ(read.sources.toUtf8(), "");
    EXPECT_TRUE(read.deleted);

    // Setting the sources also marks the tape job live, so it reads back with deleted false.
    manager->initTapeJobInfo(live, u"C:\\data;D:\\mail");
    manager->getJobInfo(live, read);
    EXPECT_FALSE(read.deleted);
    EXPECT_EQ(read.sources.toUtf8(), "C:\\data;D:\\mail");
}

// A tape job names a backup job: tape jobs are found by their job's id, so
// one of an id that no job has would be the tape job of the job added next,
// whichever account's it is. Refused, by the manager and by the job
// manager's function alike, before anything is written.
TEST_F(TapeJobs, AddRefusesAJobIdThatNoJobHas) {
    const int64_t removed = 13;
    // Job 13 existed once, which shows the check looks at present rows only.
    addBackupJob(removed);
    kt::exec("DELETE FROM t_job WHERE f_job_id = 13");
    const int64_t unused = 1000;
    const struct Case {
        const char* what;
        int64_t jobId;
    } cases[] = {{"an id no job has yet", unused}, {"the id of a deleted job", removed}, {"0", 0}, {"-1", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The manager method and the free function refuse in the same way, and no tape job row
        // appears.
        kt::expectCatalogueError([&] { manager->addTapeJob(tapeJob(c.jobId, 4, u"nightly")); },
                                 u"IDS_SPECIAL_JOBID_NOT_EXIST");
        kt::expectCatalogueError([&] { tqAddTapeJob(db, tapeJob(c.jobId, 4, u"nightly")); },
                                 u"IDS_SPECIAL_JOBID_NOT_EXIST");
        EXPECT_EQ(kt::count("t_tape_job"), "0");
    }
    {
        // With t_job missing, the job check fails with the save error and the missing-table cause,
        // instead of treating the failure as "no job".
        kt::MissingTable missing("t_job");
        kt::expectErrorWithCause([&] { manager->addTapeJob(tapeJob(10, 4, u"nightly")); },
                                 u"IDS_SAVE_JOB_INFO_FAILED", kt::MissingTable::kNoSuchTable);
    }
    EXPECT_EQ(kt::count("t_tape_job"), "0");

    // The job added next under the unused id has no tape job; once it is
    // there, it takes one (a soft-deleted job too).
    addBackupJob(unused);
    // The refused adds for id 1000 wrote nothing, so the new job 1000 has no tape job.
    EXPECT_EQ(kt::count("t_tape_job", "f_job_id = 1000"), "0");
    // Job 1000 is soft-deleted but still has its row, and a tape job for it is accepted.
    kt::exec("UPDATE t_job SET f_deleted = 1 WHERE f_job_id = 1000");
    EXPECT_EQ(row(tqAddTapeJob(db, tapeJob(unused, 4, u"nightly"))).at("f_job_id"), "1000");
}

TEST_F(TapeJobs, EditChangesNameTypeAndSetOnly) {
    const int64_t id = manager->addTapeJob(tapeJob(10, 4, u"nightly", 2, true));
    manager->initTapeJobInfo(id, u"C:\\data");
    // The job id, the deleted flag and sources "other" are all ignored. Only the set (4 to 5),
    // name and type change, and sources keep "C:\\data".
    tqTapeJob edited = tapeJob(99, 5, u"renamed", 3, false);
    edited.sources = u"other";
    manager->editTapeJob(id, edited);
    EXPECT_PRED_FORMAT2(kt::sameColumns, row(id),
                        (kt::NamedRow{{"f_job_id", "10"},
                                      {"f_tape_set_id", "5"},
                                      {"f_tape_job_name", "renamed"},
                                      {"f_tape_job_baktype", "3"},
                                      {"f_tape_job_deleted", "0"},
                                      {"f_sources", "C:\\data"}}));
}

TEST_F(TapeJobs, SoftDeletedJobsStayListed) {
    const int64_t kept = manager->addTapeJob(tapeJob(10, 4, u"nightly"));
    const int64_t gone = manager->addTapeJob(tapeJob(11, 4, u"weekly", 1));
    manager->addTapeJob(tapeJob(12, 5, u"other set"));
    // Renames the tape job and stores 0 in the flag, which reads back as deleted.
    manager->signedDelTapeJob(gone, u"weekly(deleted)");
    EXPECT_PRED_FORMAT2(kt::sameColumns, row(gone),
                        (kt::NamedRow{{"f_job_id", "11"},
                                      {"f_tape_set_id", "4"},
                                      {"f_tape_job_name", "weekly(deleted)"},
                                      {"f_tape_job_baktype", "1"},
                                      {"f_tape_job_deleted", "0"},
                                      {"f_sources", "NULL"}}));

    std::vector<tqTapeJob> jobs;
    // Each call appends its rows without clearing, so two calls give four entries, the
    // soft-deleted one included.
    manager->getTapeJobs(4, jobs);
    manager->getTapeJobs(4, jobs);
    ASSERT_EQ(jobs.size(), 4u);  // appended twice
    int deleted = 0;
    for (const tqTapeJob& job : jobs) {
        EXPECT_EQ(job.tapeSetId, 4);
        if (job.tapeJobId == gone) {
            EXPECT_TRUE(job.deleted);
            EXPECT_EQ(job.name.toUtf8(), "weekly(deleted)");
            EXPECT_EQ(job.jobId, 11);
            ++deleted;
        } else {
            EXPECT_EQ(job.tapeJobId, kept);
            EXPECT_FALSE(job.deleted);
        }
    }
    EXPECT_EQ(deleted, 2);
    // Set 6 has no tape jobs, so the list is left unchanged and no error is raised.
    manager->getTapeJobs(6, jobs);
    EXPECT_EQ(jobs.size(), 4u);

    // The job manager's own deletion name is cut to the column (a host's
    // name that long is refused: over_long_texts_test).
    tqSignedDelTapeJob(db, kept, String(std::u16string(120, u'n')));
    // The 120 characters are cut to the first 100, and the flag becomes 0.
    EXPECT_PRED_FORMAT2(kt::sameColumns,
                        kt::namedRow("t_tape_job", {"f_tape_job_name", "f_tape_job_deleted"},
                                     "f_tape_job_id = " + std::to_string(kept)),
                        (kt::NamedRow{{"f_tape_job_name", std::string(100, 'n')}, {"f_tape_job_deleted", "0"}}));

    // Removes the row itself, unlike the soft delete.
    manager->delTapeJob(gone);
    EXPECT_TRUE(row(gone).empty());
}

TEST_F(TapeJobs, MissingTapeJobsAndFailingStatements) {
    // 100 past the one id added, so no tape job has it.
    const int64_t missing = manager->addTapeJob(tapeJob(10, 4, u"nightly")) + 100;

    // getJobInfo: the plain text, the mapping layer's "no row" as cause.
    tqTapeJob read;
    // Set in advance to show that a failed read leaves the record unchanged.
    read.name = u"untouched";
    try {
        manager->getJobInfo(missing, read);
        ADD_FAILURE() << "no exception";
    } catch (const cpp::lang::Exception& e) {
        // The exact type and NO_MAPPED_ERROR_ID show that "no row" appears only in the cause.
        EXPECT_EQ(typeid(e), typeid(cpp::lang::Exception));
        EXPECT_EQ(e.getMessage().toUtf8(), "not job exists");
        EXPECT_EQ(e.getErrorId(), cpp::lang::Exception::NO_MAPPED_ERROR_ID);
        ASSERT_NE(e.getCause(), nullptr);
        EXPECT_EQ(e.getCause()->getErrorId(), tqorm::TQ_ERR_NO_ROW);
    }
    EXPECT_EQ(read.name.toUtf8(), "untouched");

    // delTapeJob: a plain cpp::lang::Exception, not the mapping layer's.
    try {
        // Unlike getJobInfo, the error id itself is TQ_ERR_NO_ROW and there is no wrapping cause.
        manager->delTapeJob(missing);
        ADD_FAILURE() << "no exception";
    } catch (const cpp::lang::Exception& e) {
        EXPECT_EQ(typeid(e), typeid(cpp::lang::Exception)) << e.toString().toUtf8();
        EXPECT_EQ(e.getErrorId(), tqorm::TQ_ERR_NO_ROW);
        EXPECT_NE(e.getMessage().toUtf8().find("no row"), std::string::npos) << e.getMessage().toUtf8();
    }

    // The others pass the mapping layer's exception on.
    expectNoRow([&] { manager->editTapeJob(missing, tapeJob(1, 1, u"x")); });
    // Both calls pass on the mapping layer's no-row exception unwrapped.
    expectNoRow([&] { manager->signedDelTapeJob(missing, u"x"); });
    expectNoRow([&] { manager->initTapeJobInfo(missing, u"x"); });

    // addTapeJob wraps the failure in the loaded text for IDS_SAVE_JOB_INFO_FAILED. The loaded
    // text is not the key itself, and error id 1146 is the cause.
    kt::MissingTable table("t_tape_job");
    try {
        manager->addTapeJob(tapeJob(10, 4, u"nightly"));
        ADD_FAILURE() << "no exception";
    } catch (const cpp::lang::Exception& e) {
        EXPECT_EQ(typeid(e), typeid(cpp::lang::Exception));
        EXPECT_EQ(e.getMessage(), tqLoadString(u"IDS_SAVE_JOB_INFO_FAILED"));
        EXPECT_NE(e.getMessage().toUtf8(), "IDS_SAVE_JOB_INFO_FAILED");
        ASSERT_NE(e.getCause(), nullptr);
        EXPECT_EQ(e.getCause()->getErrorId(), 1146);
    }
    // getTapeJobs passes the same failure on without wrapping it.
    std::vector<tqTapeJob> jobs;
    try {
        manager->getTapeJobs(4, jobs);
        ADD_FAILURE() << "no exception";
    } catch (const tqorm::tqORMException& e) {
        EXPECT_EQ(e.getErrorId(), 1146);
    }
}

// The job manager creates the singleton before each call and deletes it after
// the deletions.
TEST_F(TapeJobs, WorksAgainAfterDelInstance) {
    // The fixture's instance is in place, so getInstance works before any createInstance.
    const int64_t id = tqTapeJobDBManager::getInstance()->addTapeJob(tapeJob(10, 4, u"nightly"));
    tqTapeJobDBManager::createInstance(db)->signedDelTapeJob(id, u"nightly(deleted)");
    tqTapeJobDBManager::delInstance();
    // After delInstance, getInstance gives null until createInstance is called again.
    EXPECT_EQ(tqTapeJobDBManager::getInstance(), nullptr);

    tqTapeJobDBManager::createInstance(db)->editTapeJob(id, tapeJob(10, 5, u"again", 2));
    tqTapeJobDBManager::getInstance()->delTapeJob(id);
    tqTapeJobDBManager::delInstance();

    // The fixture's pointer is reset because it still named the instance that delInstance dropped.
    manager = tqTapeJobDBManager::createInstance(db);
    // New ids keep rising after the removed row.
    EXPECT_GT(manager->addTapeJob(tapeJob(11, 4, u"next")), id);
    // The tape job was removed by delTapeJob above, so deleting it again throws.
    EXPECT_THROW(manager->delTapeJob(id), cpp::lang::Exception);
}

TEST_F(TapeJobs, MediaServerOfATapeSet) {
    const int64_t server = kt::addMediaSvr(1, "store-1", "MC-T");
    kt::addMediaSvr(1, "store-2", "MC-U");
    kt::insertRow("t_nas_device", {{"f_machine_code", "MC-T"}, {"f_ip", "10.0.0.7"}, {"f_password", "p"}});
    kt::insertRow("t_nas_device", {{"f_machine_code", "MC-NONE"}, {"f_ip", "10.0.0.8"}, {"f_password", "p"}});
    const auto set = [](const char* ip) {
        return kt::insertRow("t_tape_set", {{"f_set_name", std::string("set ") + ip}, {"f_client_ip", ip}});
    };
    const int64_t served = set("10.0.0.7");
    const int64_t noServer = set("10.0.0.8");
    const int64_t noDevice = set("10.0.0.9");

    EXPECT_EQ(manager->getMediaSvrId(served), server);
    expectNoRow([&] { manager->getMediaSvrId(noServer); });
    expectNoRow([&] { manager->getMediaSvrId(noDevice); });
    expectNoRow([&] { manager->getMediaSvrId(noDevice + 100); });
}

// Calls the free function directly with the fixture's db rather than through a manager.
class DefaultTapeJobGroup : public kt::ManagerTest {};

TEST_F(DefaultTapeJobGroup, EachCallAddsOne) {
    const int64_t account = kt::addAccount("alpha");
    const int64_t user = kt::addUser(account, "ann");
    const std::string a = std::to_string(account), u = std::to_string(user);
    // Each call adds a new group instead of reusing the first, so two identical rows result.
    const int64_t first = tqCreateDefaultTapeJobGroup(db, account, user);
    const int64_t second = tqCreateDefaultTapeJobGroup(db, account, user);
    EXPECT_NE(first, second);
    tqorm::tqTJobGroup columns;
    // The expected name is the loaded text cut to the width of the f_job_group column, the same
    // way the function stores it.
    const std::string name = tqFitColumn(tqLoadString(u"IDS_USER_DEFAULT_TAPE_JOB_GROUP"), columns.f_job_group).toUtf8();
    const std::string description = tqLoadString(u"IDS_USER_DEFAULT_TAPE_JOB_GROUP_DES").toUtf8();
    EXPECT_NE(name, "IDS_USER_DEFAULT_TAPE_JOB_GROUP");
    EXPECT_EQ(kt::query("SELECT f_job_group_id, f_account_id, f_user_id, f_job_group, f_default, f_description, f_type "
                        "FROM t_job_group ORDER BY f_job_group_id"),
              (Rows{{std::to_string(first), a, u, name, "1", description, "3"},
                    {std::to_string(second), a, u, name, "1", description, "3"}}));

    // With t_job_group missing, the failure is wrapped in the loaded text for
    // IDS_CREATE_DEFAULT_TAPE_GROUP_FAILED, with error id 1146 as its cause.
    kt::MissingTable missing("t_job_group");
    try {
        tqCreateDefaultTapeJobGroup(db, account, user);
        ADD_FAILURE() << "no exception";
    } catch (const cpp::lang::Exception& e) {
        EXPECT_EQ(typeid(e), typeid(cpp::lang::Exception));
        EXPECT_EQ(e.getMessage(), tqLoadString(u"IDS_CREATE_DEFAULT_TAPE_GROUP_FAILED"));
        EXPECT_NE(e.getMessage().toUtf8(), "IDS_CREATE_DEFAULT_TAPE_GROUP_FAILED");
        ASSERT_NE(e.getCause(), nullptr);
        EXPECT_EQ(e.getCause()->getErrorId(), 1146);
    }
}

}  // namespace
