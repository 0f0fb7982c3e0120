// Two requests at once: a package stored twice, two samples of one medium's
// day at once; each must end as if the requests had run one after the
// other.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "corra/date.h"
#include "history/report_manager.h"
#include "history/update_manager.h"
#include "kelvo_test/manager_db.h"
#include "kelvo_test/races.h"

namespace {

namespace kt = kelvo::test;
using cpp::global::Date;
using cpp::lang::String;
using kt::s;

// Rounds per case: each releases its requests together on fresh rows.
constexpr int kRounds = 10;
constexpr int kThreads = 8;

void expectNoLockError(const std::vector<kt::RaceEnd>& ends) {
    for (const kt::RaceEnd& end : ends) EXPECT_FALSE(end.lockError) << kt::describe(ends);
}

class Races : public kt::ManagersTest<tqUpdateDBManager, tqReportDBManager> {
protected:
    void SetUp() override {
        ManagersTest::SetUp();
        account = kt::addAccount("alpha");
        server = kt::addMediaSvr(account, "ms1", "MC-1");
    }
    int64_t account = 0;
    int64_t server = 0;
};

// One package, eight requests to store it: one stores it and answers true,
// every other finds it and answers false.
TEST_F(Races, OnePackageStoredAtOnce) {
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        kt::RequestFlags stored(kThreads);
        const auto ends = kt::raceTogether(kThreads, [&](int t) {
            stored[t] = the<tqUpdateDBManager>()->insertPackageInfo(round, u"pack", u"full", u"2024-06-10", u"2.0",
                                                                    u"1.0", u"note", 1000, u"description", account,
                                                                    u"c1");
        });
        int answeredTrue = 0;
        for (int t = 0; t < kThreads; ++t) {
            EXPECT_TRUE(ends[t].answered) << kt::describe(ends);
            if (ends[t].answered && stored[t]) ++answeredTrue;
        }
        EXPECT_EQ(answeredTrue, 1) << kt::describe(ends);
        expectNoLockError(ends);
        EXPECT_EQ(kt::count("t_package", "f_package_id = " + s(round)), "1");
    }
}

// Samples of one medium on the day of its last report, the day without a
// row yet: the first adds the day's row, every other one updates it.
TEST_F(Races, SamplesOfOneDayAtOnce) {
    const int64_t lastReport = Date(2024, 6, 10, 8, 0, 0, 0).getTicks();
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string name = "disk" + std::to_string(round);
        const int64_t medium = kt::addMedia(server, name);
        kt::exec("UPDATE t_media SET f_last_update_report = " + s(lastReport) + " WHERE f_media_id = " + s(medium));
        const auto ends = kt::raceTogether(kThreads, [&](int t) {
            const int64_t time = lastReport + (t + 1) * Date::ticksPerMinute;
            the<tqReportDBManager>()->addMediaIncSpaceReport(medium, 10 + t, 100, time);
        });
        for (const kt::RaceEnd& end : ends) EXPECT_TRUE(end.answered) << kt::describe(ends);
        expectNoLockError(ends);
        EXPECT_EQ(kt::count("t_report_data", "f_data_type = 3 AND f_data_name = '" + name + "'"), "1");
    }
}

// A crowd of requests at once, as after a restart of the console service:
// requests of distinct owners must all be answered; requests of one row
// give one row, and every loser its own answer.
TEST_F(Races, ACrowdMeetsOnlyOnOneRow) {
    const int crowd = kt::kCrowd;
    const int64_t lastReport = Date(2024, 6, 10, 8, 0, 0, 0).getTicks();
    std::vector<int64_t> owners(crowd);
    kt::RequestFlags stored(crowd);
    const auto crowdName = [](const std::string& stem, int round, int t) {
        return stem + "-" + std::to_string(round) + "-" + std::to_string(t);
    };
    const auto storePackage = [&](int t, int64_t packageId, int64_t accountId) {
        stored[t] = the<tqUpdateDBManager>()->insertPackageInfo(packageId, u"pack", u"full", u"2024-06-10", u"2.0",
                                                                u"1.0", u"note", 1000, u"description", accountId,
                                                                u"c1");
    };
    // How many requests stored their package, answering true.
    const auto storedBy = [&](int expected) {
        return [&stored, expected] { EXPECT_EQ(kt::flagged(stored), expected); };
    };
    // A medium of the round reported on the day of `lastReport`.
    const auto reportedMedium = [&](const std::string& name) {
        const int64_t medium = kt::addMedia(server, name);
        kt::exec("UPDATE t_media SET f_last_update_report = " + s(lastReport) + " WHERE f_media_id = " + s(medium));
        return medium;
    };
    const auto sample = [&](int64_t medium, int t) {
        the<tqReportDBManager>()->addMediaIncSpaceReport(medium, 10 + t, 100,
                                                         lastReport + (t + 1) * Date::ticksPerMinute);
    };
    const std::string all = std::to_string(crowd);
    kt::runCrowd<std::string>({
        {"packages, each in its own account",
         [&](int round) {
             for (int t = 0; t < crowd; ++t) owners[t] = kt::addAccount(crowdName("tenant", round, t));
         },
         [&](int, int t) { storePackage(t, 1, owners[t]); }, nullptr,
         [&](int) { return kt::count("t_package", kt::inList("f_account_id", owners)); }, all, kt::Meeting::Apart,
         storedBy(crowd)},
        {"one package of one account", nullptr, [&](int round, int t) { storePackage(t, 100 + round, account); },
         nullptr, [&](int round) { return kt::count("t_package", "f_package_id = " + s(100 + round)); }, "1",
         kt::Meeting::MayDeadlock, storedBy(1)},
        {"samples of the day, each of its own medium",
         [&](int round) {
             for (int t = 0; t < crowd; ++t) owners[t] = reportedMedium(crowdName("disk", round, t));
         },
         [&](int, int t) { sample(owners[t], t); }, nullptr,
         [&](int round) {
             return kt::count("t_report_data", "f_data_type = 3 AND f_data_name LIKE 'disk-" + std::to_string(round) +
                                                   "-%'");
         },
         all, kt::Meeting::Apart},
        {"samples of the day of one medium",
         [&](int round) { owners[0] = reportedMedium("crowd-disk-" + std::to_string(round)); },
         [&](int, int t) { sample(owners[0], t); }, nullptr,
         [&](int round) {
             return kt::count("t_report_data",
                              "f_data_type = 3 AND f_data_name = 'crowd-disk-" + std::to_string(round) + "'");
         },
         "1", kt::Meeting::MayDeadlock},
    });
}

}  // namespace
