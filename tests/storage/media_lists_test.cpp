// Media-server lists and trees.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "corra/xml.h"
#include "media_fixture.h"
#include "records/media_svr_type.h"
#include "relmap/exception.h"
#include "server_rows.h"

namespace {

using namespace media_test;
using namespace server_rows;
using cpp::lang::String;
using kt::s;

// Formats each member as "id:name", so a list compares directly against strings built with s(id).
std::vector<std::string> idsOf(const std::vector<tqMemberInfo>& members) {
    std::vector<std::string> ids;
    for (const tqMemberInfo& m : members) ids.push_back(m.id.toUtf8() + ":" + m.name.toUtf8());
    return ids;
}

// Uses the media fixture unchanged: a fresh manager and the default-account variable set for each
// test.
class MediaLists : public MediaManagerTest {};

// Six servers over accounts 1 and 2; the trailing 1 on c2 marks a cache server, as the cache-tree
// test shows through isCache.
TEST_F(MediaLists, PickListsByKind) {
    const int64_t backup1 = addServer({1, "b1", "MC-B1"});
    const int64_t backup2 = addServer({2, "b2", "MC-B2"});
    const int64_t sync1 = addServer({1, "s1", "MC-S1", SVR_STATUS_ONLINE, MEDIA_SVR_TYPE_SYNC});
    const int64_t sync2 = addServer({2, "s2", "MC-S2", SVR_STATUS_OFFLINE, MEDIA_SVR_TYPE_SYNC});
    const int64_t none = addServer({1, "n1", "MC-N1", SVR_STATUS_ONLINE, MEDIA_SVR_TYPE_NONE});
    const int64_t cache = addServer({2, "c2", "MC-C2", SVR_STATUS_ONLINE, MEDIA_SVR_TYPE_BACKUP, 1});
    const std::vector<std::string> every = {s(backup1) + ":b1", s(backup2) + ":b2", s(sync1) + ":s1",
                                            s(sync2) + ":s2",   s(none) + ":n1",    s(cache) + ":c2"};
    struct Case {
        int64_t account;
        int32_t type;
        std::vector<std::string> expected;
    };
    // Backup lists keep only the account's servers, the cache server included for account 2; the
    // types 3 and -1 give the full list, as MEDIA_SVR_TYPE_NONE does.
    const Case cases[] = {
        {1, MEDIA_SVR_TYPE_BACKUP, {s(backup1) + ":b1"}},
        {2, MEDIA_SVR_TYPE_BACKUP, {s(backup2) + ":b2", s(cache) + ":c2"}},
        // Sync servers and the views of every kind show every account's.
        {1, MEDIA_SVR_TYPE_SYNC, {s(sync1) + ":s1", s(sync2) + ":s2"}},
        {99, MEDIA_SVR_TYPE_SYNC, {s(sync1) + ":s1", s(sync2) + ":s2"}},
        {1, MEDIA_SVR_TYPE_NONE, every},
        {0, 3, every},
        {2, -1, every},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.account) + "/" + std::to_string(c.type));
        // Appended to what the caller has, counted on from its count.
        std::vector<tqMemberInfo> servers(1);
        servers[0].id = u"x";
        int64_t count = 10;
        // Returns the number of servers read and adds it to count: for account 2 backup it reads
        // 2, so count goes from 10 to 12. The "x" entry stays first and is removed before the
        // names are compared.
        const int64_t read = mgr->getMediaSvrs(c.account, count, c.type, servers);
        EXPECT_EQ(read, static_cast<int64_t>(c.expected.size()));
        EXPECT_EQ(count, 10 + read);
        ASSERT_EQ(servers.size(), c.expected.size() + 1);
        EXPECT_EQ(servers[0].id.toUtf8(), "x");
        servers.erase(servers.begin());
        EXPECT_EQ(idsOf(servers), c.expected);
    }

    // With t_media_svr missing, getMediaSvrs reports IDS_GET_ALL_CLIENTS_FOR_USER and leaves the
    // vector empty and the count at 0.
    kt::MissingTable table("t_media_svr");
    std::vector<tqMemberInfo> servers;
    int64_t count = 0;
    kt::expectCatalogueError([&] { mgr->getMediaSvrs(1, count, 0, servers); }, u"IDS_GET_ALL_CLIENTS_FOR_USER");
    EXPECT_TRUE(servers.empty());
    EXPECT_EQ(count, 0);
}

