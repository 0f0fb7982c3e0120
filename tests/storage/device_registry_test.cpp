// Storage devices: adding, reading, listing, changing and deleting them, the
// master device, and lookups that fail instead of finding no row.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kelvo_test/manager_db.h"
#include "relmap/relmap.h"
#include "storage/device_manager.h"

namespace {

namespace kt = kelvo::test;
using cpp::lang::String;
using Rows = std::vector<std::vector<std::string>>;

// Builds a device whose host name is "host-" plus the machine code, with a memo holding a comma
// and double quotes and identify set to 42, so every test can compare stored rows and reads
// against these fixed values.
tqDeviceInfo device(const char* machineCode, const char* ip, bool isMaster = false) {
    tqDeviceInfo info;
    info.machineCode = String::fromUtf8(machineCode);
    info.ip = String::fromUtf8(ip);
    info.hostName = String(u"host-") + info.machineCode;
    info.memo = u"rack 4, \"left\"";
    info.identify = 42;
    info.isMaster = isMaster;
    // The nonzero id and status values let the row checks and the reads show that these fields
    // never reach the table.
    info.deviceId = 999;  // never stored
    info.sysStatus = 3;   // never stored
    info.raidStatus = 4;  // never stored
    return info;
}

// Gives each test the device manager from the shared managers fixture; SetUp runs the base SetUp
// before it fetches the manager with the<>.
class Devices : public kt::ManagersTest<tqDeviceDBManager> {
protected:
    void SetUp() override {
        ManagersTest::SetUp();
        mgr = the<tqDeviceDBManager>();
    }

    // Orders by f_device_id so that row comparisons do not depend on the order in which the
    // database happens to return rows.
    static Rows deviceRows() {
        return kt::query("SELECT f_machine_code, f_host, f_ip, f_identify, f_password, f_master, f_memo, f_reserved "
                         "FROM t_nas_device ORDER BY f_device_id");
    }

    tqDeviceDBManager* mgr = nullptr;
};

TEST_F(Devices, AddReadAndList) {
    // The password mixes single and double quotes, a non-ASCII character, a semicolon and an SQL
    // comment marker, so the round trip shows it is stored and read back unchanged instead of
    // breaking the statement.
    const String password = u"p'w \"\u00e9\" ;--";
    mgr->addDevice(device("NAS-M", "10.0.0.1", true), password);
    mgr->addDevice(device("NAS-2", "10.0.0.2"), u"second");
    // The expected rows have f_master "0" for the device added as master and "1" for the other,
    // f_reserved "0", and the password as UTF-8 bytes; the id and status values from device()
    // appear nowhere.
    EXPECT_EQ(deviceRows(), (Rows{{"NAS-M", "host-NAS-M", "10.0.0.1", "42", "p'w \"\xc3\xa9\" ;--", "0",
                                   "rack 4, \"left\"", "0"},
                                  {"NAS-2", "host-NAS-2", "10.0.0.2", "42", "second", "1", "rack 4, \"left\"", "0"}}));

    tqDeviceInfo read;
    // Seeded beforehand so the checks can tell whether getDeviceInfo writes these two fields.
    read.sysStatus = 7;
    read.raidStatus = 8;
    mgr->getDeviceInfo(u"NAS-M", read);
    // The id is compared with the row's own f_device_id, because the 999 from device() is never
    // written.
    EXPECT_EQ(read.deviceId, std::stoll(kt::scalar("SELECT f_device_id FROM t_nas_device WHERE f_machine_code = "
                                                   "'NAS-M'")));
    EXPECT_TRUE(read.isMaster);
    EXPECT_EQ(read.identify, 42);
    EXPECT_EQ(read.ip.toUtf8(), "10.0.0.1");
    EXPECT_EQ(read.hostName.toUtf8(), "host-NAS-M");
    EXPECT_EQ(read.machineCode.toUtf8(), "NAS-M");
    EXPECT_EQ(read.memo.toUtf8(), "rack 4, \"left\"");
    EXPECT_EQ(read.sysStatus, 7);  // left as passed in
    EXPECT_EQ(read.raidStatus, 8);
    // The password comes back as the exact text given to addDevice, quotes and non-ASCII character
    // included.
    EXPECT_EQ(mgr->getDeviceLoginPwd(u"NAS-M"), password);

    // The preset entry shows getDeviceList keeps what the vector already holds and adds the two
    // stored devices after it, for three entries in all.
    std::vector<tqDeviceInfo> list(1);  // appended to
    list[0].machineCode = u"given";
    mgr->getDeviceList(list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].machineCode.toUtf8(), "given");
    for (std::size_t i = 1; i < list.size(); ++i) {
        EXPECT_EQ(list[i].deviceId, 0);  // the list does not carry the id
        EXPECT_EQ(list[i].sysStatus, 0);
        EXPECT_EQ(list[i].raidStatus, 0);
        EXPECT_EQ(list[i].identify, 42);
        EXPECT_EQ(list[i].memo.toUtf8(), "rack 4, \"left\"");
    }
    // The listed devices follow the preset entry in the order they were added: the master, then
    // NAS-2.
    EXPECT_EQ(list[1].machineCode.toUtf8(), "NAS-M");
    EXPECT_TRUE(list[1].isMaster);
    EXPECT_EQ(list[2].machineCode.toUtf8(), "NAS-2");
    EXPECT_EQ(list[2].ip.toUtf8(), "10.0.0.2");
    EXPECT_EQ(list[2].hostName.toUtf8(), "host-NAS-2");
    EXPECT_FALSE(list[2].isMaster);

