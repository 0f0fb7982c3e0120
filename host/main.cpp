// kelvo-host: a small console host. It is linked with libkelvo.so the way the
// console service is; the library registers itself with the library manager
// while it is loaded, and the host then:
//   finds the library object and initialises it (catalogue beside the library),
//   reads console.config from the library's directory,
//   opens the default database connection, creates the schema when the
//   database is empty, creates the nineteen managers and deletes them again,
//   closes the connection and releases the library,
// printing one line per step.

#include <cstdio>
#include <string>
#include <vector>

#include "accounts/account_manager.h"
#include "accounts/system_set_manager.h"
#include "accounts/usb_key_manager.h"
#include "accounts/user_manager.h"
#include "clients/client_bind_manager.h"
#include "clients/client_manager.h"
#include "core/config.h"
#include "core/library.h"
#include "corra/exception.h"
#include "corra/io.h"
#include "corra/system.h"
#include "history/exec_manager.h"
#include "history/log_manager.h"
#include "history/report_manager.h"
#include "history/update_manager.h"
#include "jobs/job_manager.h"
#include "jobs/media_sync_manager.h"
#include "jobs/rt_job_manager.h"
#include "relmap/database.h"
#include "schema/schema_generator.h"
#include "storage/device_manager.h"
#include "storage/media_manager.h"
#include "storage/restore_svr_manager.h"
#include "storage/share_manager.h"
#include "storage/tape_job_manager.h"
#include "storage/tape_manager.h"

namespace {

using cpp::lang::String;

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Creates and deletes the managers of one class through the frame they share.
struct ManagerSteps {
    const char* name;
    void (*create)(tqorm::tqDatabase*);
    void (*remove)();
};

template <typename M>
ManagerSteps steps(const char* name) {
    return {name, [](tqorm::tqDatabase* db) { M::createInstance(db); }, [] { M::delInstance(); }};
}

const ManagerSteps kManagers[] = {
    steps<tqAccountMgrDBManager>("tqAccountMgrDBManager"), steps<tqSystemSetDBManager>("tqSystemSetDBManager"),
    steps<tqUserDBManager>("tqUserDBManager"),             steps<tqUSBKeyMgrDBManager>("tqUSBKeyMgrDBManager"),
    steps<tqClientDBManager>("tqClientDBManager"),         steps<tqClientBindDBManager>("tqClientBindDBManager"),
    steps<tqJobDBManager>("tqJobDBManager"),               steps<tqRTJobDBManager>("tqRTJobDBManager"),
    steps<tqMediaSyncDBManager>("tqMediaSyncDBManager"),   steps<tqMediaDBManager>("tqMediaDBManager"),
    steps<tqRestoreSvrDBManager>("tqRestoreSvrDBManager"), steps<tqDeviceDBManager>("tqDeviceDBManager"),
    steps<tqTapeDBManager>("tqTapeDBManager"),             steps<tqTapeJobDBManager>("tqTapeJobDBManager"),
    steps<tqShareDBManager>("tqShareDBManager"),           steps<tqExecDBManager>("tqExecDBManager"),
    steps<tqLogDBManager>("tqLogDBManager"),               steps<tqReportDBManager>("tqReportDBManager"),
    steps<tqUpdateDBManager>("tqUpdateDBManager"),
};

// Number of tables in the connection's database.
int64_t tableCount(tqorm::tqDatabase* db) {
    std::vector<tqorm::tqRecord> rows;
    db->execute(String(u"SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()"), &rows);
    return rows.at(0).toInt64(0);
}

void runFlows(tqorm::tqDatabase* db) {
    if (tableCount(db) == 0) {
        kelvo::schema::createSchema(db);
        say("created the schema: " + std::to_string(tableCount(db)) + " tables");
    } else {
        say("the database already has " + std::to_string(tableCount(db)) + " tables");
    }
    for (const auto& m : kManagers) m.create(db);
    say("created " + std::to_string(sizeof(kManagers) / sizeof(kManagers[0])) + " managers");
    for (const auto& m : kManagers) m.remove();
    say("deleted the managers");
}

}  // namespace

int main() {
    cpp::system::LibManager* manager = cpp::system::LibManager::getInstance();
    cpp::system::ISharedLibrary* lib = manager->findLib(String(u"kelvo"));
    if (lib == nullptr) {
        std::fprintf(stderr, "kelvo-host: the library registered no object named kelvo\n");
        return 1;
    }
    say("registered library: " + String(lib->name()).toUtf8());

    // The catalogue and console.config sit beside the library.
    const String libDir = cpp::io::Path::getModulePath(reinterpret_cast<const void*>(&createDatabaseConnection));
    int status = 0;
    bool initialised = false;
    try {
        cpp::system::AppSettings settings(libDir);
        cpp::system::AppContext context(String(u"kelvo-host"));
        lib->init(&settings, &context);
        initialised = true;
        say("initialised, catalogue from " + libDir.toUtf8());

        const tqConfigInfo config = getConfigInfo(String::EMPTY);
        say("console.config: database server " + config.dbServerIpAddress.toUtf8() + " port " +
            std::to_string(config.dbServerPort));
        tqorm::tqDatabase* db = createDatabaseConnection();
        say("connected to the database " + String(DEFAULT_DATABASE_NAME).toUtf8());
        try {
            runFlows(db);
        } catch (...) {
            deleteDatabaseConnection();
            throw;
        }
        deleteDatabaseConnection();
        say("closed the connection");
    } catch (const cpp::lang::Exception& e) {
        std::fprintf(stderr, "kelvo-host: %s\n", e.toString().toUtf8().c_str());
        status = 1;
    }
    if (initialised) {
        lib->release();
        say("released");
    }
    return status;
}
