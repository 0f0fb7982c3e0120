// The manager's single-row reads of a client: columns, whole records, and
// what each does with a client that is absent or a read that fails.
#include <gtest/gtest.h>

#include <functional>

#include "client_fixture.h"
#include "records/client_records.h"
#include "records/job_records.h"
#include "relmap/relmap.h"

namespace {

using namespace clienttest;
using cpp::lang::String;

// Three clients: pc in alpha with every column the reads check set to a distinct value, gone in
// alpha added with the flag 1 and bound to cluster binding 12, and theirs in the other account
// beta.
class ClientReads : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        pc = kt::addClient(alpha, "MC-1", "pc");
        // The values are chosen so that no two read columns agree, and f_used_space and f_last_bak
        // exceed 32 bits, so a read that narrowed them would not match in Records.
        kt::exec("UPDATE t_client SET f_priority = 4, f_type = 3, f_os_type = 11, f_ver = '2.5', f_status = 1, "
                 "f_client_ip = '10.1.2.3', f_host_name = 'host-pc', f_agent_kinds = 6, "
                 "f_used_space = 5000000000, f_last_bak = 86400000000, f_cluster_bind_id = 0 "
                 "WHERE f_client_id = " + s(pc));
        gone = kt::addClient(alpha, "MC-2", "pc2 (deleted)", 1);
        kt::exec("UPDATE t_client SET f_cluster_bind_id = 12 WHERE f_client_id = " + s(gone));
        theirs = kt::addClient(beta, "MC-9", "theirs");
    }
    int64_t pc = 0;
    int64_t gone = 0;
    int64_t theirs = 0;
};

TEST_F(ClientReads, Columns) {
    // Lookup is by machine code within the given account; MC-9 under alpha fails in
    // AbsentAndFailing.
    EXPECT_EQ(manager->getClientId(alpha, u"MC-1"), pc);
    EXPECT_EQ(manager->getClientId(alpha, u"MC-2"), gone);  // deleted clients are found too
    EXPECT_EQ(manager->getClientName(alpha, gone).toUtf8(), "pc2 (deleted)");
    EXPECT_EQ(manager->getMachineCodeByClientId(pc).toUtf8(), "MC-1");
    EXPECT_EQ(manager->getClientMac(gone).toUtf8(), "MC-2");
    EXPECT_EQ(manager->getClientPriority(alpha, pc), 4);
    EXPECT_EQ(manager->getClientType(pc), 3);
    EXPECT_EQ(manager->getClientOsType(pc), 11);
    EXPECT_EQ(manager->getClientVer(pc).toUtf8(), "2.5");
    // An f_cluster_bind_id of 0, as set in SetUp, is read back as is.
    EXPECT_EQ(manager->getClientBindId(alpha, pc), 0);  // in no cluster binding
    EXPECT_EQ(manager->getClientBindId(alpha, gone), 12);
    // Reads by id alone serve any account's client.
    EXPECT_EQ(manager->getClientMac(theirs).toUtf8(), "MC-9");
}

