// Rows of every table of the catalogue through the real server: insert with
// some columns left to their defaults, get by key, find by another column,
// whole-row selects loaded into table objects, update and delete, each
// beside a second row of the same table that must stay as it is.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/table_loading.h"
#include "corra/string.h"
#include "hostrim/hostrim.h"
#include "kelvo_test/library_db.h"
#include "relmap/database.h"
#include "relmap/exception.h"
#include "relmap/sql.h"
#include "relmap/table.h"
#include "schema/account_tables.h"
#include "schema/client_tables.h"
#include "schema/device_tables.h"
#include "schema/report_tables.h"
#include "schema/share_tables.h"
#include "schema/update_tables.h"
#include "schema/user_admin_tables.h"
#include "schema/user_tables.h"

namespace {

using cpp::lang::String;
using namespace tqorm;

// The values of one row, column by column; NULL shows as "<NULL>".
using Snapshot = std::vector<std::string>;

// Reads fields in the object's own order, so snapshots of two objects of the same class line up
// column by column. isNull is tested first, so a NULL column and an empty text column give
// different entries.
Snapshot snapshot(const tqTable& table) {
    Snapshot values;
    for (const tqField* field : table.fields) {
        values.push_back(field->isNull() ? std::string("<NULL>") : field->getValue().text.toUtf8());
    }
    return values;
}

// Finds a column by the name its field type reports, not by member name. An unknown name throws
// std::logic_error naming the column and the table, which gtest reports as a failure of the
// running test rather than letting an index go out of range.
std::size_t columnIndex(const tqTable& table, const char* name) {
    for (std::size_t k = 0; k < table.fields.size(); ++k) {
        if (table.fields[k]->type->getColumnName().toUtf8() == name) return k;
    }
    throw std::logic_error(std::string("no column ") + name + " in " + table.tableName.toUtf8());
}

using Values = std::vector<std::pair<const char*, const char16_t*>>;

// Applied in the order given, so naming a column twice leaves the later value; columns not named
// stay as they were, which for a new object means nothing set.
void setAll(tqTable& table, const Values& values) {
    for (const auto& value : values) table.fields[columnIndex(table, value.first)]->setValue(value.second);
}

// Whole rows of T in key order, through loadTables and deleteTables.
template <class T>
std::vector<Snapshot> loadAll(tqDatabase* db) {
    // Default-constructed and used only to describe the source and field list of the select, so T
    // needs a default constructor and this object never touches db.
    T source;
    tqSelect select;
    select.addSource(source);
    select.addFields(&source.fields);
    // Orders by the first column; check then compares rows[0] with the sibling, inserted first,
    // and rows[1] with the row.
    select.orderBy.push_back({true, source.fields[0]});
    std::vector<tqRecord> records;
    db->execute(select, &records);

    std::vector<T*> tables;
    // Scope guard: if anything between loadTables and the explicit deleteTables throws, the loaded
    // objects are still released. The test expects deleteTables to empty the vector, so the
    // guard's call on a normal exit gets an empty one.
    struct Release {
        std::vector<T*>& tables;
        ~Release() { kelvo::core::deleteTables(tables); }
    } release{tables};
    // Fills tables with objects built from the records; each must carry a null database, as the
    // loop checks.
    kelvo::core::loadTables(records, tables);
    std::vector<Snapshot> rows;
    for (const T* table : tables) {
        EXPECT_EQ(table->database, nullptr);
        rows.push_back(snapshot(*table));
    }
    // Released explicitly here so that the vector's emptiness afterwards can be checked while the
    // test is still running.
    kelvo::core::deleteTables(tables);
    EXPECT_TRUE(tables.empty());
    return rows;
}

// Every case goes through the database constructor; called with null it gives an object used only
// for its table name.
template <class T>
std::unique_ptr<tqTable> make(tqDatabase* db) {
    return std::make_unique<T>(db);
}

struct RoundTrip {
    std::unique_ptr<tqTable> (*make)(tqDatabase*);
    Values row;      // set before insert; the other columns take their defaults
    Values sibling;  // a second row, inserted first
    const char* findBy;  // a column whose values differ between the two rows
    // Column name and new text written by update; the expected snapshot after update differs from
    // the inserted one only in this column.
    std::pair<const char*, const char16_t*> change;
    // Left null for cases whose table is not read back through loadAll.
    std::vector<Snapshot> (*loadAll)(tqDatabase*) = nullptr;
    // Further values the row must read back after insert.
    std::vector<std::pair<const char*, String>> alsoExpect = {};
};

class CatalogueRoundTrip : public ::testing::Test {
protected:
    // Each test starts from empty tables, which loadAll relies on when it expects exactly two
    // rows; within one test every case uses a different table.
    void SetUp() override {
        db = kelvo::test::libraryDatabase();
        kelvo::test::clearTables();
    }

