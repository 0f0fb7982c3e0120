// kelvo-schema: prints the DDL of the management database, generated from
// the library's table classes: one CREATE TABLE IF NOT EXISTS statement per
// table, in the order of the table list, then one CREATE INDEX IF NOT EXISTS
// per declared index (so that the script also brings a database made by an
// earlier release up to date), each followed by ";" and a line end. Nothing is connected to; feed the output to a database client.
//
// Usage: KELVO_INITIAL_PASSWORD=<initial password of new users> kelvo-schema
// The column default of a new user's password is the MD5 text of that
// deployment setting, which must be set. Any argument prints the usage line
// (exit status 2). Exit status 0, or 1 with a message on stderr when a table
// class cannot be described or the setting is missing.

#include <cstdio>
#include <vector>

#include "core/config.h"
#include "core/library.h"
#include "corra/exception.h"
#include "corra/io.h"
#include "corra/string.h"
#include "corra/system.h"
#include "schema/schema_generator.h"

int main(int argc, char** /*argv*/) {
    if (argc > 1) {
        std::fputs("usage: KELVO_INITIAL_PASSWORD=<initial password of new users> kelvo-schema\n"
                   "prints the DDL of the management database (nothing is connected to)\n",
                   stderr);
        return 2;
    }
    // The catalogue beside the library gives the error texts.
    auto* lib = cpp::system::LibManager::getInstance()->findLib(cpp::lang::String(u"kelvo"));
    if (lib == nullptr) {
        std::fprintf(stderr, "kelvo-schema: the library registered no object named kelvo\n");
        return 1;
    }
    int status = 0;
    try {
        cpp::system::AppSettings settings(
            cpp::io::Path::getModulePath(reinterpret_cast<const void*>(&createDatabaseConnection)));
        cpp::system::AppContext context(cpp::lang::String(u"kelvo-schema"));
        lib->init(&settings, &context);
        std::vector<cpp::lang::String> statements = kelvo::schema::createStatements();
        for (const cpp::lang::String& index : kelvo::schema::indexStatements()) statements.push_back(index);
        for (const cpp::lang::String& statement : statements) {
            std::fputs((statement + cpp::lang::String(u";\n")).toUtf8().c_str(), stdout);
        }
    } catch (const cpp::lang::Exception& e) {
        std::fprintf(stderr, "kelvo-schema: %s\n", e.toString().toUtf8().c_str());
        status = 1;
    }
    lib->release();
    if (status == 0 && std::fflush(stdout) != 0) {
        std::fprintf(stderr, "kelvo-schema: cannot write the statements\n");
        status = 1;
    }
    return status;
}