// The trees are keyed by machine code: the stale key is dropped, the cache server is left out, and
// of the two servers sharing MC-A the first one added is kept.
TEST_F(MediaLists, OrdinaryServerTreesByMachineCode) {
    const int64_t first = addServer({1, "store-1", "MC-A", SVR_STATUS_OFFLINE, MEDIA_SVR_TYPE_SYNC});
    // Runs before the other servers are added, so only the first server has f_default set.
    kt::exec("UPDATE t_media_svr SET f_default = 1");
    const int64_t duplicate = addServer({2, "store-1b", "MC-A"});
    const int64_t bare = addServer({1, "store-2", "MC-B"});
    addServer({1, "cache-1", "MC-C", SVR_STATUS_ONLINE, MEDIA_SVR_TYPE_BACKUP, 1});
    const int64_t disk1 = addMedium(first, "disk-1", 100);
    const int64_t disk2 = addMedium(first, "disk-2", 200);
    addMedium(duplicate, "disk-d", 300);

    std::map<String, tqMediaTree> trees;
    trees[u"stale"] = tqMediaTree();
    mgr->getMediaSvrList(trees);
    ASSERT_EQ(trees.size(), 2u);
    const tqMediaTree& a = trees.at(u"MC-A");
    EXPECT_EQ(a.svrInfo.id, first);
    EXPECT_EQ(a.svrInfo.hostName.toUtf8(), "store-1");
    EXPECT_EQ(a.svrInfo.machineCode.toUtf8(), "MC-A");
    EXPECT_EQ(a.svrInfo.lanIp.toUtf8(), "10.0.0.1");
    EXPECT_EQ(a.svrInfo.wanIp.toUtf8(), "203.0.113.1");
    EXPECT_EQ(a.svrInfo.optPort, 9901);
    EXPECT_EQ(a.svrInfo.svrPort, 9902);
    EXPECT_EQ(a.svrInfo.osType, 3);
    EXPECT_EQ(a.svrInfo.status, SVR_STATUS_OFFLINE);
    EXPECT_TRUE(a.svrInfo.isDefault);
    EXPECT_FALSE(a.svrInfo.isCache);
    // The tree leaves accountId, type and version at their defaults even though the server was
    // added as sync type with account 1.
    EXPECT_EQ(a.svrInfo.accountId, 0);
    EXPECT_EQ(a.svrInfo.type, 0);
    EXPECT_TRUE(a.svrInfo.version.isEmpty());
    // Only the first server's two disks appear under MC-A, in the order they were added; the
    // duplicate server's disk-d is not merged in.
    ASSERT_EQ(a.medias.size(), 2u);
    EXPECT_EQ(a.medias[0].id, disk1);
    EXPECT_EQ(a.medias[1].id, disk2);
    EXPECT_EQ(a.medias[1].freeSize, 200);
    EXPECT_EQ(trees.at(u"MC-B").svrInfo.id, bare);
    EXPECT_TRUE(trees.at(u"MC-B").medias.empty());
}