    // The row whose key members equal those of `keyed`, by get.
    std::unique_ptr<tqTable> fetch(const RoundTrip& c, const tqTable& keyed) {
        // Copies only the key columns, by index, from keyed into a new object before get, so it
        // works for a key that is not the first column, as in t_domain, and for a key of two
        // columns, as in t_package. After delete the test expects get to throw tqORMException.
        std::unique_ptr<tqTable> table = c.make(db);
        for (std::size_t k = 0; k < keyed.fields.size(); ++k) {
            if (keyed.fields[k]->type->isKey()) table->fields[k]->setValue(keyed.fields[k]->getValue().text);
        }
        table->get();
        return table;
    }

    // The probe object only names the table for SCOPED_TRACE; it has a null database.
    void run(const std::vector<RoundTrip>& cases) {
        for (const RoundTrip& c : cases) {
            const std::unique_ptr<tqTable> probe = c.make(nullptr);
            SCOPED_TRACE(probe->tableName.toUtf8());
            check(c);
        }
    }

    // The sibling goes in before the row, so any generated column of the row must come out larger;
    // the sibling's later snapshots show whether update and delete touched more than one row.
    void check(const RoundTrip& c) {
        std::unique_ptr<tqTable> sibling = c.make(db);
        setAll(*sibling, c.sibling);
        sibling->insert();
        std::unique_ptr<tqTable> row = c.make(db);
        setAll(*row, c.row);
        row->insert();
        // Insert writes generated values back into the objects; the row's must exceed the
        // sibling's, which must be positive. If the sibling gets 1, the row must get 2 or more.
        // Tables without a generated column skip the whole loop.
        for (std::size_t k = 0; k < row->fields.size(); ++k) {
            if (!row->fields[k]->type->isGenerated()) continue;
            EXPECT_GT(row->fields[k]->getValue().int64Value, sibling->fields[k]->getValue().int64Value);
            EXPECT_GT(sibling->fields[k]->getValue().int64Value, 0);
        }

        // By key: what was set, and the column defaults for the rest.
        const std::unique_ptr<tqTable> inserted = fetch(c, *row);
        for (const auto& value : c.row) {
            EXPECT_EQ(inserted->fields[columnIndex(*inserted, value.first)]->getValue().text.toUtf8(),
                      String(value.second).toUtf8())
                << value.first;
        }
        // Every other column: with a default it must hold that default, as f_uninstall of t_client
        // must read back "1"; with no default but nullable it must be NULL; with neither it goes
        // unchecked.
        for (std::size_t k = 0; k < inserted->fields.size(); ++k) {
            const tqField& field = *inserted->fields[k];
            const tqFieldType& type = *field.type;
            // Generated columns count as set, having been checked above.
            bool set = type.isGenerated();
            for (const auto& value : c.row) set = set || type.getColumnName().toUtf8() == value.first;
            if (set) continue;
            SCOPED_TRACE(type.getColumnName().toUtf8());
            if (type.hasDefault()) {
                EXPECT_FALSE(field.isNull());
                EXPECT_EQ(field.getValue().text.toUtf8(), type.getDefault().toUtf8());
            } else if (type.isNullable()) {
                EXPECT_TRUE(field.isNull());
            }
        }
        // For values the case did not write but still knows, such as t_user's f_password, compared
        // independently of what getDefault reports.
        for (const auto& value : c.alsoExpect) {
            EXPECT_EQ(inserted->fields[columnIndex(*inserted, value.first)]->getValue().text.toUtf8(),
                      value.second.toUtf8())
                << value.first;
        }
        // The two rows must differ, otherwise the later checks that the sibling stayed the same
        // could not tell the rows apart.
        const Snapshot rowBefore = snapshot(*inserted);
        const Snapshot siblingBefore = snapshot(*fetch(c, *sibling));
        EXPECT_NE(rowBefore, siblingBefore);

        // By another column.
        const std::unique_ptr<tqTable> found = c.make(db);
        // find gets only the findBy column, copied from the inserted row; findBy values differ
        // between the rows, so only this row matches, and find must fill in the whole row.
        const std::size_t findIndex = columnIndex(*found, c.findBy);
        found->fields[findIndex]->setValue(inserted->fields[findIndex]->getValue().text);
        found->find();
        EXPECT_EQ(snapshot(*found), rowBefore);

        // Only for cases with loadAll: exactly the two rows, sibling first since it was inserted
        // first.
        if (c.loadAll != nullptr) {
            const std::vector<Snapshot> all = c.loadAll(db);
            ASSERT_EQ(all.size(), 2u);
            EXPECT_EQ(all[0], siblingBefore);
            EXPECT_EQ(all[1], rowBefore);
        }

        // Update writes the row of the key, and only that one.
        std::unique_ptr<tqTable> changed = c.make(db);
        // changed gets only the key columns and the changed one; the expected snapshot keeps every
        // other column as inserted, so update must not overwrite columns left unset on changed.
        for (std::size_t k = 0; k < row->fields.size(); ++k) {
            if (row->fields[k]->type->isKey()) changed->fields[k]->setValue(row->fields[k]->getValue().text);
        }
        const std::size_t changeIndex = columnIndex(*changed, c.change.first);
        changed->fields[changeIndex]->setValue(c.change.second);
        changed->update();
        Snapshot rowAfter = rowBefore;
        // For t_client: rowBefore has f_status "0" from its default, and rowAfter is identical
        // except that this entry becomes "1".
        rowAfter[changeIndex] = String(c.change.second).toUtf8();
        EXPECT_EQ(snapshot(*fetch(c, *row)), rowAfter);
        EXPECT_EQ(snapshot(*fetch(c, *sibling)), siblingBefore);

        // Delete removes the row of the key, and only that one.
        changed->del();
        // fetch must throw tqORMException with TQ_ERR_NO_ROW; a normal return is recorded as a
        // failure, and any other exception type leaves check and fails the test.
        try {
            fetch(c, *row);
            ADD_FAILURE() << "the deleted row is still there";
        } catch (const tqORMException& e) {
            EXPECT_EQ(e.getErrorId(), TQ_ERR_NO_ROW);
        }
        // The sibling must survive both the update and the delete of the other row unchanged.
        EXPECT_EQ(snapshot(*fetch(c, *sibling)), siblingBefore);
    }

