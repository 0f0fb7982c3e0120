// The library's own database for tests: the process-wide tqorm::tqDatabase
// on this executable's test database (kelvo_test/database.h), with the
// schema of every registered table class created on it.
//
// Failures raise: std::runtime_error when the test server is not reachable
// (see kelvo_test/database.h), tqorm::tqORMException when connecting or a
// statement fails.
#pragma once

namespace tqorm {
class tqDatabase;
}

namespace kelvo {
namespace test {

// The process's tqDatabase. The first call creates it from connectionText()
// and runs kelvo::schema::createSchema on it; a first call that fails leaves
// nothing behind and the next call tries again. Later calls return the same
// object. Tests must not delete it.
tqorm::tqDatabase* libraryDatabase();

// Deletes every row of every registered table (creating the database first
// if needed), so a test starts from empty tables whatever ran before it.
void clearTables();

}  // namespace test
}  // namespace kelvo
