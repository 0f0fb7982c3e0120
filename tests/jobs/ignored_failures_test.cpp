// Reads whose failure the operation answers on purpose (no event plan, no
// group of the account, no user, the job's own values) give that answer
// when their statement fails; the reads of a real-time job raise their key
// with the server's error as the cause.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "jobs/rt_job_manager.h"
#include "strategy_testing.h"

namespace {

using namespace strategy_testing;

// Alpha's user "admin" with a job group, strategy "policy" (compress 7) in
// alpha's second group, a job of its own (compress 1) bound to it with an
// event plan, and a real-time job of status 4.
class IgnoredFailures : public StrategyTest {
protected:
    void SetUp() override {
        StrategyTest::SetUp();
        rtJobs = tqRTJobDBManager::createInstance(db);
        admin = kt::addUser(alpha, "admin");
        policy = addStrategyRow(alphaSecond, "policy", "file", 7);
        job = kt::insertRow("t_job", {{"f_job_group_id", n(addGroup(alpha, admin, "jobs", 0, 1))},
                                      {"f_strategy_id", n(policy)},
                                      {"f_job_name", "bound"},
                                      {"f_job_type", tqJobKindId(u"file").toUtf8()},
                                      {"f_compress", 1}});
        addEventPlan(job, 1, 0);
        rtJob = addRTJob(alpha, admin, "mirror", "t", 4);
    }
    void TearDown() override {
        tqRTJobDBManager::delInstance();
        StrategyTest::TearDown();
    }

    tqRTJobDBManager* rtJobs = nullptr;
    int64_t admin = 0, policy = 0, job = 0, rtJob = 0, added = 0;
};

// What a call answered, as text, or what it raised: the message and the
// error id of the cause.
std::string outcome(const std::function<std::string()>& answer) {
    try {
        return answer();
    } catch (const cpp::lang::Exception& e) {
        return "raised " + e.getMessage().toUtf8() +
               (e.getCause() != nullptr ? " (" + std::to_string(e.getCause()->getErrorId()) + ")" : "");
    }
}

std::string raised(const char16_t* key, const std::string& cause = "") {
    return "raised " + tqLoadString(key).toUtf8() + (cause.empty() ? "" : " (" + cause + ")");
}

TEST_F(IgnoredFailures, AFailingReadGivesTheDocumentedAnswer) {
    const struct {
        const char* name;
        const char* table;  // made missing
        std::function<std::string()> answer;
        std::string normally;
        std::string onFailure;
    } cases[] = {
        // Without a next time the status says whether event plans run it.
        {"event plans of a job", "t_event_plan",
         [&] {
             kt::exec("UPDATE t_job SET f_plan_status = 1 WHERE f_job_id = " + s(job));
             manager->updateNextBakTime(job, 0);
             return kt::scalar("SELECT f_plan_status FROM t_job WHERE f_job_id = " + s(job));
         },
         "1", "0"},
        {"group of a new strategy", "t_strategy_group",
         [&] {
             tqStrategyInfo strategy;
             strategy.groupId = alphaSecond;
             strategy.name = String::fromUtf8("added " + std::to_string(++added));
             strategy.type = u"other";
             manager->addStrategy(alpha, strategy);
             return std::string("added");
         },
         "added", raised(u"IDS_ADD_STRATEGY_FAILED1")},
        {"user of the strategies", "t_user",
         [&] {
             std::vector<tqStrategyInfo*> strategies;
             manager->getStrategiesForUser(alpha, admin, u"file", strategies);
             const std::size_t found = strategies.size();
             for (tqStrategyInfo* strategy : strategies) delete strategy;
             return std::to_string(found);
         },
         "1", "0"},
        {"strategy of a job", "t_strategy",
         [&] {
             tqJobInfo info;
             manager->getJobInfo(job, info);
             return std::to_string(info.compress) + " " + info.strategyName.toUtf8();
         },
         "7 policy", "1 "},
        {"real-time job", "t_rt_job", [&] { return std::to_string(rtJobs->getRTJobStatus(rtJob)); }, "4",
         raised(u"IDS_RT_JOB_IS_NOT_EXIST", "1146")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome(c.answer), c.normally);
        kt::MissingTable missing(c.table);
        EXPECT_EQ(outcome(c.answer), c.onFailure);
    }
    // The strategy that could not be added left nothing behind.
    EXPECT_EQ(kt::count("t_strategy", "f_strategy_name LIKE 'added %'"), "1");
}

}  // namespace
