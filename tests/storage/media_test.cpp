// The media of the media servers.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kelvo_test/own_server.h"
#include "kelvo_test/table_rows.h"
#include "media_fixture.h"
#include "relmap/database.h"
#include "relmap/exception.h"
#include "schema/media_tables.h"
#include "schema/schema_generator.h"

namespace {

using namespace media_test;
using cpp::lang::String;

// Builds a record for addMedia whose option 3 and sizes 1000, 500 and 400 differ from
// storeMedium's 5, 3000, 2000 and 1000, so a test can tell which values ended up in the row.
// freeSize drives the free-space check: 0 and -5 are refused, and 1 is accepted. id and mediaSvrId
// keep their defaults.
tqMediaInfo medium(const char* name, const char* path, int64_t freeSize = 500) {
    tqMediaInfo info;
    info.name = String::fromUtf8(name);
    info.storagePath = String::fromUtf8(path);
    info.option = 3;
    info.diskSize = 1000;
    info.freeSize = freeSize;
    info.dataSize = 400;
    return info;
}

// A stored medium with all its columns.
int64_t storeMedium(int64_t mediaSvrId, const char* name, const char* path) {
    // Writes the row straight into t_media, bypassing the manager, and returns its new id. The
    // report time 77 lets ByIdFailures show that a failed update left the row as it was.
    return kt::insertRow("t_media", {{"f_media_svr_id", static_cast<long long>(mediaSvrId)},
                                     {"f_name", name},
                                     {"f_storage_path", path},
                                     {"f_option", 5},
                                     {"f_disk_size", 3000LL},
                                     {"f_free_size", 2000LL},
                                     {"f_data_size", 1000LL},
                                     {"f_last_update_report", 77LL}});
}

// The record the reads give for storeMedium's row.
void expectStoredMedium(const tqMediaInfo& got, int64_t id, int64_t mediaSvrId, const char* name, const char* path) {
    // spareFlag has no column in storeMedium's row, yet every read is expected to give false for
    // it.
    EXPECT_EQ(got.id, id);
    EXPECT_EQ(got.mediaSvrId, mediaSvrId);
    EXPECT_EQ(got.name.toUtf8(), name);
    EXPECT_EQ(got.storagePath.toUtf8(), path);
    EXPECT_EQ(got.option, 5);
    EXPECT_EQ(got.diskSize, 3000);
    EXPECT_EQ(got.freeSize, 2000);
    EXPECT_EQ(got.dataSize, 1000);
    EXPECT_FALSE(got.spareFlag);
}

// kt::count answers with text, so it is parsed here to compare with before/after counts.
int64_t mediumCount() { return std::stoll(kt::count("t_media")); }

// The stored columns of the medium `id` a test writes, by name.
kt::NamedRow storedMedium(int64_t id) {
    // Reads eight columns as text, for kt::sameColumns against an expected kt::NamedRow; columns
    // missing from the expectation would not be compared.
    return kt::namedRow("t_media",
                        {"f_name", "f_storage_path", "f_option", "f_media_svr_id", "f_disk_size", "f_free_size",
                         "f_data_size", "f_last_update_report"},
                        "f_media_id = " + std::to_string(id));
}

// Used for failures that escape as tqORMException instead of a catalogue error. A call that
// returns normally is a failure, and any other exception type is not caught here.
void expectOrmError(const std::function<void()>& f, int errorId) {
    try {
        f();
        ADD_FAILURE() << "no exception";
    } catch (const tqorm::tqORMException& e) {
        EXPECT_EQ(e.getErrorId(), errorId) << e.toString().toUtf8();
    }
}

class Media : public MediaManagerTest {
protected:
    void SetUp() override {
        MediaManagerTest::SetUp();
        // Both servers belong to account 1. MC-S1 and MC-S2 are the machine codes that
        // ByMachineCodeAndPath looks up, and `other` shows that one server's media do not clash
        // with or leak into another's.
        server = kt::addMediaSvr(1, "store-1", "MC-S1");
        other = kt::addMediaSvr(1, "store-2", "MC-S2");
    }
    int64_t server = 0, other = 0;
};

// --- addMedia ---

TEST_F(Media, AddChecksPathThenNameThenFreeSpace) {
    // The stored medium that every case below clashes with on path, name or both.
    storeMedium(server, "disk-a", "/srv/a");
    struct Case {
        const char* name;
        const char* path;
        int64_t freeSize;
        const char16_t* key;  // null: accepted
    };
    // The cases show the order of checks. The first row clashes on path and name and has 0 free
    // space, yet it gets IDS_MEDIA_EXISTS, so the path is checked first. The third row clashes on
    // name and has 0 space, and gets the name key, so the name comes before the space. Only a
    // positive free size passes. The accepted row is last, so the row it stores cannot affect the
    // earlier cases.
    const Case cases[] = {
        {"disk-a", "/srv/a", 0, u"IDS_MEDIA_EXISTS"},  // path first, whatever else is wrong
        {"disk-new", "/srv/a", 500, u"IDS_MEDIA_EXISTS"},
        {"disk-a", "/srv/new", 0, u"IDS_MEDIA_NAME_EXISTS"},  // name before space
        {"disk-b", "/srv/b", 0, u"IDS_MEDIA_SAPCE_LACK"},
        {"disk-b", "/srv/b", -5, u"IDS_MEDIA_SAPCE_LACK"},
        {"disk-b", "/srv/b", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.path + " " + std::to_string(c.freeSize));
        // Counting before and after shows that a refused add writes no row at all.
        const int64_t before = mediumCount();
        if (c.key != nullptr) {
            kt::expectCatalogueError([&] { mgr->addMedia(server, medium(c.name, c.path, c.freeSize)); }, c.key);
            EXPECT_EQ(mediumCount(), before);
        } else {
            mgr->addMedia(server, medium(c.name, c.path, c.freeSize));
            EXPECT_EQ(mediumCount(), before + 1);
        }
    }
}

TEST_F(Media, AddAcceptsTheNameAndPathOfAnotherServersMedium) {
    storeMedium(other, "disk-a", "/srv/a");
    // Name and path only need to be unique among one server's media, not across servers.
    const int64_t id = mgr->addMedia(server, medium("disk-a", "/srv/a"));
    EXPECT_EQ(mediumColumn(id, "f_media_svr_id"), std::to_string(server));
}

TEST_F(Media, AddStoresTheGivenServerAndNoDataSize) {
    tqMediaInfo info = medium("disk-a", "/srv/a");
    info.mediaSvrId = other;
    // addMedia files the row under its server argument and ignores info.mediaSvrId. It also stores
    // 0 for both data size and last report, whatever the record holds (400 here).
    const int64_t id = mgr->addMedia(server, info);
    EXPECT_PRED_FORMAT2(kt::sameColumns, storedMedium(id),
                        (kt::NamedRow{{"f_name", "disk-a"},
                                      {"f_storage_path", "/srv/a"},
                                      {"f_option", "3"},
                                      {"f_media_svr_id", std::to_string(server)},
                                      {"f_disk_size", "1000"},
                                      {"f_free_size", "500"},
                                      {"f_data_size", "0"},
                                      {"f_last_update_report", "0"}}));
}

// A medium names a registered server: one of an id that no server has
// would be the medium of the server that takes the id next, whichever
// account registers it. Refused before anything is written, also where a
// medium of the id is already stored.
TEST_F(Media, AddRefusesAnIdThatNoServerHas) {
    // The fixture makes only a few servers, so an id 1000 past the last one is not registered.
    const int64_t unused = other + 1000;
    // This server is registered and then deleted, and a medium is left behind under its id. So a
    // stored medium does not make an id count as a server.
    const int64_t removed = kt::addMediaSvr(2, "store-3", "MC-S3");
    kt::exec("DELETE FROM t_media_svr WHERE f_media_svr_id = " + std::to_string(removed));
    storeMedium(removed, "disk-a", "/srv/a");
    const struct Case {
        const char* what;
        int64_t id;
    } cases[] = {{"an id no server has yet", unused}, {"the id of a removed server", removed}, {"0", 0}, {"-1", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int64_t before = mediumCount();
        kt::expectCatalogueError([&] { mgr->addMedia(c.id, medium("disk-b", "/srv/b")); }, u"IDS_MEDIASVR_NOT_EXISTS");
        EXPECT_EQ(mediumCount(), before);
    }

    // Another account's server registered under the unused id has no media.
    kt::insertRow("t_media_svr", {{"f_media_svr_id", static_cast<long long>(unused)},
                                  {"f_account_id", 2},
                                  {"f_host_name", "store-b"},
                                  {"f_machine_code", "MC-B"}});
    std::vector<tqMediaInfo> media;
    mgr->getMedias(unused, media);
    EXPECT_TRUE(media.empty());
    // Any registered server takes media, of any account.
    EXPECT_EQ(mediumColumn(mgr->addMedia(unused, medium("disk-b", "/srv/b")), "f_media_svr_id"),
              std::to_string(unused));
}

TEST_F(Media, AddFailures) {
    // A 51-character name and a 256-character path (a slash plus 255) each give
    // IDS_ADD_MEDIAS_ERROR instead of being cut short.
    kt::expectCatalogueError([&] { mgr->addMedia(server, medium(std::string(51, 'n').c_str(), "/srv/a")); },
                             u"IDS_ADD_MEDIAS_ERROR");
    kt::expectCatalogueError([&] { mgr->addMedia(server, medium("disk-a", ("/" + std::string(255, 'p')).c_str())); },
                             u"IDS_ADD_MEDIAS_ERROR");
    {
        // The block keeps the failing INSERT to this one call. That failure escapes as an ORM
        // exception with id 1644, not as a catalogue key.
        kt::FailingStatement failing("t_media", "INSERT", "TRUE");
        expectOrmError([&] { mgr->addMedia(server, medium("disk-a", "/srv/a")); }, 1644);
    }
    {
        // Without the server table, the server lookup itself fails. This is reported as the add
        // error, not as "server does not exist".
        kt::MissingTable missing("t_media_svr");
        kt::expectCatalogueError([&] { mgr->addMedia(server, medium("disk-a", "/srv/a")); }, u"IDS_ADD_MEDIAS_ERROR");
    }
    // None of the failures above stored anything.
    EXPECT_EQ(mediumCount(), 0);
}

// --- One medium by id ---

TEST_F(Media, ReadUpdateAndDeleteById) {
    const int64_t id = storeMedium(server, "disk-a", "/srv/a");
    // The read gives back every column storeMedium wrote.
    expectStoredMedium(mgr->getMediaInfoById(id), id, server, "disk-a", "/srv/a");

    // Only the sizes and the report time change.
    tqMediaInfo info = medium("renamed", "/srv/elsewhere");
    info.id = id;
    info.mediaSvrId = other;
    info.option = 9;
    mgr->updateMediaInfo(info, 123456789);
    EXPECT_PRED_FORMAT2(kt::sameColumns, storedMedium(id),
                        (kt::NamedRow{{"f_name", "disk-a"},
                                      {"f_storage_path", "/srv/a"},
                                      {"f_option", "5"},
                                      {"f_media_svr_id", std::to_string(server)},
                                      {"f_disk_size", "1000"},
                                      {"f_free_size", "500"},
                                      {"f_data_size", "400"},
                                      {"f_last_update_report", "123456789"}}));

    mgr->delMedia(id);
    EXPECT_EQ(mediumCount(), 0);
}

// Only one row exists, so id + 1 names no medium. Read, update and delete all refuse it with
// IDS_MEDIA_NOT_EXISTS.
TEST_F(Media, ByIdFailures) {
    const int64_t id = storeMedium(server, "disk-a", "/srv/a");
    tqMediaInfo absent = medium("disk-x", "/srv/x");
    absent.id = id + 1;
    const std::vector<std::pair<const char*, std::function<void()>>> ops = {
        {"read", [&] { mgr->getMediaInfoById(id + 1); }},
        {"update", [&] { mgr->updateMediaInfo(absent, 1); }},
        {"delete", [&] { mgr->delMedia(id + 1); }},
    };
    for (const auto& op : ops) {
        SCOPED_TRACE(op.first);
        kt::expectCatalogueError(op.second, u"IDS_MEDIA_NOT_EXISTS");
    }

    tqMediaInfo present = medium("disk-a", "/srv/a");
    present.id = id;
    {
        // When the statement fails on a present row, each call gets its own key rather than the
        // not-found one.
        kt::FailingStatement failing("t_media", "UPDATE", "TRUE");
        kt::expectCatalogueError([&] { mgr->updateMediaInfo(present, 1); }, u"IDS_UPDATE_MEDIA_INFO_ERROR");
    }
    {
        kt::FailingStatement failing("t_media", "DELETE", "TRUE");
        kt::expectCatalogueError([&] { mgr->delMedia(id); }, u"IDS_DEL_MEDIA_ERROR");
    }
    // The report time is still storeMedium's 77, so the failed update changed nothing. The failed
    // delete also left the row in place.
    EXPECT_EQ(mediumColumn(id, "f_last_update_report"), "77");

    // Without the table, all three by-id calls still answer "not exists". A read failure is
    // reported as an absent medium here, unlike getMediaCount below.
    kt::MissingTable missing("t_media");
    for (const auto& op : ops) {
        SCOPED_TRACE(op.first);
        kt::expectCatalogueError(op.second, u"IDS_MEDIA_NOT_EXISTS");
    }
}

// --- Media of a server ---

TEST_F(Media, MediaOfAServer) {
    // The other server's medium sits between a and b, so the list must skip it and keep a before
    // b.
    const int64_t a = storeMedium(server, "disk-a", "/srv/a");
    storeMedium(other, "disk-o", "/srv/o");
    const int64_t b = storeMedium(server, "disk-b", "/srv/b");

    // medias starts with two default entries. getMedias clears it first, so exactly two elements
    // means only the stored rows.
    std::vector<tqMediaInfo> medias(2);  // emptied first
    mgr->getMedias(server, medias);
    ASSERT_EQ(medias.size(), 2u);
    expectStoredMedium(medias[0], a, server, "disk-a", "/srv/a");
    expectStoredMedium(medias[1], b, server, "disk-b", "/srv/b");

    // getMediaPath appends to what the caller passed and keeps "kept" at the front.
    std::vector<String> paths{u"kept"};  // appended to
    mgr->getMediaPath(server, paths);
    EXPECT_EQ(paths, (std::vector<String>{u"kept", u"/srv/a", u"/srv/b"}));

    EXPECT_EQ(mgr->getMediaCount(server), 2);

    // A server without media.
    const int64_t empty = kt::addMediaSvr(1, "store-3", "MC-S3");
    // With no media, getMedias leaves an empty vector and getMediaPath leaves the three existing
    // paths alone.
    mgr->getMedias(empty, medias);
    EXPECT_TRUE(medias.empty());
    mgr->getMediaPath(empty, paths);
    EXPECT_EQ(paths.size(), 3u);
    EXPECT_EQ(mgr->getMediaCount(empty), 0);
}

TEST_F(Media, MediaOfAServerFailures) {
    storeMedium(server, "disk-a", "/srv/a");
    kt::MissingTable missing("t_media");

    // Even when the read fails, getMedias clears the vector before raising. getMediaPath instead
    // raises ORM error 1146 and leaves the caller's paths untouched.
    std::vector<tqMediaInfo> medias(1);
    kt::expectCatalogueError([&] { mgr->getMedias(server, medias); }, u"IDS_GET_MEDIAS_ERROR");
    EXPECT_TRUE(medias.empty());

    std::vector<String> paths{u"kept"};
    expectOrmError([&] { mgr->getMediaPath(server, paths); }, 1146);
    EXPECT_EQ(paths, (std::vector<String>{u"kept"}));

    // A failure is never "no media".
    kt::expectCatalogueError([&] { mgr->getMediaCount(server); }, u"IDS_GET_MEDIA_COUNT_ERROR");
}

// --- By machine code and path ---

TEST_F(Media, ByMachineCodeAndPath) {
    const int64_t a = storeMedium(server, "disk-a", "/srv/a");
    // Two media share /srv/a on MC-S1. Both lookups must answer with the lower id, a.
    storeMedium(server, "disk-a2", "/srv/a");  // same path, higher id
    storeMedium(other, "disk-o", "/srv/o");
    // This medium's server id is unregistered, so no machine code can reach it.
    storeMedium(other + 100, "disk-u", "/srv/u");  // on no registered server

    // The two take machine code and path in opposite orders.
    expectStoredMedium(mgr->getMediaInfoByMacAndPath(u"MC-S1", u"/srv/a"), a, server, "disk-a", "/srv/a");
    EXPECT_EQ(mgr->getMediaIDByPath(u"/srv/a", u"MC-S1"), a);

    // These pairs mean: a path that is only on the other server, a path with another server's
    // code, an unknown code, and a path stored only under the unregistered id.
    const std::vector<std::pair<const char*, const char*>> absent = {
        {"MC-S1", "/srv/o"}, {"MC-S2", "/srv/a"}, {"MC-XX", "/srv/u"}, {"MC-S1", "/srv/u"}};
    for (const auto& a2 : absent) {
        SCOPED_TRACE(std::string(a2.first) + " " + a2.second);
        const String code = String::fromUtf8(a2.first), path = String::fromUtf8(a2.second);
        kt::expectCatalogueError([&] { mgr->getMediaInfoByMacAndPath(code, path); }, u"IDS_MEDIA_NOT_EXISTS");
        kt::expectCatalogueError([&] { mgr->getMediaIDByPath(path, code); }, u"IDS_MEDIA_NOT_EXISTS");
    }

    // Without the table, both lookups let ORM error 1146 escape instead of answering "not exists".
    kt::MissingTable missing("t_media");
    expectOrmError([&] { mgr->getMediaInfoByMacAndPath(u"MC-S1", u"/srv/a"); }, 1146);
    expectOrmError([&] { mgr->getMediaIDByPath(u"/srv/a", u"MC-S1"); }, 1146);
}

// --- The count when the database server is gone ---

// The process's database and the manager on another connection for a while;
// afterwards the next test's fixture makes the usual database again.
class ManagerOn {
public:
    // Deletes the manager singleton before the database singleton, then builds a new database for
    // `connection` and a manager on top of it. Every ManagerOn replaces whatever pair existed
    // before it.
    explicit ManagerOn(const std::string& connection) {
        tqMediaDBManager::delInstance();
        tqorm::tqDatabase::deleteInstance();
        database = tqorm::tqDatabase::createInstance(u"mysql", String::fromUtf8(connection));
        manager = tqMediaDBManager::createInstance(database);
    }
    // Tears down in the same order. The next test's fixture recreates the usual database.
    ~ManagerOn() {
        tqMediaDBManager::delInstance();
        tqorm::tqDatabase::deleteInstance();
    }
    // A copy would delete the singletons a second time.
    ManagerOn(const ManagerOn&) = delete;
    ManagerOn& operator=(const ManagerOn&) = delete;

    // Both pointers come from the singletons' createInstance and are freed only through
    // delInstance and deleteInstance.
    tqorm::tqDatabase* database = nullptr;
    tqMediaDBManager* manager = nullptr;
};

TEST_F(Media, CountWithTheDatabaseServerStoppedRaises) {
    kt::OwnServer own("kelvo-media");
    { ManagerOn(own.connectionText()).database->execute(u"CREATE DATABASE kelvo_media", nullptr); }
    ManagerOn on(own.connectionText() + ",database=kelvo_media");
    const tqorm::tqTMedia media;
    // Only t_media is created, from the schema generator's statement, so an empty table counts as
    // 0.
    on.database->execute(kelvo::schema::createStatement(media), nullptr);
    EXPECT_EQ(on.manager->getMediaCount(server), 0);

    own.stop();
    // Once the server is stopped, the count raises IDS_GET_MEDIA_COUNT_ERROR instead of answering
    // 0.
    kt::expectCatalogueError([&] { on.manager->getMediaCount(server); }, u"IDS_GET_MEDIA_COUNT_ERROR");
}

}  // namespace
