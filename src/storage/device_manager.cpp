// Storage devices and the re-addressing of stored machines.
#include "storage/device_manager.h"

#include <arpa/inet.h>

#include <string>
#include <utility>
#include <vector>

#include "core/column_text.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/row_reads.h"
#include "core/table_loading.h"
#include "core/transaction.h"
#include "corra/diagnostics.h"
#include "nodebook/nodebook.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"
#include "schema/device_tables.h"
#include "schema/media_tables.h"
#include "schema/restore_svr_tables.h"

TQ_MANAGER_FRAME_DEFINE(tqDeviceDBManager)

namespace {

using cpp::lang::String;

const char16_t* const kDeviceNotExist = u"IDS_DEVICE_NOT_EXIST";
const char16_t* const kInvalidWebAddress = u"IDS_INVALID_WEB_ADDRESS";
const char16_t* const kDeviceTextTooLong = u"IDS_DEVICE_TEXT_TOO_LONG";

// f_master of the master device; any other value marks a plain device.
const int32_t kMasterDevice = 0;
const int32_t kPlainDevice = 1;

bool isMaster(const tqorm::tqTNasDevice& device) { return device.f_master.getValue().intValue == kMasterDevice; }

// Loads the first device whose `column` holds `value`; false when there is
// none. A failing lookup raises its tqORMException.
bool findDevice(tqorm::tqTNasDevice& device, tqorm::tqField& column, const String& value) {
    column.setValue(value);
    return device.tryFind();
}

// The device with `machineCode` for a read: any failure is the read's key.
void readDevice(tqorm::tqTNasDevice& device, const String& machineCode) {
    device.f_machine_code.setValue(machineCode);
    tqFindRow(device, kDeviceNotExist, tqCause::dropped);
}

// Deletes the device found, unless it is the master device.
void deleteUnlessMaster(tqorm::tqTNasDevice& device) {
    if (isMaster(device)) throw tqCatalogueError(u"MASTER_DEVICE_CANNOT_DEL");
    device.del();
}

// --- Web address ---

bool isHostNameChar(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'.' ||
           c == u'-';
}

bool isIpv6(const String& text) {
    if (text.isEmpty()) return false;
    for (std::size_t i = 0; i < text.getLength(); ++i) {
        const char16_t c = text.charAt(i);
        const bool allowed = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f') ||
                             c == u':' || c == u'.';
        if (!allowed) return false;
    }
    in6_addr parsed;
    return inet_pton(AF_INET6, text.toUtf8().c_str(), &parsed) == 1;
}

// The host part of the web address: a host name or IPv4 address as given,
// an IPv6 address in brackets. Anything else (a quote, a blank, a slash, a
// port, an empty text ...) raises the error for `kInvalidWebAddress`.
String webHost(const String& address) {
    const std::size_t length = address.getLength();
    if (length >= 2 && address.charAt(0) == u'[' && address.charAt(length - 1) == u']') {
        if (isIpv6(address.substring(1, length - 2))) return address;
        throw tqCatalogueError(kInvalidWebAddress);
    }
    if (isIpv6(address)) return String(u"[") + address + String(u"]");
    if (length == 0) throw tqCatalogueError(kInvalidWebAddress);
    for (std::size_t i = 0; i < length; ++i) {
        if (!isHostNameChar(address.charAt(i))) throw tqCatalogueError(kInvalidWebAddress);
    }
    return address;
}

// --- Re-addressing ---

// Runs a re-addressing step whose failing statement does not reach the
// caller; the log keeps it. The entry names the row by the identity the
// caller gave, never by its values. The library's own errors, and a lost
// lock conflict, pass on.
template <typename Body>
void loggingAddressFailure(const char16_t* operation, const String& identity, Body&& body) {
    tqIgnoringFailure<tqorm::tqORMException>(std::forward<Body>(body), [&](const tqorm::tqORMException& e) {
        cpp::diagnostics::SystemLog::getInstance()->log(cpp::diagnostics::SystemLog::LOG_ERROR,
                                                        u"%s could not change the address of %s. [Error: %s]",
                                                        operation, identity, e.toString());
    });
}

// Finds the first row whose `identityColumn` holds `identity` and writes
// `ip` into each of `addressColumns`; no such row changes nothing. Every
// statement's failure is logged and swallowed.
void readdress(tqorm::tqTable& row, tqorm::tqField& identityColumn, const String& identity,
               std::initializer_list<tqorm::tqField*> addressColumns, const String& ip,
               const char16_t* operation) {
    loggingAddressFailure(operation, identity, [&] {
        identityColumn.setValue(identity);
        if (!row.tryFind()) return;
        // An address too long for its column is the caller's error, not a
        // failure of the statement.
        for (tqorm::tqField* column : addressColumns) tqRequireFits(ip, *column, u"IDS_IP_ADDRESS_TOO_LONG");
        for (tqorm::tqField* column : addressColumns) column->setValue(ip);
        row.update();
    });
}

}  // namespace

