// Download records: storing, the reads of one account user, the deletion by
// whole days and the timer's clean-up with its system-log entries (a lost
// lock conflict passed on instead).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "corra/date.h"
#include "corra/diagnostics.h"
#include "history/exec_manager.h"
#include "kelvo_test/manager_db.h"
#include "kelvo_test/table_rows.h"
#include "relmap/relmap.h"
#include "statement_plans.h"

namespace {

namespace kt = kelvo::test;
using kt::s;
using cpp::diagnostics::SystemLog;
using cpp::global::Date;
using cpp::lang::String;
using Rows = std::vector<std::vector<std::string>>;

// One day and one hour in Date ticks; kMin and kMax are the extreme download times.
const int64_t kDay = Date::ticksPerDay;
const int64_t kHour = Date::ticksPerHour;
const int64_t kMin = std::numeric_limits<int64_t>::min();
const int64_t kMax = std::numeric_limits<int64_t>::max();

// The log entries are checked to start with these prefixes and end with ']', so the error text
// sits in between.
const char kDeleteError[] = "Error shows up when consolesvc deleteDownloadRecord on time out. [Error: ";
const char kCleanError[] = "Error shows up when consolesvc cleanDownloadRecord on time out. [Error: ";

class DownloadRecords : public kt::ManagersTest<tqExecDBManager> {
protected:
    static int64_t addRecord(int64_t account, int64_t time, const std::string& name = "f", int64_t user = 1) {
        return kt::insertRow("t_download_record", {{"f_account_id", static_cast<long long>(account)},
                                                   {"f_user_id", static_cast<long long>(user)},
                                                   {"f_name", name},
                                                   {"f_file_length", 10},
                                                   {"f_download_time", static_cast<long long>(time)},
                                                   {"f_url", "http://h/" + name}});
    }
    static Rows namesLeft() {
        // Rows come in record-id order, which is insertion order, so expected lists follow the
        // order of addRecord calls.
        return kt::query("SELECT f_name FROM t_download_record ORDER BY f_download_record_id");
    }
    // Writes an entry of its own, so that what a call logs, or that it
    // logs nothing, shows in the last entry.
    static std::string markLog() {
        // The serial makes each marker distinct, so an entry from an earlier call can never match.
        static std::atomic<int> serial{0};
        const std::string marker = "download test marker " + std::to_string(++serial);
        SystemLog::getInstance()->log(SystemLog::LOG_INFORMATION, String::fromUtf8(marker));
        return marker;
    }
    static std::string lastLogEntry() { return SystemLog::getInstance()->lastEntry().toUtf8(); }
};

TEST_F(DownloadRecords, StoreAndReadAUsersRecords) {
    // With no records the URL is empty and the count is zero; neither call raises.
    EXPECT_EQ(manager->getDownloadUrl(1, 2).toUtf8(), "");
    EXPECT_EQ(manager->getDownloadUrlsTotalNum(1, 2), 0);

    // The quotes in the URL check that values are stored as data.
    manager->saveDownloadUrl(1, 2, u"old.zip", 100, 1000, u"http://h/old?a='1'");
    manager->saveDownloadUrl(1, 2, u"new.zip", 200, 3000, u"http://h/new");
    manager->saveDownloadUrl(1, 2, u"mid.zip", 300, 2000, u"http://h/mid");
    // The other user's and other account's records are newer (9000), yet the newest URL for (1, 2)
    // must be the one at 3000.
    manager->saveDownloadUrl(1, 3, u"other user.zip", 1, 9000, u"http://h/u");
    manager->saveDownloadUrl(4, 2, u"other account.zip", 1, 9000, u"http://h/a");
    // The first record stored.
    EXPECT_PRED_FORMAT2(
        kt::sameColumns,
        kt::namedRow("t_download_record",
                     {"f_account_id", "f_user_id", "f_name", "f_file_length", "f_download_time", "f_url"},
                     "f_download_record_id = (SELECT MIN(f_download_record_id) FROM t_download_record)"),
        (kt::NamedRow{{"f_account_id", "1"},
                      {"f_user_id", "2"},
                      {"f_name", "old.zip"},
                      {"f_file_length", "100"},
                      {"f_download_time", "1000"},
                      {"f_url", "http://h/old?a='1'"}}));

    EXPECT_EQ(manager->getDownloadUrl(1, 2).toUtf8(), "http://h/new");  // newest download first
    EXPECT_EQ(manager->getDownloadUrlsTotalNum(1, 2), 3);

    std::vector<tqDownloadRecordInfo> records;
    // The (offset, count) pairs (0, 2), (2, 2) and (3, 2) give new and mid, then old, then
    // nothing. Each call appends to records.
    manager->getDownloadUrls(1, 2, 0, 2, records);
    manager->getDownloadUrls(1, 2, 2, 2, records);  // appended to the first page
    manager->getDownloadUrls(1, 2, 3, 2, records);  // beyond the records: nothing
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].name.toUtf8(), "new.zip");
    EXPECT_EQ(records[1].name.toUtf8(), "mid.zip");
    const tqDownloadRecordInfo& old = records[2];
    EXPECT_EQ(old.name.toUtf8(), "old.zip");
    EXPECT_EQ(old.fileLength, 100);
    EXPECT_EQ(old.downloadTime, 1000);
    EXPECT_EQ(old.url.toUtf8(), "http://h/old?a='1'");

    // Records of the same time keep one order from page to page.
    manager->saveDownloadUrl(1, 5, u"a", 1, 50, u"u");
    manager->saveDownloadUrl(1, 5, u"b", 1, 50, u"u");
    std::vector<tqDownloadRecordInfo> first, second;
    manager->getDownloadUrls(1, 5, 0, 1, first);
    manager->getDownloadUrls(1, 5, 1, 1, second);
    ASSERT_EQ(first.size() + second.size(), 2u);
    EXPECT_NE(first[0].name.toUtf8(), second[0].name.toUtf8());
}

