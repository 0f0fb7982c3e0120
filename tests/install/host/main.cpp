// A host built against an installed kelvo (the install test builds it with
// find_package(kelvo) and with pkg-config): it initialises the library with
// the library's own directory as the resource directory, shows that the
// catalogue and the vocabulary there are read, then, with console.config
// beside the library, connects to the management database, creates the
// schema, the "enterprise" account and a tenant, sets the tenant
// administrator's password (KELVO_DEMO_ADMIN_PASSWORD), logs it in, checks
// a permission and registers one client, web-01 (for the example the test
// runs after it). One line per step; the first error ends it with status 1.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "accounts/account_manager.h"
#include "accounts/system_set_manager.h"
#include "accounts/user_manager.h"
#include "clients/client_manager.h"
#include "core/config.h"
#include "corra/exception.h"
#include "corra/io.h"
#include "corra/system.h"
#include "hostrim/hostrim.h"
#include "lifecycle/life_cycle.h"
#include "nodebook/vocabulary.h"
#include "relmap/database.h"
#include "schema/schema_generator.h"

namespace {

using cpp::lang::String;

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

String adminPassword() {
    const char* value = std::getenv("KELVO_DEMO_ADMIN_PASSWORD");
    if (value == nullptr || *value == '\0') throw cpp::lang::Exception(u"KELVO_DEMO_ADMIN_PASSWORD is missing");
    return String::fromUtf8(value);
}

// The catalogue's text of a missing console.config: the key itself when the
// catalogue was not found.
void showCatalogue(const String& libDir) {
    try {
        getConfigInfo(cpp::io::Path::combine(libDir, u"no-such-directory"));
    } catch (const cpp::lang::Exception& e) {
        say("catalogue: " + e.getMessage().toUtf8());
        return;
    }
    throw cpp::lang::Exception(u"a console.config was found where none is");
}

// The enterprise account and a tenant on this machine's console server, the
// tenant administrator's password, its log-in and one permission.
void logIn(tqorm::tqDatabase* db) {
    const String consoleMac = tqGetMachineCode();
    const int64_t consoleId =
        tqSystemSetDBManager::getInstance()->createConsole(consoleMac, u"console-1", u"127.0.0.1", 9901);
    tqAccountMgrDBManager* accounts = tqAccountMgrDBManager::getInstance();
    {
        tqorm::tqTransaction transaction(db);
        const int64_t enterpriseId = accounts->createAccount(u"enterprise", u"the server's own account", consoleId);
        tqInitAccount(db, enterpriseId);
        tqInitAdmin(db, enterpriseId, 2, String(), String(), String(), String(), String(), String());
        transaction.commit();
    }
    const int64_t accountId = accounts->addAccount(u"acme", consoleId).accountId;
    tqUserDBManager* users = tqUserDBManager::getInstance();
    users->editUserPwd(accountId, users->getUserId(accountId, u"admin"), adminPassword(), u"admin@acme.example");
    const tqUserLogin login = users->login(u"acme", u"admin", adminPassword(), String(), String());
    users->checkPermission(login.accountId, login.userId, login.loginCode, u"JOB_CREATE");
    say("logged in as " + login.userName.toUtf8() + " of acme; permission JOB_CREATE granted");
    bool isNew = false;
    tqClientDBManager::getInstance()->setClientOnline(0, 0, u"acme", u"1F0C5A3E9B7D4C2A8E6F1D3B5A7C9E01", u"web-01",
                                                      u"10.0.0.21", u"1.3.0", isNew);
    say("client web-01 online");
}

void run(const String& libDir) {
    showCatalogue(libDir);
    say("vocabulary: " + nodebook::detail::vocabularyFile().toUtf8());
    const tqConfigInfo config = getConfigInfo(String::EMPTY);
    say("console.config: port " + std::to_string(config.dbServerPort));
    tqorm::tqDatabase* db = createDatabaseConnection();
    try {
        kelvo::schema::createSchema(db);
        say("created the schema");
        tqSystemSetDBManager::createInstance(db);
        tqAccountMgrDBManager::createInstance(db);
        tqUserDBManager::createInstance(db);
        tqClientDBManager::createInstance(db);
        logIn(db);
    } catch (...) {
        tqClientDBManager::delInstance();
        tqUserDBManager::delInstance();
        tqAccountMgrDBManager::delInstance();
        tqSystemSetDBManager::delInstance();
        deleteDatabaseConnection();
        throw;
    }
    tqClientDBManager::delInstance();
    tqUserDBManager::delInstance();
    tqAccountMgrDBManager::delInstance();
    tqSystemSetDBManager::delInstance();
    deleteDatabaseConnection();
}

}  // namespace

int main() {
    cpp::system::ISharedLibrary* lib = cpp::system::LibManager::getInstance()->findLib(u"kelvo");
    if (lib == nullptr) {
        std::fprintf(stderr, "the library registered no object named kelvo\n");
        return 1;
    }
    const String libDir = cpp::io::Path::getModulePath(reinterpret_cast<const void*>(&createDatabaseConnection));
    say("library: " + libDir.toUtf8());
    int status = 0;
    try {
        cpp::system::AppSettings settings(libDir);
        cpp::system::AppContext context(u"install-host");
        lib->init(&settings, &context);
        try {
            run(libDir);
        } catch (...) {
            lib->release();
            throw;
        }
        lib->release();
        say("released");
    } catch (const cpp::lang::Exception& e) {
        std::fprintf(stderr, "install-host: %s\n", e.toString().toUtf8().c_str());
        status = 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "install-host: %s\n", e.what());
        status = 1;
    }
    return status;
}
