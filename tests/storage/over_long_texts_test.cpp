// Host texts longer than their columns: every storage operation that writes
// one refuses it with its key before anything is written.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "corra/system.h"
#include "kelvo_test/manager_db.h"
#include "relmap/relmap.h"
#include "storage/device_manager.h"
#include "storage/media_manager.h"
#include "storage/restore_svr_manager.h"

namespace {

namespace kt = kelvo::test;
using cpp::lang::String;
using Rows = std::vector<std::vector<std::string>>;

// `count` characters; "é" takes two bytes each, so the server's own limit
// in characters, not bytes, is what is tested.
String text(std::size_t count, const char* character = "x") {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += character;
    return String::fromUtf8(out);
}

// Every row of every table the operations write.
Rows allRows() {
    Rows rows;
    for (const char* table : {"t_media_svr", "t_restore_svr", "t_nas_device", "t_console_svr"}) {
        for (std::vector<std::string>& row : kt::query(std::string("SELECT * FROM ") + table + " ORDER BY 1")) {
            row.insert(row.begin(), table);
            rows.push_back(row);
        }
    }
    return rows;
}

class OverLongStorageTexts : public kt::ManagerTest {
protected:
    void SetUp() override {
        kt::ManagerTest::SetUp();
        media = tqMediaDBManager::createInstance(db);
        restore = tqRestoreSvrDBManager::createInstance(db);
        devices = tqDeviceDBManager::createInstance(db);
        kt::addMediaSvr(1, "media", "MC-1");
        kt::exec("UPDATE t_media_svr SET f_lan_ip = '10.0.0.1', f_wan_ip = '10.0.0.1', f_version = '1'");
        restore->addRestoreSvrInfo(u"RS-1", u"rs", u"10.0.0.2", u"10.0.0.2", 9903, cpp::system::OS_LINUX, u"1");
        kt::insertRow("t_nas_device", {{"f_machine_code", "DEV-1"}, {"f_host", "nas"}, {"f_ip", "10.0.0.3"}});
        kt::addConsoleSvr("console", "CON-1");
    }
    void TearDown() override {
        tqDeviceDBManager::delInstance();
        tqRestoreSvrDBManager::delInstance();
        tqMediaDBManager::delInstance();
        kt::ManagerTest::TearDown();
    }

    // A report of the server `machineCode` whose texts all fit.
    static tqMediaSvrInfo report(const String& machineCode) {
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

    tqMediaDBManager* media = nullptr;
    tqRestoreSvrDBManager* restore = nullptr;
    tqDeviceDBManager* devices = nullptr;
};

TEST_F(OverLongStorageTexts, RefusedWithTheStepsKeyAndNothingWritten) {
    using Info = tqMediaSvrInfo;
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
    const String ip16 = text(16, "1");
    const struct {
        const char* operation;
        std::function<void()> call;
        const char16_t* key;
    } cases[] = {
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
    };
    const Rows before = allRows();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        kt::expectCatalogueError(c.call, c.key);
        EXPECT_EQ(allRows(), before);
    }
}

TEST_F(OverLongStorageTexts, TextsThatFillTheirColumnsAreStored) {
    tqDeviceInfo info = device(u"DEV-2");
    info.hostName = text(50, "\xc3\xa9");
    info.ip = text(15, "1");
    devices->addDevice(info, text(50));
    EXPECT_EQ(kt::scalar("SELECT CHAR_LENGTH(f_host) FROM t_nas_device WHERE f_machine_code = 'DEV-2'"), "50");

    EXPECT_TRUE(restore->addRestoreSvrInfo(text(100), text(100, "\xc3\xa9"), text(15, "1"), text(15, "1"), 1,
                                           cpp::system::OS_LINUX, text(100)));
    devices->setMediaSvrAddr(text(15, "2"), u"MC-1");
    EXPECT_EQ(kt::scalar("SELECT f_lan_ip FROM t_media_svr WHERE f_machine_code = 'MC-1'"), std::string(15, '2'));
}

}  // namespace
