// Logs a user in and prints the first page of the account's clients.
// Usage: KELVO_PASSWORD=... list_clients ACCOUNT USER
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "accounts/user_manager.h"
#include "clients/client_manager.h"
#include "core/config.h"
#include "corra/io.h"
#include "corra/system.h"

int main(int argc, char** argv) {
    using cpp::lang::String;
    const char* password = std::getenv("KELVO_PASSWORD");
    if (argc != 3 || password == nullptr) {
        std::fprintf(stderr, "usage: KELVO_PASSWORD=... list_clients ACCOUNT USER\n");
        return 2;
    }
    // The library registered itself when it was loaded; its catalogue is
    // found from its own directory, as console.config is.
    cpp::system::ISharedLibrary* lib = cpp::system::LibManager::getInstance()->findLib(u"kelvo");
    cpp::system::AppSettings settings(
        cpp::io::Path::getModulePath(reinterpret_cast<const void*>(&createDatabaseConnection)));
    cpp::system::AppContext context(u"list_clients");
    try {
        lib->init(&settings, &context);
        tqorm::tqDatabase* db = createDatabaseConnection();
        tqUserDBManager::createInstance(db);
        tqClientDBManager::createInstance(db);
        const tqUserLogin login = tqUserDBManager::getInstance()->login(
            String::fromUtf8(argv[1]), String::fromUtf8(argv[2]), String::fromUtf8(password), String(), String());
        int64_t position = 0;  // the page's first client; passed back, it gives the next page
        std::vector<tqClientGroupInTree> groups;
        const int64_t total = tqClientDBManager::getInstance()->getClients(login.accountId, position, groups);
        std::printf("clients of %s: %lld\n", argv[1], static_cast<long long>(total));
        for (const tqClientGroupInTree& group : groups) {
            for (const tqClientInTree& client : group.members) {
                std::printf("  %s (%s)\n", client.name.toUtf8().c_str(), group.name.toUtf8().c_str());
            }
        }
        tqClientDBManager::delInstance();
        tqUserDBManager::delInstance();
        deleteDatabaseConnection();
        lib->release();
    } catch (const cpp::lang::Exception& e) {  // a host that lives on deletes what it made here too
        std::fprintf(stderr, "list_clients: %s\n", e.toString().toUtf8().c_str());
        return 1;
    }
    return 0;
}
