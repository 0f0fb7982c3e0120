// Job clients: one row per machine code of a job, the cluster machine and
// name of a job, and the client lists of a job.
#include <gtest/gtest.h>

#include "jobs/job_manager.h"
#include "jobs/job_steps.h"
#include "jobs_testing.h"
#include "relmap/relmap.h"

namespace {

using namespace jobs_testing;
using cpp::lang::String;

// A machine code as the agents make them: 32 hexadecimal digits.
const std::string kMac32 = "0123456789ABCDEF0123456789ABCDEF";

// Account alpha with clients pc1 (a 32-character machine code), pc2 and a
// deleted one, account beta with one client; one job of alpha.
class JobClients : public kt::ManagersTest<tqJobDBManager> {
protected:
    void SetUp() override {
        ManagersTest::SetUp();
        alpha = kt::addAccount("alpha");
        beta = kt::addAccount("beta");
        pc1 = kt::addClient(alpha, kMac32, "pc1");
        pc2 = kt::addClient(alpha, "MC-2", "pc2");
        gone = kt::addClient(alpha, "MC-3", "pc3", 1);
        foreign = kt::addClient(beta, "MC-9", "pc9");
        job = addJob(addGroup(alpha, 1, "jobs", 0), "nightly");
    }
    static Rows jobClients() {
        return kt::query("SELECT f_job_id, f_client_mac, f_client_name FROM t_job_clients ORDER BY f_job_clients_id");
    }
    static void setType(int64_t clientId, int type) {
        kt::exec("UPDATE t_client SET f_type = " + std::to_string(type) + " WHERE f_client_id = " + s(clientId));
    }

