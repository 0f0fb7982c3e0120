// The column tables of the 26 table classes, written out column by column,
// against freshly constructed objects.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "corra/string.h"
#include "hostrim/hostrim.h"
#include "relmap/field.h"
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

// Folds std::is_default_constructible_v over the whole pack with &&, so the value is true only
// when every listed class can be built with no arguments; an empty pack would give true.
template <class... T>
constexpr bool kAllDefaultConstructible = (std::is_default_constructible_v<T> && ...);
// The mirror of the above: true only when none of the listed classes has a default constructor,
// which is the case in which factory leaves makeDefault null.
template <class... T>
constexpr bool kNoneDefaultConstructible = (!std::is_default_constructible_v<T> && ...);

// These five are the classes whose entries below are marked kDatabaseFormOnly; the test also
// checks at run time that each entry's Forms matches whether makeDefault came out null, so moving
// a class between the two lists breaks this assert or that check.
static_assert(kNoneDefaultConstructible<tqTCleanSetting, tqTEnergyReport, tqTPackage, tqTUpdateConfigure,
                                        tqTUpdateLog>,
              "classes with the database form only");
// Together with the five above this names 21 classes, giving the 26 entries the test asserts
// expectedTables returns.
static_assert(kAllDefaultConstructible<tqTAccount, tqTClient, tqTClientClusterBind, tqTClientGroup, tqTConsoleSvr,
                                       tqTDomain, tqTForbidExecPeriod, tqTFuncCode, tqTGroupShareList, tqTIscsi,
                                       tqTIscsiInfo, tqTLog, tqTMailNotify, tqTNasDevice, tqTReportData, tqTSpeed,
                                       tqTUsbKey, tqTUser, tqTUserClient, tqTUserGroup, tqTUserShareList>,
              "classes with both forms");

// The frame only stores the database pointer; any address serves.
tqDatabase* const kDatabase = reinterpret_cast<tqDatabase*>(0x1000);

// A class's members by name, in declaration order.
using Members = std::vector<std::pair<std::string, const tqField*>>;

// Plain function pointers rather than templates, so that one std::vector<Expected> can hold the
// constructors and member lists of all 26 classes behind the common tqTable base.
struct Factory {
    std::unique_ptr<tqTable> (*makeDefault)();  // null: database form only
    // Present for every class; the test builds one object through it with kDatabase and, for
    // classes without a default form, a second one with a null database.
    std::unique_ptr<tqTable> (*makeWithDatabase)(tqDatabase*);
    // Maps an object, which must really be of the class this Factory was made for, to its members
    // by name; always produced by CATALOGUE1_FACTORY.
    Members (*members)(const tqTable&);
};

// Instantiated only from the default-constructible branch of factory, since make_unique<T>() would
// not compile for the other classes.
template <class T>
std::unique_ptr<tqTable> makeDefault() {
    return std::make_unique<T>();
}
// Returns the owning pointer as unique_ptr<tqTable>, so T must derive publicly from tqTable.
template <class T>
std::unique_ptr<tqTable> makeWithDatabase(tqDatabase* database) {
    return std::make_unique<T>(database);
}
// if constexpr discards the unused branch, so makeDefault<T> is never instantiated for a class
// without a default constructor; the null pointer then records at run time that this form is
// absent.
template <class T>
Factory factory(Members (*members)(const tqTable&)) {
    if constexpr (std::is_default_constructible_v<T>) {
        return {&makeDefault<T>, &makeWithDatabase<T>, members};
    } else {
        return {nullptr, &makeWithDatabase<T>, members};
    }
}

// X-macro callback for the TQ_..._COLUMNS lists: of the four arguments each column entry supplies
// it uses only the name, stringizing it for the key and taking the address of the member of that
// name on a variable called table, which CATALOGUE1_FACTORY's lambda provides. A column whose
// member is missing or named differently fails to compile.
#define CATALOGUE1_MEMBER(name, defaultText, length, code) {#name, &table.name},
// Expands to factory<Class> with a captureless lambda, which converts to the plain function
// pointer Factory::members needs. The static_cast downcast is unchecked, so the tqTable passed in
// must come from the same entry's constructors; Members keeps the order in which the column macro
// lists the columns.
#define CATALOGUE1_FACTORY(Class, COLUMNS)                                  \
    factory<Class>([](const tqTable& base) {                                \
        const Class& table = static_cast<const Class&>(base);               \
        return Members{COLUMNS(CATALOGUE1_MEMBER)};                         \
    })