TEST_F(MediaLists, EachServerGetsItsOwnMediaAndAFailureListsNoServer) {
    const int64_t one = addServer({1, "store-1", "MC-1"});
    const int64_t two = addServer({1, "store-2", "MC-2"});
    const int64_t cache = addServer({1, "cache-1", "MC-C", SVR_STATUS_ONLINE, MEDIA_SVR_TYPE_BACKUP, 1});
    // The binding to an account is what gets the cache server into getCacheSvrList.
    addBinding(cache, kt::addAccount("acme"));
    // Written in turns: each server still lists only its own, in id order.
    const int64_t one1 = addMedium(one, "one-1", 1);
    const int64_t two1 = addMedium(two, "two-1", 1);
    const int64_t cache1 = addMedium(cache, "cache-1", 1);
    const int64_t one2 = addMedium(one, "one-2", 1);
    const int64_t two2 = addMedium(two, "two-2", 1);
    // Collects the media ids in the order the list holds them.
    auto ids = [](const std::vector<tqMediaInfo>& media) {
        std::vector<int64_t> out;
        for (const tqMediaInfo& m : media) out.push_back(m.id);
        return out;
    };

    std::map<String, tqMediaTree> trees;
    mgr->getMediaSvrList(trees);
    ASSERT_EQ(trees.size(), 2u);
    EXPECT_EQ(ids(trees.at(u"MC-1").medias), (std::vector<int64_t>{one1, one2}));
    EXPECT_EQ(ids(trees.at(u"MC-2").medias), (std::vector<int64_t>{two1, two2}));
    std::map<String, tqCacheTree> caches;
    mgr->getCacheSvrList(caches);
    ASSERT_EQ(caches.size(), 1u);
    EXPECT_EQ(ids(caches.at(u"MC-C").medias), (std::vector<int64_t>{cache1}));
    std::vector<tqSimpleSvrInfo> simple;
    int64_t count = 0;
    // Only the two ordinary servers are listed; the second one's media still come out as two1 then
    // two2 despite the interleaved writes.
    mgr->getSimpleMediaList(count, simple);
    ASSERT_EQ(simple.size(), 2u);
    ASSERT_EQ(simple[1].medias.size(), 2u);
    EXPECT_EQ(simple[1].medias[0].id, two1);
    EXPECT_EQ(simple[1].medias[1].id, two2);

    // The media cannot be read: no server is listed, not even without its
    // media, and what the caller had is gone.
    kt::MissingTable media("t_media");
    kt::expectCatalogueError([&] { mgr->getMediaSvrList(trees); }, u"IDS_GET_MEDIAS_ERROR");
    EXPECT_TRUE(trees.empty());
    kt::expectCatalogueError([&] { mgr->getCacheSvrList(caches); }, u"IDS_GET_MEDIAS_ERROR");
    EXPECT_TRUE(caches.empty());
}

// Of the four servers with the cache flag, only MC-C1 is listed: MC-C3 has no binding and MC-C4 is
// bound to account 999, which was never added. MC-C2 is listed through its binding even without
// the flag.
TEST_F(MediaLists, CacheServerTreesByMachineCode) {
    const int64_t acme = kt::addAccount("acme");
    const int64_t globex = kt::addAccount("globex");
    const int64_t cache = addServer({1, "cache-1", "MC-C1", SVR_STATUS_ONLINE, MEDIA_SVR_TYPE_BACKUP, 1});
    const int64_t unflagged = addServer({1, "cache-2", "MC-C2"});
    addServer({1, "cache-3", "MC-C3", SVR_STATUS_ONLINE, MEDIA_SVR_TYPE_BACKUP, 1});
    const int64_t orphan = addServer({1, "cache-4", "MC-C4", SVR_STATUS_ONLINE, MEDIA_SVR_TYPE_BACKUP, 1});
    // The first binding made for the server, to globex, supplies the tree's binding id, account id
    // and account name, even though acme's binding exists as well.
    const int64_t first = addBinding(cache, globex);
    addBinding(cache, acme);
    addBinding(unflagged, acme);
    addBinding(orphan, 999);
    const int64_t disk = addMedium(cache, "disk-c", 100);

    std::map<String, tqCacheTree> trees;
    trees[u"stale"] = tqCacheTree();
    mgr->getCacheSvrList(trees);
    ASSERT_EQ(trees.size(), 2u);
    const tqCacheTree& c1 = trees.at(u"MC-C1");
    EXPECT_EQ(c1.cacheSvrInfo.bufferSvrId, first);
    EXPECT_EQ(c1.cacheSvrInfo.accountId, globex);
    EXPECT_EQ(c1.cacheSvrInfo.accountName.toUtf8(), "globex");
    EXPECT_EQ(c1.cacheSvrInfo.id, cache);
    EXPECT_TRUE(c1.cacheSvrInfo.isCache);
    ASSERT_EQ(c1.medias.size(), 1u);
    EXPECT_EQ(c1.medias[0].id, disk);
    // isCache reflects the server's own flag, so MC-C2 is listed but not marked as a cache server.
    EXPECT_FALSE(trees.at(u"MC-C2").cacheSvrInfo.isCache);
    EXPECT_EQ(trees.count(u"MC-C3"), 0u);
    EXPECT_EQ(trees.count(u"MC-C4"), 0u);
}