    // Set in SetUp before each test and passed to every object the cases create.
    tqDatabase* db = nullptr;
};

// f_machine_code differs between the two t_client rows and is used for find; the sibling leaves
// f_host_name and most other columns to their defaults or NULL.
TEST_F(CatalogueRoundTrip, ClientTables) {
    run({
        {&make<tqTClient>,
         {{"f_account_id", u"7"}, {"f_machine_code", u"MC-0001"}, {"f_host_name", u"host-a"},
          {"f_client_ip", u"192.168.100.200"}, {"f_ver", u"5.1"}, {"f_client_name", u"host-a"}},
         {{"f_account_id", u"7"}, {"f_machine_code", u"MC-0002"}},
         "f_machine_code",
         {"f_status", u"1"}},
        {&make<tqTClientGroup>,
         {{"f_account_id", u"7"}, {"f_group", u"servers"}, {"f_description", u"the servers"}},
         {{"f_account_id", u"7"}, {"f_group", u"desktops"}, {"f_default", u"1"}},
         "f_group",
         {"f_default", u"1"},
         &loadAll<tqTClientGroup>},
        {&make<tqTUserClient>,
         {{"f_user_id", u"11"}, {"f_client_id", u"21"}},
         {{"f_user_id", u"12"}, {"f_client_id", u"21"}, {"f_bind", u"1"}},
         "f_user_id",
         {"f_bind", u"1"}},
        {&make<tqTClientClusterBind>,
         {{"f_account_id", u"7"}, {"f_bind_name", u"cluster-a"}, {"f_bind_type", u"2"}},
         {{"f_account_id", u"7"}, {"f_bind_name", u"cluster-b"}, {"f_bind_type", u"1"}},
         "f_bind_name",
         {"f_description", u"edited"},
         &loadAll<tqTClientClusterBind>},
    });
}

// alice's f_domain_id "-1" must come back as that text; alsoExpect checks f_password against the
// same genMD5String2 value the t_user column reports as its default.
TEST_F(CatalogueRoundTrip, UserAndLogTables) {
    run({
        {&make<tqTUser>,
         {{"f_account_id", u"7"}, {"f_user", u"alice"}, {"f_user_group_id", u"3"}, {"f_domain_id", u"-1"}},
         {{"f_account_id", u"7"}, {"f_user", u"bob"}, {"f_user_group_id", u"3"}, {"f_domain_id", u"4"}},
         "f_user",
         {"f_enable", u"0"},
         &loadAll<tqTUser>,
         {{"f_password", genMD5String2(u"604917")}}},
        {&make<tqTLog>,
         {{"f_account_id", u"7"}, {"f_log_type", u"2"}, {"f_log_desc", u"service started"}},
         {{"f_account_id", u"7"}, {"f_log_type", u"0"}, {"f_belong_id", u"11"}, {"f_log_desc", u"alice logged in"}},
         "f_log_desc",
         {"f_info_type", u"3"},
         &loadAll<tqTLog>},
    });
}

// t_clean_setting has no default constructor, so it has no loadAll; t_speed and
// t_forbid_exec_period rows are found by f_account_id, which differs between their two rows.
TEST_F(CatalogueRoundTrip, AccountAndSettingsTables) {
    run({
        {&make<tqTAccount>,
         {{"f_account", u"acme"}, {"f_create_time", u"638400000000000000"}, {"f_console_svr_id", u"5"}},
         {{"f_account", u"enterprise"}, {"f_console_svr_id", u"5"}, {"f_web_url", u"https://console.example"}},
         "f_account",
         {"f_smtp", u"smtp.example.org"},
         &loadAll<tqTAccount>},
        {&make<tqTCleanSetting>,
         {{"f_setting_type", u"2"}, {"f_setting_value", u"30"}},
         {{"f_setting_type", u"3"}, {"f_setting_status", u"1"}},
         "f_setting_type",
         {"f_setting_status", u"1"}},
        {&make<tqTConsoleSvr>,
         {{"f_console_svr_name", u"console-a"}, {"f_console_svr_mac", u"00:11:22:33:44:55"},
          {"f_console_svr_ip", u"10.0.0.1"}, {"f_console_svr_port", u"8080"}},
         {{"f_console_svr_name", u"console-b"}, {"f_console_svr_mac", u"00:11:22:33:44:66"}},
         "f_console_svr_mac",
         {"f_console_svr_ip", u"10.0.0.2"}},
        {&make<tqTSpeed>,
         {{"f_account_id", u"7"}, {"f_begin_hour", u"8"}, {"f_begin_minute", u"0"}, {"f_end_hour", u"18"},
          {"f_end_minute", u"30"}, {"f_speed", u"1024"}},
         {{"f_account_id", u"8"}, {"f_speed", u"512"}},
         "f_account_id",
         {"f_speed", u"2048"},
         &loadAll<tqTSpeed>},
        {&make<tqTForbidExecPeriod>,
         {{"f_account_id", u"7"}, {"f_begin_hour", u"1"}, {"f_begin_minute", u"15"}, {"f_end_hour", u"5"},
          {"f_end_minute", u"45"}},
         {{"f_account_id", u"8"}, {"f_end_hour", u"2"}},
         "f_account_id",
         {"f_end_hour", u"6"},
         &loadAll<tqTForbidExecPeriod>},
    });
}

// t_domain's findBy and change are the same column; update still reaches the row because changed
// carries the key copied from the inserted row, not the old f_domain value.
TEST_F(CatalogueRoundTrip, UserAdministrationTables) {
    run({
        // The key is the second column.
        {&make<tqTDomain>,
         {{"f_account_id", u"7"}, {"f_domain", u"corp.example"}},
         {{"f_account_id", u"7"}, {"f_domain", u"lab.example"}},
         "f_domain",
         {"f_domain", u"corp2.example"}},
        {&make<tqTFuncCode>,
         {{"f_user_id", u"11"}, {"f_func_code", u"BACKUP"}},
         {{"f_user_id", u"11"}, {"f_func_code", u"RESTORE"}},
         "f_func_code",
         {"f_func_code", u"ADMIN"},
         &loadAll<tqTFuncCode>},
        {&make<tqTUserGroup>,
         {{"f_account_id", u"7"}, {"f_group", u"operators"}},
         {{"f_account_id", u"7"}, {"f_group", u"default"}, {"f_default", u"1"}, {"f_description", u"all"}},
         "f_group",
         {"f_description", u"the operators"},
         &loadAll<tqTUserGroup>},
        {&make<tqTMailNotify>,
         {{"f_user_id", u"11"}},
         {{"f_user_id", u"12"}, {"f_bak_error", u"0"}},
         "f_user_id",
         {"f_bak_success", u"0"}},
    });
}

// The two t_iscsi rows share f_iscsi_name, so find goes by f_iscsi_targetname; for t_iscsi_info
// find goes by f_iscsi_freespace, "300" against "900".
TEST_F(CatalogueRoundTrip, ReportTables) {
    run({
        {&make<tqTReportData>,
         {{"f_data_type", u"3"}, {"f_data_name", u"media-1"}, {"f_data_first", u"500"},
          {"f_data_time", u"638400000000000000"}},
         {{"f_data_type", u"1"}, {"f_data_name", u"media-2"}, {"f_data_second", u"900"}},
         "f_data_name",
         {"f_data_first", u"600"}},
        {&make<tqTIscsi>,
         {{"f_iscsi_name", u"sample"}, {"f_iscsi_totalspace", u"1000"}, {"f_iscsi_usedspace", u"400"},
          {"f_iscsi_freespace", u"600"}, {"f_time", u"638400000000000000"}, {"f_iscsi_serverip", u"10.0.0.9"},
          {"f_iscsi_serverport", u"3260"}, {"f_iscsi_targetname", u"iqn.2024-01.example:t1"}},
         {{"f_iscsi_name", u"sample"}, {"f_iscsi_targetname", u"iqn.2024-01.example:t2"}},
         "f_iscsi_targetname",
         {"f_iscsi_usedspace", u"450"}},
        // A text key given by the caller.
        {&make<tqTIscsiInfo>,
         {{"f_iscsi_targetname", u"iqn.2024-01.example:t1"}, {"f_iscsi_totalspace", u"1000"},
          {"f_iscsi_usedspace", u"700"}, {"f_iscsi_freespace", u"300"}},
         {{"f_iscsi_targetname", u"iqn.2024-01.example:t2"}, {"f_iscsi_freespace", u"900"},
          {"f_time", u"638400000000000000"}},
         "f_iscsi_freespace",
         {"f_iscsi_usedspace", u"250"}},
        {&make<tqTEnergyReport>,
         {{"f_device_id", u"4"}, {"f_cur_energy", u"50"}, {"f_max_energy", u"100"}},
         {{"f_device_id", u"5"}, {"f_cur_energy", u"20"}},
         "f_device_id",
         {"f_cur_energy", u"60"}},
    });
}

// The t_usb_key sibling replaces f_provider's default "0" with text, while the row keeps the
// default.
TEST_F(CatalogueRoundTrip, UsbKeyAndDeviceTables) {
    run({
        {&make<tqTUsbKey>,
         {{"f_user_id", u"11"}, {"f_sn", u"SN-0001"}, {"f_user_pin", u"1234"}},
         {{"f_user_id", u"12"}, {"f_sn", u"SN-0002"}, {"f_provider", u"vendor"}},
         "f_sn",
         {"f_user_pin", u"4321"}},
        {&make<tqTNasDevice>,
         {{"f_machine_code", u"NAS-0001"}, {"f_host", u"nas-a"}, {"f_ip", u"10.0.0.20"}, {"f_password", u"pw-a"}},
         {{"f_machine_code", u"NAS-0002"}, {"f_master", u"0"}},
         "f_machine_code",
         {"f_memo", u"rack 2"},
         &loadAll<tqTNasDevice>},
    });
}

// The two t_package rows differ only in f_account_id among the key columns; fetch, update and
// delete each carry both key columns, so only the row for account 7 changes.
TEST_F(CatalogueRoundTrip, UpdateTables) {
    run({
        // Two packages share f_package_id; the key is the pair with f_account_id.
        {&make<tqTPackage>,
         {{"f_package_id", u"100"}, {"f_account_id", u"7"}, {"f_package_name", u"pkg-a"},
          {"f_package_date", u"2024-01-31"}, {"f_package_version", u"2.0"}, {"f_package_size", u"4096"},
          {"f_package_note", u"long remark"}},
         {{"f_package_id", u"100"}, {"f_account_id", u"8"}, {"f_package_name", u"pkg-b"},
          {"f_package_version", u"2.0"}},
         "f_package_name",
         {"f_package_version", u"2.1"}},
        {&make<tqTUpdateConfigure>,
         {{"f_account_id", u"7"}, {"f_package_path", u"/var/packages/a"}},
         {{"f_account_id", u"8"}, {"f_package_path", u"/var/packages/b"}},
         "f_package_path",
         {"f_package_path", u"/var/packages/c"}},
        {&make<tqTUpdateLog>,
         {{"f_account_id", u"7"}, {"f_log_time", u"638400000000000000"}, {"f_log_desc", u"package imported"}},
         {{"f_account_id", u"7"}, {"f_log_type", u"1"}, {"f_log_category", u"2"}, {"f_log_desc", u"checked"}},
         "f_log_desc",
         {"f_log_type", u"2"}},
    });
}

// For t_group_share_list both rows have f_group_id 3 and are told apart by f_dev_id and
// f_share_name, the latter also used for find.
TEST_F(CatalogueRoundTrip, ShareTables) {
    run({
        {&make<tqTUserShareList>,
         {{"f_user_id", u"11"}, {"f_dev_id", u"4"}, {"f_share_name", u"docs"}, {"f_share_path", u"/mnt/docs"}},
         {{"f_user_id", u"12"}, {"f_dev_id", u"4"}, {"f_share_name", u"media"}, {"f_share_path", u"/mnt/media"},
          {"f_share_rights", u"5"}},
         "f_share_name",
         {"f_share_rights", u"7"},
         &loadAll<tqTUserShareList>},
        {&make<tqTGroupShareList>,
         {{"f_group_id", u"3"}, {"f_dev_id", u"4"}, {"f_share_name", u"docs"}, {"f_share_path", u"/mnt/docs"}},
         {{"f_group_id", u"3"}, {"f_dev_id", u"5"}, {"f_share_name", u"media"}, {"f_share_path", u"/mnt/media"},
          {"f_share_rights", u"5"}},
         "f_share_name",
         {"f_share_rights", u"7"},
         &loadAll<tqTGroupShareList>},
    });
}

}  // namespace