TEST_F(ClientReads, AbsentAndFailing) {
    // Each read with a client that is absent for it: an id that names none,
    // and for the reads within an account another account's client.
    const int64_t none = pc + gone + theirs + 100;
    // One row per read. byAccount marks the reads that take alpha, for which beta's client is as
    // absent as an unknown id.
    const struct {
        const char* name;
        bool byAccount;
        std::function<void(int64_t)> read;
        const char16_t* key;  // null: the mapping exception passes on
    } reads[] = {
        {"getClientName", true, [&](int64_t id) { manager->getClientName(alpha, id); }, u"IDS_FIND_CLIENT_ERROR"},
        {"getClientBindId", true, [&](int64_t id) { manager->getClientBindId(alpha, id); }, nullptr},
        {"getClientInfo", true, [&](int64_t id) { tqClientInfoForDB info; manager->getClientInfo(alpha, id, info); },
         u"IDS_GET_CLIENT_INFO_ERROR"},
        {"getClientInfo (brief)", true,
         [&](int64_t id) { tqClientInfo info; manager->getClientInfo(alpha, id, info); }, u"IDS_GET_CLIENT_INFO_ERROR"},
        {"getMachineCodeByClientId", false, [&](int64_t id) { manager->getMachineCodeByClientId(id); }, nullptr},
        {"getClientMac", false, [&](int64_t id) { manager->getClientMac(id); }, u"IDS_FIND_CLIENT_ERROR"},
        {"getClientPriority", true, [&](int64_t id) { manager->getClientPriority(alpha, id); },
         u"IDS_FIND_CLIENT_ERROR"},
        {"getClientOsType", false, [&](int64_t id) { manager->getClientOsType(id); }, u"IDS_FIND_CLIENT_ERROR"},
        {"getClientVer", false, [&](int64_t id) { manager->getClientVer(id); }, u"IDS_FIND_CLIENT_ERROR"},
    };
    // A non-null key must come back as the catalogue error of that key; a null key means the read
    // throws tqORMException.
    auto check = [](const char* name, const std::function<void()>& f, const char16_t* key) {
        SCOPED_TRACE(name);
        if (key != nullptr) {
            kt::expectCatalogueError(f, key);
        } else {
            EXPECT_THROW(f(), tqorm::tqORMException);
        }
    };
    // The unknown id is tried for every read, but theirs only for reads by account, since reads by
    // id alone find any account's client, as Columns shows.
    for (const auto& r : reads) {
        check(r.name, [&] { r.read(none); }, r.key);
        if (r.byAccount) check(r.name, [&] { r.read(theirs); }, r.key);
    }
    // getClientId fails the same way for a machine code of another account.
    kt::expectCatalogueError([&] { manager->getClientId(alpha, u"MC-9"); }, u"IDS_FIND_CLIENT_ERROR");

    // While missing lives, to the end of the test, t_client cannot be read, so even pc, which
    // exists, must give the same key as an absent client.
    kt::MissingTable missing("t_client");
    // Every read must fail with its key or the mapping exception here.
    for (const auto& r : reads) check(r.name, [&] { r.read(pc); }, r.key);
}

TEST_F(ClientReads, Records) {
    tqClientInfoForDB info;
    // The full record is filled from pc's row, so each field can be checked against the values
    // SetUp wrote.
    manager->getClientInfo(alpha, pc, info);
    EXPECT_EQ(info.id, pc);
    EXPECT_EQ(info.name.toUtf8(), "pc");
    EXPECT_EQ(info.version.toUtf8(), "2.5");
    EXPECT_EQ(info.hostName.toUtf8(), "host-pc");
    EXPECT_EQ(info.mac.toUtf8(), "MC-1");
    EXPECT_EQ(info.ip.toUtf8(), "10.1.2.3");
    EXPECT_EQ(info.type, 3);
    EXPECT_EQ(info.osType, 11);
    EXPECT_EQ(info.status, 1);
    EXPECT_EQ(info.priority, 4);
    EXPECT_EQ(info.agentKinds, 6);
    EXPECT_EQ(info.usedSpace, 5000000000LL);  // bytes and ticks as stored
    EXPECT_EQ(info.lastBak, 86400000000LL);

    tqClientInfo brief;
    // The brief overload also serves gone, the client added with the flag 1.
    manager->getClientInfo(alpha, gone, brief);
    EXPECT_EQ(brief.id, gone);
    EXPECT_EQ(brief.name.toUtf8(), "pc2 (deleted)");
    EXPECT_EQ(brief.mac.toUtf8(), "MC-2");
    EXPECT_EQ(brief.type, 0);

    // A failed read leaves the record as it was.
    tqClientInfoForDB kept;
    // Preset fields reveal any partial write: theirs belongs to beta, so the read under alpha
    // throws and both fields must keep these values.
    kept.name = u"kept";
    kept.usedSpace = 7;
    EXPECT_ANY_THROW(manager->getClientInfo(alpha, theirs, kept));
    EXPECT_EQ(kept.name.toUtf8(), "kept");
    EXPECT_EQ(kept.usedSpace, 7);
}

}  // namespace