TEST_F(MediaLists, TheServerAndMediaPickTree) {
    const int64_t s1 = addServer({1, "store <1>", "MC-1", SVR_STATUS_ONLINE, MEDIA_SVR_TYPE_BACKUP});
    const int64_t s2 = addServer({2, "store-2", "MC-2", SVR_STATUS_OFFLINE, MEDIA_SVR_TYPE_SYNC});
    const int64_t cache = addServer({1, "cache", "MC-C", SVR_STATUS_ONLINE, MEDIA_SVR_TYPE_BACKUP, 1});
    const int64_t d1 = addMedium(s1, "disk & 1", 1);
    const int64_t d2 = addMedium(s1, "disk-2", 1);
    addMedium(cache, "disk-c", 1);

    // The vector starts with three default entries; afterwards it holds only the two servers, so
    // its earlier entries are not kept.
    std::vector<tqSimpleSvrInfo> servers(3);
    int64_t count = 0;
    EXPECT_EQ(mgr->getSimpleMediaList(count, servers), 2);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(servers.size(), 2u);

    cpp::xml::StringXmlTextWriter writer;
    writer.writeStartElement(u"servers");
    for (const tqSimpleSvrInfo& s : servers) s.serialize(&writer);
    writer.writeEndElement();
    // Each server becomes a group with its id, escaped name, online flag and type text, and each
    // medium becomes a member carrying its groupId; s2 has no media and so no member elements.
    EXPECT_EQ(writer.getText().toUtf8(),
              "<servers>"
              "<group><id>" + s(s1) + "</id><name>store &lt;1&gt;</name><online>1</online><type>" +
                  tqGetMediaSvrTypeText(MEDIA_SVR_TYPE_BACKUP).toUtf8() + "</type>"
              "<member><id>" + s(d1) + "</id><groupId>" + s(s1) + "</groupId><name>disk &amp; 1</name></member>"
              "<member><id>" + s(d2) + "</id><groupId>" + s(s1) + "</groupId><name>disk-2</name></member>"
              "</group>"
              "<group><id>" + s(s2) + "</id><name>store-2</name><online>0</online><type>" +
                  tqGetMediaSvrTypeText(MEDIA_SVR_TYPE_SYNC).toUtf8() + "</type></group>"
              "</servers>");

    // The count runs on from the caller's.
    count = 5;
    // Starting from 5, the same listing adds the same 2.
    mgr->getSimpleMediaList(count, servers);
    EXPECT_EQ(count, 7);

    kt::MissingTable media("t_media");
    // With t_media missing, the listing reports IDS_GET_MEDIA_COUNT_ERROR.
    kt::expectCatalogueError([&] { mgr->getSimpleMediaList(count, servers); }, u"IDS_GET_MEDIA_COUNT_ERROR");
}