// --- Devices ---

void tqDeviceDBManager::getDeviceInfo(const cpp::lang::String& machineCode, tqDeviceInfo& info) {
    tqorm::tqTNasDevice device(_database);
    readDevice(device, machineCode);
    info.deviceId = device.f_device_id.getValue().int64Value;
    info.isMaster = isMaster(device);
    info.identify = device.f_identify.getValue().intValue;
    info.ip = device.f_ip.getValue().text;
    info.hostName = device.f_host.getValue().text;
    info.machineCode = device.f_machine_code.getValue().text;
    info.memo = device.f_memo.getValue().text;
}

cpp::lang::String tqDeviceDBManager::getDeviceLoginPwd(const cpp::lang::String& machineCode) {
    tqorm::tqTNasDevice device(_database);
    readDevice(device, machineCode);
    return device.f_password.getValue().text;
}

void tqDeviceDBManager::addDevice(const tqDeviceInfo& info, const cpp::lang::String& password) {
    const tqorm::tqTNasDevice columns;
    tqRequireFits({{info.machineCode, columns.f_machine_code},
                   {info.hostName, columns.f_host},
                   {info.ip, columns.f_ip},
                   {password, columns.f_password},
                   {info.memo, columns.f_memo}},
                  kDeviceTextTooLong);
    // The check and the insert in one transaction. No row owns a machine
    // code: checked through its own index.
    const tqNameCheck codeFree =
        tqNameCount(columns, columns.f_machine_code == info.machineCode, columns.f_device_id,
                    tqorm::kIxNasDeviceByMachine.name())
            .refusing(u"IDS_DEVICE_EXIST");
    const auto insert = [&] {
        tqorm::tqTNasDevice row(_database);
        row.f_machine_code.setValue(info.machineCode);
        row.f_host.setValue(info.hostName);
        row.f_ip.setValue(info.ip);
        row.f_identify.setValue(info.identify);
        row.f_password.setValue(password);
        row.f_master.setValue(info.isMaster ? kMasterDevice : kPlainDevice);
        row.f_memo.setValue(info.memo);
        row.insert();
        return row.f_device_id.getValue().int64Value;
    };
    tqRunTransaction(_database, [&] { tqInsertUniqueName(_database, {codeFree}, insert); });
}

void tqDeviceDBManager::updateDevice(const tqDeviceInfo& info) {
    tqorm::tqTNasDevice device(_database);
    if (!findDevice(device, device.f_machine_code, info.machineCode)) return;
    tqRequireFits({{info.hostName, device.f_host}, {info.memo, device.f_memo}}, kDeviceTextTooLong);
    device.f_host.setValue(info.hostName);
    device.f_memo.setValue(info.memo);
    device.update();
}

void tqDeviceDBManager::updateDevicePwd(const cpp::lang::String& machineCode, const cpp::lang::String& password) {
    tqorm::tqTNasDevice device(_database);
    if (!findDevice(device, device.f_machine_code, machineCode)) return;
    tqRequireFits(password, device.f_password, kDeviceTextTooLong);
    device.f_password.setValue(password);
    device.update();
}

