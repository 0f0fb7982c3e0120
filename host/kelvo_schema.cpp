// kelvo-schema: prints the DDL of the management database, generated from
// the library's table classes: one CREATE TABLE IF NOT EXISTS statement per
// table, in the order of the table list, each followed by ";" and a line
// end. Nothing is connected to; feed the output to a database client.
//
// Usage: kelvo-schema
// Exit status 0, or 1 with a message on stderr when a table class cannot be
// described.

#include <cstdio>

#include "corra/exception.h"
#include "corra/string.h"
#include "schema/schema_generator.h"

int main() {
    try {
        for (const cpp::lang::String& statement : kelvo::schema::createStatements()) {
            std::fputs((statement + cpp::lang::String(u";\n")).toUtf8().c_str(), stdout);
        }
    } catch (const cpp::lang::Exception& e) {
        std::fprintf(stderr, "kelvo-schema: %s\n", e.toString().toUtf8().c_str());
        return 1;
    }
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "kelvo-schema: cannot write the statements\n");
        return 1;
    }
    return 0;
}
