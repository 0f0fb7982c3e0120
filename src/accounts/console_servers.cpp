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
    // The account row is read only for its f_console_svr_id. That value becomes the key of the
    // console row, so the second read depends on the first.
    tqorm::tqTAccount account(db);
    account.f_account_id.setValue(accountId);
    account.get();
    console.f_console_svr_id.setValue(account.f_console_svr_id.getValue().int64Value);
    console.get();
}

// The console servers in key order, read through `columns` (members of
// `console`).
tqRows selectConsoles(tqorm::tqDatabase* db, tqorm::tqTConsoleSvr& console, std::vector<tqorm::tqField*> columns) {
    // The empty raw expression puts no filter on the select, so every console server is listed,
    // ascending by id. A failing select is reported under IDS_GET_CONSOLES_ERROR.
    return tqStep(u"IDS_GET_CONSOLES_ERROR", tqCause::dropped, [&] {
        return tqSelectRows(db, tqSelectOf(console, std::move(columns), tqorm::tqRawExpr(),
                                           {tqAscending(console.f_console_svr_id)}));
    });
}

}  // namespace

int64_t tqSystemSetDBManager::createConsole(const String& mac, const String& name, const String& ip, int32_t port) {
    tqorm::tqTConsoleSvr console(_database);
    // All three values are checked against their column sizes before the MAC look-up and the
    // transaction. An overlong MAC, name or IP therefore fails with IDS_CREATE_CONSOLE_ERROR
    // before any row is read or written.
    tqRequireFits({{mac, console.f_console_svr_mac}, {name, console.f_console_svr_name}, {ip, console.f_console_svr_ip}},
                  u"IDS_CREATE_CONSOLE_ERROR");
    // No row owns a MAC: checked through the MAC's index. Only "no row"
    // means the MAC is free.
    const tqorm::tqTConsoleSvr other;
    // The check is only built here. It is handed to tqInsertUniqueName inside the transaction
    // together with the insert. A MAC that some row already holds is refused with
    // IDS_CONSOLE_EXISTS.
    const tqNameCheck macFree = tqNameCount(other, other.f_console_svr_mac == mac, other.f_console_svr_id,
                                            tqorm::kIxConsoleSvrByMac.name())
                                    .refusing(u"IDS_CONSOLE_EXISTS");
    return tqStep(u"IDS_CREATE_CONSOLE_ERROR", tqCause::dropped, [&] {
        const auto insert = [&] {
            tqorm::tqTConsoleSvr console(_database);
            console.f_console_svr_mac.setValue(mac);
            console.f_console_svr_name.setValue(name);
            console.f_console_svr_ip.setValue(ip);
            console.f_console_svr_port.setValue(port);
            console.insert();
            // The new key is read from the row after insert() and becomes the value createConsole
            // returns.
            return console.f_console_svr_id.getValue().int64Value;
        };
        return tqRunTransaction(_database, [&] { return tqInsertUniqueName(_database, {macFree}, insert); });
    });
}

// The look-up is passed straight to findConsoleSvrIdByMac, so that function decides the result for
// an unknown MAC.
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
    // The length check comes after both reads, so an unknown account or console fails before the
    // IP is checked. update() writes back the row that readConsoleOfAccount loaded.
    tqRequireFits(ip, console.f_console_svr_ip, u"IDS_IP_ADDRESS_TOO_LONG");
    console.f_console_svr_ip.setValue(ip);
    console.f_console_svr_port.setValue(port);
    console.update();
}

void tqAccountMgrDBManager::getConsoles(std::vector<tqMemberInfo>& consoles) {
    // The vector is cleared before the select, so a failing select leaves it empty rather than
    // holding old entries.
    consoles.clear();
    tqorm::tqTConsoleSvr console;
    // The columns are fields of `console`, so each row that map visits is loaded into `console`,
    // and tqInfoOf reads the row from there.
    const tqRows rows = selectConsoles(_database, console, tqConsoleMemberColumns(console));
    consoles = rows.map([&] { return tqInfoOf<tqMemberInfo>(console); });
}

void tqAccountMgrDBManager::getConsoleSvrs(std::vector<tqConsoleSvrInfo>& consoles) {
    consoles.clear();
    tqorm::tqTConsoleSvr console;
    const tqRows rows = selectConsoles(_database, console, tqConsoleSvrColumns(console));
    consoles = rows.map([&] { return tqInfoOf<tqConsoleSvrInfo>(console); });
}
