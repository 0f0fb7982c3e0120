#include "kelvo_test/library_db.h"

#include <mutex>

#include "corra/string.h"
#include "kelvo_test/database.h"
#include "relmap/database.h"
#include "relmap/escape.h"
#include "schema/schema_generator.h"

namespace kelvo {
namespace test {

using cpp::lang::String;

tqorm::tqDatabase* libraryDatabase() {
    static std::mutex mutex;
    // The database the schema was created on. A test may delete the process's
    // database and make another; that one gets the schema again.
    static tqorm::tqDatabase* prepared = nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    tqorm::tqDatabase* current = tqorm::tqDatabase::getInstance();
    if (current != nullptr && current == prepared) return current;
    const bool made = current == nullptr;
    current = tqorm::tqDatabase::createInstance(u"mysql", String::fromUtf8(connectionText()));
    try {
        kelvo::schema::createSchema(current);
    } catch (...) {
        if (made) tqorm::tqDatabase::deleteInstance();
        throw;
    }
    prepared = current;
    return current;
}

void clearTables() {
    tqorm::tqDatabase* db = libraryDatabase();
    for (const String& table : kelvo::schema::registeredTables()) {
        db->execute(String(u"DELETE FROM ") + tqorm::tqQuoteIdentifier(table), nullptr);
    }
}

}  // namespace test
}  // namespace kelvo
