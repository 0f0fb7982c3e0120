// Storage devices (t_nas_device, one row per device, known by its machine
// code and, for two operations, by its IP address), and the new network
// address of a machine written into the stored rows that name it: a console
// server, a media server, a restore server, a device, and the web address of
// the default server's account.
//
// Where several rows match the looked-up value, the operations act on the
// first one the database returns; the others are left alone. A device's
// login password is stored and handed back exactly as given; it never
// appears in an error message or a log entry.
//
// Unless an operation says otherwise, the errors it raises are the library's
// errors for a message key (tqCatalogueError: the catalogue text,
// NO_MAPPED_ERROR_ID, no cause); "passed on" means the mapping layer's
// tqorm::tqORMException reaches the caller as raised. Only "no row" ever
// counts as an absent row: a failing lookup is never taken for absence (the
// device operations pass it on; the re-addressing ones log it).
#pragma once

#include <vector>

#include "core/manager_frame.h"
#include "corra/string.h"
#include "records/device_records.h"

class tqDeviceDBManager {
    TQ_MANAGER_FRAME(tqDeviceDBManager);

    // --- Devices ---

    // Fills `info` with the first device with `machineCode`: deviceId,
    // isMaster (f_master 0), identify, ip, hostName, machineCode and memo;
    // sysStatus and raidStatus stay as passed in. No such device, or a
    // failing lookup, raises "IDS_DEVICE_NOT_EXIST" and leaves `info` as it
    // was.
    void getDeviceInfo(const cpp::lang::String& machineCode, tqDeviceInfo& info);

    // The login password of the first device with `machineCode`, as stored.
    // Raises as getDeviceInfo.
    cpp::lang::String getDeviceLoginPwd(const cpp::lang::String& machineCode);

    // Adds a device with `password` as its login password: hostName, ip,
    // machineCode, identify and memo of `info`, and f_master 0 when isMaster
    // is true (the master device), 1 otherwise; deviceId, sysStatus and
    // raidStatus are not stored. A device with the machine code already
    // stored raises "IDS_DEVICE_EXIST" and writes nothing. A text longer
    // than its column raises "IDS_DEVICE_TEXT_TOO_LONG" before anything is
    // read or written. Other failures pass on.
    void addDevice(const tqDeviceInfo& info, const cpp::lang::String& password);

    // Writes hostName and memo of `info` to the device with info.machineCode;
    // its address, identification code, password and master flag stay. No
    // such device: nothing happens. A text longer than its column raises
    // "IDS_DEVICE_TEXT_TOO_LONG", writing nothing. Failures pass on.
    void updateDevice(const tqDeviceInfo& info);

    // Stores a new login password for the device with `machineCode`. No such
    // device: nothing happens. A password longer than its column raises
    // "IDS_DEVICE_TEXT_TOO_LONG", writing nothing. Failures pass on.
    void updateDevicePwd(const cpp::lang::String& machineCode, const cpp::lang::String& password);

    // Deletes the device with `machineCode` / with the IP address `ip`. No
    // such device: nothing happens. The master device is never deleted: it
    // raises "MASTER_DEVICE_CANNOT_DEL" and stays. Failures pass on.
    void delDevice(const cpp::lang::String& machineCode);
    void delDeviceByIp(const cpp::lang::String& ip);

    // Writes hostName, machineCode and memo of `info` to the device with the
    // IP address info.ip. No such device: nothing happens. A text longer
    // than its column raises "IDS_DEVICE_TEXT_TOO_LONG", writing nothing.
    // Failures pass on.
    void updateDeviceByIp(const tqDeviceInfo& info);

    // Appends every device to `devices` (not emptied first), in id order:
    // isMaster, identify, ip, hostName, machineCode and memo; deviceId,
    // sysStatus and raidStatus are 0 in every listed record. A failing
    // select passes on.
    void getDeviceList(std::vector<tqDeviceInfo>& devices);

    // --- Server addresses ---
    //
    // The new address comes first, the identity of the row second. No
    // matching row: nothing happens. An address longer than its column
    // raises "IDS_IP_ADDRESS_TOO_LONG" and writes nothing. A failing lookup
    // or update changes nothing, is written to the system log (an error
    // entry naming the operation and the row's identity) and is not reported
    // to the caller; a lost lock conflict (deadlock, lock wait timeout)
    // passes on, as raised.

    // Stores "http://<address>:9800" as f_web_url of every account named by
    // the default-server information (tqGetDefSvrInfo); no other column of
    // t_account is written. `address` must be a host name or an IPv4
    // address ([0-9A-Za-z.-]), or an IPv6 address, bare or in brackets (a
    // bare one is put in brackets); anything else, or an address that makes
    // the web address too long for its column, raises
    // "IDS_INVALID_WEB_ADDRESS" and writes nothing. An exception of
    // tqGetDefSvrInfo passes on.
    void setAccountWebAddr(const cpp::lang::String& address);

    // f_console_svr_ip of the first console server with the MAC address.
    void setConsoleAddr(const cpp::lang::String& ip, const cpp::lang::String& mac);

    // Both f_lan_ip and f_wan_ip of the first media server / restore server
    // with `machineCode`.
    void setMediaSvrAddr(const cpp::lang::String& ip, const cpp::lang::String& machineCode);
    void setRestoreSvrAddr(const cpp::lang::String& ip, const cpp::lang::String& machineCode);

    // f_ip of the first device with `machineCode`.
    void setDeviceAddr(const cpp::lang::String& ip, const cpp::lang::String& machineCode);
};
