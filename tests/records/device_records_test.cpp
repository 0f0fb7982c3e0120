/*
 * Checks tqDeviceInfo in two encodings: XML through a string writer and a binary form through the
 * corra byte streams. members gathers every field into one tuple so a whole record compares in one
 * EXPECT, and makeDevice sets deviceId to 73 so the tests can see whether it travels. The binary
 * tests write with serialize, read back with deserialize, and check the value order, that deviceId
 * stays out of the stream, and that a cut stream throws without changing the record it was read
 * into.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "corra/exception.h"
#include "corra/io.h"
#include "corra/xml.h"
#include "records/device_records.h"

namespace {

using cpp::lang::String;

// Every member, texts as UTF-8 so a mismatch prints readably.
auto members(const tqDeviceInfo& d) {
    return std::make_tuple(d.isMaster, d.identify, d.sysStatus, d.raidStatus, d.deviceId, d.ip.toUtf8(),
                           d.hostName.toUtf8(), d.machineCode.toUtf8(), d.memo.toUtf8());
}

tqDeviceInfo makeDevice(bool isMaster, int32_t identify, int32_t sysStatus, int32_t raidStatus,
                        const char16_t* ip, const char16_t* hostName, const char16_t* machineCode,
                        const char16_t* memo) {
    tqDeviceInfo d;
    d.isMaster = isMaster;
    d.identify = identify;
    d.sysStatus = sysStatus;
    d.raidStatus = raidStatus;
    d.deviceId = 73;
    d.ip = ip;
    d.hostName = hostName;
    d.machineCode = machineCode;
    d.memo = memo;
    return d;
}

std::vector<uint8_t> streamOf(const tqDeviceInfo& d) {
    cpp::io::ByteArrayOutputStream out;
    d.serialize(&out);
    return out.getBytes();
}

TEST(DeviceInfo, Xml) {
    struct Case {
        const char* name;
        tqDeviceInfo device;
        std::string xml;
    };
    // deviceId appears in none of these XML texts; master is written as 1 for the default and the
    // non-master record and as 0 for the master one.
    const std::vector<Case> cases = {
        {"default", tqDeviceInfo(),
         "<device><ip/><identify>0</identify><hostName/><machineCode/><sysStatus>0</sysStatus>"
         "<raidStatus>0</raidStatus><memo/><master>1</master></device>"},
        {"master, markup and non-ASCII",
         makeDevice(true, 2, -1, 3, u"10.0.0.7", u"nas-büro", u"A1B2<&>", u"Lager \"Nord\" & 倉庫 <2>"),
         "<device><ip>10.0.0.7</ip><identify>2</identify><hostName>nas-büro</hostName>"
         "<machineCode>A1B2&lt;&amp;&gt;</machineCode><sysStatus>-1</sysStatus><raidStatus>3</raidStatus>"
         "<memo>Lager \"Nord\" &amp; 倉庫 &lt;2&gt;</memo><master>0</master></device>"},
        {"not master", makeDevice(false, 1, 4, 5, u"::1", u"h", u"M", u""),
         "<device><ip>::1</ip><identify>1</identify><hostName>h</hostName><machineCode>M</machineCode>"
         "<sysStatus>4</sysStatus><raidStatus>5</raidStatus><memo/><master>1</master></device>"},
    };
    for (const Case& c : cases) {
        cpp::xml::StringXmlTextWriter writer;
        c.device.serialize(&writer);
        EXPECT_EQ(writer.getText().toUtf8(), c.xml) << c.name;
    }
}

TEST(DeviceInfo, StreamHoldsTheEightValuesInOrder) {
    // The expected bytes are built with the same stream calls, in ip, hostName, machineCode,
    // sysStatus, raidStatus, memo, isMaster, identify order; deviceId, 73 here, is never written.
    const tqDeviceInfo d = makeDevice(true, 6, 7, 8, u"ip", u"host", u"code", u"memo");
    cpp::io::ByteArrayOutputStream expected;
    expected.writeString(u"ip");
    expected.writeString(u"host");
    expected.writeString(u"code");
    expected.writeInt32(7);
    expected.writeInt32(8);
    expected.writeString(u"memo");
    expected.writeBool(true);
    expected.writeInt32(6);
    EXPECT_EQ(streamOf(d), expected.getBytes());
}

TEST(DeviceInfo, StreamRoundTripKeepsTheTargetsDeviceId) {
    // The records cover defaults, non-ASCII and CRLF in the memo, empty texts and the int32
    // extremes.
    const std::vector<tqDeviceInfo> devices = {
        tqDeviceInfo(),
        makeDevice(true, 2, -1, 3, u"192.168.1.20", u"nas-büro", u"0123ABCD", u"倉庫 <2> & \"x\"\r\n"),
        makeDevice(false, INT32_MIN, INT32_MAX, 0, u"", u"", u"", u"only memo"),
    };
    for (const tqDeviceInfo& d : devices) {
        cpp::io::ByteArrayInputStream in(streamOf(d));

        // Read over a record that holds other values everywhere: all eight
        // are replaced, deviceId is left alone.
        tqDeviceInfo read = makeDevice(!d.isMaster, 99, 99, 99, u"old", u"old", u"old", u"old");
        read.deviceId = 555;
        read.deserialize(&in);

        tqDeviceInfo expected = d;
        expected.deviceId = 555;
        EXPECT_EQ(members(read), members(expected)) << d.memo.toUtf8();
        // Nothing may be left over, so deserialize reads exactly the bytes serialize wrote.
        EXPECT_EQ(in.remaining(), 0u);
    }

    // Into a default record, as the host receives a device.
    const tqDeviceInfo master = devices[1];
    // Read into a default record, deviceId stays at its default of 0 instead of taking the
    // sender's 73.
    cpp::io::ByteArrayInputStream in(streamOf(master));
    tqDeviceInfo read;
    read.deserialize(&in);
    tqDeviceInfo expected = master;
    expected.deviceId = 0;
    EXPECT_EQ(members(read), members(expected));
}

TEST(DeviceInfo, ShortStreamRaisesAndLeavesTheRecordAlone) {
    const std::vector<uint8_t> whole = streamOf(makeDevice(true, 2, 3, 4, u"ip", u"host", u"code", u"memo"));
    const tqDeviceInfo before = makeDevice(false, 9, 9, 9, u"a", u"b", u"c", u"d");
    // Every cut: inside a value and between two values.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        cpp::io::ByteArrayInputStream in(whole.data(), size);
        tqDeviceInfo read = before;
        EXPECT_THROW(read.deserialize(&in), cpp::io::IOException) << "cut at " << size;
        // At every cut the record must still equal before, so none of the values read before the
        // cut may be kept.
        EXPECT_EQ(members(read), members(before)) << "cut at " << size;
    }
}

}  // namespace
