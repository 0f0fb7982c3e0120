// What the strategy tests share: two accounts, each with a default
// strategy group and a second group, and a few row builders.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "jobs/job_manager.h"
#include "jobs_testing.h"

namespace strategy_testing {

using namespace jobs_testing;
using cpp::lang::String;
using Moves = std::vector<std::pair<String, String>>;

// Turns UTF-8 test text into the library's String.
inline String u(const std::string& text) { return String::fromUtf8(text); }

// Inserts the group row directly and returns the id from insertRow. The description is derived
// from the name, so "second" gets "second strategies".
inline int64_t addStrategyGroup(int64_t accountId, const std::string& name, int isDefault = 0) {
    return kt::insertRow("t_strategy_group", {{"f_account_id", n(accountId)},
                                              {"f_strategy_group", name},
                                              {"f_default", isDefault},
                                              {"f_description", name + " strategies"}});
}

// Inserts a strategy row directly. The description is the name plus " text", which is why the
// lists XML expects "fileB text". By default the type is "file" and max connect is 1.
inline int64_t addStrategyRow(int64_t groupId, const std::string& name, const std::string& type = "file",
                              int compress = 0, int maxConnect = 1, int entDuplicates = 0, int mediaSvrId = 0) {
    return kt::insertRow("t_strategy", {{"f_strategy_group_id", n(groupId)},
                                        {"f_media_svr_id", mediaSvrId},
                                        {"f_strategy_name", name},
                                        {"f_strategy_type", type},
                                        {"f_compress", compress},
                                        {"f_max_connect", maxConnect},
                                        {"f_ent_duplicates", entDuplicates},
                                        {"f_description", name + " text"}});
}

// Returns the group id as the text kt::scalar returns.
inline std::string groupOf(int64_t strategyId) {
    return kt::scalar("SELECT f_strategy_group_id FROM t_strategy WHERE f_strategy_id = " + s(strategyId));
}

// Account alpha (default group, group "second") and account beta (default
// group, group "other").
class StrategyTest : public kt::ManagersTest<tqJobDBManager> {
protected:
    // Each account's default group is made by tqCreateDefaultStrategyGroup, the code under test.
    // Each second group is inserted directly.
    void SetUp() override {
        ManagersTest::SetUp();
        alpha = kt::addAccount("alpha");
        beta = kt::addAccount("beta");
        alphaDefault = tqCreateDefaultStrategyGroup(db, alpha);
        alphaSecond = addStrategyGroup(alpha, "second");
        betaDefault = tqCreateDefaultStrategyGroup(db, beta);
        betaOther = addStrategyGroup(beta, "other");
    }

    // Account and group ids set by SetUp, zero before it runs.
    int64_t alpha = 0, beta = 0;
    int64_t alphaDefault = 0, alphaSecond = 0, betaDefault = 0, betaOther = 0;
};

}  // namespace strategy_testing
