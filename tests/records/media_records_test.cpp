/*
 * Checks the media records: server kind display texts, the XML of the server-and-media pick tree,
 * the default member values of the restore, cache and media records, and the tree constructors and
 * setSvrId. Only the tests that need catalogue text use the CatalogueTest fixture; the default and
 * tree tests are plain TESTs. XML is rendered with the shared xmlOf helper, so each case compares
 * one exact UTF-8 string.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelvo_test/catalogue.h"
#include "record_test_util.h"
#include "records/media_records.h"
#include "records/media_svr_type.h"

namespace {

using cpp::lang::String;
using records_test::xmlOf;

// The server kind's display text comes from the catalogue, so it is open
// for every test here.
class MediaRecords : public kelvo::test::CatalogueTest {};

// Any kind other than the three named constants, such as 3 or -1, gets an empty text instead of an
// error.
TEST_F(MediaRecords, ServerKindTexts) {
    struct Case {
        int32_t type;
        const char* text;
    };
    const Case cases[] = {
        {MEDIA_SVR_TYPE_NONE, "None"}, {MEDIA_SVR_TYPE_BACKUP, "Backup server"},
        {MEDIA_SVR_TYPE_SYNC, "Sync server"}, {3, ""}, {-1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(tqGetMediaSvrTypeText(c.type).toUtf8(), c.text) << c.type;
}

// The media list defaults to empty and is moved into the record.
tqSimpleSvrInfo server(int64_t id, const char* name, int32_t online, int32_t type,
                       std::vector<tqSimpleMedia> medias = {}) {
    tqSimpleSvrInfo s;
    s.id = id;
    s.name = String::fromUtf8(name);
    s.online = online;
    s.type = type;
    s.medias = std::move(medias);
    return s;
}

// A group writes id, name, online and the kind's display text, then one member element per media
// in list order. The kind text comes from tqGetMediaSvrTypeText, so the unknown kind 3 gives
// <type/>.
TEST_F(MediaRecords, PickTreeXml) {
    // Each member's groupId comes from the media's own second constructor argument, not from the
    // server. Here it matches the server id only because the same value is passed to both.
    const std::vector<tqSimpleMedia> twoMedia = {
        tqSimpleMedia(5, 9000000000LL, String::fromUtf8("Disk <A> & B")),
        tqSimpleMedia(6, 9000000000LL, String::fromUtf8("Daten-Ü")),
    };
    struct Case {
        const char* what;
        tqSimpleSvrInfo server;
        std::string expected;
    };
    const Case cases[] = {
        {"defaults: no media, kind none", tqSimpleSvrInfo(),
         "<group><id>0</id><name/><online>0</online><type>None</type></group>"},
        {"online backup server with two media in list order",
         server(9000000000LL, "srv-東京 \"1\"", 1, MEDIA_SVR_TYPE_BACKUP, twoMedia),
         "<group><id>9000000000</id><name>srv-東京 \"1\"</name><online>1</online><type>Backup server</type>"
         "<member><id>5</id><groupId>9000000000</groupId><name>Disk &lt;A&gt; &amp; B</name></member>"
         "<member><id>6</id><groupId>9000000000</groupId><name>Daten-Ü</name></member></group>"},
        {"sync server", server(-2, "s", 0, MEDIA_SVR_TYPE_SYNC),
         "<group><id>-2</id><name>s</name><online>0</online><type>Sync server</type></group>"},
        {"unknown kind", server(1, "s", 1, 3),
         "<group><id>1</id><name>s</name><online>1</online><type/></group>"},
    };
    for (const Case& c : cases) EXPECT_EQ(xmlOf(c.server), c.expected) << c.what;

    // A default media writes zero ids and an empty name element.
    EXPECT_EQ(xmlOf(tqSimpleMedia()), "<member><id>0</id><groupId>0</groupId><name/></member>");
}

// A plain TEST: none of these default values needs the catalogue.
TEST(MediaRecordDefaults, RestoreServerAndCacheServerDefaults) {
    const tqRestoreSvrInfo restore;
    EXPECT_EQ(restore.port, 9903);
    EXPECT_TRUE(restore.isDefault);
    EXPECT_EQ(restore.status, 0);
    EXPECT_EQ(restore.osType, 0);
    EXPECT_EQ(restore.id, 0);
    EXPECT_TRUE(restore.hostName.isEmpty());

    const tqCacheTree cacheTree;
    // isCache tells the two tree kinds apart: it is set in a default cache tree's server record
    // and clear in a default media tree's.
    EXPECT_TRUE(cacheTree.cacheSvrInfo.isCache);
    EXPECT_EQ(cacheTree.cacheSvrInfo.bufferSvrId, 0);
    EXPECT_EQ(cacheTree.cacheSvrInfo.accountId, 0);
    EXPECT_TRUE(cacheTree.cacheSvrInfo.accountName.isEmpty());
    EXPECT_TRUE(cacheTree.medias.empty());

    const tqMediaTree mediaTree;
    EXPECT_FALSE(mediaTree.svrInfo.isCache);
    EXPECT_FALSE(mediaTree.svrInfo.isDefault);
    EXPECT_TRUE(mediaTree.medias.empty());
}

// tqCacheSvrInfo has its own accountId, which hides the one inherited from tqMediaSvrInfo.
// Unqualified accountId names the derived member, so the base member can only be reached through
// the qualified name.
tqCacheSvrInfo cacheServer() {
    tqCacheSvrInfo c;
    c.id = 1;
    c.tqMediaSvrInfo::accountId = 3;  // the owning account
    c.hostName = u"cache-1";
    c.machineCode = u"ABC";
    c.type = MEDIA_SVR_TYPE_BACKUP;
    c.bufferSvrId = 2;
    c.accountId = 4;  // the account served
    c.accountName = u"tenant";
    return c;
}

// The disk size of 8000000000 needs more than 32 bits, so the copy checks also cover a wide value.
tqMediaInfo medium(int64_t id, const char16_t* name) {
    tqMediaInfo m;
    m.id = id;
    m.mediaSvrId = 1;
    m.diskSize = 8000000000LL;
    m.name = name;
    m.storagePath = u"/data";
    return m;
}

// For a cache tree, setSvrId(7, 9) puts the first argument in bufferSvrId and the second in id.
// For a media tree, setSvrId(9) sets id. Every other member, and the copied media list, must be
// left as it was.
TEST(MediaTrees, ConstructorsCopyAndSetSvrIdChangesOnlyTheIds) {
    const std::vector<tqMediaInfo> medias = {medium(10, u"a"), medium(11, u"b")};

    tqCacheTree cache(cacheServer(), medias);
    cache.setSvrId(7, 9);
    EXPECT_EQ(cache.cacheSvrInfo.bufferSvrId, 7);
    EXPECT_EQ(cache.cacheSvrInfo.id, 9);
    // The two account ids stay apart and untouched.
    EXPECT_EQ(cache.cacheSvrInfo.tqMediaSvrInfo::accountId, 3);
    EXPECT_EQ(cache.cacheSvrInfo.accountId, 4);
    EXPECT_EQ(cache.cacheSvrInfo.accountName, String(u"tenant"));
    EXPECT_EQ(cache.cacheSvrInfo.hostName, String(u"cache-1"));
    EXPECT_TRUE(cache.cacheSvrInfo.isCache);
    ASSERT_EQ(cache.medias.size(), 2u);
    EXPECT_EQ(cache.medias[1].name, String(u"b"));
    EXPECT_EQ(cache.medias[1].diskSize, 8000000000LL);

    // The constructor that takes only the server leaves the media list empty and keeps the
    // server's bufferSvrId of 2.
    const tqCacheTree serverOnly(cacheServer());
    EXPECT_EQ(serverOnly.cacheSvrInfo.bufferSvrId, 2);
    EXPECT_TRUE(serverOnly.medias.empty());

    tqMediaSvrInfo info;
    info.id = 1;
    info.hostName = u"media-1";
    info.isDefault = true;
    tqMediaTree tree(info, medias);
    tree.setSvrId(9);
    EXPECT_EQ(tree.svrInfo.id, 9);
    EXPECT_EQ(tree.svrInfo.hostName, String(u"media-1"));
    EXPECT_TRUE(tree.svrInfo.isDefault);
    EXPECT_EQ(tree.medias.size(), 2u);
    EXPECT_TRUE(tqMediaTree(info).medias.empty());
}

}  // namespace
