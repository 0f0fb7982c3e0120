// Cache servers: registration with the binding to an account, and the
// binding of an account.
#include <gtest/gtest.h>

#include <string>

#include "media_fixture.h"
#include "relmap/exception.h"
#include "server_rows.h"

namespace {

using namespace media_test;
using namespace server_rows;
using cpp::lang::String;

// Copies serverReport's fields into the tqMediaSvrInfo base part, then sets the cache flag and the
// derived accountId. The derived accountId is the account of the binding and is kept apart from
// the base part's tqMediaSvrInfo::accountId.
tqCacheSvrInfo cacheReport(const char* hostName, const char* machineCode, int64_t boundAccount) {
    tqCacheSvrInfo info;
    // The base-part assignment comes first so that it cannot overwrite isCache or the bound
    // account set after it.
    static_cast<tqMediaSvrInfo&>(info) = serverReport(hostName, machineCode);
    info.isCache = true;
    info.accountId = boundAccount;
    return info;
}

class CacheServers : public MediaManagerTest {
protected:
    void SetUp() override {
        MediaManagerTest::SetUp();
        // Each test gets two accounts so that a binding can be moved from one to the other.
        acme = kt::addAccount("acme");
        globex = kt::addAccount("globex");
    }
    int64_t acme = 0, globex = 0;
};

TEST_F(CacheServers, TheBindingMovesAndKeepsItsId) {
    int64_t binding = 0, server = 0;
    // The first report of this host and machine code is expected to create one cache-flagged
    // t_media_svr row and one t_buffer_svr row linking it to acme, and to return both ids through
    // the out parameters.
    mgr->updateCacheSvr(cacheReport("cache-1", "MC-C1", acme), binding, server);
    EXPECT_EQ(rowCount("t_buffer_svr"), 1);
    EXPECT_EQ(columnOf("t_buffer_svr", "f_buffer_svr_id", binding, "f_media_svr_id"), std::to_string(server));
    EXPECT_EQ(columnOf("t_buffer_svr", "f_buffer_svr_id", binding, "f_account_id"), std::to_string(acme));
    EXPECT_EQ(columnOf("t_media_svr", "f_media_svr_id", server, "f_is_cache"), "1");
    // The server part's account is the owner, handed to the registration.
    EXPECT_EQ(columnOf("t_media_svr", "f_media_svr_id", server, "f_account_id"), "7");

    int64_t binding2 = 0, server2 = 0;
    // The same host and machine code reported under another account: the test expects the same
    // server and binding ids back, still one binding row, and only that row's account changed.
    mgr->updateCacheSvr(cacheReport("cache-1", "MC-C1", globex), binding2, server2);
    EXPECT_EQ(binding2, binding);
    EXPECT_EQ(server2, server);
    EXPECT_EQ(rowCount("t_buffer_svr"), 1);
    EXPECT_EQ(columnOf("t_buffer_svr", "f_buffer_svr_id", binding, "f_account_id"), std::to_string(globex));
}

TEST_F(CacheServers, RegistrationErrorsPassAndNothingIsBound) {
    // Occupies the host name "taken" under another machine code, so reporting MC-C1 under that
    // name must hit the name-exists error.
    addServer({1, "taken", "MC-OTHER"});
    const int64_t existing = addServer({1, "cache-1", "MC-C1"});
    // These sentinel values show that a failed call leaves the out parameters untouched.
    int64_t binding = -5, server = -6;
    kt::expectCatalogueError([&] { mgr->updateCacheSvr(cacheReport("taken", "MC-C1", acme), binding, server); },
                             u"IDS_UPDATE_MEDIA_SVR_NAME_EXIST");
    EXPECT_EQ(rowCount("t_buffer_svr"), 0);
    // The MC-C1 server keeps its old host name, so nothing of the refused rename was written.
    EXPECT_EQ(columnOf("t_media_svr", "f_media_svr_id", existing, "f_host_name"), "cache-1");
    EXPECT_EQ(binding, -5);
    EXPECT_EQ(server, -6);
}

TEST_F(CacheServers, AllOrNothing) {
    struct Case {
        const char* name;
        const char* table;
        const char* event;
        bool bound;  // a binding exists before
    };
    // Each case makes one statement of the call fail. In every case the test expects the catalogue
    // error, unchanged out parameters and unchanged tables.
    const Case cases[] = {
        {"new server, insert of the binding fails", "t_buffer_svr", "INSERT", false},
        {"known server, update of the binding fails", "t_buffer_svr", "UPDATE", true},
        {"insert of the server fails", "t_media_svr", "INSERT", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so that rows left by the previous case cannot skew the counts.
        kt::clearTables();
        int64_t binding = -5, server = -6;
        if (c.bound) {
            // In the bound case a successful first call creates the rows that the failing call
            // then has to update.
            mgr->updateCacheSvr(cacheReport("cache-1", "MC-C1", acme), binding, server);
        }
        const int64_t bindingBefore = binding, serverBefore = server;
        const auto bindings = [] { return kt::query("SELECT * FROM t_buffer_svr ORDER BY f_buffer_svr_id"); };
        const auto before = bindings();
        // Set up after the first call, so only the call under test runs into the failure.
        kt::FailingStatement failing(c.table, c.event, "TRUE");
        tqCacheSvrInfo report = cacheReport("cache-1", "MC-C1", globex);
        // The changed status gives the server row something to write, so a partly applied update
        // would show in the status count.
        report.status = SVR_STATUS_OFFLINE;  // a change to store
        kt::expectCatalogueError([&] { mgr->updateCacheSvr(report, binding, server); },
                                 u"IDS_UPDATE_CACHE_SVR_INFO_ERROR");
        EXPECT_EQ(binding, bindingBefore);
        EXPECT_EQ(server, serverBefore);
        // A server row may exist only if the bound case created it beforehand, so a new server's
        // row must not outlive the failure.
        EXPECT_EQ(rowCount("t_media_svr"), c.bound ? 1 : 0);
        EXPECT_EQ(rowCount("t_media_svr", "f_status = 0"), 0);
        EXPECT_EQ(bindings(), before);
    }
}

TEST_F(CacheServers, AFailingLookupOfTheBindingIsNotTakenForAbsent) {
    int64_t binding = 0, server = 0;
    mgr->updateCacheSvr(cacheReport("cache-1", "MC-C1", acme), binding, server);
    {
        // With the bindings table gone, the lookup of the existing binding fails. The test expects
        // an error here, not a fresh binding inserted as if none existed.
        kt::MissingTable bindings("t_buffer_svr");
        kt::expectCatalogueError(
            [&] { mgr->updateCacheSvr(cacheReport("cache-1", "MC-C1", globex), binding, server); },
            u"IDS_UPDATE_CACHE_SVR_INFO_ERROR");
    }
    // Once the table is back, the single binding still points to acme.
    EXPECT_EQ(rowCount("t_buffer_svr"), 1);
    EXPECT_EQ(columnOf("t_buffer_svr", "f_buffer_svr_id", binding, "f_account_id"), std::to_string(acme));
}

TEST_F(CacheServers, TheCacheServerOfAnAccount) {
    const int64_t server = addServer({7, "cache-1", "MC-C1", SVR_STATUS_ONLINE, MEDIA_SVR_TYPE_SYNC, 1});
    // Runs before the second server is added, so only cache-1 is marked default.
    kt::exec("UPDATE t_media_svr SET f_default = 1");
    const int64_t otherServer = addServer({7, "cache-2", "MC-C2"});
    // acme is bound to two servers; the test expects its earlier binding, the one to cache-1, to
    // be returned.
    const int64_t first = addBinding(server, acme);
    addBinding(otherServer, acme);
    addBinding(otherServer, globex);

    const tqCacheSvrInfo got = mgr->getCacheSvrByAccount(acme);
    EXPECT_EQ(got.bufferSvrId, first);
    EXPECT_EQ(got.accountId, acme);
    EXPECT_EQ(got.accountName.toUtf8(), "acme");
    EXPECT_EQ(got.id, server);
    // The base part's account stays 0, while the derived accountId carries the bound account.
    EXPECT_EQ(got.tqMediaSvrInfo::accountId, 0);
    EXPECT_EQ(got.hostName.toUtf8(), "cache-1");
    EXPECT_EQ(got.machineCode.toUtf8(), "MC-C1");
    EXPECT_EQ(got.lanIp.toUtf8(), "10.0.0.1");
    EXPECT_EQ(got.wanIp.toUtf8(), "203.0.113.1");
    EXPECT_EQ(got.optPort, 9901);
    EXPECT_EQ(got.svrPort, 9902);
    EXPECT_EQ(got.osType, 3);
    EXPECT_EQ(got.status, SVR_STATUS_ONLINE);
    EXPECT_TRUE(got.isDefault);
    EXPECT_TRUE(got.isCache);
    EXPECT_EQ(got.type, 0);
    // The lookup is expected to leave the version and the OS name empty.
    EXPECT_TRUE(got.version.isEmpty());
    EXPECT_TRUE(got.osName.isEmpty());

    EXPECT_EQ(mgr->getCacheSvrByAccount(globex).id, otherServer);
}

TEST_F(CacheServers, TheDefaultRecord) {
    const int64_t server = addServer({7, "cache-1", "MC-C1"});
    addBinding(server, globex);
    // A binding whose account has no t_account row; the test expects the same result as having no
    // binding at all.
    addBinding(server, 999);  // no t_account row
    // acme has no binding and 999 has no account row. Both are expected to give an all-empty
    // record that is still flagged as cache.
    for (int64_t account : {acme, int64_t{999}}) {
        SCOPED_TRACE(account);
        const tqCacheSvrInfo got = mgr->getCacheSvrByAccount(account);
        EXPECT_EQ(got.bufferSvrId, 0);
        EXPECT_EQ(got.accountId, 0);
        EXPECT_EQ(got.tqMediaSvrInfo::accountId, 0);
        EXPECT_EQ(got.id, 0);
        EXPECT_TRUE(got.accountName.isEmpty());
        EXPECT_TRUE(got.hostName.isEmpty());
        EXPECT_TRUE(got.machineCode.isEmpty());
        EXPECT_TRUE(got.isCache);
    }
    kt::MissingTable bindings("t_buffer_svr");
    // Unlike the updating call, a failing lookup here is expected to surface as the ORM exception
    // itself.
    EXPECT_THROW(mgr->getCacheSvrByAccount(globex), tqorm::tqORMException);
}

}  // namespace