    int64_t alpha = 0, beta = 0, pc1 = 0, pc2 = 0, gone = 0, foreign = 0, job = 0;
};

TEST_F(JobClients, OneRowPerMachineCodeKeptWhole) {
    tqEnsureJobClient(db, job, 0, pc1);
    tqEnsureJobClient(db, job, 0, pc1);
    tqEnsureJobClient(db, job, 0, pc2);
    tqEnsureJobClient(db, job + 1, 0, pc1);
    EXPECT_EQ(jobClients(), (Rows{{s(job), kMac32, "pc1"}, {s(job), "MC-2", "pc2"}, {s(job + 1), kMac32, "pc1"}}));

    // The whole machine code reads back and still finds its client.
    EXPECT_EQ(manager->getJobClusterMac(job).toUtf8(), kMac32);
    std::vector<tqClientInfo> clients;
    manager->getJobClients(alpha, job, clients);
    ASSERT_EQ(clients.size(), 2u);
    EXPECT_EQ(clients[0].mac.toUtf8(), kMac32);
    EXPECT_EQ(clients[0].id, pc1);
}

TEST_F(JobClients, ClusterJobClientBearsTheBindingsName) {
    const int64_t bind = addBind(alpha, "sql cluster");
    const int64_t foreignBind = addBind(beta, "their cluster");
    const int64_t job2 = job + 1, job3 = job + 2;
    tqEnsureJobClient(db, job, bind, pc1);
    tqEnsureJobClient(db, job2, bind + 100, pc1);  // no such binding: the client's name
    tqEnsureJobClient(db, job3, foreignBind, pc1); // another account's binding: the client's name
    EXPECT_EQ(jobClients(),
              (Rows{{s(job), kMac32, "sql cluster"}, {s(job2), kMac32, "pc1"}, {s(job3), kMac32, "pc1"}}));
}

TEST_F(JobClients, FailuresWriteNothing) {
    expectORMError([&] { tqEnsureJobClient(db, job, 0, foreign + 100); }, tqorm::TQ_ERR_NO_ROW);
    {
        // A failing lookup is not taken for "no row yet".
        kt::MissingTable missing("t_job_clients");
        expectORMError([&] { tqEnsureJobClient(db, job, 0, pc1); }, 1146);
    }
    {
        kt::FailingStatement failing("t_job_clients", "INSERT", "NEW.f_client_mac = 'MC-2'");
        expectORMError([&] { tqEnsureJobClient(db, job, 0, pc2); }, kSignalled);
    }
    EXPECT_TRUE(jobClients().empty());
}

TEST_F(JobClients, ClusterMacIsTheFirstRow) {
    kt::expectCatalogueError([&] { manager->getJobClusterMac(job); }, u"IDS_CAN_NOT_FIND_JOB_CLUSTER_MAC");
    addJobClient(job, "MC-2", "pc2");
    addJobClient(job, kMac32, "pc1");
    EXPECT_EQ(manager->getJobClusterMac(job).toUtf8(), "MC-2");
    kt::MissingTable missing("t_job_clients");
    kt::expectCatalogueError([&] { manager->getJobClusterMac(job); }, u"IDS_CAN_NOT_FIND_JOB_CLUSTER_MAC");
}

TEST_F(JobClients, ClusterNameOfTheJobsBinding) {
    const int64_t bind = addBind(alpha, "file cluster");
    kt::exec("UPDATE t_job SET f_cluster_bind_id = " + s(bind) + " WHERE f_job_id = " + s(job));
    EXPECT_EQ(manager->getJobClusterName(job).toUtf8(), "file cluster");

    const int64_t plain = addJob(addGroup(alpha, 1, "more", 0), "plain");
    kt::expectErrorWithCause([&] { manager->getJobClusterName(plain); }, u"IDS_SPECIAL_CLUSTER_BIND_ID_NOT_EXIST",
                         tqorm::TQ_ERR_NO_ROW);
    kt::expectErrorWithCause([&] { manager->getJobClusterName(plain + 100); }, u"IDS_SPECIAL_JOBID_NOT_EXIST",
                         tqorm::TQ_ERR_NO_ROW);
    kt::MissingTable missing("t_client_cluster_bind");
    kt::expectErrorWithCause([&] { manager->getJobClusterName(job); }, u"IDS_SPECIAL_CLUSTER_BIND_ID_NOT_EXIST", 1146);
}

TEST_F(JobClients, ListMatchesTheAccountsClients) {
    setType(pc2, 3);
    addJobClient(job, kMac32, "pc1 then");
    addJobClient(job, "MC-9", "pc9");  // beta's machine: unknown in alpha
    addJobClient(job, "MC-3", "pc3");  // deleted in alpha: still found
    addJobClient(job, "MC-2", "pc2");
    addJobClient(job + 1, "MC-2", "pc2");

    std::vector<tqClientInfo> clients(1);
    manager->getJobClients(alpha, job, clients);
    ASSERT_EQ(clients.size(), 5u);
    const std::vector<std::pair<int64_t, std::string>> expected{
        {pc1, "pc1 then"}, {0, "pc9"}, {gone, "pc3"}, {pc2, "pc2"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const tqClientInfo& c = clients[i + 1];
        EXPECT_EQ(c.id, expected[i].first) << i;
        EXPECT_EQ(c.name.toUtf8(), expected[i].second) << i;
        EXPECT_EQ(c.type, 0) << i;  // not read
    }
    EXPECT_EQ(clients[2].mac.toUtf8(), "MC-9");

    // A failing select adds nothing and raises nothing; a failing client
    // lookup leaves the id 0.
    {
        kt::MissingTable missing("t_job_clients");
        manager->getJobClients(alpha, job, clients);
        EXPECT_EQ(clients.size(), 5u);
    }
    kt::MissingTable missing("t_client");
    manager->getJobClients(alpha, job, clients);
    ASSERT_EQ(clients.size(), 9u);
    for (std::size_t i = 5; i < 9; ++i) EXPECT_EQ(clients[i].id, 0) << i;
}

TEST_F(JobClients, AuditListBindsOnlyClientsOfType2) {
    const int64_t user = 77, otherUser = 78;
    const int64_t bound = kt::addClient(alpha, "MC-B", "bound");
    const int64_t unbound = kt::addClient(alpha, "MC-U", "unbound");
    setType(bound, 2);
    setType(unbound, 2);
    setType(pc2, 3);
    kt::insertRow("t_user_client", {{"f_user_id", n(user)}, {"f_client_id", n(bound)}, {"f_bind", 1}});
    kt::insertRow("t_user_client", {{"f_user_id", n(user)}, {"f_client_id", n(unbound)}, {"f_bind", 0}});
    kt::insertRow("t_user_client", {{"f_user_id", n(otherUser)}, {"f_client_id", n(unbound)}, {"f_bind", 1}});
    // The bound client comes before the unbound one: its flag must not carry over.
    for (const auto& row : std::vector<std::pair<std::string, std::string>>{
             {"MC-B", "bound"}, {"MC-U", "unbound"}, {"MC-2", "pc2"}, {"MC-9", "pc9"}}) {
        addJobClient(job, row.first, row.second);
    }

    struct Expected {
        int64_t id;
        int type;
        int isBind;
    };
    const std::vector<Expected> expected{{bound, 2, 1}, {unbound, 2, 0}, {pc2, 3, 1}, {0, 0, 1}};
    std::vector<tqClientInfoForAudit> clients;
    manager->getJobClientsForAudit(alpha, user, job, clients);
    ASSERT_EQ(clients.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(clients[i].id, expected[i].id) << i;
        EXPECT_EQ(clients[i].type, expected[i].type) << i;
        EXPECT_EQ(clients[i].isBind, expected[i].isBind) << i;
    }
    EXPECT_EQ(clients[1].name.toUtf8(), "unbound");
    EXPECT_EQ(clients[1].mac.toUtf8(), "MC-U");

    // For the other user the type-2 clients swap their flags.
    clients.clear();
    manager->getJobClientsForAudit(alpha, otherUser, job, clients);
    ASSERT_EQ(clients.size(), 4u);
    EXPECT_EQ(clients[0].isBind, 0);
    EXPECT_EQ(clients[1].isBind, 1);

    // A failing binding read counts as not bound.
    kt::MissingTable missing("t_user_client");
    clients.clear();
    manager->getJobClientsForAudit(alpha, user, job, clients);
    ASSERT_EQ(clients.size(), 4u);
    EXPECT_EQ(clients[0].isBind, 0);
    EXPECT_EQ(clients[2].isBind, 1);
}

}  // namespace