// A page far into a user's records is the one an ordered select of the
// table gives (times shared by several records included), reads whole rows
// of its own records alone, and neither it, the count nor the newest URL
// scans or sorts the table.
TEST_F(DownloadRecords, DeepPageReadsWholeRowsOfItsOwnRecordsAlone) {
    if (kt::serverNodes().size() > 1) GTEST_SKIP() << "one server only";
    // 1200 records of two accounts and two users; 300 of (1, 2), times
    // shared by groups of records and not in key order.
    kt::exec("INSERT INTO t_download_record (f_account_id, f_user_id, f_name, f_file_length, f_download_time, f_url) "
             "SELECT 1 + seq % 2, 2 + (seq DIV 2) % 2, CONCAT('n', seq), seq, (seq * 37) % 500, CONCAT('http://h/', seq) "
             "FROM seq_0_to_1199");
    const std::string index = "ix_f_account_id_f_user_id_f_download_time";
    const std::string ofUser = " FROM t_download_record WHERE f_account_id = 1 AND f_user_id = 2 "
                               "ORDER BY f_download_time DESC, f_download_record_id DESC";
    std::vector<tqDownloadRecordInfo> records;
    int64_t total = 0;
    // The count and the page run inside planLinesOf, and the plans of their statements are checked
    // against the index named above.
    kt::expectDeepPageOnIndex(kt::planLinesOf("t_download_record",
                                          [&] {
                                              total = manager->getDownloadUrlsTotalNum(1, 2);
                                              manager->getDownloadUrls(1, 2, 200, 10, records);
                                          }),
                              index);
    EXPECT_EQ(total, 300);
    Rows page;
    for (const tqDownloadRecordInfo& r : records) {
        page.push_back({r.name.toUtf8(), s(r.fileLength), s(r.downloadTime), r.url.toUtf8()});
    }
    // Ties in time are broken by record id descending, as in ofUser.
    EXPECT_EQ(page, kt::query("SELECT f_name, f_file_length, f_download_time, f_url" + ofUser + " LIMIT 10 OFFSET 200"));

    String newest;
    const std::vector<std::string> plans =
        kt::planLinesOf("t_download_record", [&] { newest = manager->getDownloadUrl(1, 2); });
    // Reading the newest URL must be a single statement that uses the index and does not filesort.
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_NE(plans[0].find(" / " + index + " / "), std::string::npos) << plans[0];
    EXPECT_EQ(plans[0].find("filesort"), std::string::npos) << plans[0];
    EXPECT_EQ(newest.toUtf8(), kt::scalar("SELECT f_url" + ofUser + " LIMIT 1"));
}

TEST_F(DownloadRecords, ReadsPassFailuresOn) {
    // While the table is missing, the save and all three reads raise tqORMException instead of
    // returning empty results.
    kt::MissingTable missing("t_download_record");
    std::vector<tqDownloadRecordInfo> records;
    EXPECT_THROW(manager->saveDownloadUrl(1, 2, u"n", 1, 1, u"u"), tqorm::tqORMException);
    EXPECT_THROW(manager->getDownloadUrl(1, 2), tqorm::tqORMException);
    EXPECT_THROW(manager->getDownloadUrlsTotalNum(1, 2), tqorm::tqORMException);
    EXPECT_THROW(manager->getDownloadUrls(1, 2, 0, 5, records), tqorm::tqORMException);
}

