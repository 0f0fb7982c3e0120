// Update packages, their save folder and the update log.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/library.h"
#include "corra/date.h"
#include "history/update_manager.h"
#include "hostrim/hostrim.h"
#include "kelvo_test/manager_db.h"
#include "kelvo_test/table_rows.h"
#include "relmap/relmap.h"
#include "statement_plans.h"

namespace {

namespace kt = kelvo::test;
using kt::s;
using cpp::lang::String;
using Rows = std::vector<std::vector<std::string>>;

// Tests the update manager, covering the per-account save path in t_update_configure, package rows
// in t_package keyed by id and account, paged package listings, the available-package look-up by
// account and contract, and the update log with its translated type and event texts. The Updates
// fixture's addPackage derives every text field from the package name and the size from the id, so
// an assertion can predict a whole row from a few inputs. The ids overloads flatten a listing into
// a string of ids, and catalogue resolves message keys into the texts the manager is expected to
// produce. Failures are expected as catalogue errors whose keys name the operation, mostly with
// the table made unavailable. One test reads the server's plans through planLinesOf to show that a
// deep page of the log reads through the account index.
std::string catalogue(const char16_t* key) { return tqLoadString(key).toUtf8(); }

class Updates : public kt::ManagersTest<tqUpdateDBManager> {
protected:
    // A package whose texts derive from its name.
    bool addPackage(int64_t id, int64_t account, const std::string& name, const std::string& date,
                    const std::string& contract = "c1") {
        const String n = String::fromUtf8(name);
        // The size is stored as 1000 + id, so package 5 gets 1005, and the two version fields are
        // always 2.0 and 1.0.
        return manager->insertPackageInfo(id, n, n + u" type", String::fromUtf8(date), u"2.0", u"1.0", n + u" note",
                                          1000 + id, n + u" description", account, String::fromUtf8(contract));
    }
    static std::string ids(const std::vector<tqPackageProperty>& packages) {
        std::string out;
        // Every id is followed by a space, so an element with an empty id shows as a lone leading
        // space, as the pre-sized vector in PagesOfPackages shows.
        for (const tqPackageProperty& p : packages) out += p.id.toUtf8() + " ";
        return out;
    }
    static std::string ids(const std::vector<tqUpdateLog>& entries) {
        std::string out;
        for (const tqUpdateLog& e : entries) out += e.id.toUtf8() + " ";
        return out;
    }
};

TEST_F(Updates, SaveFolderOfAnAccount) {
    // An account without a configured row reads back as empty text, not as an error.
    EXPECT_EQ(manager->getSavePath(7).toUtf8(), "");
    String path(u"C:\\packages\\it's");
    manager->changePackagePath(path, 7);  // no row: none made, nothing raised
    EXPECT_EQ(kt::count("t_update_configure"), "0");

    manager->insertPackagePath(7, path);
    EXPECT_EQ(manager->getSavePath(7).toUtf8(), "C:\\packages\\it's");
    String other(u"D:\\new");
    manager->changePackagePath(other, 7);
    EXPECT_EQ(manager->getSavePath(7).toUtf8(), "D:\\new");
    EXPECT_EQ(manager->getSavePath(8).toUtf8(), "");
    // The insert must leave the String it was passed unchanged.
    EXPECT_EQ(path.toUtf8(), "C:\\packages\\it's");

    // A second insert for the same account is refused with the insert key, so each account keeps
    // at most one path row.
    kt::expectCatalogueError([&] { manager->insertPackagePath(7, other); }, u"IDS_INSERT_PACKAGE_ERROR");
    kt::MissingTable missing("t_update_configure");
    // With the table unavailable, changing and reading the path each raise their own key.
    kt::expectCatalogueError([&] { manager->changePackagePath(other, 7); }, u"IDS_SAVE_PACKAGE_SAVE_PATH_ERROR");
    kt::expectCatalogueError([&] { manager->getSavePath(7); }, u"IDS_GET_PACKAGE_SAVE_PATH_ERROR");
}

TEST_F(Updates, PackagesAreKeyedByIdAndAccount) {
    EXPECT_TRUE(addPackage(5, 1, "pkg'a", "2024-01-01"));
    EXPECT_PRED_FORMAT2(kt::sameColumns,
                        kt::namedRow("t_package",
                                     {"f_package_id", "f_account_id", "f_package_name", "f_package_type",
                                      "f_package_date", "f_package_version", "f_valid_version", "f_contract_id",
                                      "f_package_note", "f_package_size", "f_package_description"},
                                     "TRUE"),
                        (kt::NamedRow{{"f_package_id", "5"},
                                      {"f_account_id", "1"},
                                      {"f_package_name", "pkg'a"},
                                      {"f_package_type", "pkg'a type"},
                                      {"f_package_date", "2024-01-01"},
                                      {"f_package_version", "2.0"},
                                      {"f_valid_version", "1.0"},
                                      {"f_contract_id", "c1"},
                                      {"f_package_note", "pkg'a note"},
                                      {"f_package_size", "1005"},
                                      {"f_package_description", "pkg'a description"}}));
    // The same id of another account does not block; the account's own
    // does, and nothing is written.
    EXPECT_TRUE(addPackage(5, 2, "pkg-b", "2024-02-01"));
    // A duplicate (id, account) pair returns false instead of raising, and the query below shows
    // that pkg-c was not written.
    EXPECT_FALSE(addPackage(5, 1, "pkg-c", "2024-03-01"));
    EXPECT_EQ(kt::query("SELECT f_account_id, f_package_name FROM t_package ORDER BY f_account_id"),
              (Rows{{"1", "pkg'a"}, {"2", "pkg-b"}}));

    // Deleting by name takes every package of that name of the account only.
    EXPECT_TRUE(addPackage(6, 1, "pkg-b", "2024-02-01"));
    EXPECT_TRUE(addPackage(7, 1, "pkg-b", "2024-02-01"));
    // Removes packages 6 and 7 of account 1 by name, but not package 5 of account 2, whose name is
    // also pkg-b.
    manager->deletePackage(u"pkg-b", 1);
    EXPECT_EQ(kt::query("SELECT f_package_id, f_account_id FROM t_package ORDER BY f_account_id, f_package_id"),
              (Rows{{"5", "1"}, {"5", "2"}}));

    // A 101-character name is reported as an error, unlike the duplicate above, which only
    // returned false.
    const std::u16string tooLong(101, u'n');
    kt::expectCatalogueError(
        [&] {
            manager->insertPackageInfo(9, String(tooLong), u"t", u"d", u"v", u"b", u"n", 1, u"x", 1, u"c");
        },
        u"IDS_INSERT_PACKAGE_INFO_ERROR");
    kt::MissingTable missing("t_package");
    kt::expectCatalogueError([&] { addPackage(8, 1, "p", "2024-01-01"); }, u"IDS_INSERT_PACKAGE_INFO_ERROR");
    kt::expectCatalogueError([&] { manager->deletePackage(u"p", 1); }, u"IDS_DEL_PACKAGE_ERROR");
}

TEST_F(Updates, PagesOfPackages) {
    addPackage(1, 1, "a", "2024-01-05");
    addPackage(2, 1, "b", "2024-03-01");
    addPackage(3, 1, "c", "2024-01-05");
    addPackage(4, 1, "d", "2024-02-01");
    addPackage(5, 1, "e", "2024-01-05");
    addPackage(9, 2, "other", "2030-01-01");

    // Latest date first, packages of one date by id; the pages follow each
    // other without a gap or a repeat and are appended.
    std::vector<tqPackageProperty> packages(1);
    int64_t total = -1;
    manager->getAllPackages(0, 2, total, packages, 1);
    // total counts only account 1's five packages; package 9 of account 2 is left out even though
    // it has the latest date.
    EXPECT_EQ(total, 5);
    manager->getAllPackages(2, 2, total, packages, 1);
    manager->getAllPackages(4, 2, total, packages, 1);
    // 2024-03-01 gives 2, 2024-02-01 gives 4, and the three 2024-01-05 packages follow in
    // descending id (5 3 1); the leading space is the empty default element.
    EXPECT_EQ(ids(packages), " 2 4 5 3 1 ");
    // Index 1 is the first appended package, id 2, named b.
    const tqPackageProperty& b = packages[1];
    EXPECT_PRED_FORMAT2(kt::sameColumns,
                        (kt::NamedRow{{"name", b.name.toUtf8()},
                                      {"type", b.type.toUtf8()},
                                      {"date", b.date.toUtf8()},
                                      {"version", b.version.toUtf8()},
                                      {"basever", b.basever.toUtf8()},
                                      {"remark", b.remark.toUtf8()},
                                      {"size", b.size.toUtf8()},
                                      {"description", b.description.toUtf8()},
                                      {"contractId", b.contractId.toUtf8()}}),
                        (kt::NamedRow{{"name", "b"},
                                      {"type", "b type"},
                                      {"date", "2024-03-01"},
                                      {"version", "2.0"},
                                      {"basever", "1.0"},
                                      {"remark", "b note"},
                                      {"size", "1002"},
                                      {"description", "b description"},
                                      {"contractId", "c1"}}));

    std::vector<tqPackageProperty> all;
    manager->getAllPackages(1, 0, total, all, 1);  // no count: everything from the position
    // Starting from position 1 skips package 2, and the rest of account 1's list follows.
    EXPECT_EQ(ids(all), "4 5 3 1 ");
    std::vector<tqPackageProperty> none;
    manager->getAllPackages(0, 10, total, none, 3);
    // Account 3 has no packages, so total is set to 0 and nothing is appended.
    EXPECT_EQ(total, 0);
    EXPECT_TRUE(none.empty());

    kt::MissingTable missing("t_package");
    total = 42;
    kt::expectCatalogueError([&] { manager->getAllPackages(0, 2, total, all, 1); }, u"IDS_GET_ALL_PACKAGE_ERROR");
    // After the failure, total and the output vector keep the values they had before the call.
    EXPECT_EQ(total, 42);
    EXPECT_EQ(all.size(), 4u);
}

TEST_F(Updates, AvailablePackageOfAContract) {
    const int64_t alpha = kt::addAccount("alpha'1");
    const int64_t beta = kt::addAccount("beta");
    addPackage(12, alpha, "second", "2024-01-01", "c'1");
    addPackage(11, alpha, "first", "2024-01-01", "c'1");
    addPackage(13, beta, "beta's", "2024-01-01", "c2");

    String name(u"n"), version(u"v"), valid(u"b");
    int64_t account = -1;
    // Of alpha'1's two packages for contract c'1, package 11 (first) is returned even though 12
    // was inserted before it, and the text in the third argument does not matter.
    EXPECT_TRUE(manager->getAvailablePack(u"alpha'1", u"c'1", u"whatever", name, version, valid, account));
    EXPECT_EQ(name.toUtf8() + " " + version.toUtf8() + " " + valid.toUtf8() + " " + s(account),
              "first 2.0 1.0 " + s(alpha));

    const struct {
        const char16_t* account;
        const char16_t* contract;
    } misses[] = {{u"nobody", u"c'1"}, {u"alpha'1", u"c2"}, {u"beta", u"c'1"}};
    for (const auto& miss : misses) {
        String n(u"n"), v(u"v"), b(u"b");
        int64_t a = -1;
        EXPECT_FALSE(manager->getAvailablePack(miss.account, miss.contract, String::EMPTY, n, v, b, a));
        // A miss returns false and leaves all four outputs exactly as they were.
        EXPECT_EQ(n.toUtf8() + v.toUtf8() + b.toUtf8() + s(a), "nvb-1");
    }
    kt::MissingTable missing("t_package");
    kt::expectCatalogueError([&] { manager->getAvailablePack(u"beta", u"c2", u"", name, version, valid, account); },
                             u"IDS_SELECT_AVAILABLE_PACKAGE_ERROR");
}

TEST_F(Updates, UpdateLogEntriesWithTheirTexts) {
    const int64_t time = cpp::global::Date(2024, 5, 6, 7, 8, 9, 0).getTicks();
    const struct {
        int32_t type;
        int32_t category;
        std::string typeText;
        std::string eventText;
    } cases[] = {
        {UPDATE_LOG_TYPE_INFO, UPDATE_LOG_CATEGORY_CHECK, catalogue(u"IDS_UPDATE_LOGS_INFO"),
         catalogue(u"IDS_UPDATE_LOGS_CHECK")},
        {UPDATE_LOG_TYPE_WARNING, UPDATE_LOG_CATEGORY_IMPORT, catalogue(u"IDS_UPDATE_LOGS_WARM"),
         catalogue(u"IDS_UPDATE_LOGS_IMPORT")},
        {UPDATE_LOG_TYPE_ERROR, UPDATE_LOG_CATEGORY_UPDATE, catalogue(u"IDS_UPDATE_LOGS_ERROR"),
         catalogue(u"IDS_UPDATE_LOGS_UPDATE")},
        {5, UPDATE_LOG_CATEGORY_DELETE, "5", catalogue(u"IDS_UPDATE_LOGS_DELETE")},
        {-1, 4, "-1", "4"},
    };
    for (const auto& c : cases) manager->insertUpdateLog(1, c.type, c.category, time, u"it's done");
    manager->insertUpdateLog(2, 0, 0, time, u"other account");
    // The account's newest entry.
    EXPECT_PRED_FORMAT2(kt::sameColumns,
                        kt::namedRow("t_update_log", {"f_log_type", "f_log_category"},
                                     "f_log_id = (SELECT MAX(f_log_id) FROM t_update_log WHERE f_account_id = 1)"),
                        (kt::NamedRow{{"f_log_type", "-1"}, {"f_log_category", "4"}}));

    std::vector<tqUpdateLog> entries;
    int64_t total = 0;
    manager->getUpdateLogs(0, 0, total, entries, 1);  // newest first
    EXPECT_EQ(total, 5);
    ASSERT_EQ(entries.size(), 5u);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Entries come newest first, so entry i matches case 4 - i.
        const auto& c = cases[entries.size() - 1 - i];
        SCOPED_TRACE(c.typeText);
        EXPECT_EQ(entries[i].type.toUtf8(), c.typeText);
        EXPECT_EQ(entries[i].event.toUtf8(), c.eventText);
        // The time text is the stored ticks formatted by dateToString.
        EXPECT_EQ(entries[i].time.toUtf8(), dateToString(time).toUtf8());
        EXPECT_EQ(entries[i].description.toUtf8(), "it's done");
    }
    // Makes sure the delete key resolves, so the expected texts are real translations and not the
    // keys themselves.
    EXPECT_NE(catalogue(u"IDS_UPDATE_LOGS_DELETE"), "IDS_UPDATE_LOGS_DELETE");

