// Row operations on each table against the server: the columns left out of
// an insert take their defaults, and get, find, update and del address the
// right row.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "corra/string.h"
#include "expected_catalogue.h"
#include "kelvo_test/library_db.h"
#include "relmap/database.h"
#include "relmap/exception.h"
#include "relmap/field.h"
#include "relmap/table.h"

namespace {

using catalogue2::ExpectedClass;
using cpp::lang::String;
using Row = std::vector<std::string>;

// Shared by rowOf and expectedAfterInsert, so a NULL column and the expected NULL produce the same
// text.
const char* const kNull = "(NULL)";

// One table's scenario. Two rows are inserted with the same values except in the findBy column,
// where the first row holds its `inserted` value and the second holds otherRowValue.
struct RoundTrip {
    const char* table;
    // The only columns the insert sets, as texts.
    std::vector<std::pair<const char*, const char*>> inserted;
    // One of the inserted columns, and the value a second row holds in it.
    const char* findBy;
    // It must differ from the first row's value, or the find below could load either row.
    const char* otherRowValue;
    // The column an update changes, and its new value.
    const char* updated;
    // The update is made on the first row only. The second row must not show this value
    // afterwards.
    const char* newValue;
};

// Turns each field into text in `fields` order, with NULL as kNull, so the result compares index
// by index with expectedAfterInsert.
Row rowOf(const tqorm::tqTable& table) {
    Row row;
    for (const tqorm::tqField* field : table.fields) {
        row.push_back(field->isNull() ? kNull : field->getValue().text.toUtf8());
    }
    return row;
}

// What a row holds after an insert that set only `inserted`: every other
// column its default, NULL when it is nullable without one, else 0 or the
// empty text.
Row expectedAfterInsert(const ExpectedClass& c, const RoundTrip& t, int64_t key) {
    Row row;
    for (const catalogue2::ExpectedColumn& column : c.columns) {
        // A non-empty default text wins. For example, t_job_cdp's f_file_dup_num expects "30".
        if (*column.defaultText != '\0') {
            row.push_back(column.defaultText);
        } else if ((column.code & tqorm::FT_NULLABLE) != 0) {
            row.push_back(kNull);
        } else {
            // A column that is not nullable and has no default expects "" if it is text and "0"
            // for any other type.
            row.push_back((column.code & tqorm::FT_TYPE_MASK) == tqorm::FT_TEXT ? "" : "0");
        }
    }
    // Column 0 is the generated key, so the key the insert returned replaces whatever the loop
    // above put there.
    row[0] = std::to_string(key);
    // Inserted values override the defaults. columnIndex throws on a misspelled column name in the
    // case.
    for (const auto& value : t.inserted) row[catalogue2::columnIndex(c, value.first)] = value.second;
    return row;
}

class CatalogueRoundTrip : public ::testing::Test {
protected:
    // Every test starts from empty tables, so the keys and finds within a test see only its own
    // rows.
    void SetUp() override {
        db = kelvo::test::libraryDatabase();
        kelvo::test::clearTables();
    }

    // Only the key field is set, so get, update and del pick their row from the key alone.
    std::unique_ptr<tqorm::tqTable> byKey(const ExpectedClass& c, int64_t key) {
        std::unique_ptr<tqorm::tqTable> table = c.makeDb(db);
        table->fields[0]->setValue(key);
        return table;
    }

    // Sets only the inserted columns, with findValue in place of the case's value in the findBy
    // column. For t_job_cdp, the first row gets f_job_id "11" and the second gets "12".
    int64_t insertRow(const ExpectedClass& c, const RoundTrip& t, const char* findValue) {
        std::unique_ptr<tqorm::tqTable> table = c.makeDb(db);
        for (const auto& value : t.inserted) {
            const bool isFindColumn = std::string(value.first) == t.findBy;
            table->fields[catalogue2::columnIndex(c, value.first)]->setValue(
                String::fromUtf8(isFindColumn ? findValue : value.second));
        }
        table->insert();
        // The insert must write the generated key back into field 0 before it is read as an int64.
        EXPECT_TRUE(table->fields[0]->isSet());
        return table->fields[0]->getValue().int64Value;
    }

    // A failing ASSERT inside runOne returns only from runOne, so the remaining cases still run,
    // each under its own table label.
    void run(const std::vector<RoundTrip>& cases) {
        for (const RoundTrip& t : cases) {
            SCOPED_TRACE(t.table);
            runOne(t);
        }
    }

