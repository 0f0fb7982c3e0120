// Console servers: the machines that run the console service. Each account
// names the one that serves it.
#include <vector>

#include "accounts/account_manager.h"
#include "accounts/system_set_manager.h"
#include "core/column_text.h"
#include "core/library.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"

using cpp::lang::String;

namespace {

// The console server of the account, loaded into `console`; the mapping
// exception of either read passes on.
void readConsoleOfAccount(tqorm::tqDatabase* db, int64_t accountId, tqorm::tqTConsoleSvr& console) {
    tqorm::tqTAccount account(db);
    account.f_account_id.setValue(accountId);
    account.get();
    console.f_console_svr_id.setValue(account.f_console_svr_id.getValue().int64Value);
    console.get();
}

// Id, name, MAC, IP and port of every console server, in key order.
std::vector<tqorm::tqRecord> selectConsoles(tqorm::tqDatabase* db, bool details) {
    tqorm::tqTConsoleSvr console;
    tqorm::tqSelect select;
    select.addSource(console);
    select.fields = {&console.f_console_svr_id, &console.f_console_svr_name};
    if (details) {
        select.fields.insert(select.fields.end(),
                             {&console.f_console_svr_mac, &console.f_console_svr_ip, &console.f_console_svr_port});
    }
    select.orderBy.emplace_back(true, &console.f_console_svr_id);
    std::vector<tqorm::tqRecord> rows;
    try {
        db->execute(select, &rows);
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(u"IDS_GET_CONSOLES_ERROR");
    }
    return rows;
}

}  // namespace

int64_t tqSystemSetDBManager::createConsole(const String& mac, const String& name, const String& ip, int32_t port) {
    tqorm::tqTConsoleSvr console(_database);
    tqRequireFits({{mac, console.f_console_svr_mac}, {name, console.f_console_svr_name}, {ip, console.f_console_svr_ip}},
                  u"IDS_CREATE_CONSOLE_ERROR");
    console.f_console_svr_mac.setValue(mac);
    try {
        // Only "no row" means the MAC is free.
        if (console.tryFind()) throw tqCatalogueError(u"IDS_CONSOLE_EXISTS");
        console.f_console_svr_name.setValue(name);
        console.f_console_svr_ip.setValue(ip);
        console.f_console_svr_port.setValue(port);
        console.insert();
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(u"IDS_CREATE_CONSOLE_ERROR");
    }
    return console.f_console_svr_id.getValue().int64Value;
}

int64_t tqSystemSetDBManager::getConsoleSvrIdByMac(const String& mac) { return findConsoleSvrIdByMac(_database, mac); }

void tqSystemSetDBManager::getIPAndPort(int64_t accountId, String& ip, int32_t& port) {
    tqorm::tqTConsoleSvr console(_database);
    readConsoleOfAccount(_database, accountId, console);
    ip = console.f_console_svr_ip.getValue().text;
    port = console.f_console_svr_port.getValue().intValue;
}

void tqSystemSetDBManager::editIpAndPort(int64_t accountId, const String& ip, int32_t port) {
    tqorm::tqTConsoleSvr console(_database);
    readConsoleOfAccount(_database, accountId, console);
    tqRequireFits(ip, console.f_console_svr_ip, u"IDS_IP_ADDRESS_TOO_LONG");
    console.f_console_svr_ip.setValue(ip);
    console.f_console_svr_port.setValue(port);
    console.update();
}

void tqAccountMgrDBManager::getConsoles(std::vector<tqMemberInfo>& consoles) {
    consoles.clear();
    for (const tqorm::tqRecord& row : selectConsoles(_database, false)) {
        tqMemberInfo member;
        member.id = String::toString(row.toInt64(0));
        member.name = row.toString(1);
        consoles.push_back(member);
    }
}

void tqAccountMgrDBManager::getConsoleSvrs(std::vector<tqConsoleSvrInfo>& consoles) {
    consoles.clear();
    for (const tqorm::tqRecord& row : selectConsoles(_database, true)) {
        tqConsoleSvrInfo info;
        info.id = row.toInt64(0);
        info.name = row.toString(1);
        info.mac = row.toString(2);
        info.ip = row.toString(3);
        info.address = info.ip;
        info.port = row.toInt(4);
        info.spare = 0;
        consoles.push_back(info);
    }
}