    // Pages are appended; total counts every entry of the account.
    std::vector<tqUpdateLog> pages;
    manager->getUpdateLogs(0, 2, total, pages, 1);
    manager->getUpdateLogs(2, 2, total, pages, 1);
    EXPECT_EQ(total, 5);
    // Pages 0-1 and 2-3 together must equal the first four ids of the full newest-first listing,
    // with no gap and no repeat.
    EXPECT_EQ(ids(pages), ids(entries).substr(0, ids(pages).size()));
    EXPECT_EQ(pages.size(), 4u);
}

// A page far into an account's update log is the one an ordered select of
// the table gives and reads whole rows of its own entries alone; the total
// counts the account's index entries.
TEST_F(Updates, DeepPageOfTheUpdateLogReadsItsOwnEntriesAlone) {
    // Skipped when more than one server node is configured.
    if (kt::serverNodes().size() > 1) GTEST_SKIP() << "one server only";
    // seq runs over 0..899 and each row goes to account 1 + seq % 3, so account 1 gets the 300
    // rows whose seq is divisible by 3.
    kt::exec("INSERT INTO t_update_log (f_account_id, f_log_type, f_log_category, f_log_time, f_log_desc) "
             "SELECT 1 + seq % 3, seq % 3, seq % 4, seq, CONCAT('e', seq) FROM seq_0_to_899");
    std::vector<tqUpdateLog> entries;
    int64_t total = 0;
    // The call must send a count, a select of the page's keys with OFFSET that reads
    // ix_f_account_id entries alone, and a primary-key read of their rows, with no scan and no
    // sort.
    kt::expectDeepPageOnIndex(kt::planLinesOf("t_update_log", [&] { manager->getUpdateLogs(200, 10, total, entries, 1); }),
                              "ix_f_account_id");
    EXPECT_EQ(total, 300);
    Rows page;
    for (const tqUpdateLog& e : entries) page.push_back({e.id.toUtf8(), e.description.toUtf8()});
    // The page must match a plain descending-id select of account 1 with the same limit and
    // offset.
    EXPECT_EQ(page, kt::query("SELECT f_log_id, f_log_desc FROM t_update_log WHERE f_account_id = 1 "
                              "ORDER BY f_log_id DESC LIMIT 10 OFFSET 200"));
}