    void runOne(const RoundTrip& t) {
        const ExpectedClass& c = catalogue2::expectedClass(t.table);
        // Both lookups throw for a misspelled name before any row is written.
        const std::size_t findColumn = catalogue2::columnIndex(c, t.findBy);
        const std::size_t updatedColumn = catalogue2::columnIndex(c, t.updated);
        std::string findValue;
        for (const auto& value : t.inserted) {
            if (std::string(value.first) == t.findBy) findValue = value.second;
        }
        // An empty value would mean findBy is not among the inserted columns, and the find below
        // would not be able to tell the two rows apart.
        ASSERT_FALSE(findValue.empty()) << "the find column must be one the insert sets";

        const int64_t key = insertRow(c, t, findValue.c_str());
        const int64_t otherKey = insertRow(c, t, t.otherRowValue);
        // The rows must get distinct positive keys, or every later check would be ambiguous.
        ASSERT_GT(key, 0);
        ASSERT_NE(otherKey, key);
        Row expected = expectedAfterInsert(c, t, key);

        // get by key
        std::unique_ptr<tqorm::tqTable> got = byKey(c, key);
        got->get();
        EXPECT_EQ(rowOf(*got), expected);

        // find by another column: the row that holds the value, not the other
        std::unique_ptr<tqorm::tqTable> found = c.makeDb(db);
        // Only the find column is set, to the second row's value, so the find must load that row
        // and report its key.
        found->fields[findColumn]->setValue(String::fromUtf8(t.otherRowValue));
        found->find();
        EXPECT_EQ(found->fields[0]->getValue().int64Value, otherKey);
        // A fresh object is used so that no field left set by the previous find narrows the next
        // one.
        found = c.makeDb(db);
        found->fields[findColumn]->setValue(String::fromUtf8(findValue));
        found->find();
        EXPECT_EQ(rowOf(*found), expected);

        // update one column of the keyed row only
        std::unique_ptr<tqorm::tqTable> changed = byKey(c, key);
        // The object holds only the key and the changed column, so the update must leave every
        // other column of the row as the insert made it.
        changed->fields[updatedColumn]->setValue(String::fromUtf8(t.newValue));
        changed->update();
        expected[updatedColumn] = t.newValue;
        got = byKey(c, key);
        got->get();
        EXPECT_EQ(rowOf(*got), expected);
        got = byKey(c, otherKey);
        got->get();
        // For t_file_type_filter the updated column is also the find column, and the second row
        // still holds "avi" there.
        EXPECT_NE(rowOf(*got)[updatedColumn], t.newValue) << "the update reached the other row";

        // del removes the keyed row only
        byKey(c, key)->del();
        // After the delete, get on the same key must throw tqORMException with the pinned error
        // id. A normal return is recorded as a failure.
        try {
            byKey(c, key)->get();
            ADD_FAILURE() << "get found a deleted row";
        } catch (const tqorm::tqORMException& e) {
            EXPECT_EQ(e.getErrorId(), 3);
        }
        // The delete must not touch the second row, which get must still find.
        EXPECT_NO_THROW(byKey(c, otherKey)->get());
    }

