#include "records/device_records.h"

#include <utility>

// Defined out of line so that they are functions of the library the host
// links against; member-wise copying is what the record needs.
tqDeviceInfo::tqDeviceInfo() = default;
tqDeviceInfo::tqDeviceInfo(const tqDeviceInfo&) = default;
tqDeviceInfo& tqDeviceInfo::operator=(const tqDeviceInfo&) = default;
tqDeviceInfo::~tqDeviceInfo() = default;

void tqDeviceInfo::serialize(cpp::xml::XmlTextWriter* writer) const {
    writer->writeStartElement(u"device");
    writer->writeElementString(u"ip", ip);
    writer->writeElementString(u"identify", identify);
    writer->writeElementString(u"hostName", hostName);
    writer->writeElementString(u"machineCode", machineCode);
    writer->writeElementString(u"sysStatus", sysStatus);
    writer->writeElementString(u"raidStatus", raidStatus);
    writer->writeElementString(u"memo", memo);
    // The same sense as the stored column: 0 marks the master.
    writer->writeElementString(u"master", static_cast<int32_t>(isMaster ? 0 : 1));
    writer->writeEndElement();
}

void tqDeviceInfo::serialize(cpp::io::DataOutputStream* stream) const {
    stream->writeString(ip);
    stream->writeString(hostName);
    stream->writeString(machineCode);
    stream->writeInt32(sysStatus);
    stream->writeInt32(raidStatus);
    stream->writeString(memo);
    stream->writeBool(isMaster);
    stream->writeInt32(identify);
}

void tqDeviceInfo::deserialize(cpp::io::DataInputStream* stream) {
    // Into locals first, so a stream that ends early leaves no half-read
    // record behind.
    cpp::lang::String newIp = stream->readString();
    cpp::lang::String newHostName = stream->readString();
    cpp::lang::String newMachineCode = stream->readString();
    const int32_t newSysStatus = stream->readInt32();
    const int32_t newRaidStatus = stream->readInt32();
    cpp::lang::String newMemo = stream->readString();
    const bool newIsMaster = stream->readBool();
    const int32_t newIdentify = stream->readInt32();

    ip = std::move(newIp);
    hostName = std::move(newHostName);
    machineCode = std::move(newMachineCode);
    sysStatus = newSysStatus;
    raidStatus = newRaidStatus;
    memo = std::move(newMemo);
    isMaster = newIsMaster;
    identify = newIdentify;
}