TEST_F(Updates, DeletingUpdateLogEntries) {
    manager->insertUpdateLog(1, 0, 0, 1, u"a");
    manager->insertUpdateLog(2, 0, 0, 1, u"b");
    manager->insertUpdateLog(2, 0, 0, 1, u"c");
    const std::string b = kt::scalar("SELECT f_log_id FROM t_update_log WHERE f_log_desc = 'b'");

    EXPECT_TRUE(manager->deleteUpdateLog(String::fromUtf8(b)));  // whichever account it belongs to
    EXPECT_TRUE(manager->deleteUpdateLog(u"999999"));           // none: nothing
    // An id that is not a number is refused, never run as SQL.
    kt::expectCatalogueError([&] { manager->deleteUpdateLog(u"0 or 1=1"); }, u"IDS_DEL_UPDATE_LOG_ERROR");
    // Only b was removed; the id that is not a number deleted nothing.
    EXPECT_EQ(kt::query("SELECT f_log_desc FROM t_update_log ORDER BY f_log_id"), (Rows{{"a"}, {"c"}}));

    EXPECT_TRUE(manager->deleteAllUpdateLog());  // every account's
    EXPECT_EQ(kt::count("t_update_log"), "0");

    kt::MissingTable missing("t_update_log");
    // With t_update_log unavailable, the insert and the read each raise their own key, and both
    // deletes share IDS_DEL_UPDATE_LOG_ERROR.
    kt::expectCatalogueError([&] { manager->insertUpdateLog(1, 0, 0, 1, u"a"); }, u"IDS_INSERT_UPDATE_LOG_ERROR");
    std::vector<tqUpdateLog> entries;
    int64_t total = 0;
    kt::expectCatalogueError([&] { manager->getUpdateLogs(0, 1, total, entries, 1); }, u"IDS_GET_UPDATE_LOGS_ERROR");
    kt::expectCatalogueError([&] { manager->deleteUpdateLog(u"1"); }, u"IDS_DEL_UPDATE_LOG_ERROR");
    kt::expectCatalogueError([&] { manager->deleteAllUpdateLog(); }, u"IDS_DEL_UPDATE_LOG_ERROR");
}

}  // namespace
