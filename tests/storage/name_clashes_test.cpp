// Names of tape sets, media and media servers compared as the database
// compares them: a name that differs from a stored one only by a trailing
// blank, letter case or an accent is taken, and refused by every writer
// that checks it; an edit may still respell its own row's name.
#include <gtest/gtest.h>

#include <typeinfo>

#include "kelvo_test/name_clashes.h"
#include "media_fixture.h"
#include "storage/tape_manager.h"

namespace {

using namespace media_test;
using cpp::lang::String;

tqTapeSetInfo tapeSet(const String& name, int64_t id = 0) {
    tqTapeSetInfo set;
    set.id = id;
    set.name = name;
    set.libProductId = u"LIB-1";
    return set;
}

tqMediaInfo medium(const String& name) {
    tqMediaInfo info;
    info.name = name;
    info.storagePath = u"/other/path";
    info.diskSize = 100;
    info.freeSize = 50;
    return info;
}

// A tape set, a medium and a media server named "Nightly", and a tape set
// and a media server "daily" to rename.
class StorageNameClashes : public MediaManagerTestWith<tqTapeDBManager> {
protected:
    void SetUp() override {
        MediaManagerTestWith::SetUp();
        tapes = the<tqTapeDBManager>();
        tapes->insertTapeSet(tapeSet(String::fromUtf8(kt::kStoredName)));
        tapes->insertTapeSet(tapeSet(u"daily"));
        dailySet = std::stoll(kt::scalar("SELECT f_set_id FROM t_tape_set WHERE f_set_name = 'daily'"));
        mgr->updateMediaSvr(serverReport(kt::kStoredName, "MC-N"));
        dailyServer = mgr->updateMediaSvr(serverReport("daily", "MC-D"));
        kt::insertRow("t_media", {{"f_media_svr_id", static_cast<long long>(dailyServer)},
                                  {"f_name", kt::kStoredName},
                                  {"f_storage_path", "/nightly"}});
    }
    // The daily server's report under another host name.
    static tqMediaSvrInfo dailyRenamed(const String& hostName) {
        tqMediaSvrInfo info = serverReport("daily", "MC-D");
        info.hostName = hostName;
        return info;
    }

    tqTapeDBManager* tapes = nullptr;
    int64_t dailySet = 0, dailyServer = 0;
};

// A tape set's refusal is a plain exception with its own text.
void expectSetNameTaken(const std::function<void()>& call) {
    try {
        call();
        ADD_FAILURE() << "no exception";
    } catch (const cpp::lang::Exception& e) {
        EXPECT_EQ(typeid(e), typeid(cpp::lang::Exception)) << e.toString().toUtf8();
        EXPECT_EQ(e.getMessage().toUtf8(), "this name of tape set is already exist!");
    }
}

TEST_F(StorageNameClashes, EveryWriterRefusesANameTheDatabaseTakesForAStoredOne) {
    kt::expectNameClashesRefused({
        {"insertTapeSet", [&](const String& name) { tapes->insertTapeSet(tapeSet(name)); }, expectSetNameTaken,
         {"t_tape_set", "t_tape_slot"}},
        {"updateTapeSet", [&](const String& name) { tapes->updateTapeSet(tapeSet(name, dailySet)); },
         expectSetNameTaken, {"t_tape_set", "t_tape_slot"}},
        {"addMedia", [&](const String& name) { mgr->addMedia(dailyServer, medium(name)); },
         kt::refusedWith(u"IDS_MEDIA_NAME_EXISTS"), {"t_media"}},
        {"updateMediaSvr", [&](const String& name) { mgr->updateMediaSvr(dailyRenamed(name)); },
         kt::refusedWith(u"IDS_UPDATE_MEDIA_SVR_NAME_EXIST"), {"t_media_svr"}},
    });
}

TEST_F(StorageNameClashes, AnEditMayRespellItsOwnName) {
    for (const char16_t* name : {u"daily ", u"DAILY", u"d\u00e4ily"}) {
        SCOPED_TRACE(String(name).toUtf8());
        tapes->updateTapeSet(tapeSet(name, dailySet));
        EXPECT_EQ(kt::scalar("SELECT f_set_name FROM t_tape_set WHERE f_set_id = " + std::to_string(dailySet)),
                  String(name).toUtf8());
        EXPECT_EQ(mgr->updateMediaSvr(dailyRenamed(name)), dailyServer);
        EXPECT_EQ(serverColumn(dailyServer, "f_host_name"), String(name).toUtf8());
    }
}

}  // namespace