// Only servers both bound to the account and flagged as cache are listed: "dropped" is bound to
// acme but has flag 0. The return value and the increase in count are the number of media, for
// example 3 for globex.
TEST_F(MediaLists, TheCacheServersOfOneAccount) {
    const int64_t acme = kt::addAccount("acme");
    const int64_t globex = kt::addAccount("globex");
    const int64_t mine = addServer({1, "cache-a", "MC-A", SVR_STATUS_ONLINE, MEDIA_SVR_TYPE_BACKUP, 1});
    const int64_t dropped = addServer({1, "cache-b", "MC-B", SVR_STATUS_ONLINE, MEDIA_SVR_TYPE_BACKUP, 0});
    const int64_t theirs = addServer({1, "cache-c", "MC-C", SVR_STATUS_OFFLINE, MEDIA_SVR_TYPE_BACKUP, 1});
    addBinding(mine, acme);
    addBinding(dropped, acme);
    addBinding(theirs, globex);
    const int64_t disk = addMedium(mine, "disk-a", 1);
    addMedium(dropped, "disk-b", 1);
    for (const char* name : {"disk-c1", "disk-c2", "disk-c3"}) addMedium(theirs, name, 1);

    struct Case {
        int64_t account;
        std::vector<int64_t> servers;
        int64_t media;
    };
    const Case cases[] = {
        {acme, {mine}, 1},
        {globex, {theirs}, 3},
        // An account without bindings lists nothing and counts nothing.
        {kt::addAccount("initech"), {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account);
        // Starts with two default entries; the expected ids show these are replaced, and every
        // listed server has type 0.
        std::vector<tqSimpleSvrInfo> servers(2);
        int64_t count = 100;
        EXPECT_EQ(mgr->getSimpleCacheInfo(c.account, count, servers), c.media);
        EXPECT_EQ(count, 100 + c.media);
        std::vector<int64_t> ids;
        for (const tqSimpleSvrInfo& s : servers) {
            ids.push_back(s.id);
            EXPECT_EQ(s.type, 0);
            EXPECT_EQ(static_cast<int64_t>(s.medias.size()), c.media);
        }
        EXPECT_EQ(ids, c.servers);
    }

    std::vector<tqSimpleSvrInfo> servers;
    int64_t count = 0;
    mgr->getSimpleCacheInfo(acme, count, servers);
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_EQ(servers[0].name.toUtf8(), "cache-a");
    EXPECT_EQ(servers[0].online, SVR_STATUS_ONLINE);
    ASSERT_EQ(servers[0].medias.size(), 1u);
    EXPECT_EQ(servers[0].medias[0].id, disk);
    EXPECT_EQ(servers[0].medias[0].groupId, mine);
    EXPECT_EQ(servers[0].medias[0].name.toUtf8(), "disk-a");
}

// Two bindings to acme list the server twice, each entry with both disks, so the media are counted
// per entry: 2 × 2 = 4, and count goes from 1 to 5.
TEST_F(MediaLists, ACacheServerBoundTwiceIsListedTwiceWithItsMedia) {
    const int64_t acme = kt::addAccount("acme");
    const int64_t cache = addServer({1, "cache-a", "MC-A", SVR_STATUS_ONLINE, MEDIA_SVR_TYPE_BACKUP, 1});
    addBinding(cache, acme);
    addBinding(cache, acme);
    const int64_t disk1 = addMedium(cache, "disk-1", 1);
    const int64_t disk2 = addMedium(cache, "disk-2", 1);

    std::vector<tqSimpleSvrInfo> servers;
    int64_t count = 1;
    EXPECT_EQ(mgr->getSimpleCacheInfo(acme, count, servers), 4);
    EXPECT_EQ(count, 5);
    ASSERT_EQ(servers.size(), 2u);
    for (const tqSimpleSvrInfo& server : servers) {
        EXPECT_EQ(server.id, cache);
        ASSERT_EQ(server.medias.size(), 2u);
        EXPECT_EQ(server.medias[0].id, disk1);
        EXPECT_EQ(server.medias[1].id, disk2);
    }
}

}  // namespace
