// Job data sources: saving them with the job clients and real-time bodies
// that follow from them, deleting and reading them.
#include <gtest/gtest.h>

#include "core/library.h"
#include "jobs/job_manager.h"
#include "jobs/job_steps.h"
#include "jobs/rt_job_manager.h"
#include "jobs_testing.h"
#include "kelvo_test/table_rows.h"
#include "relmap/relmap.h"

namespace {

using namespace jobs_testing;
using cpp::lang::String;

// Account alpha with clients pc1 to pc3, account beta with one client; one
// job of alpha and one real-time job.
class JobDataSources : public kt::ManagerTest {
protected:
    // pc1 to pc3 belong to alpha, the job's account. foreign belongs to beta and is used only
    // where a save must be refused.
    void SetUp() override {
        kt::ManagerTest::SetUp();
        alpha = kt::addAccount("alpha");
        beta = kt::addAccount("beta");
        pc1 = kt::addClient(alpha, "MC-1", "pc1");
        pc2 = kt::addClient(alpha, "MC-2", "pc2");
        pc3 = kt::addClient(alpha, "MC-3", "pc3");
        foreign = kt::addClient(beta, "MC-9", "pc9");
        job = addJob(addGroup(alpha, 1, "jobs", 0), "nightly");
        rtJob = addRTJob(alpha, 1, "nightly", tqCdpRTJobType().toUtf8());
    }
    // The real-time job manager instance is deleted before the base fixture is torn down.
    void TearDown() override {
        tqRTJobDBManager::delInstance();
        kt::ManagerTest::TearDown();
    }
    // Host name and machine code are filled in only to be ignored. sources() never shows them, and
    // a read takes them from t_client, as DeletingAndReading shows.
    static tqDataSourceInfo source(int64_t clientId, const std::string& path, const char16_t* clientName = u"") {
        tqDataSourceInfo info;
        info.clientId = clientId;
        info.clientName = clientName;
        info.hostName = u"never stored";
        info.machineCode = u"never stored";
        info.source = String::fromUtf8(path);
        info.pluginCid = u"@kelvo.local/datasource/desktop;1";
        info.fullPath = String::fromUtf8("C:" + path);
        return info;
    }
    // The data source of the job after `job` that the tests leave in place.
    kt::NamedRow otherJobsSource() const {
        // Expected row for the source that addDataSource writes for job + 1. Tests compare it to
        // show a save or delete of job left that other job's row alone.
        return {{"f_job_id", s(job + 1)},
                {"f_client_id", s(pc1)},
                {"f_source", "/other job"},
                {"f_plugin_cid", "plugin"},
                {"f_full_path", "//other job"}};
    }
    // The one data source row left, by name.
    static kt::NamedRow onlySource() {
        // With the condition TRUE the whole table is read, so it is compared only where exactly
        // one row should remain.
        return kt::namedRow("t_data_source", {"f_job_id", "f_client_id", "f_source", "f_plugin_cid", "f_full_path"},
                            "TRUE");
    }
    static Rows sources() {
        return kt::query("SELECT f_job_id, f_client_id, f_source, f_plugin_cid, f_full_path FROM t_data_source "
                         "ORDER BY f_source_id");
    }
    static Rows jobClients() {
        return kt::query("SELECT f_job_id, f_client_mac, f_client_name FROM t_job_clients ORDER BY f_job_clients_id");
    }
    static Rows bodies() {
        return kt::query("SELECT f_rt_job_id, f_execbody_mac, f_status, f_status_desc, f_deleted FROM t_rt_body "
                         "ORDER BY f_rt_body_id");
    }
    // Sources, job clients and bodies are joined in a fixed order. Equality with an earlier
    // snapshot shows a call changed none of the three tables.
    Rows everything() const {
        Rows all = sources();
        for (const Rows& more : {jobClients(), bodies()}) all.insert(all.end(), more.begin(), more.end());
        return all;
    }
    // Turns a catalogue key into its loaded text, the form in which status descriptions are
    // stored.
    static std::string text(const char16_t* key) { return tqLoadString(key).toUtf8(); }

