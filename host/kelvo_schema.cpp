// kelvo-schema: prints the DDL of the management database, generated from
// the library's table classes: one CREATE TABLE IF NOT EXISTS statement per
// table, in the order of the table list, each with its indexes; then, under
// a comment that says why, one CREATE INDEX IF NOT EXISTS per declared index
// between two SET statements that turn the session's notes off and back on.
// Each statement is followed by ";" and a line end. Nothing is connected
// to; feed the output to a database client.
//
// The script cannot know the database it is fed to: a table made by an
// earlier release, before one of its indexes was declared, is left as it is
// by CREATE TABLE IF NOT EXISTS, and the CREATE INDEX statements add what it
// lacks. On a new database each of them would only leave a "Duplicate key
// name" note; with sql_notes off the server records none, so a fresh load
// shows no note.
//
// Usage: KELVO_INITIAL_PASSWORD=<initial password of new users> kelvo-schema
// The column default of a new user's password is the MD5 text of that
// deployment setting, which must be set. Any argument prints the usage line
// (exit status 2). Exit status 0, or 1 with a message on stderr when a table
// class cannot be described or the setting is missing.

#include <cstdio>
#include <string>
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
        const std::vector<cpp::lang::String> tables = kelvo::schema::createStatements();
        const std::vector<cpp::lang::String> indexes = kelvo::schema::indexStatements();
        std::string text;
        for (const cpp::lang::String& statement : tables) text += statement.toUtf8() + ";\n";
        if (!indexes.empty()) {
            text += "-- For a table made before one of its indexes was declared (CREATE TABLE IF NOT EXISTS\n"
                    "-- leaves it as it is): each index it lacks. Where the index exists, as on every table\n"
                    "-- created above, the statement changes nothing, and its note is not recorded.\n"
                    "SET @kelvo_sql_notes = @@sql_notes, sql_notes = 0;\n";
            for (const cpp::lang::String& statement : indexes) text += statement.toUtf8() + ";\n";
            text += "SET sql_notes = @kelvo_sql_notes;\n";
        }
        std::fputs(text.c_str(), stdout);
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
