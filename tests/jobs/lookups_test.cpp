// Names of strategies from an id list.
#include <gtest/gtest.h>

#include "jobs/job_manager.h"
#include "kelvo_test/manager_db.h"

namespace {

namespace kt = kelvo::test;
using cpp::lang::String;

// The fixture supplies the db handle that the lookup queries.
class StrategyLookups : public kt::ManagerTest {};

TEST_F(StrategyLookups, StrategyNames) {
    const int64_t daily = kt::addStrategy(1, "daily");
    const int64_t weekly = kt::addStrategy(2, "weekly, full");
    const std::string both = std::to_string(daily) + "," + std::to_string(weekly);
    // Names are joined by ", " in the order of the id list.
    EXPECT_EQ(tqGetStrategyNames(db, String::fromUtf8(both)).toUtf8(), "daily, weekly, full");
    // An id with no strategy row, and an empty list, both give an empty string rather than an
    // error.
    EXPECT_EQ(tqGetStrategyNames(db, String::fromUtf8(std::to_string(weekly + 5))).toUtf8(), "");
    EXPECT_EQ(tqGetStrategyNames(db, u"").toUtf8(), "");
    // A list entry that is not a number is refused with the catalogue error.
    kt::expectCatalogueError([&] { tqGetStrategyNames(db, u"1,two"); }, u"IDS_GET_STRATEGY_NAME_ERROR");

    // While the strategy table is missing, a valid list fails with the same catalogue error key.
    kt::MissingTable missing("t_strategy");
    kt::expectCatalogueError([&] { tqGetStrategyNames(db, String::fromUtf8(both)); }, u"IDS_GET_STRATEGY_NAME_ERROR");
}

}  // namespace