    // Nullable columns read as empty texts.
    kt::insertRow("t_nas_device", {{"f_machine_code", "NAS-BARE"}, {"f_password", "x"}});
    // The bare row sets only machine code and password; reading it into the same `read` shows NULL
    // ip, host name and memo become empty strings instead of keeping NAS-M's values, and the
    // master flag comes back false.
    mgr->getDeviceInfo(u"NAS-BARE", read);
    EXPECT_EQ(read.ip.toUtf8(), "");
    EXPECT_EQ(read.hostName.toUtf8(), "");
    EXPECT_EQ(read.memo.toUtf8(), "");
    EXPECT_FALSE(read.isMaster);
}

// The second add differs in ip, master flag and password, yet it fails with IDS_DEVICE_EXIST and
// changes neither the row nor the stored password.
TEST_F(Devices, AddingAStoredMachineCodeWritesNothing) {
    mgr->addDevice(device("NAS-1", "10.0.0.1"), u"first");
    const Rows before = deviceRows();
    kt::expectCatalogueError([&] { mgr->addDevice(device("NAS-1", "10.0.0.9", true), u"second"); },
                             u"IDS_DEVICE_EXIST");
    EXPECT_EQ(deviceRows(), before);
    EXPECT_EQ(mgr->getDeviceLoginPwd(u"NAS-1").toUtf8(), "first");

    // A text longer than its column is refused before the server sees it.
    kt::expectCatalogueError([&] { mgr->addDevice(device("NAS-2", "1234567890123456"), u"pw"); },
                             u"IDS_DEVICE_TEXT_TOO_LONG");
    // The table still matches its snapshot, so the refused add wrote no row.
    EXPECT_EQ(deviceRows(), before);
}

TEST_F(Devices, UpdatesChangeOnlyTheirColumns) {
    mgr->addDevice(device("NAS-1", "10.0.0.1", true), u"pw-1");
    mgr->addDevice(device("NAS-2", "10.0.0.2"), u"pw-2");
    // Sets f_reserved to 9 on both rows, so the final check shows that none of the updates writes
    // that column.
    kt::exec("UPDATE t_nas_device SET f_reserved = 9");

    // The changed ip, master flag and identify are there to show that updateDevice leaves those
    // columns as they were.
    tqDeviceInfo edit = device("NAS-1", "10.9.9.9", false);
    edit.hostName = u"renamed";
    edit.memo = u"moved";
    edit.identify = 1;
    mgr->updateDevice(edit);  // host name and memo only
    mgr->updateDevicePwd(u"NAS-2", u"new 'pw'");
    tqDeviceInfo byIp = device("NAS-2B", "10.0.0.2");
    byIp.hostName = u"by-ip";
    byIp.memo = u"";
    byIp.identify = 5;
    byIp.isMaster = true;
    mgr->updateDeviceByIp(byIp);  // host name, machine code and memo
    EXPECT_EQ(deviceRows(), (Rows{{"NAS-1", "renamed", "10.0.0.1", "42", "pw-1", "0", "moved", "9"},
                                  {"NAS-2B", "by-ip", "10.0.0.2", "42", "new 'pw'", "1", "", "9"}}));
    // The password set on NAS-2 is still found once the row's machine code has become NAS-2B.
    EXPECT_EQ(mgr->getDeviceLoginPwd(u"NAS-2B").toUtf8(), "new 'pw'");

    // Devices that are not stored: nothing happens, no error.
    const Rows before = deviceRows();
    mgr->updateDevice(device("NAS-X", "10.0.0.1"));
    mgr->updateDevicePwd(u"NAS-X", u"x");
    mgr->updateDeviceByIp(device("NAS-1", "10.7.7.7"));
    mgr->delDevice(u"NAS-X");
    mgr->delDeviceByIp(u"10.7.7.7");
    EXPECT_EQ(deviceRows(), before);
    tqDeviceInfo untouched;
    untouched.memo = u"keep";
    // Unlike the writes, the reads of an absent device throw IDS_DEVICE_NOT_EXIST, and
    // getDeviceInfo leaves the caller's memo as it was.
    kt::expectCatalogueError([&] { mgr->getDeviceInfo(u"NAS-X", untouched); }, u"IDS_DEVICE_NOT_EXIST");
    kt::expectCatalogueError([&] { mgr->getDeviceLoginPwd(u"NAS-X"); }, u"IDS_DEVICE_NOT_EXIST");
    EXPECT_EQ(untouched.memo.toUtf8(), "keep");
}