TEST_F(DownloadRecords, DeleteByWholeDays) {
    const struct {
        const char* what;
        int64_t days;
        // Ages lie an hour either side of each boundary, so the exact moment now is read does not
        // matter.
        std::vector<std::pair<int64_t, bool>> ages;  // age in ticks (negative: future), deleted?
    } cases[] = {
        {"days 1: 23 h stays, 25 h goes", 1, {{23 * kHour, false}, {25 * kHour, true}, {10 * kDay, true}}},
        {"days 7", 7, {{7 * kDay - kHour, false}, {7 * kDay + kHour, true}}},
        {"days 0: up to a day ahead goes",
         0,
         {{kDay, true}, {0, true}, {-23 * kHour, true}, {-25 * kHour, false}, {-2 * kDay, false}}},
        {"days -1: up to two days ahead goes", -1, {{-47 * kHour, true}, {-49 * kHour, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The table is emptied before each case, and now is read afterwards so the ages are
        // relative to it.
        kt::exec("DELETE FROM t_download_record");
        const int64_t now = Date::getCurrentTime();
        Rows expected;
        for (std::size_t i = 0; i < c.ages.size(); ++i) {
            const std::string name = "r" + std::to_string(i);
            addRecord(1, now - c.ages[i].first, name);
            if (!c.ages[i].second) expected.push_back({name});
        }
        // Another account's record of the same time as a deleted one stays.
        for (const auto& age : c.ages) {
            if (age.second) {
                addRecord(2, now - age.first, "other account");
                break;
            }
        }
        expected.push_back({"other account"});
        manager->deleteDownloadRecord(1, c.days);
        EXPECT_EQ(namesLeft(), expected);
    }
}

TEST_F(DownloadRecords, DeleteAtTheEndsOfTheTickRange) {
    // The oldest possible record is about 106.8 million days old.
    const uint64_t span = static_cast<uint64_t>(Date::getCurrentTime()) - static_cast<uint64_t>(kMin);
    const int64_t oldestAge = static_cast<int64_t>(span / static_cast<uint64_t>(kDay));
    const struct {
        const char* what;
        int64_t days;
        Rows left;
    } cases[] = {
        {"days beyond any age: nothing", kMax, {{"min"}, {"zero"}, {"max"}}},
        {"days just beyond the oldest age: nothing", oldestAge + 2, {{"min"}, {"zero"}, {"max"}}},
        {"days just below the oldest age: the oldest", oldestAge - 2, {{"zero"}, {"max"}}},
        {"days 30 years ahead: all up to that", -365 * 30, {{"max"}}},
        {"days at the lowest: everything", kMin, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kt::exec("DELETE FROM t_download_record");
        addRecord(1, kMin, "min");
        addRecord(1, 0, "zero");
        addRecord(1, kMax, "max");
        addRecord(2, kMin, "other account");
        manager->deleteDownloadRecord(1, c.days);
        Rows expected = c.left;
        expected.push_back({"other account"});
        EXPECT_EQ(namesLeft(), expected);
    }
}

TEST_F(DownloadRecords, DeleteIsOneStatementAndLogsItsFailure) {
    const int64_t now = Date::getCurrentTime();
    addRecord(1, now - 3 * kDay, "old");
    addRecord(1, now - 2 * kDay, "poison");
    {
        // While this is in scope, a delete that touches the "poison" row fails.
        kt::FailingStatement poison("t_download_record", "DELETE", "OLD.f_name = 'poison'");
        markLog();
        // The failure goes to the system log instead of being raised.
        manager->deleteDownloadRecord(1, 1);  // returns normally
        const std::string entry = lastLogEntry();
        EXPECT_EQ(entry.rfind(kDeleteError, 0), 0u) << entry;
        EXPECT_NE(entry.find("failing on purpose"), std::string::npos) << entry;
        EXPECT_EQ(entry.back(), ']') << entry;
        // All or nothing: the failing statement deleted neither record.
        EXPECT_EQ(namesLeft(), (Rows{{"old"}, {"poison"}}));
    }
    const std::string marker = markLog();
    // Outside the scope both records, older than a day, are deleted.
    manager->deleteDownloadRecord(1, 1);
    EXPECT_EQ(lastLogEntry(), marker);  // no failure, no entry
    EXPECT_EQ(namesLeft(), Rows{});
}

TEST_F(DownloadRecords, CleanWithoutEnterpriseKeepsTwentyDaysOfNothing) {
    kt::addAccount("other");
    addRecord(1, 0, "ancient");
    const std::string marker = markLog();
    // The test expects 20 back, the record at time 0 kept, and no log entry.
    EXPECT_EQ(manager->cleanDownloadRecord(), 20);
    EXPECT_EQ(namesLeft(), (Rows{{"ancient"}}));
    EXPECT_EQ(lastLogEntry(), marker);
}

TEST_F(DownloadRecords, CleanAppliesTheEnterpriseSettingToThatAccountOnly) {
    const int64_t other = kt::addAccount("other");
    const int64_t enterprise = kt::addAccount("enterprise");
    // Only the enterprise account gets a 7-day setting.
    kt::exec("UPDATE t_account SET f_download_save_time = 7 WHERE f_account_id = " + s(enterprise));
    const int64_t now = Date::getCurrentTime();
    // The records lie an hour either side of 7 days. The other account's 30-day-old record must
    // stay, and the clean-up returns the setting, 7.
    addRecord(enterprise, now - 7 * kDay - kHour, "enterprise old");
    addRecord(enterprise, now - 7 * kDay + kHour, "enterprise recent");
    addRecord(other, now - 30 * kDay, "other old");
    const std::string marker = markLog();
    EXPECT_EQ(manager->cleanDownloadRecord(), 7);
    EXPECT_EQ(namesLeft(), (Rows{{"enterprise recent"}, {"other old"}}));
    EXPECT_EQ(lastLogEntry(), marker);
}

TEST_F(DownloadRecords, CleanLogsOneEntryOnFailure) {
    const int64_t enterprise = kt::addAccount("enterprise");
    kt::exec("UPDATE t_account SET f_download_save_time = 7 WHERE f_account_id = " + s(enterprise));
    addRecord(enterprise, 0, "ancient");
    {
        // Before the setting is read: 20, and the clean-up's own entry.
        kt::MissingTable missing("t_account");
        markLog();
        // With t_account missing, 20 is returned and the clean-up's own entry names the table.
        EXPECT_EQ(manager->cleanDownloadRecord(), 20);
        const std::string entry = lastLogEntry();
        EXPECT_EQ(entry.rfind(kCleanError, 0), 0u) << entry;
        EXPECT_NE(entry.find("t_account"), std::string::npos) << entry;
        EXPECT_EQ(entry.back(), ']') << entry;
    }
    {
        // The deletion fails after the setting was read: it logs for itself
        // and the clean-up returns the setting.
        kt::MissingTable missing("t_download_record");
        markLog();
        EXPECT_EQ(manager->cleanDownloadRecord(), 7);
        const std::string entry = lastLogEntry();
        // The last entry is the deletion's own, not a clean-up entry.
        EXPECT_EQ(entry.rfind(kDeleteError, 0), 0u) << entry;
    }
    // Neither failing run deleted the record.
    EXPECT_EQ(namesLeft(), (Rows{{"ancient"}}));
}

// A lost lock conflict is no failure of a clean-up to log and forget: it
// reaches the caller as the server raised it, and nothing is deleted.
TEST_F(DownloadRecords, ALostLockConflictPassesOnUnlogged) {
    if (!kt::HeldRows::possible()) GTEST_SKIP() << "row locks are per node on a cluster";
    const int64_t enterprise = kt::addAccount("enterprise");
    kt::exec("UPDATE t_account SET f_download_save_time = 1 WHERE f_account_id = " + s(enterprise));
    addRecord(enterprise, 0, "ancient");
    {
        // While held, another session's delete of this row waits on the lock until it times out.
        kt::HeldRows held(db, "t_download_record", "f_name = 'ancient'");
        // Both the direct deletion and the clean-up must raise the timeout.
        const std::function<void()> cleanUps[] = {[&] { manager->deleteDownloadRecord(enterprise, 1); },
                                                  [&] { manager->cleanDownloadRecord(); }};
        for (const auto& cleanUp : cleanUps) {
            const std::string marker = markLog();
            try {
                cleanUp();
                ADD_FAILURE() << "no exception";
            } catch (const tqorm::tqORMException& e) {
                EXPECT_EQ(e.getErrorId(), tqorm::TQ_ERR_LOCK_WAIT_TIMEOUT) << e.toString().toUtf8();
            }
            // Unlike other failures, the timeout logs nothing.
            EXPECT_EQ(lastLogEntry(), marker);
        }
    }
    EXPECT_EQ(namesLeft(), (Rows{{"ancient"}}));
}

}  // namespace
