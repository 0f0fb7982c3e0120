// Host texts longer than their columns: every storage operation that writes
// one refuses it with its key before anything is written.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "corra/system.h"
#include "kelvo_test/manager_db.h"
#include "kelvo_test/over_long_texts.h"
#include "kelvo_test/table_rows.h"
#include "relmap/relmap.h"
#include "storage/device_manager.h"
#include "storage/media_manager.h"
#include "storage/restore_svr_manager.h"
#include "storage/share_manager.h"
#include "storage/tape_job_manager.h"
#include "storage/tape_manager.h"

namespace {

namespace kt = kelvo::test;
using cpp::lang::String;
using Rows = std::vector<std::vector<std::string>>;
using kt::text;

// Every row of every table the operations write.
kt::TableRows allRows() {
    // Passed to the sweep as a function rather than a value, so the twelve tables can be read
    // again for each case.
    return kt::tableRows({"t_media_svr", "t_restore_svr", "t_nas_device", "t_console_svr", "t_tape_library_info",
                          "t_tape_drive", "t_tape_slot", "t_tape_info", "t_tape_set", "t_tape_job",
                          "t_user_share_list", "t_group_share_list"});
}

class OverLongStorageTexts : public kt::ManagersTest<tqMediaDBManager, tqRestoreSvrDBManager, tqDeviceDBManager,
                                                     tqTapeDBManager, tqTapeJobDBManager, tqShareDBManager> {
protected:
    void SetUp() override {
        ManagersTest::SetUp();
        media = the<tqMediaDBManager>();
        restore = the<tqRestoreSvrDBManager>();
        devices = the<tqDeviceDBManager>();
        tapes = the<tqTapeDBManager>();
        tapeJobs = the<tqTapeJobDBManager>();
        shares = the<tqShareDBManager>();
        // The UPDATE gives MC-1 address and version texts that fit. That way the "known"
        // updateMediaSvr cases differ from the stored row in exactly one too-long field.
        kt::addMediaSvr(1, "media", "MC-1");
        kt::exec("UPDATE t_media_svr SET f_lan_ip = '10.0.0.1', f_wan_ip = '10.0.0.1', f_version = '1'");
        // RS-1, DEV-1, CON-1 and MC-1 are the known machines that the re-addressing and update
        // cases name.
        restore->addRestoreSvrInfo(u"RS-1", u"rs", u"10.0.0.2", u"10.0.0.2", 9903, cpp::system::OS_LINUX, u"1");
        kt::insertRow("t_nas_device", {{"f_machine_code", "DEV-1"}, {"f_host", "nas"}, {"f_ip", "10.0.0.3"}});
        kt::addConsoleSvr("console", "CON-1");

        // LIB-1 with drive 1 and slot 1, a tape, a set holding the slot and
        // a tape job writing to it.
        tqTapeLibInfo lib = library(u"LIB-1");
        lib.drives.push_back(drive(u"LIB-1", u"/dev/st0"));
        lib.slots.push_back(slot(u"LIB-1"));
        tapes->insertTapeLibrary(lib);
        tqTapeInfo tape;
        tape.guid = u"T-1";
        tapes->insertTape(tape);
        tapes->insertTapeSet(tapeSet(u"set"));
        // Only one tape set exists at this point, so the query needs no WHERE.
        setId = std::stoll(kt::scalar("SELECT f_set_id FROM t_tape_set"));
        // Job 1 is written straight to t_job so that the tape job below points at an existing job.
        kt::insertRow("t_job", {{"f_job_id", 1},
                                {"f_job_group_id", 1},
                                {"f_strategy_id", 0},
                                {"f_job_name", "tape backup"},
                                {"f_job_type", "tape"}});
        tqTapeJob job;
        job.name = u"tape job";
        job.jobId = 1;
        job.tapeSetId = setId;
        // tapeJobId is the row that the editTapeJob, signedDelTapeJob and initTapeJobInfo cases
        // address.
        tapeJobId = tapeJobs->addTapeJob(job);
        // A user and a user group with a grant each on /data of DEV-1.
        const int64_t account = kt::addAccount("account");
        kt::addUser(account, "alice");
        kt::insertRow("t_user_group", {{"f_account_id", static_cast<long long>(account)}, {"f_group", "staff"}});
        // These grants are the "old grants" that the share cases must leave in place.
        shares->editShareDir(u"DEV-1", u"data", u"/data", {grant(false, u"alice"), grant(true, u"staff")});
    }

    // A report of the server `machineCode` whose texts all fit.
    static tqMediaSvrInfo report(const String& machineCode) {
        // Every text here fits its column. A case changes exactly one field to push it past its
        // limit.
        tqMediaSvrInfo info;
        info.accountId = 1;
        info.hostName = u"media-2";
        info.machineCode = machineCode;
        info.lanIp = u"10.0.0.9";
        info.wanIp = u"10.0.0.9";
        info.version = u"2";
        info.status = 1;
        return info;
    }
    // A device record whose texts all fit.
    static tqDeviceInfo device(const String& machineCode) {
        tqDeviceInfo info;
        info.machineCode = machineCode;
        info.hostName = u"nas-2";
        info.ip = u"10.0.0.3";
        info.memo = u"memo";
        return info;
    }

    // Tape records whose texts all fit.
    static tqTapeLibInfo library(const String& productId) {
        tqTapeLibInfo lib;
        lib.productId = productId;
        lib.devName = u"changer";
        lib.vendor = u"vendor";
        lib.changer = u"/dev/sg0";
        lib.devIp = u"10.0.0.4";
        return lib;
    }
    static tqTapeDriverInfo drive(const String& productId, const String& path) {
        tqTapeDriverInfo d;
        d.libProductId = productId;
        d.driveNo = u"1";
        d.drivePath = path;
        d.slotNo = u"1";
        return d;
    }
    static tqSlotInfo slot(const String& productId, const char16_t* slotNo = u"1") {
        tqSlotInfo s;
        s.libProductId = productId;
        s.slotNo = slotNo;
        s.barcode = u"BC-1";
        s.tapeGuid = u"T-1";
        return s;
    }
    static tqTapeSetInfo tapeSet(const String& name) {
        tqTapeSetInfo set;
        set.name = name;
        set.prefix = u"W";
        set.libProductId = u"LIB-1";
        set.clientIp = u"10.0.0.3";
        set.slots.push_back(slot(u"LIB-1"));
        return set;
    }
    static tqShareItem grant(bool isGroup, const String& name) {
        tqShareItem item;
        item.isGroup = isGroup;
        item.name = name;
        // The rights flag is cast from the plain value 1.
        item.rights = static_cast<tqShareRightsFlag>(1);
        return item;
    }

    tqMediaDBManager* media = nullptr;
    tqRestoreSvrDBManager* restore = nullptr;
    tqDeviceDBManager* devices = nullptr;
    tqTapeDBManager* tapes = nullptr;
    tqTapeJobDBManager* tapeJobs = nullptr;
    tqShareDBManager* shares = nullptr;
    int64_t setId = 0;
    int64_t tapeJobId = 0;
};

TEST_F(OverLongStorageTexts, RefusedWithTheStepsKeyAndNothingWritten) {
    using Info = tqMediaSvrInfo;
    // Copies report() for the given machine and applies one change. MC-2 is unknown and gets
    // inserted, while MC-1 is stored and gets updated.
    const auto withMedia = [](const char16_t* machineCode, const std::function<void(Info&)>& change) {
        Info info = report(machineCode);
        change(info);
        return info;
    };
    const auto withDevice = [](const char16_t* machineCode, const std::function<void(tqDeviceInfo&)>& change) {
        tqDeviceInfo info = device(machineCode);
        change(info);
        return info;
    };
    // LIB-2 (new) or LIB-1 (stored) with one change; the new one with a
    // drive and a slot.
    const auto withLibrary = [](const char16_t* productId, const std::function<void(tqTapeLibInfo&)>& change) {
        tqTapeLibInfo lib = library(productId);
        lib.drives.push_back(drive(productId, u"/dev/st1"));
        lib.slots.push_back(slot(productId, u"2"));
        change(lib);
        return lib;
    };
    const auto withSet = [&](const std::function<void(tqTapeSetInfo&)>& change) {
        // The name "set 2" together with the stored setId serves both the insert and the update
        // cases.
        tqTapeSetInfo set = tapeSet(u"set 2");
        set.id = setId;
        change(set);
        return set;
    };
    const auto tapeJobNamed = [&](const String& name) {
        tqTapeJob job;
        job.name = name;
        job.jobId = 2;
        job.tapeSetId = setId;
        return job;
    };
    // Addresses fit at 15 characters (see TextsThatFillTheirColumnsAreStored), so 16 is one over.
    const String ip16 = text(16, "1");
    const std::vector<kt::OverLongCase> cases = {
        // Restore servers: new and known machines.
        {"addRestoreSvrInfo machine code",
         [&] { restore->addRestoreSvrInfo(text(101), u"rs", u"1.1.1.1", u"1.1.1.1", 1, cpp::system::OS_LINUX, u"1"); },
         u"IDS_RESTORE_SVR_TEXT_TOO_LONG"},
        {"addRestoreSvrInfo host name",
         [&] { restore->addRestoreSvrInfo(u"RS-2", text(101), u"1.1.1.1", u"1.1.1.1", 1, cpp::system::OS_LINUX, u"1"); },
         u"IDS_RESTORE_SVR_TEXT_TOO_LONG"},
        {"addRestoreSvrInfo LAN address",
         [&] { restore->addRestoreSvrInfo(u"RS-1", u"rs", ip16, u"1.1.1.1", 1, cpp::system::OS_LINUX, u"1"); },
         u"IDS_RESTORE_SVR_TEXT_TOO_LONG"},
        {"addRestoreSvrInfo WAN address",
         [&] { restore->addRestoreSvrInfo(u"RS-1", u"rs", u"1.1.1.1", ip16, 1, cpp::system::OS_LINUX, u"1"); },
         u"IDS_RESTORE_SVR_TEXT_TOO_LONG"},
        {"addRestoreSvrInfo version",
         [&] {
             // A version of 101 escaped characters is one over the 100 that fit.
             restore->addRestoreSvrInfo(u"RS-1", u"rs", u"1.1.1.1", u"1.1.1.1", 1, cpp::system::OS_LINUX,
                                        text(101, "\xc3\xa9"));
         },
         u"IDS_RESTORE_SVR_TEXT_TOO_LONG"},
        // Media servers: an unknown machine (inserted) and a known one.
        {"addMediaSvr host name", [&] { media->addMediaSvr(withMedia(u"MC-2", [](Info& i) { i.hostName = text(51); })); },
         u"IDS_MEDIA_SVR_TEXT_TOO_LONG"},
        {"addMediaSvr machine code", [&] { media->addMediaSvr(report(text(51))); },
         u"IDS_MEDIA_SVR_TEXT_TOO_LONG"},
        {"updateMediaSvr new machine code", [&] { media->updateMediaSvr(report(text(51))); },
         u"IDS_UPDATE_MEDIA_SVR_INFO_ERROR"},
        {"updateMediaSvr new host name",
         [&] { media->updateMediaSvr(withMedia(u"MC-2", [](Info& i) { i.hostName = text(51, "\xc3\xa9"); })); },
         u"IDS_UPDATE_MEDIA_SVR_INFO_ERROR"},
        {"updateMediaSvr new version",
         [&] { media->updateMediaSvr(withMedia(u"MC-2", [](Info& i) { i.version = text(51); })); },
         u"IDS_UPDATE_MEDIA_SVR_INFO_ERROR"},
        {"updateMediaSvr known LAN address",
         [&] { media->updateMediaSvr(withMedia(u"MC-1", [&](Info& i) { i.lanIp = ip16; })); },
         u"IDS_UPDATE_MEDIA_SVR_INFO_ERROR"},
        {"updateMediaSvr known WAN address",
         [&] { media->updateMediaSvr(withMedia(u"MC-1", [&](Info& i) { i.wanIp = ip16; })); },
         u"IDS_UPDATE_MEDIA_SVR_INFO_ERROR"},
        // Devices.
        {"addDevice machine code", [&] { devices->addDevice(device(text(51)), u"pw"); },
         u"IDS_DEVICE_TEXT_TOO_LONG"},
        {"addDevice host name",
         [&] { devices->addDevice(withDevice(u"DEV-2", [](tqDeviceInfo& d) { d.hostName = text(51); }), u"pw"); },
         u"IDS_DEVICE_TEXT_TOO_LONG"},
        {"addDevice IP address",
         [&] { devices->addDevice(withDevice(u"DEV-2", [&](tqDeviceInfo& d) { d.ip = ip16; }), u"pw"); },
         u"IDS_DEVICE_TEXT_TOO_LONG"},
        {"addDevice password", [&] { devices->addDevice(device(u"DEV-2"), text(51)); }, u"IDS_DEVICE_TEXT_TOO_LONG"},
        {"addDevice memo",
         [&] { devices->addDevice(withDevice(u"DEV-2", [](tqDeviceInfo& d) { d.memo = text(201); }), u"pw"); },
         u"IDS_DEVICE_TEXT_TOO_LONG"},
        {"updateDevice host name",
         [&] { devices->updateDevice(withDevice(u"DEV-1", [](tqDeviceInfo& d) { d.hostName = text(51); })); },
         u"IDS_DEVICE_TEXT_TOO_LONG"},
        {"updateDevice memo",
         [&] { devices->updateDevice(withDevice(u"DEV-1", [](tqDeviceInfo& d) { d.memo = text(201); })); },
         u"IDS_DEVICE_TEXT_TOO_LONG"},
        {"updateDevicePwd", [&] { devices->updateDevicePwd(u"DEV-1", text(51)); }, u"IDS_DEVICE_TEXT_TOO_LONG"},
        {"updateDeviceByIp machine code",
         [&] { devices->updateDeviceByIp(withDevice(u"DEV-1", [](tqDeviceInfo& d) { d.machineCode = text(51); })); },
         u"IDS_DEVICE_TEXT_TOO_LONG"},
        // Re-addressing.
        {"setConsoleAddr", [&] { devices->setConsoleAddr(text(21, "1"), u"CON-1"); }, u"IDS_IP_ADDRESS_TOO_LONG"},
        {"setMediaSvrAddr", [&] { devices->setMediaSvrAddr(ip16, u"MC-1"); }, u"IDS_IP_ADDRESS_TOO_LONG"},
        {"setRestoreSvrAddr", [&] { devices->setRestoreSvrAddr(ip16, u"RS-1"); }, u"IDS_IP_ADDRESS_TOO_LONG"},
        {"setDeviceAddr", [&] { devices->setDeviceAddr(ip16, u"DEV-1"); }, u"IDS_IP_ADDRESS_TOO_LONG"},
        // Tape libraries, their drives and slots: the library, a drive or a
        // slot of the request writes nothing of the others either.
        {"insertTapeLibrary product id",
         [&] { tapes->insertTapeLibrary(withLibrary(u"LIB-2", [](tqTapeLibInfo& l) { l.productId = text(101); })); },
         u"IDS_TAPE_TEXT_TOO_LONG"},
        {"insertTapeLibrary device address",
         [&] { tapes->insertTapeLibrary(withLibrary(u"LIB-2", [&](tqTapeLibInfo& l) { l.devIp = ip16; })); },
         u"IDS_TAPE_TEXT_TOO_LONG"},
        {"insertTapeLibrary drive path",
         [&] {
             // The library and slot fit and only the drive is too long. The whole request must be
             // refused, so the LIB-2 library row is not written either.
             tapes->insertTapeLibrary(
                 withLibrary(u"LIB-2", [](tqTapeLibInfo& l) { l.drives[0].drivePath = text(101, "\xc3\xa9"); }));
         },
         u"IDS_TAPE_TEXT_TOO_LONG"},
        {"insertTapeLibrary slot barcode",
         [&] {
             // Likewise, only the slot's barcode is over its limit.
             tapes->insertTapeLibrary(withLibrary(u"LIB-2", [](tqTapeLibInfo& l) { l.slots[0].barcode = text(101); }));
         },
         u"IDS_TAPE_TEXT_TOO_LONG"},
        {"updateTapeLibrary vendor",
         [&] { tapes->updateTapeLibrary(withLibrary(u"LIB-1", [](tqTapeLibInfo& l) { l.vendor = text(101); })); },
         u"IDS_TAPE_TEXT_TOO_LONG"},
        {"updateTapeLibrary drive path",
         [&] {
             tapes->updateTapeLibrary(withLibrary(u"LIB-1", [](tqTapeLibInfo& l) {
                 l.drives[0].driveNo = u"1";
                 l.drives[0].drivePath = text(101);
             }));
         },
         u"IDS_TAPE_TEXT_TOO_LONG"},
        {"updateTapeLibrary slot set name",
         [&] {
             // An update that names LIB-1 is refused by the slot's set name alone, leaving the
             // stored library unchanged.
             tapes->updateTapeLibrary(withLibrary(u"LIB-1", [](tqTapeLibInfo& l) { l.slots[0].setName = text(101); }));
         },
         u"IDS_TAPE_TEXT_TOO_LONG"},
        {"insertTapeLibraryDrives product id", [&] { tapes->insertTapeLibraryDrives(drive(text(101), u"/dev/st1")); },
         u"IDS_TAPE_TEXT_TOO_LONG"},
        {"insertTapeLibraryDrives path", [&] { tapes->insertTapeLibraryDrives(drive(u"LIB-1", text(101))); },
         u"IDS_TAPE_TEXT_TOO_LONG"},
        {"insertTapeLibrarySlot set name",
         [&] {
             // Slot 2 is not stored, so this is a new slot on the known library.
             tqSlotInfo s = slot(u"LIB-1", u"2");
             s.setName = text(101);
             tapes->insertTapeLibrarySlot(s);
         },
         u"IDS_TAPE_TEXT_TOO_LONG"},
        {"insertTapeLibrarySlot tape guid",
         [&] {
             tqSlotInfo s = slot(u"LIB-1", u"2");
             s.tapeGuid = text(101);
             tapes->insertTapeLibrarySlot(s);
         },
         u"IDS_TAPE_TEXT_TOO_LONG"},
        {"updateTapeDrive path", [&] { tapes->updateTapeDrive(drive(u"LIB-1", text(101))); },
         u"IDS_TAPE_TEXT_TOO_LONG"},
        {"updataTapeSlot barcode",
         [&] {
             // Slot 1 is LIB-1's stored slot, so this updates an existing row.
             tqSlotInfo s = slot(u"LIB-1");
             s.barcode = text(101);
             tapes->updataTapeSlot(s);
         },
         u"IDS_TAPE_TEXT_TOO_LONG"},
        // Tapes and tape sets.
        {"insertTape guid",
         [&] {
             // A 101-character guid is one over the 100 that fit.
             tqTapeInfo tape;
             tape.guid = text(101);
             tapes->insertTape(tape);
         },
         u"IDS_TAPE_TEXT_TOO_LONG"},
        {"insertTapeSet name", [&] { tapes->insertTapeSet(withSet([](tqTapeSetInfo& t) { t.name = text(101); })); },
         u"IDS_TAPE_TEXT_TOO_LONG"},
        {"insertTapeSet prefix", [&] { tapes->insertTapeSet(withSet([](tqTapeSetInfo& t) { t.prefix = text(51); })); },
         u"IDS_TAPE_TEXT_TOO_LONG"},
        {"insertTapeSet client address",
         [&] { tapes->insertTapeSet(withSet([&](tqTapeSetInfo& t) { t.clientIp = ip16; })); },
         u"IDS_TAPE_TEXT_TOO_LONG"},
        {"updateTapeSet name",
         [&] { tapes->updateTapeSet(withSet([](tqTapeSetInfo& t) { t.name = text(101, "\xc3\xa9"); })); },
         u"IDS_TAPE_TEXT_TOO_LONG"},
        {"updateTapeSet product id",
         [&] { tapes->updateTapeSet(withSet([](tqTapeSetInfo& t) { t.libProductId = text(101); })); },
         u"IDS_TAPE_TEXT_TOO_LONG"},
        // Tape jobs.
        {"addTapeJob name", [&] { tapeJobs->addTapeJob(tapeJobNamed(text(101))); }, u"IDS_SAVE_JOB_INFO_FAILED"},
        {"editTapeJob name", [&] { tapeJobs->editTapeJob(tapeJobId, tapeJobNamed(text(101))); },
         u"IDS_TAPE_JOB_TEXT_TOO_LONG"},
        {"signedDelTapeJob name", [&] { tapeJobs->signedDelTapeJob(tapeJobId, text(101, "\xc3\xa9")); },
         u"IDS_TAPE_JOB_TEXT_TOO_LONG"},
        {"initTapeJobInfo sources", [&] { tapeJobs->initTapeJobInfo(tapeJobId, text(513)); },
         u"IDS_TAPE_JOB_TEXT_TOO_LONG"},
        // Shares: the old grants of the path stay.
        {"editShareDir share name",
         [&] { shares->editShareDir(u"DEV-1", text(256), u"/data", {grant(false, u"alice")}); },
         u"IDS_SHARE_TEXT_TOO_LONG"},
        {"editShareDir share path",
         [&] { shares->editShareDir(u"DEV-1", u"data", text(256, "\xc3\xa9"), {grant(true, u"staff")}); },
         u"IDS_SHARE_TEXT_TOO_LONG"},
        // A user name only selects: too long, it names no user.
        {"editShareDir user name", [&] { shares->editShareDir(u"DEV-1", u"data", u"/data", {grant(false, text(51))}); },
         u"IDS_SPECIAL_USER_NOT_EXIST"},
    };
    // For each case the sweep expects the given key and compares every table's rows before and
    // after.
    kt::expectOverLongTextsRefused(cases, allRows);
}

TEST_F(OverLongStorageTexts, TextsThatFillTheirColumnsAreStored) {
    // These are the largest texts that fit: a 50-character host, a 15-character address and a
    // 50-character password. CHAR_LENGTH counts characters, which confirms the escaped host was
    // stored whole.
    tqDeviceInfo info = device(u"DEV-2");
    info.hostName = text(50, "\xc3\xa9");
    info.ip = text(15, "1");
    devices->addDevice(info, text(50));
    EXPECT_EQ(kt::scalar("SELECT CHAR_LENGTH(f_host) FROM t_nas_device WHERE f_machine_code = 'DEV-2'"), "50");

    // Every text is at its limit: 100 for machine code, host name and version, 15 for both
    // addresses. The add must still report success.
    EXPECT_TRUE(restore->addRestoreSvrInfo(text(100), text(100, "\xc3\xa9"), text(15, "1"), text(15, "1"), 1,
                                           cpp::system::OS_LINUX, text(100)));
    // Re-addressing with 15 characters stores them unchanged.
    devices->setMediaSvrAddr(text(15, "2"), u"MC-1");
    EXPECT_EQ(kt::scalar("SELECT f_lan_ip FROM t_media_svr WHERE f_machine_code = 'MC-1'"), std::string(15, '2'));
}

TEST_F(OverLongStorageTexts, TapeAndShareTextsThatFillTheirColumnsAreStored) {
    // A 100-character product id is carried into the library, its drive and its slot.
    const String productId = text(100, "\xc3\xa9");
    tqTapeLibInfo lib = library(productId);
    lib.devIp = text(15, "1");
    lib.drives.push_back(drive(productId, text(100, "\xc3\xa9")));
    tqSlotInfo full = slot(productId);
    full.setName = text(100, "\xc3\xa9");
    full.barcode = text(100, "\xc3\xa9");
    full.tapeGuid = text(100, "\xc3\xa9");
    lib.slots.push_back(full);
    tapes->insertTapeLibrary(lib);
    // The drive that is not /dev/st0 is the new one. Both its product id and path must keep all
    // 100 characters.
    EXPECT_PRED_FORMAT2(kt::sameColumns,
                        kt::namedRow("t_tape_drive", {"CHAR_LENGTH(f_lib_product_id)", "CHAR_LENGTH(f_drive_path)"},
                                     "f_drive_path <> '/dev/st0'"),
                        (kt::NamedRow{{"CHAR_LENGTH(f_lib_product_id)", "100"}, {"CHAR_LENGTH(f_drive_path)", "100"}}));
    // The new library's slot is the only one outside LIB-1.
    EXPECT_EQ(kt::scalar("SELECT CHAR_LENGTH(f_slot_barcode) FROM t_tape_slot WHERE f_lib_product_id <> 'LIB-1'"),
              "100");

    tqTapeSetInfo set = tapeSet(text(100, "\xc3\xa9"));
    set.prefix = text(50, "\xc3\xa9");
    set.clientIp = text(15, "1");
    tapes->insertTapeSet(set);
    // The new set is the one not named 'set'. Its prefix is stored at its 50-character limit.
    EXPECT_EQ(kt::scalar("SELECT CHAR_LENGTH(f_set_prefix) FROM t_tape_set WHERE f_set_name <> 'set'"), "50");

    // Sources fit at 512 characters, one under the 513 refused above.
    tapeJobs->initTapeJobInfo(tapeJobId, text(512, "\xc3\xa9"));
    EXPECT_EQ(kt::scalar("SELECT CHAR_LENGTH(f_sources) FROM t_tape_job"), "512");
    // After the 100-character name is written, the row holds that name and f_tape_job_deleted
    // still reads 0. The "TRUE" filter selects the single tape job.
    tapeJobs->signedDelTapeJob(tapeJobId, text(100, "\xc3\xa9"));
    EXPECT_PRED_FORMAT2(
        kt::sameColumns, kt::namedRow("t_tape_job", {"f_tape_job_name", "f_tape_job_deleted"}, "TRUE"),
        (kt::NamedRow{{"f_tape_job_name", text(100, "\xc3\xa9").toUtf8()}, {"f_tape_job_deleted", "0"}}));

    // Share name and path fit at 255 characters each. The new grant row is the one whose path is
    // not /data.
    shares->editShareDir(u"DEV-1", text(255, "\xc3\xa9"), text(255, "\xc3\xa9"), {grant(true, u"staff")});
    EXPECT_PRED_FORMAT2(kt::sameColumns,
                        kt::namedRow("t_group_share_list", {"CHAR_LENGTH(f_share_name)", "CHAR_LENGTH(f_share_path)"},
                                     "f_share_path <> '/data'"),
                        (kt::NamedRow{{"CHAR_LENGTH(f_share_name)", "255"}, {"CHAR_LENGTH(f_share_path)", "255"}}));
}

}  // namespace