// One column as the test expects it; the aggregate order is name, code, length, default, which is
// the order of the four values on each line of the table below.
struct Column {
    const char* name;
    int32_t code;
    int32_t length;
    String defaultText;
};

// Which constructors a class offers; only checked against Factory::makeDefault being null, never
// used to pick a constructor.
enum Forms { kBothForms, kDatabaseFormOnly };

// One table: its name, which must equal both the object's table name and every field type's table
// name, plus its factory and its columns in the order of the object's fields vector.
struct Expected {
    const char* table;
    Forms forms;
    Factory factory;
    std::vector<Column> columns;
};

// Rebuilt on each call. Within an entry the column order matters, since column k is compared with
// fields[k]; the order of the entries does not, and t_domain, for one, lists f_account_id before
// f_domain_id.
std::vector<Expected> expectedTables() {
    // The t_user f_password default is compared as text, so the expected value comes from the same
    // genMD5String2 call instead of being written out; it is computed once for the whole vector.
    const String initialPasswordHash = genMD5String2(u"604917");
    // Columns without a default are written with an empty string, so getDefault must give empty
    // text for them.
    return {
        {"t_client", kBothForms, CATALOGUE1_FACTORY(tqTClient, TQ_CLIENT_COLUMNS),
         {{"f_client_id", 0xA2, 20, u""},
          {"f_account_id", 0x02, 20, u""},
          {"f_machine_code", 0x03, 50, u""},
          {"f_host_name", 0x03, 50, u""},
          {"f_client_ip", 0x03, 15, u""},
          {"f_client_group_id", 0x12, 20, u"0"},
          {"f_type", 0x11, 4, u"0"},
          {"f_uninstall", 0x11, 4, u"1"},
          {"f_unistall_password", 0x43, 50, u""},
          {"f_ver", 0x43, 50, u""},
          {"f_status", 0x11, 4, u"0"},
          {"f_priority", 0x11, 4, u"0"},
          {"f_client_name", 0x03, 50, u""},
          {"f_last_bak", 0x12, 20, u"0"},
          {"f_os_type", 0x11, 10, u"0"},
          {"f_agent_kinds", 0x11, 10, u"0"},
          {"f_used_space", 0x12, 20, u"0"},
          {"f_cluster_bind_id", 0x12, 20, u"0"},
          {"f_user_bind_id", 0x12, 20, u"0"},
          {"f_deleted", 0x11, 4, u"0"},
          {"f_reserved", 0x11, 10, u"0"}}},
        {"t_client_group", kBothForms, CATALOGUE1_FACTORY(tqTClientGroup, TQ_CLIENT_GROUP_COLUMNS),
         {{"f_client_group_id", 0xA2, 20, u""},
          {"f_account_id", 0x02, 20, u""},
          {"f_group", 0x03, 50, u""},
          {"f_default", 0x11, 4, u"0"},
          {"f_description", 0x43, 200, u""}}},
        {"t_user_client", kBothForms, CATALOGUE1_FACTORY(tqTUserClient, TQ_USER_CLIENT_COLUMNS),
         {{"f_user_client_id", 0xA2, 20, u""},
          {"f_user_id", 0x02, 20, u""},
          {"f_client_id", 0x02, 20, u""},
          {"f_bind", 0x11, 4, u"0"},
          {"f_rights", 0x11, 11, u"3"}}},
        {"t_client_cluster_bind", kBothForms, CATALOGUE1_FACTORY(tqTClientClusterBind, TQ_CLIENT_CLUSTER_BIND_COLUMNS),
         {{"f_cluster_bind_id", 0xA2, 20, u""},
          {"f_account_id", 0x02, 20, u""},
          {"f_bind_name", 0x03, 50, u""},
          {"f_description", 0x43, 200, u""},
          {"f_bind_type", 0x01, 4, u""}}},
        {"t_user", kBothForms, CATALOGUE1_FACTORY(tqTUser, TQ_USER_COLUMNS),
         {{"f_user_id", 0xA2, 20, u""},
          {"f_account_id", 0x02, 20, u""},
          {"f_user", 0x03, 50, u""},
          {"f_login_code", 0x43, 50, u""},
          {"f_email", 0x43, 250, u""},
          {"f_password", 0x13, 50, initialPasswordHash},
          {"f_user_group_id", 0x02, 20, u""},
          {"f_domain_id", 0x42, 20, u""},
          {"f_backup_key", 0x43, 50, u""},
          {"f_login_time", 0x52, 20, u"0"},
          {"f_authen_type", 0x11, 4, u"1"},
          {"f_reserved", 0x11, 10, u"0"},
          {"f_memo", 0x43, 0, u""},
          {"f_enable", 0x11, 4, u"1"},
          {"f_create_time", 0x12, 20, u"0"},
          {"f_space", 0x12, 20, u"0"},
          {"f_use_space", 0x12, 20, u"0"},
          {"f_code_kind", 0x11, 4, u"0"}}},
        {"t_log", kBothForms, CATALOGUE1_FACTORY(tqTLog, TQ_LOG_COLUMNS),
         {{"f_log_id", 0xA2, 20, u""},
          {"f_account_id", 0x02, 20, u""},
          {"f_log_type", 0x11, 4, u"0"},
          {"f_belong_id", 0x12, 20, u"0"},
          {"f_info_type", 0x11, 4, u"0"},
          {"f_log_category", 0x11, 4, u"0"},
          {"f_log_source", 0x11, 4, u"0"},
          {"f_log_time", 0x12, 20, u"0"},
          {"f_log_desc", 0x03, 0, u""},
          {"f_has_expt", 0x11, 4, u"0"},
          {"f_error_id", 0x42, 20, u""},
          {"f_error_add", 0x43, 0, u""}}},
        {"t_account", kBothForms, CATALOGUE1_FACTORY(tqTAccount, TQ_ACCOUNT_COLUMNS),
         {{"f_account_id", 0xA2, 20, u""},
          {"f_account", 0x03, 50, u""},
          {"f_description", 0x43, 0, u""},
          {"f_create_time", 0x02, 20, u""},
          {"f_space", 0x12, 20, u"0"},
          {"f_use_space", 0x12, 20, u"0"},
          {"f_svc_end_time", 0x12, 20, u"0"},
          {"f_console_svr_id", 0x02, 20, u""},
          {"f_partition_size", 0x11, 4, u"0"},
          {"f_exec_num", 0x11, 10, u"0"},
          {"f_speed", 0x12, 20, u"0"},
          {"f_retry_num", 0x11, 4, u"10"},
          {"f_retry_time", 0x11, 4, u"30"},
          {"f_smtp", 0x43, 250, u""},
          {"f_smtp_port", 0x51, 10, u"25"},
          {"f_sender", 0x43, 250, u""},
          {"f_password", 0x43, 250, u""},
          {"f_web_url", 0x43, 250, u""},
          {"f_download_size", 0x12, 20, u"20"},
          {"f_download_save_time", 0x12, 20, u"1"},
          {"f_uninstall_password", 0x43, 50, u""},
          {"f_need_uninstall_password", 0x11, 4, u"0"}}},
        {"t_clean_setting", kDatabaseFormOnly, CATALOGUE1_FACTORY(tqTCleanSetting, TQ_CLEAN_SETTING_COLUMNS),
         {{"f_setting_id", 0xA2, 20, u""},
          {"f_setting_type", 0x12, 20, u"0"},
          {"f_setting_status", 0x12, 20, u"0"},
          {"f_setting_value", 0x12, 20, u"0"},
          {"f_reserve", 0x42, 20, u""}}},
        {"t_console_svr", kBothForms, CATALOGUE1_FACTORY(tqTConsoleSvr, TQ_CONSOLE_SVR_COLUMNS),
         {{"f_console_svr_id", 0xA2, 20, u""},
          {"f_console_svr_name", 0x03, 50, u""},
          {"f_console_svr_mac", 0x03, 50, u""},
          {"f_console_svr_ip", 0x03, 20, u""},
          {"f_console_svr_port", 0x01, 4, u""},
          {"f_reserved", 0x43, 100, u""}}},
        {"t_speed", kBothForms, CATALOGUE1_FACTORY(tqTSpeed, TQ_SPEED_COLUMNS),
         {{"f_speed_id", 0xA2, 20, u""},
          {"f_account_id", 0x02, 20, u""},
          {"f_begin_hour", 0x01, 4, u""},
          {"f_begin_minute", 0x01, 4, u""},
          {"f_end_hour", 0x01, 4, u""},
          {"f_end_minute", 0x01, 4, u""},
          {"f_speed", 0x02, 20, u""}}},
        {"t_forbid_exec_period", kBothForms, CATALOGUE1_FACTORY(tqTForbidExecPeriod, TQ_FORBID_EXEC_PERIOD_COLUMNS),
         {{"f_forbid_exec_period_id", 0xA2, 20, u""},
          {"f_account_id", 0x02, 20, u""},
          {"f_begin_hour", 0x01, 4, u""},
          {"f_begin_minute", 0x01, 4, u""},
          {"f_end_hour", 0x01, 4, u""},
          {"f_end_minute", 0x01, 4, u""}}},
        {"t_domain", kBothForms, CATALOGUE1_FACTORY(tqTDomain, TQ_DOMAIN_COLUMNS),
         {{"f_account_id", 0x02, 20, u""},
          {"f_domain_id", 0xA2, 20, u""},
          {"f_domain", 0x03, 250, u""}}},
        {"t_func_code", kBothForms, CATALOGUE1_FACTORY(tqTFuncCode, TQ_FUNC_CODE_COLUMNS),
         {{"f_func_code_id", 0xA2, 20, u""},
          {"f_user_id", 0x02, 20, u""},
          {"f_func_code", 0x03, 50, u""}}},
        {"t_user_group", kBothForms, CATALOGUE1_FACTORY(tqTUserGroup, TQ_USER_GROUP_COLUMNS),
         {{"f_user_group_id", 0xA2, 20, u""},
          {"f_account_id", 0x02, 20, u""},
          {"f_group", 0x03, 50, u""},
          {"f_default", 0x11, 4, u"0"},
          {"f_reserved", 0x11, 11, u"0"},
          {"f_description", 0x43, 0, u""}}},
        {"t_mail_notify", kBothForms, CATALOGUE1_FACTORY(tqTMailNotify, TQ_MAIL_NOTIFY_COLUMNS),
         {{"f_notify_id", 0xA2, 20, u""},
          {"f_user_id", 0x02, 20, u""},
          {"f_bak_success", 0x11, 4, u"1"},
          {"f_bak_error", 0x11, 4, u"1"}}},
        {"t_iscsi", kBothForms, CATALOGUE1_FACTORY(tqTIscsi, TQ_ISCSI_COLUMNS),
         {{"f_iscsi_id", 0xA2, 20, u""},
          {"f_iscsi_name", 0x03, 50, u""},
          {"f_iscsi_totalspace", 0x02, 20, u""},
          {"f_iscsi_usedspace", 0x02, 20, u""},
          {"f_iscsi_freespace", 0x02, 20, u""},
          {"f_time", 0x02, 20, u""},
          {"f_iscsi_serverip", 0x03, 15, u""},
          {"f_iscsi_serverport", 0x01, 4, u""},
          {"f_iscsi_targetname", 0x03, 50, u""}}},
        {"t_iscsi_info", kBothForms, CATALOGUE1_FACTORY(tqTIscsiInfo, TQ_ISCSI_INFO_COLUMNS),
         {{"f_iscsi_targetname", 0x83, 50, u""},
          {"f_iscsi_totalspace", 0x02, 20, u""},
          {"f_iscsi_usedspace", 0x02, 20, u""},
          {"f_iscsi_freespace", 0x02, 20, u""},
          {"f_time", 0x42, 20, u""}}},
        {"t_report_data", kBothForms, CATALOGUE1_FACTORY(tqTReportData, TQ_REPORT_DATA_COLUMNS),
         {{"f_data_id", 0xA2, 20, u""},
          {"f_data_type", 0x12, 20, u"0"},
          {"f_data_name", 0x03, 50, u""},
          {"f_data_first", 0x12, 20, u"0"},
          {"f_data_second", 0x12, 20, u"0"},
          {"f_data_time", 0x02, 20, u""},
          {"f_reserve", 0x42, 20, u""}}},
        {"t_energy_report", kDatabaseFormOnly, CATALOGUE1_FACTORY(tqTEnergyReport, TQ_ENERGY_REPORT_COLUMNS),
         {{"f_energy_id", 0xA2, 20, u""},
          {"f_device_id", 0x02, 20, u""},
          {"f_cur_energy", 0x02, 20, u""},
          {"f_max_energy", 0x02, 20, u""},
          {"f_time_point", 0x02, 20, u""}}},
        {"t_usb_key", kBothForms, CATALOGUE1_FACTORY(tqTUsbKey, TQ_USB_KEY_COLUMNS),
         {{"f_key_id", 0xA2, 20, u""},
          {"f_user_id", 0x02, 20, u""},
          {"f_sn", 0x03, 255, u""},
          {"f_provider", 0x13, 255, u"0"},
          {"f_user_pin", 0x43, 255, u""}}},
        {"t_nas_device", kBothForms, CATALOGUE1_FACTORY(tqTNasDevice, TQ_NAS_DEVICE_COLUMNS),
         {{"f_device_id", 0xA2, 20, u""},
          {"f_machine_code", 0x03, 50, u""},
          {"f_host", 0x43, 50, u""},
          {"f_ip", 0x43, 15, u""},
          {"f_identify", 0x11, 4, u"0"},
          {"f_password", 0x03, 50, u""},
          {"f_master", 0x11, 4, u"1"},
          {"f_memo", 0x43, 200, u""},
          {"f_reserved", 0x11, 10, u"0"}}},
        {"t_package", kDatabaseFormOnly, CATALOGUE1_FACTORY(tqTPackage, TQ_PACKAGE_COLUMNS),
         {{"f_package_id", 0x82, 20, u""},
          {"f_account_id", 0x82, 20, u""},
          {"f_package_name", 0x03, 100, u""},
          {"f_package_type", 0x03, 100, u""},
          {"f_package_date", 0x03, 10, u""},
          {"f_package_version", 0x03, 20, u""},
          {"f_valid_version", 0x03, 20, u""},
          {"f_contract_id", 0x03, 100, u""},
          {"f_package_note", 0x03, 0, u""},
          {"f_package_size", 0x02, 20, u""},
          {"f_package_description", 0x03, 0, u""},
          {"f_reserved", 0x41, 11, u""}}},
        {"t_update_configure", kDatabaseFormOnly, CATALOGUE1_FACTORY(tqTUpdateConfigure, TQ_UPDATE_CONFIGURE_COLUMNS),
         {{"f_account_id", 0x82, 20, u""},
          {"f_package_path", 0x03, 100, u""},
          {"f_reserved", 0x41, 11, u""}}},
        {"t_update_log", kDatabaseFormOnly, CATALOGUE1_FACTORY(tqTUpdateLog, TQ_UPDATE_LOG_COLUMNS),
         {{"f_log_id", 0xA2, 20, u""},
          {"f_account_id", 0x02, 20, u""},
          {"f_log_type", 0x11, 11, u"0"},
          {"f_log_category", 0x11, 11, u"0"},
          {"f_log_time", 0x02, 20, u""},
          {"f_log_desc", 0x03, 0, u""},
          {"f_reserved", 0x41, 11, u""}}},
        {"t_user_share_list", kBothForms, CATALOGUE1_FACTORY(tqTUserShareList, TQ_USER_SHARE_LIST_COLUMNS),
         {{"f_share_id", 0xA2, 20, u""},
          {"f_user_id", 0x02, 20, u""},
          {"f_dev_id", 0x02, 20, u""},
          {"f_share_name", 0x03, 255, u""},
          {"f_share_path", 0x03, 255, u""},
          {"f_share_rights", 0x11, 11, u"0"}}},
        {"t_group_share_list", kBothForms, CATALOGUE1_FACTORY(tqTGroupShareList, TQ_GROUP_SHARE_LIST_COLUMNS),
         {{"f_share_id", 0xA2, 20, u""},
          {"f_group_id", 0x02, 20, u""},
          {"f_dev_id", 0x02, 20, u""},
          {"f_share_name", 0x03, 255, u""},
          {"f_share_path", 0x03, 255, u""},
          {"f_share_rights", 0x11, 11, u"0"}}},
    };
}