    int64_t alpha = 0, beta = 0, pc1 = 0, pc2 = 0, pc3 = 0, foreign = 0, job = 0, rtJob = 0;
};

TEST_F(JobDataSources, NewAddsEditReplaces) {
    tqJobInfo record;
    record.dataSources = {source(pc1, "/a"), source(pc2, "/b"), source(pc1, "/c")};
    // pc1 appears twice, yet t_job_clients gets one row per distinct client, in order of first
    // use: MC-1, then MC-2.
    tqSaveJobDataSources(db, job, record, true);
    const std::string cid = "@kelvo.local/datasource/desktop;1";
    EXPECT_EQ(sources(), (Rows{{s(job), s(pc1), "/a", cid, "C:/a"},
                               {s(job), s(pc2), "/b", cid, "C:/b"},
                               {s(job), s(pc1), "/c", cid, "C:/c"}}));
    EXPECT_EQ(jobClients(), (Rows{{s(job), "MC-1", "pc1"}, {s(job), "MC-2", "pc2"}}));

    // New again: nothing is deleted first.
    record.dataSources = {source(pc3, "/d")};
    // With true nothing is deleted first, so the 3 rows become 4.
    tqSaveJobDataSources(db, job, record, true);
    EXPECT_EQ(sources().size(), 4u);

    // An edit with no data sources leaves none; job clients stay.
    addDataSource(job + 1, pc1, "/other job");
    // An edit with no sources deletes job's rows only. The 3 job clients MC-1, MC-2 and MC-3
    // remain.
    tqSaveJobDataSources(db, job, tqJobInfo(), false);
    EXPECT_PRED_FORMAT2(kt::sameColumns, onlySource(), otherJobsSource());
    EXPECT_EQ(jobClients().size(), 3u);
}

// A cluster job with three data sources on three clients: three rows, one
// job client named after the binding, one body, all for the first client.
TEST_F(JobDataSources, ClusterJobHasOneClientAndOneBody) {
    const int64_t bind = addBind(alpha, "db cluster");
    tqJobInfo record;
    record.clusterBindId = bind;
    record.rtJobId = rtJob;
    record.dataSources = {source(pc2, "/a"), source(pc1, "/b"), source(pc3, "/c")};
    // Three clients still give one job client and one body. Both use the first source's client pc2
    // (MC-2), and the job client bears the binding's name.
    tqSaveJobDataSources(db, job, record, true);
    EXPECT_EQ(sources().size(), 3u);
    EXPECT_PRED_FORMAT2(
        kt::sameColumns, kt::namedRow("t_job_clients", {"f_job_id", "f_client_mac", "f_client_name"}, "TRUE"),
        (kt::NamedRow{{"f_job_id", s(job)}, {"f_client_mac", "MC-2"}, {"f_client_name", "db cluster"}}));
    EXPECT_PRED_FORMAT2(
        kt::sameColumns,
        kt::namedRow("t_rt_body", {"f_rt_job_id", "f_execbody_mac", "f_status", "f_status_desc", "f_deleted"}, "TRUE"),
        (kt::NamedRow{{"f_rt_job_id", s(rtJob)},
                      {"f_execbody_mac", "MC-2"},
                      {"f_status", "3"},
                      {"f_status_desc", text(u"IDS_BODY_STATUS_DESC_NEW_DATA_SOURCE")},
                      {"f_deleted", "0"}}));
}

TEST_F(JobDataSources, RealTimeBodiesFollowTheClients) {
    tqJobInfo record;
    record.rtJobId = rtJob;
    record.dataSources = {source(pc1, "/a", u"pc1"), source(pc1, "/b", u"pc1 again"), source(pc2, "/c")};
    // The two sources on pc1 give one body, so there is one body per distinct machine. Each new
    // body has status 3 and the new data source description.
    tqSaveJobDataSources(db, job, record, true);
    const std::string added = text(u"IDS_BODY_STATUS_DESC_NEW_DATA_SOURCE");
    EXPECT_EQ(bodies(), (Rows{{s(rtJob), "MC-1", "3", added, "0"}, {s(rtJob), "MC-2", "3", added, "0"}}));

    // An edit: MC-1 keeps its body as it is, MC-2 leaves, MC-3 is new.
    kt::exec("UPDATE t_rt_body SET f_status = 5, f_status_desc = 'running' WHERE f_execbody_mac = 'MC-1'");
    record.dataSources = {source(pc3, "/d"), source(pc1, "/a")};
    // MC-1 is still listed, so its body keeps 5 and "running". MC-2 is dropped and gets f_deleted
    // 1 with its old status. MC-3 is new and gets the edit description.
    tqSaveJobDataSources(db, job, record, false);
    EXPECT_EQ(bodies(), (Rows{{s(rtJob), "MC-1", "5", "running", "0"},
                              {s(rtJob), "MC-2", "3", added, "1"},
                              {s(rtJob), "MC-3", "3", text(u"IDS_BODY_STATUS_DESC_EDIT_DATA_SOURCE"), "0"}}));

    // No data sources left: every body is retired.
    record.dataSources.clear();
    // With an empty list every body gets f_deleted 1 and every data source row of the job is gone.
    tqSaveJobDataSources(db, job, record, false);
    for (const auto& row : bodies()) EXPECT_EQ(row[4], "1") << row[1];
    EXPECT_TRUE(sources().empty());
}

TEST_F(JobDataSources, ClientsOfAnotherAccountAreRefused) {
    tqJobInfo record;
    record.rtJobId = rtJob;
    record.dataSources = {source(pc1, "/a")};
    tqSaveJobDataSources(db, job, record, true);
    const Rows before = everything();

    // Both another account's client and an id with no client are refused. pc2 comes first in the
    // list, and even its rows are not written.
    for (const int64_t clientId : {foreign, foreign + 100}) {
        record.dataSources = {source(pc2, "/b"), source(clientId, "/x")};
        kt::expectCatalogueError([&] { tqSaveJobDataSources(db, job, record, false); }, u"IDS_FIND_CLIENT_ERROR");
        EXPECT_EQ(everything(), before) << clientId;
    }
    // A job without a row has no account, so no client of it.
    record.dataSources = {source(pc2, "/b")};
    // job + 100 has no row, so no account is found for it and pc2 is refused as well.
    kt::expectCatalogueError([&] { tqSaveJobDataSources(db, job + 100, record, true); }, u"IDS_FIND_CLIENT_ERROR");
    EXPECT_EQ(everything(), before);
}

TEST_F(JobDataSources, AFailingStepLeavesEverythingAsItWas) {
    tqJobInfo record;
    record.rtJobId = rtJob;
    record.dataSources = {source(pc1, "/a")};
    tqSaveJobDataSources(db, job, record, true);
    const Rows before = everything();

    record.dataSources = {source(pc2, "/b"), source(pc3, "/c")};
    struct Case {
        const char* table;
        const char* event;
        const char* condition;
    };
    // Each trigger fails the write for the second source or for pc3 (MC-3). By then this same call
    // has already done earlier steps, yet the tables must still match the earlier snapshot.
    for (const Case& c : {Case{"t_data_source", "INSERT", "NEW.f_source = '/c'"},
                          Case{"t_job_clients", "INSERT", "NEW.f_client_mac = 'MC-3'"},
                          Case{"t_rt_body", "INSERT", "NEW.f_execbody_mac = 'MC-3'"}}) {
        // The trigger exists only for this loop pass, so the next case fails on its own table
        // alone.
        kt::FailingStatement failing(c.table, c.event, c.condition);
        expectORMError([&] { tqSaveJobDataSources(db, job, record, false); }, kSignalled);
        EXPECT_EQ(everything(), before) << c.table;
    }
}

TEST_F(JobDataSources, DeletingAndReading) {
    // The host name is set only on pc2, so the read shows that hostName comes from t_client.
    kt::exec("UPDATE t_client SET f_host_name = 'host2.lan' WHERE f_client_id = " + s(pc2));
    addDataSource(job, pc2, "/b");
    addDataSource(job, pc1, "/a");
    addDataSource(job, pc3 + 100, "/client gone");
    addDataSource(job + 1, pc1, "/other job");

    tqJobInfo record;
    record.jobId = job;
    record.dataSources = {source(pc3, "/kept")};
    // Reading appends. The "/kept" entry stays at index 0, and the job's rows follow in insertion
    // order, /b then /a. The row whose client has no t_client row is not added, giving 3.
    tqLoadJobDataSources(db, record);
    ASSERT_EQ(record.dataSources.size(), 3u);
    const tqDataSourceInfo& read = record.dataSources[1];
    EXPECT_EQ(read.clientId, pc2);
    EXPECT_EQ(read.clientName.toUtf8(), "pc2");
    EXPECT_EQ(read.hostName.toUtf8(), "host2.lan");
    EXPECT_EQ(read.machineCode.toUtf8(), "MC-2");
    EXPECT_EQ(read.source.toUtf8(), "/b");
    EXPECT_EQ(read.pluginCid.toUtf8(), "plugin");
    EXPECT_EQ(read.fullPath.toUtf8(), "//b");
    EXPECT_EQ(record.dataSources[2].source.toUtf8(), "/a");

    // Reading again appends; a job without data sources adds nothing.
    tqLoadJobDataSources(db, record);
    // A second read appends the same two rows again: 3 + 2 = 5.
    EXPECT_EQ(record.dataSources.size(), 5u);
    record.jobId = job + 100;
    tqLoadJobDataSources(db, record);
    EXPECT_EQ(record.dataSources.size(), 5u);

    // Deletes job's rows only; the row of job + 1 remains.
    tqDeleteJobDataSources(db, job);
    EXPECT_PRED_FORMAT2(kt::sameColumns, onlySource(), otherJobsSource());
    kt::MissingTable missing("t_data_source");
    // With the table missing, both delete and read raise an ORM error with id 1146 rather than
    // doing nothing.
    expectORMError([&] { tqDeleteJobDataSources(db, job); }, 1146);
    expectORMError([&] { tqLoadJobDataSources(db, record); }, 1146);
}

}  // namespace
