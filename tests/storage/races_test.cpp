// Two requests at once: registrations by machine code, names that must be
// new, and deletions racing the writes that name the row deleted must end
// as if the requests had run one after the other.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/library.h"
#include "jobs/media_sync_manager.h"
#include "jobs/rt_job_manager.h"
#include "kelvo_test/manager_db.h"
#include "kelvo_test/races.h"
#include "media_fixture.h"
#include "server_rows.h"
#include "storage/device_manager.h"
#include "storage/restore_svr_manager.h"
#include "storage/share_manager.h"
#include "storage/tape_manager.h"

namespace {

namespace kt = kelvo::test;
using cpp::lang::String;
using kt::s;

// Rounds per case: each releases its requests together on fresh names.
constexpr int kRounds = 10;
// Requests released together in each round of OneNameAtOnceEndsWithOneRow, and the stride that
// keeps per-thread names apart across rounds: with round * kThreads + t, round 0 uses indexes 0 to
// 7 and round 1 uses 8 to 15, so no name repeats.
constexpr int kThreads = 8;
// Rounds for the deletion cases, which each race two requests (a deletion and a write), so more
// rounds are run to meet both orders.
constexpr int kPairRounds = 20;

// Converts a UTF-8 std::string into the library's String, which the manager info structs take.
String text(const std::string& utf8) { return String::fromUtf8(utf8); }
// A name of round `round`, e.g. named("MC", 3) = "MC-3".
std::string named(const std::string& stem, int round) { return stem + "-" + std::to_string(round); }

// The tape manager's refusals are plain texts, not catalogue keys.
bool refusedWithText(const kt::RaceEnd& end, const std::string& message) {
    // Only a refused end counts, and its message must equal the text exactly, with no substring or
    // key lookup.
    return !end.answered && end.message == message;
}

void expectNoLockError(const std::vector<kt::RaceEnd>& ends) {
    // Checked for each end on its own, whatever else the case expects; describe prints every end
    // of the round so a failure shows the whole race.
    for (const kt::RaceEnd& end : ends) EXPECT_FALSE(end.lockError) << kt::describe(ends);
}

// Every request for one name at once: exactly one answers, every other is
// refused as `refused` says.
void expectOneWinner(const std::vector<kt::RaceEnd>& ends, const std::function<bool(const kt::RaceEnd&)>& refused) {
    // Counts the answered ends and holds every other end to the case's refusal rule, so an
    // unexpected error in a loser fails the check as well.
    int answered = 0;
    for (const kt::RaceEnd& end : ends) {
        if (end.answered) {
            ++answered;
        } else {
            EXPECT_TRUE(refused(end)) << kt::describe(ends);
        }
    }
    // Zero means every request was refused; two or more means several requests passed the
    // duplicate check before any of them wrote.
    EXPECT_EQ(answered, 1) << kt::describe(ends);
    // A lock error fails the case even when the count and the refusals are right.
    expectNoLockError(ends);
}
std::function<bool(const kt::RaceEnd&)> byKey(const char16_t* key) {
    // The key is kept as a pointer; the callers pass u"..." literals, which live for the whole
    // program.
    return [key](const kt::RaceEnd& end) { return end.refusedWith(key); };
}
std::function<bool(const kt::RaceEnd&)> byText(const std::string& message) {
    // The message is captured by value, because the predicate is called after the caller's
    // argument is gone.
    return [message](const kt::RaceEnd& end) { return refusedWithText(end, message); };
}

// Every request answered (a registration: the first inserts, the others find
// the row and update it).
void expectAllAnswered(const std::vector<kt::RaceEnd>& ends) {
    // Used for registrations, where a request that finds the row updates it instead of being
    // refused.
    for (const kt::RaceEnd& end : ends) EXPECT_TRUE(end.answered) << kt::describe(ends);
    expectNoLockError(ends);
}

// The fixture holds the device, restore server, tape, media sync and share managers; mgr is the
// media manager used by the media cases.
class Races : public media_test::MediaManagerTestWith<tqDeviceDBManager, tqRestoreSvrDBManager, tqTapeDBManager,
                                                       tqMediaSyncDBManager, tqShareDBManager> {
protected:
    void SetUp() override {
        // The base set-up runs first; the account and user are then made on top of the state it
        // prepares.
        MediaManagerTestWith::SetUp();
        // Every report() and the synchronisation job are stamped with this account, so rows of one
        // case share one owner.
        account = kt::addAccount("alpha");
        user = kt::addUser(account, "ann");
    }
    void TearDown() override {
        // tqRTJobDBManager is not among the fixture's managers, so its instance is dropped here
        // before the base tear-down runs.
        tqRTJobDBManager::delInstance();
        MediaManagerTestWith::TearDown();
    }

    // Takes the base server report for this host name and machine code and sets the fixture's
    // account on it.
    tqMediaSvrInfo report(const std::string& hostName, const std::string& machineCode) const {
        tqMediaSvrInfo info = media_test::serverReport(hostName.c_str(), machineCode.c_str());
        info.accountId = account;
        return info;
    }

    // One case of requests on one name at once: `setup` writes what round
    // `round` stands on, `body` is request `thread`'s, `check` looks at the
    // ends and the rows.
    struct Case {
        // Name of the case; run adds it, with the round number, to every failure message.
        std::string name;
        // Writes the rows a round depends on before any request starts; it may be null, and run
        // checks for that.
        std::function<void(int round)> setup;
        // The request of thread `thread`; it reports only through its RaceEnd or through the
        // shared vectors, each indexed by thread.
        std::function<void(int round, int thread)> body;
        // Called after every request of the round has ended; the pair cases read ends[t] as the
        // end of request t.
        std::function<void(int round, const std::vector<kt::RaceEnd>& ends)> check;
    };

    // Each round runs setup, then releases all requests at once, then checks. Because setup ends
    // before the race starts, the rows it makes are there for every request.
    void run(const Case& c, int threads, int rounds) {
        for (int round = 0; round < rounds; ++round) {
            SCOPED_TRACE(c.name + ", round " + std::to_string(round));
            if (c.setup) c.setup(round);
            // The body gets the round by reference; raceTogether returns only after every thread
            // has ended, so the check sees the final rows.
            const std::vector<kt::RaceEnd> ends = kt::raceTogether(threads, [&](int t) { c.body(round, t); });
            c.check(round, ends);
        }
    }

    // The ids of the account and user made in SetUp; they are zero until then.
    int64_t account = 0;
    int64_t user = 0;
};

// The where clause is raw SQL, put together by the callers from quoted() values or id numbers.
int64_t rows(const std::string& table, const std::string& where) { return server_rows::rowCount(table, where); }
// Adds single quotes and no escaping: quoted("MC-3") gives 'MC-3'. The names built in this file
// contain no quote.
std::string quoted(const std::string& value) { return "'" + value + "'"; }

// The tape set info used by insertTapeSet and updateTapeSet; only the name and the library's
// product id change between calls.
tqTapeSetInfo tapeSet(const std::string& name, const std::string& lib) {
    tqTapeSetInfo set;
    set.name = text(name);
    set.prefix = u"W";
    set.libProductId = text(lib);
    set.clientIp = u"10.0.0.7";
    set.createTime = 1000;
    set.modifyTime = 2000;
    set.appendLimit = 30;
    set.overwriteLimit = 60;
    return set;
}

// Inserts the library row directly rather than through the manager. The drive, slot and tape set
// cases need an existing library to name by product id. Returns the new row id.
int64_t addLibrary(const std::string& productId) {
    return kt::insertRow("t_tape_library_info", {{"f_lib_dev_ip", "10.0.0.9"},
                                                 {"f_lib_chg_time", 1},
                                                 {"f_lib_dev_name", "changer"},
                                                 {"f_lib_changer", "/dev/sch0"},
                                                 {"f_lib_product_id", productId},
                                                 {"f_lib_type", 1},
                                                 {"f_lib_vendor", "vendor"},
                                                 {"f_lib_drive_no", 2},
                                                 {"f_lib_slot_no", 8}});
}

// Inserts a set row directly, so the setup never goes through insertTapeSet's name check, which
// the race itself is testing.
int64_t addTapeSetRow(const std::string& name, const std::string& lib) {
    return kt::insertRow("t_tape_set", {{"f_set_name", name},
                                        {"f_set_prefix", "W"},
                                        {"f_client_ip", "10.0.0.7"},
                                        {"f_lib_product_id", lib},
                                        {"f_set_create_time", 1},
                                        {"f_set_modify_time", 1},
                                        {"f_set_appe_limit", 1},
                                        {"f_set_ovwrite_limit", 1},
                                        {"f_set_block_size", 9}});
}

// The slot is tied to its set by name, which is why the rename and delete cases count slots by
// f_set_name.
void addSlot(const std::string& lib, int slotNo, const std::string& setName) {
    kt::insertRow("t_tape_slot", {{"f_lib_product_id", lib},
                                  {"f_slot_libid", slotNo},
                                  {"f_set_name", setName},
                                  {"f_slot_has_tape", 0},
                                  {"f_slot_iodoor", 1},
                                  {"f_slot_barcode", "B" + std::to_string(slotNo)}});
}

// Requests for one machine code, one name or one folder at once.
TEST_F(Races, OneNameAtOnceEndsWithOneRow) {
    // Per-thread results: each request writes only its own index, so the threads never write the
    // same element.
    std::vector<int64_t> ids(kThreads);
    std::vector<int64_t> bindings(kThreads);
    // One flag per request, set when addRestoreSvrInfo reports a new row; flagged() counts the set
    // ones.
    kt::RequestFlags isNew(kThreads);
    std::vector<int64_t> sets(kThreads);
    // Written by a case's setup and read by its requests and its check in the same round.
    int64_t server = 0;

    const std::vector<Case> cases = {
        {"media server registered by one machine code", nullptr,
         [&](int round, int t) { ids[t] = mgr->updateMediaSvr(report("host", named("MC", round))); },
         [&](int round, const std::vector<kt::RaceEnd>& ends) {
             expectAllAnswered(ends);
             EXPECT_EQ(rows("t_media_svr", "f_machine_code = " + quoted(named("MC", round))), 1);
             // The requests that found the row must name the same server the first one inserted.
             for (int64_t id : ids) EXPECT_EQ(id, ids[0]);
         }},
        {"cache server registered by one machine code", nullptr,
         [&](int round, int t) {
             tqCacheSvrInfo info;
             // Copies the report into the tqMediaSvrInfo base of the cache info, leaving the cache
             // fields as they are.
             static_cast<tqMediaSvrInfo&>(info) = report("cache", named("CACHE", round));
             info.isCache = true;
             // tqCacheSvrInfo has an accountId of its own besides the base one; the base copy
             // already carries the account from report().
             info.tqCacheSvrInfo::accountId = account;
             mgr->updateCacheSvr(info, bindings[t], ids[t]);
         },
         [&](int round, const std::vector<kt::RaceEnd>& ends) {
             expectAllAnswered(ends);
             EXPECT_EQ(rows("t_media_svr", "f_machine_code = " + quoted(named("CACHE", round))), 1);
             // A single binding row for the shared server shows that the losers reused the binding
             // instead of adding their own.
             EXPECT_EQ(rows("t_buffer_svr", "f_media_svr_id = " + s(ids[0])), 1);
             for (int t = 0; t < kThreads; ++t) {
                 EXPECT_EQ(ids[t], ids[0]);
                 EXPECT_EQ(bindings[t], bindings[0]);
             }
         }},
        {"media servers renamed to one host name",
         [&](int round) {
             for (int t = 0; t < kThreads; ++t) {
                 // Each thread gets its own server in this round, e.g. round 1, thread 2 gives
                 // "old-10" with machine code "RN-10".
                 kt::addMediaSvr(account, named("old", round * kThreads + t), named("RN", round * kThreads + t));
             }
         },
         [&](int round, int t) {
             // Each request renames its own server to the one host name of the round, so only the
             // first rename can keep it.
             mgr->updateMediaSvr(report(named("same", round), named("RN", round * kThreads + t)));
         },
         [&](int round, const std::vector<kt::RaceEnd>& ends) {
             // Losers must be refused with the name-exists key, not with a lock error or a
             // different failure.
             expectOneWinner(ends, byKey(u"IDS_UPDATE_MEDIA_SVR_NAME_EXIST"));
             EXPECT_EQ(rows("t_media_svr", "f_host_name = " + quoted(named("same", round))), 1);
         }},
        {"medium added twice to one server",
         [&](int round) { server = kt::addMediaSvr(account, named("m", round), named("MM", round)); },
         [&](int round, int) {
             // Every thread adds the same medium name and path to one server, so each request
             // after the first meets the existing medium.
             tqMediaInfo medium;
             medium.name = text(named("disk", round));
             medium.storagePath = text("/data/" + named("disk", round));
             medium.freeSize = 100;
             mgr->addMedia(server, medium);
         },
         [&](int, const std::vector<kt::RaceEnd>& ends) {
             expectOneWinner(ends, byKey(u"IDS_MEDIA_EXISTS"));
             // Counted by server, so a second medium under any name would show here too.
             EXPECT_EQ(rows("t_media", "f_media_svr_id = " + s(server)), 1);
         }},
        {"device added by one machine code", nullptr,
         [&](int round, int) {
             tqDeviceInfo info;
             // One machine code per round for every thread; the host name and IP play no part in
             // the clash.
             info.machineCode = text(named("DEV", round));
             info.hostName = u"nas";
             info.ip = u"10.0.0.5";
             the<tqDeviceDBManager>()->addDevice(info, u"pw");
         },
         [&](int round, const std::vector<kt::RaceEnd>& ends) {
             expectOneWinner(ends, byKey(u"IDS_DEVICE_EXIST"));
             EXPECT_EQ(rows("t_nas_device", "f_machine_code = " + quoted(named("DEV", round))), 1);
         }},
        {"restore server registered by one machine code", nullptr,
         [&](int round, int t) {
             // The returned flag tells whether this call inserted the row; it is stored per thread
             // for the check.
             isNew[t] = the<tqRestoreSvrDBManager>()->addRestoreSvrInfo(text(named("RS", round)), u"rs", u"10.0.0.1",
                                                                        u"203.0.113.1", 9903,
                                                                        cpp::system::OS_LINUX, u"1.0");
         },
         [&](int round, const std::vector<kt::RaceEnd>& ends) {
             expectAllAnswered(ends);
             EXPECT_EQ(rows("t_restore_svr", "f_machine_code = " + quoted(named("RS", round))), 1);
             // All requests are answered, but only one may report that it made the row.
             EXPECT_EQ(kt::flagged(isNew), 1);
         }},
        {"tape library added by one product id", nullptr,
         [&](int round, int) {
             tqTapeLibInfo lib;
             // Every thread uses the round's product id; the device name is the same in all.
             lib.productId = text(named("LIB", round));
             lib.devName = u"changer";
             the<tqTapeDBManager>()->insertTapeLibrary(lib);
         },
         [&](int round, const std::vector<kt::RaceEnd>& ends) {
             expectOneWinner(ends, byKey(u"IDS_TAPE_LIBRARY_ALREADY_EXIST"));
             EXPECT_EQ(rows("t_tape_library_info", "f_lib_product_id = " + quoted(named("LIB", round))), 1);
         }},
        {"drive added by one path", [&](int round) { addLibrary(named("DLIB", round)); },
         [&](int round, int t) {
             // Each thread has its own drive number but all share one path, so the clash being
             // tested is the path within the library.
             tqTapeDriverInfo drive;
             drive.libProductId = text(named("DLIB", round));
             drive.driveNo = String::toString(t);
             drive.drivePath = u"/dev/nst0";
             the<tqTapeDBManager>()->insertTapeLibraryDrives(drive);
         },
         [&](int round, const std::vector<kt::RaceEnd>& ends) {
             // The tape manager refuses with plain text here, hence byText instead of a key.
             expectOneWinner(ends, byText("the drive already exist"));
             EXPECT_EQ(rows("t_tape_drive", "f_lib_product_id = " + quoted(named("DLIB", round))), 1);
         }},
        {"slot added by one number", [&](int round) { addLibrary(named("SLIB", round)); },
         [&](int round, int) {
             tqSlotInfo slot;
             slot.libProductId = text(named("SLIB", round));
             // Every thread asks for slot 4 of the round's library.
             slot.slotNo = u"4";
             the<tqTapeDBManager>()->insertTapeLibrarySlot(slot);
         },
         [&](int round, const std::vector<kt::RaceEnd>& ends) {
             expectOneWinner(ends, byText("the slot already exist"));
             EXPECT_EQ(rows("t_tape_slot", "f_lib_product_id = " + quoted(named("SLIB", round))), 1);
         }},
        {"tape set added by one name", [&](int round) { addLibrary(named("TLIB", round)); },
         [&](int round, int) {
             // Same set name and library in every thread; the library is the one made in this
             // round's setup.
             the<tqTapeDBManager>()->insertTapeSet(tapeSet(named("set", round), named("TLIB", round)));
         },
         [&](int round, const std::vector<kt::RaceEnd>& ends) {
             expectOneWinner(ends, byText("this name of tape set is already exist!"));
             EXPECT_EQ(rows("t_tape_set", "f_set_name = " + quoted(named("set", round))), 1);
         }},
        {"tape sets renamed to one name",
         [&](int round) {
             addLibrary(named("RLIB", round));
             for (int t = 0; t < kThreads; ++t) {
                 // One set per thread, each under its own name in the shared library, and each id
                 // is kept so thread t renames its own set.
                 sets[t] = addTapeSetRow(named("own", round * kThreads + t), named("RLIB", round));
             }
         },
         [&](int round, int t) {
             tqTapeSetInfo set = tapeSet(named("renamed", round), named("RLIB", round));
             // The id picks the row to update; the name is the contested value.
             set.id = sets[t];
             the<tqTapeDBManager>()->updateTapeSet(set);
         },
         [&](int round, const std::vector<kt::RaceEnd>& ends) {
             // Same text as the insert case: a rename onto a taken name is refused with the
             // insert's message.
             expectOneWinner(ends, byText("this name of tape set is already exist!"));
             EXPECT_EQ(rows("t_tape_set", "f_set_name = " + quoted(named("renamed", round))), 1);
         }},
    };
    // Each case runs kRounds rounds of kThreads requests on names that are new in each round.
    for (const Case& c : cases) run(c, kThreads, kRounds);
}

// A crowd of requests at once, as after a restart of the console service:
// requests of distinct names, or of distinct owners, must all be answered;
// requests of one name give one row, and every loser its own answer.
TEST_F(Races, ACrowdMeetsOnlyOnOneName) {
    // Crowd size comes from kt; every per-request vector below is sized by it.
    const int crowd = kt::kCrowd;
    // Per request: an owner (account, server, library or device) of the
    // round, and what the request answered.
    std::vector<int64_t> owners(crowd), ids(crowd), bindings(crowd);
    kt::RequestFlags isNew(crowd);
    // Name of request t in round round, e.g. crowdName("tenant", 2, 5) = "tenant-2-5".
    const auto crowdName = [](const std::string& stem, int round, int t) {
        return stem + "-" + std::to_string(round) + "-" + std::to_string(t);
    };
    const auto ofRound = [](const std::string& column, const std::string& stem, int round) {
        // Matches only one round's names, e.g. ofRound("f_machine_code", "DEV", 1) gives
        // f_machine_code LIKE 'DEV-1-%', which "DEV-10-3" fails because "0" follows "DEV-1".
        return column + " LIKE '" + stem + "-" + std::to_string(round) + "-%'";
    };
    // Restricts a count to the owners made this round, so rows of earlier rounds are left out.
    const auto inOwners = [&](const std::string& column) { return kt::inList(column, owners); };
    const auto ownAccounts = [&](int round) {
        // A new account per request, each with its own name in this round.
        for (int t = 0; t < crowd; ++t) owners[t] = kt::addAccount(crowdName("tenant", round, t));
    };
    const auto device = [](const std::string& machineCode) {
        tqDeviceInfo info;
        info.machineCode = text(machineCode);
        info.hostName = u"nas";
        info.ip = u"10.0.0.5";
        return info;
    };
    // Every restore server is registered with the same fixed details; only the machine code
    // changes.
    const auto addRestoreSvr = [&](int t, const std::string& machineCode) {
        isNew[t] = the<tqRestoreSvrDBManager>()->addRestoreSvrInfo(text(machineCode), u"rs", u"10.0.0.1",
                                                                   u"203.0.113.1", 9903, cpp::system::OS_LINUX, u"1.0");
    };
    // A library with a drive and a slot.
    const auto library = [](const std::string& productId) {
        // Returns a library carrying one drive and one slot, so that a single insertTapeLibrary
        // writes three rows.
        tqTapeLibInfo lib;
        lib.productId = text(productId);
        lib.devName = u"changer";
        tqTapeDriverInfo drive;
        drive.libProductId = lib.productId;
        drive.driveNo = u"1";
        drive.drivePath = u"/dev/nst0";
        lib.drives = {drive};
        tqSlotInfo slot;
        slot.libProductId = lib.productId;
        slot.slotNo = u"1";
        lib.slots = {slot};
        return lib;
    };
    const auto ownLibraries = [&](int round) {
        // One library per request, named by round and thread, so that later requests never share a
        // library.
        for (int t = 0; t < crowd; ++t) owners[t] = addLibrary(crowdName("LIB", round, t));
    };
    const auto ownServers = [&](int round) {
        for (int t = 0; t < crowd; ++t) {
            // Servers in the fixture's account, each with its own host name and machine code.
            owners[t] = kt::addMediaSvr(account, crowdName("ms", round, t), crowdName("MS", round, t));
        }
    };
    const auto allIdsOne = [&] {
        // Checks that every request answered with the server id of the first.
        for (const int64_t id : ids) EXPECT_EQ(id, ids[0]);
    };
    const auto newOnes = [&](int expected) {
        // isNew is captured by reference, so the check sees the flags of the round just run;
        // expected is copied.
        return [&isNew, expected] { EXPECT_EQ(kt::flagged(isNew), expected); };
    };
    // Each entry pairs a row count with the number it must reach after the round; the ones racing
    // on one name give a refusal key for the losers, and the others give null.
    kt::runCrowd<int64_t>({
        {"devices, one machine code", nullptr,
         [&](int round, int) { the<tqDeviceDBManager>()->addDevice(device(named("CROWD-DEV", round)), u"pw"); },
         u"IDS_DEVICE_EXIST",
         [&](int round) { return rows("t_nas_device", "f_machine_code = " + quoted(named("CROWD-DEV", round))); }, 1,
         kt::Meeting::MayDeadlock},
        {"devices, each its own machine code", nullptr,
         [&](int round, int t) { the<tqDeviceDBManager>()->addDevice(device(crowdName("DEV", round, t)), u"pw"); },
         nullptr, [&](int round) { return rows("t_nas_device", ofRound("f_machine_code", "DEV", round)); }, crowd,
         kt::Meeting::Apart},
        {"restore servers, one machine code", nullptr,
         [&](int round, int t) { addRestoreSvr(t, named("CROWD-RS", round)); }, nullptr,
         [&](int round) { return rows("t_restore_svr", "f_machine_code = " + quoted(named("CROWD-RS", round))); }, 1,
         kt::Meeting::MayDeadlock, newOnes(1)},
        {"restore servers, each its own machine code", nullptr,
         [&](int round, int t) { addRestoreSvr(t, crowdName("RS", round, t)); }, nullptr,
         [&](int round) { return rows("t_restore_svr", ofRound("f_machine_code", "RS", round)); }, crowd,
         kt::Meeting::Apart, newOnes(crowd)},
        {"media servers, a new machine each in its own account", ownAccounts,
         [&](int round, int t) {
             // Each request is for its own machine in the account that setup made for it.
             tqMediaSvrInfo info = report(crowdName("host", round, t), crowdName("MC", round, t));
             info.accountId = owners[t];
             ids[t] = mgr->updateMediaSvr(info);
         },
         nullptr, [&](int) { return rows("t_media_svr", inOwners("f_account_id")); }, crowd, kt::Meeting::Apart},
        {"media servers, one machine code in one account", nullptr,
         [&](int round, int t) { ids[t] = mgr->updateMediaSvr(report("host", named("CROWD-MC", round))); }, nullptr,
         [&](int round) { return rows("t_media_svr", "f_machine_code = " + quoted(named("CROWD-MC", round))); }, 1,
         kt::Meeting::MayDeadlock, allIdsOne},
        {"media servers renamed, each to its own host name", ownServers,
         [&](int round, int t) {
             // Each server goes to its own new host name, so no two requests contend.
             mgr->updateMediaSvr(report(crowdName("renamed", round, t), crowdName("MS", round, t)));
         },
         nullptr, [&](int round) { return rows("t_media_svr", ofRound("f_host_name", "renamed", round)); }, crowd,
         kt::Meeting::Apart},
        {"cache servers, a new machine each in its own account", ownAccounts,
         [&](int round, int t) {
             tqCacheSvrInfo info;
             // Copies the report into the base part, as in the one-name cache case.
             static_cast<tqMediaSvrInfo&>(info) = report(crowdName("cache", round, t), crowdName("CS", round, t));
             info.isCache = true;
             // Both account fields are set to the request's own account, as the binding count
             // below compares them.
             info.tqMediaSvrInfo::accountId = owners[t];
             info.tqCacheSvrInfo::accountId = owners[t];
             mgr->updateCacheSvr(info, bindings[t], ids[t]);
         },
         // Each account's cache bound to its own new server.
         nullptr,
         [&](int) {
             // A binding counts only when it points at a cache server of the same account, so a
             // binding made to another account's server is not counted.
             return rows("t_buffer_svr b JOIN t_media_svr m ON m.f_media_svr_id = b.f_media_svr_id",
                         "m.f_account_id = b.f_account_id AND m.f_is_cache = 1 AND " + inOwners("b.f_account_id"));
         },
         crowd, kt::Meeting::Apart},
        {"media, each on its own server", ownServers,
         [&](int, int t) {
             tqMediaInfo medium;
             // Same medium name and path on every server; these requests are all answered because
             // each goes to a different server.
             medium.name = u"disk";
             medium.storagePath = u"/data/disk";
             medium.freeSize = 100;
             mgr->addMedia(owners[t], medium);
         },
         nullptr, [&](int) { return rows("t_media", inOwners("f_media_svr_id")); }, crowd, kt::Meeting::Apart},
        {"tape libraries, one product id", nullptr,
         [&](int round, int) { the<tqTapeDBManager>()->insertTapeLibrary(library(named("CROWD-LIB", round))); },
         u"IDS_TAPE_LIBRARY_ALREADY_EXIST",
         [&](int round) {
             const std::string lib = "f_lib_product_id = " + quoted(named("CROWD-LIB", round));
             // A library that succeeded gives 3 rows: 1 library, 1 drive and 1 slot. A loser that
             // left even a drive or a slot behind raises the total above 3.
             return rows("t_tape_library_info", lib) + rows("t_tape_drive", lib) + rows("t_tape_slot", lib);
         },
         3, kt::Meeting::MayDeadlock},
        {"tape libraries with a drive and a slot, each its own product id", nullptr,
         [&](int round, int t) {
             // Same shape as above but each request has its own product id, so the expected total
             // is 3 rows per request.
             the<tqTapeDBManager>()->insertTapeLibrary(library(crowdName("NEWLIB", round, t)));
         },
         nullptr,
         [&](int round) {
             const std::string lib = ofRound("f_lib_product_id", "NEWLIB", round);
             return rows("t_tape_library_info", lib) + rows("t_tape_drive", lib) + rows("t_tape_slot", lib);
         },
         3 * crowd, kt::Meeting::Apart},
        {"drives, each in its own library", ownLibraries,
         [&](int round, int t) {
             tqTapeDriverInfo drive;
             drive.libProductId = text(crowdName("LIB", round, t));
             drive.driveNo = u"1";
             drive.drivePath = u"/dev/nst0";
             // The drive goes into the request's own library, which ownLibraries made this round.
             the<tqTapeDBManager>()->insertTapeLibraryDrives(drive);
         },
         nullptr, [&](int round) { return rows("t_tape_drive", ofRound("f_lib_product_id", "LIB", round)); }, crowd,
         kt::Meeting::Apart},
        {"slots, each in its own library", ownLibraries,
         [&](int round, int t) {
             tqSlotInfo slot;
             slot.libProductId = text(crowdName("LIB", round, t));
             slot.slotNo = u"1";
             // Slot 1 of the request's own library.
             the<tqTapeDBManager>()->insertTapeLibrarySlot(slot);
         },
         nullptr, [&](int round) { return rows("t_tape_slot", ofRound("f_lib_product_id", "LIB", round)); }, crowd,
         kt::Meeting::Apart},
        {"tape sets, each its own name in its own library", ownLibraries,
         [&](int round, int t) {
             // The name and the library are both the request's own.
             the<tqTapeDBManager>()->insertTapeSet(tapeSet(crowdName("set", round, t), crowdName("LIB", round, t)));
         },
         nullptr, [&](int round) { return rows("t_tape_set", ofRound("f_set_name", "set", round)); }, crowd,
         kt::Meeting::Apart},
        {"tape sets renamed, each to its own name",
         [&](int round) {
             for (int t = 0; t < crowd; ++t) {
                 // Per request: a library, slot 1 bound to the set by the name "old", and the set
                 // row itself, whose id goes into owners.
                 addLibrary(crowdName("RLIB", round, t));
                 addSlot(crowdName("RLIB", round, t), 1, crowdName("old", round, t));
                 owners[t] = addTapeSetRow(crowdName("old", round, t), crowdName("RLIB", round, t));
             }
         },
         [&](int round, int t) {
             tqTapeSetInfo set = tapeSet(crowdName("renamed", round, t), crowdName("RLIB", round, t));
             // The id of the request's own set from setup; the slot list names slot 1.
             set.id = owners[t];
             tqSlotInfo slot;
             slot.slotNo = u"1";
             set.slots = {slot};
             // The count below is of slots carrying the new names, so the rename must also move
             // the slot's set name.
             the<tqTapeDBManager>()->updateTapeSet(set);
         },
         nullptr, [&](int round) { return rows("t_tape_slot", ofRound("f_set_name", "renamed", round)); }, crowd,
         kt::Meeting::Apart},
        {"share folders, each on its own device",
         [&](int round) {
             for (int t = 0; t < crowd; ++t) {
                 // Devices are inserted directly with only the machine code and password that
                 // editShareDir needs here.
                 owners[t] = kt::insertRow("t_nas_device",
                                           {{"f_machine_code", crowdName("NAS", round, t)}, {"f_password", "pw"}});
             }
         },
         [&](int round, int t) {
             tqShareItem grant;
             grant.isGroup = false;
             grant.name = u"ann";
             grant.rights = static_cast<tqShareRightsFlag>(1);
             // Each request edits the share of its own device, found by machine code.
             the<tqShareDBManager>()->editShareDir(text(crowdName("NAS", round, t)), u"share", u"/share", {grant});
         },
         nullptr, [&](int) { return rows("t_user_share_list", inOwners("f_dev_id")); }, crowd,
         kt::Meeting::Apart},
        {"a share folder of one device, each its own grant",
         [&](int round) {
             // A single device for the whole crowd; only owners[0] is used by this case.
             owners[0] =
                 kt::insertRow("t_nas_device", {{"f_machine_code", named("CROWD-NAS", round)}, {"f_password", "pw"}});
         },
         [&](int round, int t) {
             tqShareItem grant;
             grant.isGroup = false;
             grant.name = u"ann";
             // The rights differ per request: request t asks for rights t, so request 0 asks for
             // 0.
             grant.rights = static_cast<tqShareRightsFlag>(t);
             the<tqShareDBManager>()->editShareDir(text(named("CROWD-NAS", round)), u"share", u"/share", {grant});
         },
         // Each replaced the grants of the one before it.
         nullptr, [&](int) { return rows("t_user_share_list", "f_dev_id = " + s(owners[0])); }, 1,
         kt::Meeting::MayDeadlock},
        {"drives of one library, each its own path", [&](int round) { addLibrary(named("CROWD-DLIB", round)); },
         [&](int round, int t) {
             tqTapeDriverInfo drive;
             drive.libProductId = text(named("CROWD-DLIB", round));
             drive.driveNo = String::toString(t);
             drive.drivePath = text("/dev/nst" + std::to_string(t));
             // Each request has its own drive number and path in the one library, so all must be
             // answered.
             the<tqTapeDBManager>()->insertTapeLibraryDrives(drive);
         },
         nullptr,
         [&](int round) { return rows("t_tape_drive", "f_lib_product_id = " + quoted(named("CROWD-DLIB", round))); },
         crowd, kt::Meeting::Apart},
    });
}

// A deletion and a write that names the row deleted, at once: no row is
// left naming a row that is gone, and the one that lost gets its own answer.
TEST_F(Races, DeletionAndWriteNamingTheRowAtOnce) {
    // Ids written by the setup of the current round and read by its two requests and its check.
    int64_t server = 0, set = 0;
    // Stem of the synchronisation job name; the refusal text below is built from the same name.
    const std::string syncJob = "sync";
    const std::vector<Case> cases = {
        {"media server deleted while a medium is added to it",
         [&](int round) {
             // The server is made offline through the server_rows helper before it is deleted.
             server = server_rows::addServer({account, named("gone", round), named("GONE", round),
                                              SVR_STATUS_OFFLINE});
         },
         [&](int round, int t) {
             // Request 0 always deletes and request 1 always writes, so ends[0] and ends[1] belong
             // to them.
             if (t == 0) {
                 mgr->deleteMediaSvr(server);
                 return;
             }
             tqMediaInfo medium;
             medium.name = text(named("disk", round));
             medium.storagePath = u"/data/disk";
             medium.freeSize = 100;
             mgr->addMedia(server, medium);
         },
         [&](int, const std::vector<kt::RaceEnd>& ends) {
             EXPECT_TRUE(ends[0].answered) << kt::describe(ends);
             // The write may succeed before the deletion or find the server gone; nothing else is
             // accepted.
             EXPECT_TRUE(ends[1].answered || ends[1].refusedWith(u"IDS_MEDIASVR_NOT_EXISTS")) << kt::describe(ends);
             expectNoLockError(ends);
             // Its server gone, the medium is gone with it.
             EXPECT_EQ(rows("t_media", "f_media_svr_id = " + s(server)),
                       rows("t_media_svr", "f_media_svr_id = " + s(server)));
         }},
        {"media server deleted while a synchronisation job is added onto it",
         [&](int round) { server = kt::addMediaSvr(account, named("dest", round), named("DEST", round)); },
         [&](int round, int t) {
             if (t == 0) {
                 mgr->deleteMediaSvr(server);
                 return;
             }
             tqMediaSyncJobInfo job;
             job.accountId = account;
             job.userId = user;
             job.name = text(named(syncJob, round));
             job.destMediaSvrId = server;
             the<tqMediaSyncDBManager>()->addMediaSyncJob(job);
         },
         [&](int round, const std::vector<kt::RaceEnd>& ends) {
             // The text a deletion is refused with while a job names the server, formatted with
             // this round's job name.
             const std::string inUse =
                 String::format(tqLoadString(u"IDS_MEDIA_SVR_IS_SYNC_DEST"), text(named(syncJob, round))).toUtf8();
             // One after the other: the job is refused a server that is
             // gone, or the server one that a job uses.
             if (ends[0].answered) {
                 // The deletion ran first, so the job was refused because its server could not be
                 // found.
                 EXPECT_TRUE(ends[1].refusedWith(u"IDS_FIND_MEDIA_ERROR")) << kt::describe(ends);
             } else {
                 // Otherwise the job ran first, and the deletion was refused because the server is
                 // a sync destination.
                 EXPECT_EQ(ends[0].message, inUse) << kt::describe(ends);
                 EXPECT_TRUE(ends[1].answered) << kt::describe(ends);
             }
             expectNoLockError(ends);
             // Equal counts mean jobs remain only while their server does: 0 and 0 after a
             // deletion, 1 and 1 after a refusal.
             EXPECT_EQ(rows("t_media_sync_job", "f_dest_media_svr_id = " + s(server)),
                       rows("t_media_svr", "f_media_svr_id = " + s(server)));
         }},
        {"tape set deleted while it is renamed",
         [&](int round) {
             // Library, set row and slot 1 bound to the set's old name, made in that order so the
             // slot names an existing set.
             addLibrary(named("LIB", round));
             set = addTapeSetRow(named("old", round), named("LIB", round));
             addSlot(named("LIB", round), 1, named("old", round));
         },
         [&](int round, int t) {
             if (t == 0) {
                 // Request 0 deletes the set by id while request 1 renames it and names slot 1.
                 the<tqTapeDBManager>()->delTapeSet(set);
                 return;
             }
             tqTapeSetInfo renamed = tapeSet(named("new", round), named("LIB", round));
             renamed.id = set;
             tqSlotInfo slot;
             slot.slotNo = u"1";
             renamed.slots = {slot};
             the<tqTapeDBManager>()->updateTapeSet(renamed);
         },
         [&](int round, const std::vector<kt::RaceEnd>& ends) {
             EXPECT_TRUE(ends[0].answered) << kt::describe(ends);
             // A rename that comes after the deletion may find no row; noRow is its accepted end.
             EXPECT_TRUE(ends[1].answered || ends[1].noRow) << kt::describe(ends);
             expectNoLockError(ends);
             // The set is gone: its slot belongs to no set, by either name.
             EXPECT_EQ(rows("t_tape_set", "f_set_id = " + s(set)), 0);
             const std::string slots = "f_lib_product_id = " + quoted(named("LIB", round));
             // Any slot still carrying a set name here would point at the deleted set under its
             // old or its new name.
             EXPECT_EQ(rows("t_tape_slot", slots + " AND f_set_name <> ''"), 0);
         }},
    };
    // Pairs only: each case runs two requests, for kPairRounds rounds.
    for (const Case& c : cases) run(c, 2, kPairRounds);
}

}  // namespace
