// The plain value record of a storage device, with its XML form and its
// data-stream form.
//
// The record is a value: copying copies every member. The writer or stream
// is the caller's and must not be null; nothing is caught, so an exception
// the writer or stream raises reaches the caller unchanged.
#pragma once

#include <cstdint>

#include "corra/io.h"
#include "corra/string.h"
#include "corra/xml.h"

// One storage device and its state as the host knows it.
struct tqDeviceInfo {
    bool isMaster = false;
    int32_t identify = 0;
    int32_t sysStatus = 0;   // system status; the host's, never stored
    int32_t raidStatus = 0;  // RAID status; the host's, never stored
    int64_t deviceId = 0;
    cpp::lang::String ip;
    cpp::lang::String hostName;
    cpp::lang::String machineCode;  // the key the device is addressed by
    cpp::lang::String memo;

    tqDeviceInfo();
    tqDeviceInfo(const tqDeviceInfo& other);
    tqDeviceInfo& operator=(const tqDeviceInfo& other);
    ~tqDeviceInfo();

    // <device> with ip, identify, hostName, machineCode, sysStatus,
    // raidStatus, memo and master (0 for the master device, 1 for any
    // other). What was written stays written if the writer raises.
    void serialize(cpp::xml::XmlTextWriter* writer) const;

    // Writes ip, hostName, machineCode (texts), sysStatus, raidStatus
    // (int32), memo (text), isMaster (bool) and identify (int32), in this
    // order, with nothing of its own around them. deviceId is not written.
    void serialize(cpp::io::DataOutputStream* stream) const;

    // Reads back what the stream form wrote. All eight values are read
    // before any member changes: a stream that is short or corrupt raises
    // the stream's exception (cpp::io::IOException) and leaves the record
    // as it was. deviceId is never touched.
    void deserialize(cpp::io::DataInputStream* stream);
};