// The master is refused both by machine code and by its ip, while the other two devices are
// deleted by one route each, leaving only NAS-M.
TEST_F(Devices, TheMasterDeviceIsNeverDeleted) {
    mgr->addDevice(device("NAS-M", "10.0.0.1", true), u"m");
    mgr->addDevice(device("NAS-2", "10.0.0.2"), u"2");
    mgr->addDevice(device("NAS-3", "10.0.0.3"), u"3");

    kt::expectCatalogueError([&] { mgr->delDevice(u"NAS-M"); }, u"MASTER_DEVICE_CANNOT_DEL");
    kt::expectCatalogueError([&] { mgr->delDeviceByIp(u"10.0.0.1"); }, u"MASTER_DEVICE_CANNOT_DEL");
    mgr->delDevice(u"NAS-2");
    mgr->delDeviceByIp(u"10.0.0.3");
    EXPECT_EQ(kt::query("SELECT f_machine_code FROM t_nas_device"), (Rows{{"NAS-M"}}));
}

// With t_nas_device missing, every write must throw the mapping layer's exception instead of
// acting as though no row matched, while the two single-device reads still report
// IDS_DEVICE_NOT_EXIST.
TEST_F(Devices, AFailingLookupIsNotAnAbsentDevice) {
    mgr->addDevice(device("NAS-1", "10.0.0.1"), u"pw");
    const std::vector<std::pair<const char*, std::function<void()>>> writes = {
        {"addDevice", [&] { mgr->addDevice(device("NAS-2", "10.0.0.2"), u"pw"); }},
        {"updateDevice", [&] { mgr->updateDevice(device("NAS-1", "10.0.0.1")); }},
        {"updateDevicePwd", [&] { mgr->updateDevicePwd(u"NAS-1", u"new"); }},
        {"delDevice", [&] { mgr->delDevice(u"NAS-1"); }},
        {"delDeviceByIp", [&] { mgr->delDeviceByIp(u"10.0.0.1"); }},
        {"updateDeviceByIp", [&] { mgr->updateDeviceByIp(device("NAS-1", "10.0.0.1")); }},
    };
    std::vector<tqDeviceInfo> list;
    {
        // Scoped by the braces; the count after them reads the table again and finds NAS-1's row.
        kt::MissingTable missing("t_nas_device");
        for (const auto& write : writes) {
            SCOPED_TRACE(write.first);
            EXPECT_THROW(write.second(), tqorm::tqORMException);
        }
        tqDeviceInfo info;
        kt::expectCatalogueError([&] { mgr->getDeviceInfo(u"NAS-1", info); }, u"IDS_DEVICE_NOT_EXIST");
        kt::expectCatalogueError([&] { mgr->getDeviceLoginPwd(u"NAS-1"); }, u"IDS_DEVICE_NOT_EXIST");
        // getDeviceList throws instead of returning an empty list, and the vector stays empty
        // afterwards.
        EXPECT_THROW(mgr->getDeviceList(list), tqorm::tqORMException);
    }
    EXPECT_TRUE(list.empty());
    // A count of "1" means none of the failed writes changed the table, neither the add of NAS-2
    // nor the deletes.
    EXPECT_EQ(kt::count("t_nas_device"), "1");
}

// While each FailingStatement is in scope, every write that issues that kind of statement on
// t_nas_device must throw tqORMException, and at the end the table must still match its snapshot.
TEST_F(Devices, FailingWritesPassOn) {
    mgr->addDevice(device("NAS-1", "10.0.0.1"), u"pw");
    const Rows before = deviceRows();
    {
        kt::FailingStatement failing("t_nas_device", "UPDATE", "1");
        EXPECT_THROW(mgr->updateDevice(device("NAS-1", "10.0.0.1")), tqorm::tqORMException);
        EXPECT_THROW(mgr->updateDevicePwd(u"NAS-1", u"new"), tqorm::tqORMException);
        EXPECT_THROW(mgr->updateDeviceByIp(device("NAS-2", "10.0.0.1")), tqorm::tqORMException);
    }
    {
        kt::FailingStatement failing("t_nas_device", "DELETE", "1");
        EXPECT_THROW(mgr->delDevice(u"NAS-1"), tqorm::tqORMException);
        EXPECT_THROW(mgr->delDeviceByIp(u"10.0.0.1"), tqorm::tqORMException);
    }
    {
        kt::FailingStatement failing("t_nas_device", "INSERT", "1");
        EXPECT_THROW(mgr->addDevice(device("NAS-2", "10.0.0.2"), u"pw"), tqorm::tqORMException);
    }
    EXPECT_EQ(deviceRows(), before);
}

}  // namespace
