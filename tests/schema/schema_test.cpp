/*
 * Tests the schema generator in two ways: first on the CREATE TABLE text it writes for single
 * table classes, then on a live server. The text tests cover key and reference indexes, indexes
 * declared through IndexRegistration, refusals of malformed column lists, and the registry's table
 * order. An IndexRegistration counts only while the object lives, so tests scope registrations
 * with blocks to limit what a later statement sees. The LiveSchema tests check what createSchema
 * leaves on the server: keys, indexes and index comments, indexes added to tables that lacked
 * them, and rows kept across a second run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "corra/string.h"
#include "kelvo_test/database.h"
#include "kelvo_test/library_db.h"
#include "kelvo_test/statement_plans.h"
#include "kelvo_test/table_rows.h"
#include "relmap/database.h"
#include "relmap/exception.h"
#include "schema/account_tables.h"
#include "schema/client_tables.h"
#include "schema/device_tables.h"
#include "schema/execution_tables.h"
#include "schema/job_tables.h"
#include "schema/media_tables.h"
#include "schema/report_tables.h"
#include "schema/restore_svr_tables.h"
#include "schema/rt_job_tables.h"
#include "schema/schema_generator.h"
#include "schema/table_names.h"
#include "schema/tape_tables.h"
#include "schema/update_tables.h"
#include "schema/user_tables.h"
#include "schema_tables.h"

namespace {

using cpp::lang::String;
using Rows = std::vector<std::vector<std::string>>;
namespace ks = kelvo::schema;
namespace kt = kelvo::test;

// Finds the position of a name in kTableNames by linear scan. A name outside the list gives
// kTableCount, which the registry test counts as a table outside the list.
std::size_t listPosition(const String& name) {
    for (std::size_t k = 0; k < kTableCount; ++k) {
        if (name == String(kTableNames[k])) return k;
    }
    return kTableCount;
}

// The first column of the client-group list becomes the auto-increment primary key. f_account_id,
// a non-key BIGINT reference, gets a KEY named after itself. Every other column is NOT NULL with a
// zero or empty default.
TEST(SchemaStatement, AutoIncrementKeyAndReferenceIndex) {
    schematest::tqTClientGroup table;
    EXPECT_EQ(ks::createStatement(table).toUtf8(),
              "CREATE TABLE IF NOT EXISTS `t_client_group` (\n"
              "  `f_client_group_id` BIGINT NOT NULL AUTO_INCREMENT,\n"
              "  `f_account_id` BIGINT NOT NULL DEFAULT 0,\n"
              "  `f_group` VARCHAR(50) NOT NULL DEFAULT '',\n"
              "  `f_description` LONGTEXT NOT NULL DEFAULT '',\n"
              "  `f_default` INT NOT NULL DEFAULT 0,\n"
              "  PRIMARY KEY (`f_client_group_id`),\n"
              "  KEY `f_account_id` (`f_account_id`)\n"
              ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
}

TEST(SchemaStatement, ReferenceLeadingADeclaredIndexHasNoIndexOfItsOwn) {
    schematest::tqTClientGroup table;
    const String name(u"t_client_group");
    {
        // Second in a declared index: the reference keeps its own.
        ks::IndexRegistration second(name, "f_group, f_account_id");
        // This registration ends with the block. With f_account_id second in the declared index,
        // the reference keeps its own KEY, and the comma shows that another key line follows it.
        EXPECT_NE(ks::createStatement(table).find(u"  KEY `f_account_id` (`f_account_id`),\n"), String::NO_POSITION);
    }
    // Once f_account_id leads a declared index, that index serves the reference and its own KEY
    // goes. The earlier registration has ended, so only ix_ followed by the columns joined with
    // underscores appears.
    ks::IndexRegistration leading(name, "f_account_id, f_group");
    EXPECT_EQ(ks::createStatement(table).toUtf8(),
              "CREATE TABLE IF NOT EXISTS `t_client_group` (\n"
              "  `f_client_group_id` BIGINT NOT NULL AUTO_INCREMENT,\n"
              "  `f_account_id` BIGINT NOT NULL DEFAULT 0,\n"
              "  `f_group` VARCHAR(50) NOT NULL DEFAULT '',\n"
              "  `f_description` LONGTEXT NOT NULL DEFAULT '',\n"
              "  `f_default` INT NOT NULL DEFAULT 0,\n"
              "  PRIMARY KEY (`f_client_group_id`),\n"
              "  KEY `ix_f_account_id_f_group` (`f_account_id`, `f_group`)\n"
              ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
}

TEST(SchemaStatement, TheOwnIndexOfAReferenceByName) {
    schematest::tqTClientGroup table;
    EXPECT_EQ(ks::referenceIndex(table.f_account_id).toUtf8(), "f_account_id");
    // The check passes only when referenceIndex throws a usage error. If a name comes back
    // instead, it is reported as a failure that names the column.
    auto refused = [](const tqorm::tqField& column) {
        try {
            ks::referenceIndex(column);
            ADD_FAILURE() << "an index for " << column.type->getColumnName().toUtf8();
        } catch (const tqorm::tqORMException& e) {
            EXPECT_EQ(e.getErrorId(), tqorm::TQ_ERR_USAGE);
        }
    };
    // The key, a text column, and a reference that leads a declared index.
    refused(table.f_client_group_id);
    refused(table.f_group);
    const String name(u"t_client_group");
    // The same column whose index name was given above is refused once it leads a declared index,
    // which matches the CREATE TABLE that then writes no KEY for it.
    ks::IndexRegistration leading(name, "f_account_id, f_group");
    refused(table.f_account_id);
}

// The indexes the lists and counts read through are named in code: each
// gives the name the CREATE TABLE statement of its table writes, and the
// names are the ones the statements have always sent.
TEST(SchemaStatement, NamedIndexesGiveTheNamesTheSchemaWrites) {
    // Each case holds the registration object by reference, together with the name of its table
    // and the index name it must produce.
    const struct {
        const ks::IndexRegistration& index;
        const String& table;
        std::string name;
    } cases[] = {
        {tqorm::kIxUserByName, kTUser, "ix_f_account_id_f_user"},
        {tqorm::kIxUserPage, kTUser, "ix_f_account_id_f_user_id_f_user"},
        {tqorm::kIxLogByOwner, kTLog, "ix_f_belong_id_f_account_id_f_log_type"},
        {tqorm::kIxLogByOwnerSeverity, kTLog, "ix_f_belong_id_f_account_id_f_log_type_f_info_type"},
        {tqorm::kIxLogByOwnerActivity, kTLog, "ix_f_belong_id_f_account_id_f_log_type_f_log_category"},
        {tqorm::kIxLogByKind, kTLog, "ix_f_account_id_f_log_type"},
        {tqorm::kIxLogByKindSeverity, kTLog, "ix_f_account_id_f_log_type_f_info_type"},
        {tqorm::kIxExecuteByUser, kTExecute, "ix_f_account_id_f_user_id"},
        {tqorm::kIxExecuteByEndTime, kTExecute, "ix_f_account_id_f_user_id_f_end_time"},
        {tqorm::kIxDownloadRecordByTime, kTDownloadRecord, "ix_f_account_id_f_user_id_f_download_time"},
        {tqorm::kIxUpdateLogByAccount, kTUpdateLog, "ix_f_account_id"},
        {tqorm::kIxClientTree, kTClient, "ix_f_account_id_f_deleted_f_client_name_f_client_id"},
        {tqorm::kIxClientBinding, kTClient, "ix_f_account_id_f_cluster_bind_id_f_deleted_f_client_name"},
        // The indexes that lead with a name no row owns, or with its owner
        // and the name: a check made after the name is stored reads them.
        {tqorm::kIxAccountByName, kTAccount, "ix_f_account"},
        {tqorm::kIxCleanSettingByType, kTCleanSetting, "ix_f_setting_type"},
        {tqorm::kIxConsoleSvrByMac, kTConsoleSvr, "ix_f_console_svr_mac"},
        {tqorm::kIxClientByMachine, kTClient, "ix_f_account_id_f_machine_code"},
        {tqorm::kIxClientByMachineCode, kTClient, "ix_f_machine_code"},
        {tqorm::kIxUsbKeyBySerial, kTUsbKey, "ix_f_sn"},
        {tqorm::kIxNasDeviceByMachine, kTNasDevice, "ix_f_machine_code"},
        {tqorm::kIxJobGroupByOwner, kTJobGroup, "ix_f_account_id_f_user_id_f_type"},
        {tqorm::kIxJobClientByMac, kTJobClients, "ix_f_job_id_f_client_mac"},
        {tqorm::kIxMediaSvrByMachine, kTMediaSvr, "ix_f_machine_code"},
        {tqorm::kIxMediaSvrByHostName, kTMediaSvr, "ix_f_host_name"},
        {tqorm::kIxReportDataBySeries, kTReportData, "ix_f_data_type_f_data_name_f_data_time"},
        {tqorm::kIxRestoreSvrByMachine, kTRestoreSvr, "ix_f_machine_code"},
        {tqorm::kIxRtJobByOwner, kTRtJob, "ix_f_account_id_f_user_id"},
        {tqorm::kIxTapeLibraryByProduct, kTTapeLibraryInfo, "ix_f_lib_product_id"},
        {tqorm::kIxTapeDriveByPath, kTTapeDrive, "ix_f_lib_product_id_f_drive_path"},
        {tqorm::kIxTapeSlotByNumber, kTTapeSlot, "ix_f_lib_product_id_f_slot_libid"},
        {tqorm::kIxTapeSetByName, kTTapeSet, "ix_f_set_name"},
    };
    // Generates the statements once. Each case then finds its table's statement by the CREATE
    // TABLE prefix and looks there for a KEY line with the registered name.
    const std::vector<String> statements = ks::createStatements();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.name, c.index.name().toUtf8());
        // The registration's table is compared as well, so a name registered against the wrong
        // table fails even when the text matches.
        EXPECT_EQ(String(c.table), c.index.table());
        const String create = String(u"CREATE TABLE IF NOT EXISTS `") + c.table + u"` (";
        const auto table = std::find_if(statements.begin(), statements.end(),
                                        [&](const String& statement) { return statement.startsWith(create); });
        ASSERT_NE(table, statements.end());
        EXPECT_NE(String::NO_POSITION, table->find(String(u"  KEY `") + c.index.name() + u"` ("));
    }
}

// f_user_id and f_client_id together form the primary key, so neither is auto-increment or gets
// its own KEY. The default "+07" is written as 7, f_note is NULL with no default, the quote in
// it's is backslash-escaped, and f_job_id gets a KEY as a reference outside the key.
TEST(SchemaStatement, TwoColumnKeyNullableColumnsAndQuotedDefaults) {
    schematest::tqTUserClient table(nullptr);
    EXPECT_EQ(ks::createStatement(table).toUtf8(),
              "CREATE TABLE IF NOT EXISTS `t_user_client` (\n"
              "  `f_user_id` BIGINT NOT NULL DEFAULT 0,\n"
              "  `f_client_id` BIGINT NOT NULL DEFAULT 0,\n"
              "  `f_rights` INT NOT NULL DEFAULT 7,\n"
              "  `f_note` VARCHAR(100) NULL,\n"
              "  `f_label` LONGTEXT NOT NULL DEFAULT 'it\\'s',\n"
              "  `f_job_id` BIGINT NULL DEFAULT -1,\n"
              "  PRIMARY KEY (`f_user_id`, `f_client_id`),\n"
              "  KEY `f_job_id` (`f_job_id`)\n"
              ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
}

TEST(SchemaStatement, DeclaredIndexes) {
    // The library declares a composite index on t_user.
    const std::vector<String> statements = ks::createStatements();
    const auto user = std::find_if(statements.begin(), statements.end(), [](const String& s) {
        return s.startsWith(u"CREATE TABLE IF NOT EXISTS `t_user` (");
    });
    ASSERT_NE(user, statements.end());
    // The two t_user indexes come last, in declaration order. The second one closes the column
    // list, which is why the expected text ends with a newline and the closing parenthesis.
    EXPECT_NE(user->find(u"  KEY `ix_f_account_id_f_user` (`f_account_id`, `f_user`),\n"
                         u"  KEY `ix_f_account_id_f_user_id_f_user` (`f_account_id`, `f_user_id`, `f_user`)\n)"),
              String::NO_POSITION)
        << user->toUtf8();
    // And once more on its own, for a table made before it was declared.
    const std::vector<String> indexes = ks::indexStatements();
    // indexStatements repeats each declared index as a standalone CREATE INDEX IF NOT EXISTS that
    // names the table and quotes each column.
    EXPECT_NE(std::find(indexes.begin(), indexes.end(),
                        String(u"CREATE INDEX IF NOT EXISTS `ix_f_account_id_f_user_id_f_user` ON `t_user` "
                               u"(`f_account_id`, `f_user_id`, `f_user`)")),
              indexes.end());

    // Written after the reference keys, in the order declared.
    const String table(u"t_bad_number");
    // t_bad_number is registered but never part of the schema, so registrations on it change no
    // registered table's statement.
    ks::IndexRegistration first(table, "f_count");
    const auto statementOf = [] {
        // A hand-built two-column table, made on each call so the statement reflects the
        // registrations alive at that moment. The field types are static so they outlive every
        // object.
        class Indexed : public tqorm::tqTable {
        public:
            Indexed() : tqorm::tqTable(nullptr) {
                static const tqorm::tqFieldType tCount(u"t_bad_number", u"f_count", u"", 4, 0x01);
                static const tqorm::tqFieldType tName(u"t_bad_number", u"f_name", u"", 10, 0x03);
                tableName = u"t_bad_number";
                count.type = &tCount;
                name.type = &tName;
                fields = {&count, &name};
            }
            tqorm::tqField count, name;
        } indexed;
        return ks::createStatement(indexed).toUtf8();
    };
    {
        // Blanks around column names are trimmed, giving ix_f_name_f_count. It is written after
        // ix_f_count because first was registered before it.
        ks::IndexRegistration second(table, " f_name , f_count ");
        EXPECT_EQ(statementOf(),
                  "CREATE TABLE IF NOT EXISTS `t_bad_number` (\n"
                  "  `f_count` INT NOT NULL DEFAULT 0,\n"
                  "  `f_name` VARCHAR(10) NOT NULL DEFAULT '',\n"
                  "  KEY `ix_f_count` (`f_count`),\n"
                  "  KEY `ix_f_name_f_count` (`f_name`, `f_count`)\n"
                  ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
    }
    // An index over a column the table does not have is refused.
    ks::IndexRegistration unknown(table, "f_count, f_missing");
    // Generation itself throws a usage error because f_missing is not a column of the table,
    // rather than writing a key for it.
    try {
        statementOf();
        ADD_FAILURE() << "no exception";
    } catch (const tqorm::tqORMException& e) {
        EXPECT_EQ(e.getErrorId(), tqorm::TQ_ERR_USAGE);
    }
}

TEST(SchemaStatement, RefusesColumnTablesThatDescribeNoValidColumn) {
    const struct {
        const char* what;
        std::unique_ptr<tqorm::tqTable> table;
    } cases[] = {
        {"integer default that is no number", std::make_unique<schematest::tqTBadNumber>()},
        {"integer default out of range", std::make_unique<schematest::tqTBadRange>()},
        {"default flag without a default", std::make_unique<schematest::tqTBadFlag>()},
        {"default without the flag", std::make_unique<schematest::tqTBadText>()},
        {"no column at all", std::make_unique<tqorm::tqTable>(nullptr)},
    };
    // Each malformed table must make createStatement throw TQ_ERR_USAGE. A statement returned
    // instead is a failure, and so is the case of a bare tqTable with no column at all.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            ks::createStatement(*c.table);
            ADD_FAILURE() << "no exception";
        } catch (const tqorm::tqORMException& e) {
            EXPECT_EQ(e.getErrorId(), tqorm::TQ_ERR_USAGE);
        }
    }
}

// registeredTables must follow the kTableNames order with no name twice and none outside it. This
// program's two classes each appear exactly once, in the place of the library's classes rather
// than beside them.
TEST(SchemaRegistry, ListedTablesOnlyInListOrder) {
    const std::vector<String> tables = ks::registeredTables();
    std::vector<std::size_t> positions;
    for (const String& name : tables) positions.push_back(listPosition(name));
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(std::adjacent_find(positions.begin(), positions.end()), positions.end()) << "a table twice";
    EXPECT_EQ(std::count(positions.begin(), positions.end(), kTableCount), 0) << "a table outside the list";
    EXPECT_EQ(std::count(tables.begin(), tables.end(), String(u"t_client_group")), 1);
    EXPECT_EQ(std::count(tables.begin(), tables.end(), String(u"t_user_client")), 1);

    // One statement per table, from this program's classes where they stand
    // in for the library's.
    const std::vector<String> statements = ks::createStatements();
    ASSERT_EQ(statements.size(), tables.size());
    // createStatements lines up with registeredTables, so statement k starts with the CREATE TABLE
    // of table k.
    for (std::size_t k = 0; k < tables.size(); ++k) {
        EXPECT_TRUE(statements[k].startsWith(String(u"CREATE TABLE IF NOT EXISTS `") + tables[k] + u"` ("));
    }
    // Returns the statement at a table's position in the registered list.
    const auto at = [&](const char16_t* name) {
        return statements[std::find(tables.begin(), tables.end(), String(name)) - tables.begin()];
    };
    schematest::tqTClientGroup group;
    // Equality with the statement of the program's own class shows that the registry generates
    // from it in place of the library's.
    EXPECT_EQ(at(u"t_client_group"), ks::createStatement(group));
    schematest::tqTUserClient userClient(nullptr);
    EXPECT_EQ(at(u"t_user_client"), ks::createStatement(userClient));
}

TEST(SchemaRegistry, CreateSchemaNeedsADatabase) {
    try {
        // A null database is refused with a usage error.
        ks::createSchema(nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const tqorm::tqORMException& e) {
        EXPECT_EQ(e.getErrorId(), tqorm::TQ_ERR_USAGE);
    }
}

// Each test starts from the library's database with clearTables run first, so earlier tests' rows
// do not show through.
class LiveSchema : public ::testing::Test {
protected:
    void SetUp() override {
        db = kt::libraryDatabase();
        kt::clearTables();
    }

    tqorm::tqDatabase* db = nullptr;
};

TEST_F(LiveSchema, UnsetColumnsTakeTheirDefaults) {
    schematest::tqTClientGroup group(db);
    group.f_account_id.setValue(int64_t{5});
    group.f_group.setValue(u"nightly");
    // Only the set columns are given. The server fills the auto-increment key, which the object
    // then holds, along with the defaults of f_description and f_default.
    group.insert();
    ASSERT_TRUE(group.f_client_group_id.isSet());
    const int64_t id = group.f_client_group_id.getValue().int64Value;
    EXPECT_GT(id, 0);
    EXPECT_PRED_FORMAT2(
        kt::sameColumns,
        kt::namedRow("t_client_group", {"f_account_id", "f_group", "f_description", "f_default"},
                     "f_client_group_id = " + std::to_string(id)),
        (kt::NamedRow{{"f_account_id", "5"}, {"f_group", "nightly"}, {"f_description", ""}, {"f_default", "0"}}));

    schematest::tqTUserClient link(db);
    link.f_user_id.setValue(int64_t{1});
    link.f_client_id.setValue(int64_t{2});
    // Only the two key columns are set. f_rights comes back as 7, f_note as NULL, f_label as the
    // unescaped it's and f_job_id as -1.
    link.insert();
    EXPECT_PRED_FORMAT2(kt::sameColumns,
                        kt::namedRow("t_user_client",
                                     {"f_user_id", "f_client_id", "f_rights", "f_note", "f_label", "f_job_id"}, "TRUE"),
                        (kt::NamedRow{{"f_user_id", "1"},
                                      {"f_client_id", "2"},
                                      {"f_rights", "7"},
                                      {"f_note", "NULL"},
                                      {"f_label", "it's"},
                                      {"f_job_id", "-1"}}));

    // Read back through a table object as well.
    schematest::tqTUserClient found(db);
    found.f_client_id.setValue(int64_t{2});
    // Looks up the row by the one column set and fills the other members from it.
    found.find();
    EXPECT_EQ(found.f_rights.getValue().intValue, 7);
    EXPECT_TRUE(found.f_note.isNull());
}

TEST_F(LiveSchema, ServerHasTheKeysAndIndexes) {
    // The ORDER BY sorts each table's PRIMARY rows after its other indexes, because the comparison
    // is 0 before 1. seq_in_index then lists f_user_id before f_client_id.
    EXPECT_EQ(kt::query("SELECT table_name, index_name, column_name FROM information_schema.statistics "
                        "WHERE table_schema = DATABASE() AND table_name IN ('t_client_group', 't_user_client') "
                        "ORDER BY table_name, index_name = 'PRIMARY', seq_in_index"),
              (Rows{{"t_client_group", "f_account_id", "f_account_id"},
                    {"t_client_group", "PRIMARY", "f_client_group_id"},
                    {"t_user_client", "f_job_id", "f_job_id"},
                    {"t_user_client", "PRIMARY", "f_user_id"},
                    {"t_user_client", "PRIMARY", "f_client_id"}}));
}

TEST_F(LiveSchema, DeclaredIndexesExistAndSurviveASecondCreation) {
    // createSchema runs over tables that already exist. The escaped underscore in LIKE makes the
    // query match only names that begin with ix_, and each index must still be there once, with
    // columns in declared order.
    ks::createSchema(db);
    EXPECT_EQ(kt::query("SELECT index_name, GROUP_CONCAT(column_name ORDER BY seq_in_index) "
                        "FROM information_schema.statistics WHERE table_schema = DATABASE() "
                        "AND table_name = 't_client' AND index_name LIKE 'ix\\_%' GROUP BY index_name"),
              (Rows{{"ix_f_account_id_f_cluster_bind_id_f_deleted_f_client_name",
                     "f_account_id,f_cluster_bind_id,f_deleted,f_client_name"},
                    {"ix_f_account_id_f_deleted_f_client_name_f_client_id",
                     "f_account_id,f_deleted,f_client_name,f_client_id"},
                    {"ix_f_account_id_f_machine_code", "f_account_id,f_machine_code"},
                    {"ix_f_machine_code", "f_machine_code"}}));
}

// An index a write needs beyond the tables' references says why, in the
// schema itself: the comment reaches the server, from CREATE TABLE and from
// the CREATE INDEX that adds it to a table made before it.
TEST_F(LiveSchema, AnAddedIndexCarriesItsReason) {
    const std::string comment = tqorm::kIxClientByMachineCode.comment().toUtf8();
    ASSERT_FALSE(comment.empty());
    const auto stored = [] {
        return kt::query("SELECT index_comment FROM information_schema.statistics WHERE table_schema = DATABASE() "
                         "AND table_name = 't_client' AND index_name = 'ix_f_machine_code'");
    };
    EXPECT_EQ(stored(), (Rows{{comment}}));
    // After the index is dropped, createSchema adds it again through CREATE INDEX, and the same
    // comment must arrive on that path.
    kt::exec("ALTER TABLE t_client DROP INDEX ix_f_machine_code");
    ks::createSchema(db);
    EXPECT_EQ(stored(), (Rows{{comment}}));
}

TEST_F(LiveSchema, CreatingAgainAddsTheDeclaredIndexesATableLacks) {
    // A table made by a release that did not declare the index yet.
    kt::exec("ALTER TABLE t_client DROP INDEX ix_f_account_id_f_machine_code");
    // A row written before the index is restored checks that adding the index keeps the existing
    // data.
    kt::exec("INSERT INTO t_client (f_account_id, f_machine_code) VALUES (4, 'MC-4')");
    ks::createSchema(db);
    EXPECT_EQ(kt::query("SELECT GROUP_CONCAT(column_name ORDER BY seq_in_index) FROM information_schema.statistics "
                        "WHERE table_schema = DATABASE() AND table_name = 't_client' "
                        "AND index_name = 'ix_f_account_id_f_machine_code'"),
              (Rows{{"f_account_id,f_machine_code"}}));
    EXPECT_PRED_FORMAT2(kt::sameColumns, kt::namedRow("t_client", {"f_account_id", "f_machine_code"}, "TRUE"),
                        (kt::NamedRow{{"f_account_id", "4"}, {"f_machine_code", "MC-4"}}));
    // Empties the row again so it cannot reach later statements in this process.
    kt::clearTables();
}

// A table createSchema makes gets its indexes from its CREATE TABLE, and no
// CREATE INDEX (which would only leave a note per index); one that was there
// before gets the CREATE INDEX of each index declared for it.
TEST_F(LiveSchema, CreateIndexOnlyForTablesThatWereThere) {
    // Statements are read from the server's general log, which only the node that ran them
    // records, so the test needs a single server.
    if (kt::serverNodes().size() > 1) GTEST_SKIP() << "one server only: the general log is a node's own";
    // Builds one comma-separated, backquoted list of every registered table, so that a single DROP
    // TABLE empties the database of them.
    std::string everyTable;
    for (const String& name : ks::registeredTables()) {
        everyTable += (everyTable.empty() ? "" : ", ") + ("`" + name.toUtf8() + "`");
    }
    const std::vector<String> declared = ks::indexStatements();
    // Returns the declared CREATE INDEX statements as UTF-8, leaving out those whose text names
    // the given table after ON.
    const auto declaredExcept = [&](const std::string& table) {
        std::vector<std::string> kept;
        for (const String& statement : declared) {
            if (statement.toUtf8().find(" ON `" + table + "` (") == std::string::npos) {
                kept.push_back(statement.toUtf8());
            }
        }
        return kept;
    };
    // From an empty database every table is new, so none is sent a CREATE INDEX. With only
    // t_client dropped, every other table existed before and gets every declared CREATE INDEX,
    // t_user's dropped one included, while t_client gets none.
    const struct {
        const char* what;
        std::vector<std::string> before;
        std::vector<std::string> createIndex;
    } cases[] = {
        {"an empty database", {"DROP TABLE " + everyTable}, {}},
        {"t_client missing, t_user without a declared index",
         {"DROP TABLE t_client", "ALTER TABLE t_user DROP INDEX ix_f_account_id_f_user"},
         declaredExcept("t_client")},
    };
    // Requires at least one declared index on t_client, which keeps the two cases' expected lists
    // different.
    ASSERT_LT(declaredExcept("t_client").size(), declared.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& statement : c.before) kt::exec(statement);
        std::vector<std::string> createIndex;
        for (const std::string& statement : kt::statementsOf([&] { ks::createSchema(db); })) {
            // rfind at position 0 tests for a prefix, so only statements that start with CREATE
            // INDEX are kept.
            if (statement.rfind("CREATE INDEX", 0) == 0) createIndex.push_back(statement);
        }
        EXPECT_EQ(createIndex, c.createIndex);
        // Either way each declared ix_ index exists once per table afterwards, whichever statement
        // made it.
        EXPECT_EQ(kt::scalar("SELECT COUNT(DISTINCT table_name, index_name) FROM information_schema.statistics "
                             "WHERE table_schema = DATABASE() AND index_name LIKE 'ix\\_%'"),
                  std::to_string(declared.size()));
    }
}

TEST_F(LiveSchema, CreatingAgainKeepsTablesAndRows) {
    schematest::tqTClientGroup group(db);
    group.f_group.setValue(u"kept");
    group.insert();
    // A second createSchema leaves the table and its row in place, since every CREATE is IF NOT
    // EXISTS.
    ks::createSchema(db);
    EXPECT_EQ(kt::query("SELECT f_group FROM t_client_group"), (Rows{{"kept"}}));

    // clearTables removes rows but leaves the tables, so the count is zero rather than an error.
    kt::clearTables();
    EXPECT_EQ(kt::query("SELECT COUNT(*) FROM t_client_group"), (Rows{{"0"}}));
}

}  // namespace
