#include <gtest/gtest.h>

#include <exception>

#include "kelvo_test/database.h"

namespace {

// Drops the executable's test database, if a test created one, once every
// test has run, whether they passed or not. A failed drop fails the run.
class TestDatabaseCleanup : public ::testing::Environment {
public:
    void TearDown() override {
        try {
            kelvo::test::dropTestDatabase();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "dropping the test database: " << e.what();
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new TestDatabaseCleanup);  // gtest takes ownership
    return RUN_ALL_TESTS();
}