void tqDeviceDBManager::delDevice(const cpp::lang::String& machineCode) {
    tqorm::tqTNasDevice device(_database);
    if (!findDevice(device, device.f_machine_code, machineCode)) return;
    deleteUnlessMaster(device);
}

void tqDeviceDBManager::delDeviceByIp(const cpp::lang::String& ip) {
    tqorm::tqTNasDevice device(_database);
    if (!findDevice(device, device.f_ip, ip)) return;
    deleteUnlessMaster(device);
}

void tqDeviceDBManager::updateDeviceByIp(const tqDeviceInfo& info) {
    tqorm::tqTNasDevice device(_database);
    if (!findDevice(device, device.f_ip, info.ip)) return;
    tqRequireFits({{info.hostName, device.f_host}, {info.machineCode, device.f_machine_code}, {info.memo, device.f_memo}},
                  kDeviceTextTooLong);
    device.f_host.setValue(info.hostName);
    device.f_machine_code.setValue(info.machineCode);
    device.f_memo.setValue(info.memo);
    device.update();
}

void tqDeviceDBManager::getDeviceList(std::vector<tqDeviceInfo>& devices) {
    tqorm::tqTNasDevice columns;
    const tqorm::tqSelect select =
        tqSelectOf(columns, columns.fields, tqorm::tqRawExpr(), {tqAscending(columns.f_device_id)});
    const tqLoadedTables<tqorm::tqTNasDevice> rows = tqLoadTables<tqorm::tqTNasDevice>(_database, select);
    std::vector<tqDeviceInfo> listed;
    listed.reserve(rows.size());
    for (const auto& row : rows) {
        // The list does not carry the device id: its records are compared
        // and shown by machine code.
        tqDeviceInfo info;
        info.isMaster = isMaster(*row);
        info.identify = row->f_identify.getValue().intValue;
        info.ip = row->f_ip.getValue().text;
        info.hostName = row->f_host.getValue().text;
        info.machineCode = row->f_machine_code.getValue().text;
        info.memo = row->f_memo.getValue().text;
        listed.push_back(info);
    }
    devices.insert(devices.end(), listed.begin(), listed.end());
}

// --- Server addresses ---

void tqDeviceDBManager::setAccountWebAddr(const cpp::lang::String& address) {
    tqorm::tqTAccount account;
    const String url = String::format(u"http://%s:9800", webHost(address));
    tqRequireFits(url, account.f_web_url, kInvalidWebAddress);
    const String accountName = tqGetDefSvrInfo().accountName;
    loggingAddressFailure(u"setAccountWebAddr", String(u"the account ") + accountName, [&] {
        account.f_web_url.setValue(url);
        tqUpdateWhere(_database, account, {&account.f_web_url}, account.f_account == accountName);
    });
}

void tqDeviceDBManager::setConsoleAddr(const cpp::lang::String& ip, const cpp::lang::String& mac) {
    tqorm::tqTConsoleSvr console(_database);
    readdress(console, console.f_console_svr_mac, mac, {&console.f_console_svr_ip}, ip, u"setConsoleAddr");
}

void tqDeviceDBManager::setMediaSvrAddr(const cpp::lang::String& ip, const cpp::lang::String& machineCode) {
    tqorm::tqTMediaSvr server(_database);
    readdress(server, server.f_machine_code, machineCode, {&server.f_lan_ip, &server.f_wan_ip}, ip,
              u"setMediaSvrAddr");
}

void tqDeviceDBManager::setRestoreSvrAddr(const cpp::lang::String& ip, const cpp::lang::String& machineCode) {
    tqorm::tqTRestoreSvr server(_database);
    readdress(server, server.f_machine_code, machineCode, {&server.f_lan_ip, &server.f_wan_ip}, ip,
              u"setRestoreSvrAddr");
}

void tqDeviceDBManager::setDeviceAddr(const cpp::lang::String& ip, const cpp::lang::String& machineCode) {
    tqorm::tqTNasDevice device(_database);
    readdress(device, device.f_machine_code, machineCode, {&device.f_ip}, ip, u"setDeviceAddr");
}