// A new object: entry k of fields is the member named after column k, bound
// to column k's definition, flag true and nothing set whatever the default.
void expectFreshlyBound(const tqTable& table, const Expected& expected) {
    EXPECT_EQ(table.tableName.toUtf8(), expected.table);
    EXPECT_EQ(table.getTableName().toUtf8(), expected.table);
    // The member list is taken from this very object, so its pointers point into this instance and
    // can be compared by address with fields.
    const Members members = expected.factory.members(table);
    // ASSERT rather than EXPECT: the indexing of fields and columns below is only in range once
    // the counts match, and a mismatch ends this call before any column is checked.
    ASSERT_EQ(table.fields.size(), expected.columns.size());
    ASSERT_EQ(members.size(), expected.columns.size());
    for (std::size_t k = 0; k < expected.columns.size(); ++k) {
        const Column& column = expected.columns[k];
        SCOPED_TRACE(column.name);
        const tqField* member = nullptr;
        // Linear search over the member list; if two entries shared a name the last one would win,
        // and no match leaves member null.
        for (const auto& entry : members) {
            if (entry.first == column.name) member = entry.second;
        }
        // Ends this call on a column with no member, so the remaining columns of this table go
        // unchecked for this object.
        ASSERT_NE(member, nullptr) << "no member of that name";
        // Identity, not value: fields[k] must point at the named member itself, which pins the
        // fields vector to the column table's order. For t_client, fields[0] must be the address
        // of table.f_client_id.
        EXPECT_EQ(table.fields[k], member);

        const tqField& field = *table.fields[k];
        EXPECT_TRUE(field.flag);
        // Even where the column has a default such as "0" or "1", a new object's value text is
        // empty and isSet is false: the default lives only in the field type, reached through
        // getDefault.
        EXPECT_TRUE(field.getValue().text.isEmpty());
        EXPECT_FALSE(field.isSet());
        // Checked before the five comparisons that follow dereference the type.
        ASSERT_NE(field.type, nullptr);
        // The type repeats the table name, so a member bound to another table's column type fails
        // here even when the column names agree.
        EXPECT_EQ(field.type->getTableName().toUtf8(), expected.table);
        EXPECT_EQ(field.type->getColumnName().toUtf8(), column.name);
        // Code and length are compared as plain integers; a length of 0 is expected where the
        // table lists 0, as for f_memo of t_user.
        EXPECT_EQ(field.type->getCode(), column.code);
        EXPECT_EQ(field.type->getLength(), column.length);
        // Compared as UTF-8, so an expected u"" matches an empty default text.
        EXPECT_EQ(field.type->getDefault().toUtf8(), column.defaultText.toUtf8());
    }
}