    // Set in SetUp from the shared test database. The fixture never deletes it.
    tqorm::tqDatabase* db = nullptr;
};

TEST_F(CatalogueRoundTrip, JobTables) {
    // In the t_job case, f_plan_status is updated from its default "0" to "2", and the second row
    // keeps "0".
    run({
        // unset: f_max_connect 4, f_media_svr_id and f_bak_dest -1, the flags 0
        {"t_job", {{"f_job_group_id", "7"}, {"f_job_name", "nightly"}, {"f_job_type", "@x.org/pluginCategory/file"}},
         "f_job_name", "weekly", "f_plan_status", "2"},
        // f_description NULL until written, f_reserved 0
        {"t_job_group", {{"f_account_id", "3"}, {"f_user_id", "5"}, {"f_job_group", "mine"}},
         "f_job_group", "theirs", "f_description", "about the group"},
        {"t_job_clients", {{"f_job_id", "11"}, {"f_client_mac", "AB12"}, {"f_client_name", "host-a"}},
         "f_client_mac", "CD34", "f_client_name", "host-b"},
        // an interval of 1 hour 0 minutes and 30 file duplicates
        {"t_job_cdp", {{"f_job_id", "11"}}, "f_job_id", "12", "f_file_dup_num", "45"},
        {"t_job_oracle", {{"f_job_id", "21"}, {"f_reserve_days", "7"}}, "f_job_id", "22", "f_reserve_times", "3"},
    });
}

TEST_F(CatalogueRoundTrip, JobSourceTables) {
    // "/data/" plus 1000 'p' makes a 1006-character path. It is written by the update into
    // f_full_path, which the catalogue lists with length 0, and the get after the update must
    // return it whole.
    const std::string longPath = "/data/" + std::string(1000, 'p');
    run({
        {"t_data_source", {{"f_job_id", "4"}, {"f_client_id", "9"}, {"f_source", "/data"}},
         "f_source", "/home", "f_full_path", longPath.c_str()},
        // f_total_num 1: one run
        {"t_event_plan", {{"f_job_id", "4"}, {"f_event_type", "2"}}, "f_event_type", "3", "f_exec_num", "1"},
        {"t_dir_filter", {{"f_job_id", "4"}, {"f_dir_name", "/tmp"}}, "f_dir_name", "/var", "f_include", "0"},
        {"t_file_filter", {{"f_job_id", "4"}, {"f_file_name", "*.log"}}, "f_file_name", "*.bak", "f_include", "0"},
        {"t_file_type_filter", {{"f_job_id", "4"}, {"f_file_type", "mp3"}}, "f_file_type", "avi",
         "f_file_type", "twenty-characters-xx"},
        // f_include and f_time_scope 1
        {"t_time_filter", {{"f_job_id", "4"}, {"f_time_begin", "1000"}, {"f_time_end", "2000"}},
         "f_time_begin", "1500", "f_time_scope", "5"},
    });
}

TEST_F(CatalogueRoundTrip, ExecutionTables) {
    // f_download_time "638000000000000000" is far beyond 32 bits and must come back digit for
    // digit.
    run({
        {"t_execute", {{"f_account_id", "2"}, {"f_user_id", "3"}, {"f_name", "run 1"}}, "f_name", "run 2",
         "f_result", "1"},
        // every count 0, f_finish_file_num without a default as well
        {"t_exec_report", {{"f_execute_id", "8"}, {"f_exec_body_name", "client-a"}}, "f_exec_body_name",
         "client-b", "f_finish_file_num", "12"},
        {"t_execute_export", {{"f_execute_id", "8"}, {"f_text", "copied"}}, "f_text", "failed", "f_error_id", "5"},
        {"t_download_record", {{"f_account_id", "2"}, {"f_user_id", "3"}, {"f_url", "http://h/a"}}, "f_url",
         "http://h/b", "f_download_time", "638000000000000000"},
    });
}

TEST_F(CatalogueRoundTrip, StrategyTables) {
    // "2147483648" is 2^31, one more than the largest int32, so it only round-trips intact if
    // f_days_of_month keeps 64 bits.
    run({
        // f_max_connect 1, f_inc_duplicates and f_reserved 0, f_description NULL
        {"t_strategy", {{"f_strategy_group_id", "6"}, {"f_media_svr_id", "-1"}, {"f_strategy_name", "daily"}},
         "f_strategy_name", "weekly", "f_media_svr_id", "0"},
        {"t_strategy_group", {{"f_account_id", "2"}, {"f_strategy_group", "g1"}}, "f_strategy_group", "g2",
         "f_default", "1"},
        // a 64-bit day mask
        {"t_strategy_plan", {{"f_strategy_id", "5"}, {"f_plan_type", "2"}, {"f_days_of_month", "2147483648"}},
         "f_plan_type", "5", "f_run_months", "4095"},
        {"t_user_strategy", {{"f_user_id", "3"}, {"f_strategy_id", "5"}}, "f_user_id", "4", "f_strategy_id", "6"},
    });
}

TEST_F(CatalogueRoundTrip, StrategyFilterTables) {
    // In the file-type case, findBy and updated name the same column, as in the job-source
    // file-type case.
    run({
        {"t_strategy_dir_filter", {{"f_strategy_id", "5"}, {"f_dir_name", "/tmp"}}, "f_dir_name", "/var",
         "f_include", "0"},
        {"t_strategy_file_filter", {{"f_strategy_id", "5"}, {"f_file_name", "*.log"}}, "f_file_name", "*.bak",
         "f_include", "0"},
        {"t_strategy_file_type_filter", {{"f_strategy_id", "5"}, {"f_file_type", "mp3"}}, "f_file_type", "avi",
         "f_file_type", "flac"},
        {"t_strategy_time_filter", {{"f_strategy_id", "5"}, {"f_opt_type", "2"}}, "f_opt_type", "3", "f_time_end",
         "99"},
    });
}

TEST_F(CatalogueRoundTrip, RealTimeJobTables) {
    // In t_media_sync_job, f_source_media_svr_ids is updated from "3,7" to "7" while the second
    // row keeps "3,7".
    run({
        {"t_rt_job", {{"f_account_id", "2"}, {"f_user_id", "3"}, {"f_rt_job_name", "cdp 1"}}, "f_rt_job_name",
         "cdp 2", "f_deleted", "1"},
        {"t_rt_body", {{"f_rt_job_id", "7"}, {"f_execbody_mac", "M1"}}, "f_execbody_mac", "M2", "f_status", "3"},
        // a negative type kept through the int64 column
        {"t_rt_pause_period", {{"f_rt_job_id", "7"}, {"f_type", "-1"}}, "f_type", "2", "f_week_days", "127"},
        {"t_media_sync_job", {{"f_rt_job_id", "7"}, {"f_source_media_svr_ids", "3,7"}, {"f_dest_media_svr_id", "9"}},
         "f_rt_job_id", "8", "f_source_media_svr_ids", "7"},
    });
}

TEST_F(CatalogueRoundTrip, MediaTables) {
    // 1099511627776 is 2^40, written into f_data_size by the update.
    run({
        // f_is_cache and f_type 0, f_os_type without a default
        {"t_media_svr", {{"f_account_id", "2"}, {"f_host_name", "store-1"}, {"f_machine_code", "MC1"}},
         "f_machine_code", "MC2", "f_status", "1"},
        // f_data_size and f_last_update_report 0
        {"t_media", {{"f_name", "disk a"}, {"f_storage_path", "/srv/a"}, {"f_media_svr_id", "4"}}, "f_storage_path",
         "/srv/b", "f_data_size", "1099511627776"},
        {"t_buffer_svr", {{"f_media_svr_id", "4"}, {"f_account_id", "2"}}, "f_media_svr_id", "5", "f_account_id",
         "3"},
    });
}

TEST_F(CatalogueRoundTrip, RestoreServerTable) {
    // f_status is set at insert, so it does not fall back to a default in the expected row.
    run({
        // f_default and f_reserved 0
        {"t_restore_svr", {{"f_host_name", "rs-1"}, {"f_machine_code", "RC1"}, {"f_status", "1"}}, "f_machine_code",
         "RC2", "f_default", "1"},
    });
}

TEST_F(CatalogueRoundTrip, TapeTables) {
    // 800000000000 in f_tape_capacity is above 2^32. t_tape_info is a database-only class, and
    // this fixture uses makeDb only.
    run({
        // f_lib_reserve 0 although nullable
        {"t_tape_library_info", {{"f_lib_product_id", "LIB-1"}, {"f_lib_vtl", "1"}, {"f_lib_slot_no", "24"}},
         "f_lib_product_id", "LIB-2", "f_lib_dev_ip", "10.0.0.9"},
        // f_drive_worm 1 (not WORM), the drive and slot numbers NULL
        {"t_tape_drive", {{"f_lib_product_id", "LIB-1"}, {"f_drive_path", "/dev/nst0"}}, "f_drive_path",
         "/dev/nst1", "f_slot_libid", "3"},
        // no set and no tape guid: NULL
        {"t_tape_slot", {{"f_lib_product_id", "LIB-1"}, {"f_slot_libid", "4"}, {"f_slot_barcode", "BC0004"}},
         "f_slot_libid", "5", "f_set_name", "set-a"},
        {"t_tape_set", {{"f_set_name", "set-a"}, {"f_lib_product_id", "LIB-1"}, {"f_set_block_size", "9"}},
         "f_set_name", "set-b", "f_set_block_size", "10"},
        // f_tape_worm 0 (WORM); capacity and used part NULL
        {"t_tape_info", {{"f_tape_guid", "G-1"}, {"f_tape_erased", "1"}}, "f_tape_guid", "G-2", "f_tape_capacity",
         "800000000000"},
    });
}

TEST_F(CatalogueRoundTrip, TapeJobTable) {
    // Updating f_tape_job_deleted from its default "1" to "0" changes the first row only.
    run({
        // live (f_tape_job_deleted 1) and f_sources NULL
        {"t_tape_job", {{"f_job_id", "11"}, {"f_tape_set_id", "3"}, {"f_tape_job_name", "tape nightly"}},
         "f_job_id", "12", "f_tape_job_deleted", "0"},
    });
}

}  // namespace
