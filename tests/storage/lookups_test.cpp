// Lookups of media servers and media.
#include <gtest/gtest.h>

#include <functional>

#include "kelvo_test/manager_db.h"
#include "relmap/exception.h"
#include "storage/media_manager.h"

namespace {

namespace kt = kelvo::test;
using cpp::lang::String;

// Before each test, registers a server named store-1 with machine code MC-S1 and one medium disk-a
// on it, and keeps both ids for the lookups.
class MediaLookups : public kt::ManagerTest {
protected:
    void SetUp() override {
        kt::ManagerTest::SetUp();
        server = kt::addMediaSvr(1, "store-1", "MC-S1");
        disk = kt::addMedia(server, "disk-a");
    }
    int64_t server = 0, disk = 0;
};

TEST_F(MediaLookups, FoundByIdNameAndMachineCode) {
    EXPECT_EQ(tqGetMediaSvrName(db, server).toUtf8(), "store-1");
    EXPECT_EQ(tqGetMediaSvrMachineCode(db, server).toUtf8(), "MC-S1");
    EXPECT_EQ(tqGetMediaSvrNameByMac(db, u"MC-S1").toUtf8(), "store-1");
    EXPECT_EQ(tqGetMediaName(db, disk).toUtf8(), "disk-a");
    EXPECT_EQ(tqGetMediaId(db, u"disk-a"), disk);
}

// A second MC-S1 server and a second disk-a on another server are added after the ones from SetUp,
// yet the lookups still give the ones made in SetUp.
TEST_F(MediaLookups, SeveralRowsGiveTheFirstById) {
    kt::addMediaSvr(1, "store-1b", "MC-S1");
    const int64_t otherServer = kt::addMediaSvr(1, "store-2", "MC-S2");
    kt::addMedia(otherServer, "disk-a");
    EXPECT_EQ(tqGetMediaSvrNameByMac(db, u"MC-S1").toUtf8(), "store-1");
    EXPECT_EQ(tqGetMediaId(db, u"disk-a"), disk);
}

// Ids one past the stored ones and the unknown name disk-b match no row, and each lookup reports
// IDS_FIND_MEDIA_ERROR, both then and once the tables are missing.
TEST_F(MediaLookups, AbsentOrFailing) {
    const std::vector<std::pair<const char*, std::function<void()>>> lookups = {
        {"server name", [&] { tqGetMediaSvrName(db, server + 1); }},
        {"machine code", [&] { tqGetMediaSvrMachineCode(db, server + 1); }},
        {"medium name", [&] { tqGetMediaName(db, disk + 1); }},
        {"medium id", [&] { tqGetMediaId(db, u"disk-b"); }},
    };
    for (const auto& l : lookups) {
        SCOPED_TRACE(l.first);
        kt::expectCatalogueError(l.second, u"IDS_FIND_MEDIA_ERROR");
    }
    // An unregistered machine has an empty name.
    EXPECT_EQ(tqGetMediaSvrNameByMac(db, u"MC-XX").toUtf8(), "");

    kt::MissingTable servers("t_media_svr");
    kt::MissingTable media("t_media");
    for (const auto& l : lookups) {
        SCOPED_TRACE(l.first);
        kt::expectCatalogueError(l.second, u"IDS_FIND_MEDIA_ERROR");
    }
    // The select by machine code passes the mapping layer's failure on.
    try {
        // Unlike the other four lookups, this one throws tqORMException with the error id the test
        // expects, instead of returning an empty name.
        tqGetMediaSvrNameByMac(db, u"MC-S1");
        ADD_FAILURE() << "no exception";
    } catch (const tqorm::tqORMException& e) {
        EXPECT_EQ(e.getErrorId(), 1146);
    }
}

}  // namespace
