// Console servers: the machines that run the console service.
#include "accounts/system_set_manager.h"
#include "relmap/exception.h"
#include "schema/account_tables.h"

int64_t tqSystemSetDBManager::getConsoleSvrIdByMac(const cpp::lang::String& mac) {
    try {
        tqorm::tqTConsoleSvr console(_database);
        console.f_console_svr_mac.setValue(mac);
        console.find();
        return console.f_console_svr_id.getValue().int64Value;
    } catch (const tqorm::tqORMException&) {
        return 0;
    }
}
