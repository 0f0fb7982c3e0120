// Console servers: the machines that run the console service. Each account
// names the one that serves it.
#include <utility>
#include <vector>

#include "accounts/account_manager.h"
#include "accounts/console_server_rows.h"
#include "accounts/system_set_manager.h"
#include "core/column_text.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/transaction.h"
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

// The console servers in key order, read through `columns` (members of
// `console`).
tqRows selectConsoles(tqorm::tqDatabase* db, tqorm::tqTConsoleSvr& console, std::vector<tqorm::tqField*> columns) {
    return tqStep(u"IDS_GET_CONSOLES_ERROR", tqCause::dropped, [&] {
        return tqSelectRows(db, tqSelectOf(console, std::move(columns), tqorm::tqRawExpr(),
                                           {tqAscending(console.f_console_svr_id)}));
    });
}

// Whether a console server other than `exceptId` has the MAC, looked for
// through the MAC's index (tqCountName).
bool macTaken(tqorm::tqDatabase* db, const String& mac, int64_t exceptId, bool locked) {
    const tqorm::tqTConsoleSvr console;
    return tqCountName(db, console, console.f_console_svr_mac == mac && tqNotEquals(console.f_console_svr_id, exceptId),
                       tqorm::kIxConsoleSvrByMac.name(), locked) > 0;
}

}  // namespace

int64_t tqSystemSetDBManager::createConsole(const String& mac, const String& name, const String& ip, int32_t port) {
    tqorm::tqTConsoleSvr console(_database);
    tqRequireFits({{mac, console.f_console_svr_mac}, {name, console.f_console_svr_name}, {ip, console.f_console_svr_ip}},
                  u"IDS_CREATE_CONSOLE_ERROR");
    return tqStep(u"IDS_CREATE_CONSOLE_ERROR", tqCause::dropped, [&] {
        return tqRunTransaction(_database, [&] {
            // Only "no row" means the MAC is free. No row owns a MAC: it is
            // looked for plainly (a console server registered before is
            // refused before anything is written), the row inserted, then the
            // MAC looked for again with a lock beside it, through the MAC's
            // index: a registration of the MAC at the same moment commits
            // first and is found, or waits for this one (or one of the two is
            // a deadlock victim, run again), while other MACs go on side by
            // side.
            if (macTaken(_database, mac, 0, false)) throw tqCatalogueError(u"IDS_CONSOLE_EXISTS");
            tqorm::tqTConsoleSvr console(_database);
            console.f_console_svr_mac.setValue(mac);
            console.f_console_svr_name.setValue(name);
            console.f_console_svr_ip.setValue(ip);
            console.f_console_svr_port.setValue(port);
            console.insert();
            const int64_t id = console.f_console_svr_id.getValue().int64Value;
            if (macTaken(_database, mac, id, true)) throw tqCatalogueError(u"IDS_CONSOLE_EXISTS");
            return id;
        });
    });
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
    tqorm::tqTConsoleSvr console;
    const tqRows rows = selectConsoles(_database, console, tqConsoleMemberColumns(console));
    consoles = rows.map([&] { return tqInfoOf<tqMemberInfo>(console); });
}

void tqAccountMgrDBManager::getConsoleSvrs(std::vector<tqConsoleSvrInfo>& consoles) {
    consoles.clear();
    tqorm::tqTConsoleSvr console;
    const tqRows rows = selectConsoles(_database, console, tqConsoleSvrColumns(console));
    consoles = rows.map([&] { return tqInfoOf<tqConsoleSvrInfo>(console); });
}