// For each of the 26 classes: one object through the database constructor, a second through the
// default one or, lacking it, the database one with null, both checked field by field, then their
// field types compared pairwise.
TEST(CatalogueColumns, EveryClassMatchesItsColumnTable) {
    const std::vector<Expected> tables = expectedTables();
    // 5 database-form-only classes plus 21 with both forms, as the static_asserts list them.
    ASSERT_EQ(tables.size(), 26u);
    for (const Expected& expected : tables) {
        SCOPED_TRACE(expected.table);
        const Factory& make = expected.factory;
        // Ties the run-time marker to the compile-time one: a kBothForms entry whose class has no
        // default constructor, or the reverse, fails here.
        ASSERT_EQ(make.makeDefault == nullptr, expected.forms == kDatabaseFormOnly);

        // kDatabase is only stored and compared; nothing in this test dereferences it.
        const std::unique_ptr<tqTable> withDatabase = make.makeWithDatabase(kDatabase);
        // The constructor must keep the exact pointer it was given.
        EXPECT_EQ(withDatabase->database, kDatabase);
        expectFreshlyBound(*withDatabase, expected);

        // A second object, in the default form where the class has one.
        std::unique_ptr<tqTable> second;
        // Prefers the default constructor, which must leave database null; t_clean_setting and the
        // other four database-only classes fall back to an explicit null database, so every class
        // is still built twice.
        if (make.makeDefault != nullptr) {
            second = make.makeDefault();
            EXPECT_EQ(second->database, nullptr);
        } else {
            second = make.makeWithDatabase(nullptr);
        }
        // The second object is checked the same way, so the binding must not depend on which
        // constructor ran or on the database pointer.
        expectFreshlyBound(*second, expected);

        // Repeats the count check of expectFreshlyBound but keeps the index loop below in range on
        // its own.
        ASSERT_EQ(second->fields.size(), withDatabase->fields.size());
        for (std::size_t k = 0; k < withDatabase->fields.size(); ++k) {
            // The two objects must share the same tqFieldType objects by address: a column's type
            // is per class, while the fields that hold values are per object.
            EXPECT_EQ(second->fields[k]->type, withDatabase->fields[k]->type) << "column " << k;
        }
    }
}

}  // namespace
