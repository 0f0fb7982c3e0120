/*
 * Builds a table of expected shapes for the ORM table classes, written out by hand so tests can
 * check each class against it. Each entry holds the table name, the columns in order (name,
 * length, default text, code), factories that make an object with either constructor form, and a
 * function that returns the addresses of an object's column members in column order. The CLASS and
 * DB_ONLY_CLASS macros make each entry in an immediately invoked lambda. The lambda names the
 * class `Table`, so COL can form `&Table::member`, and checks at compile time which constructor
 * forms the class has. The list is built once, on the first call to expectedClasses. expectedClass
 * and columnIndex search it by name and throw std::out_of_range when the name is not there.
 */
#include "expected_catalogue.h"

#include <stdexcept>
#include <type_traits>

#include "schema/execution_tables.h"
#include "schema/job_source_tables.h"
#include "schema/job_tables.h"
#include "schema/media_tables.h"
#include "schema/restore_svr_tables.h"
#include "schema/rt_job_tables.h"
#include "schema/strategy_filter_tables.h"
#include "schema/strategy_tables.h"
#include "schema/tape_job_tables.h"
#include "schema/tape_tables.h"

namespace catalogue2 {

namespace {

// Pairs a pointer to a column member of T with its expected description, so one COL argument
// supplies both halves and they cannot drift apart in order.
template <class T>
struct Column {
    // A pointer to a member of type tqorm::tqField itself. A member declared with any other type
    // gives a pointer that does not convert to `tqField T::*`, so COL on it fails to compile.
    tqorm::tqField T::*member;
    // Copied unchanged into ExpectedClass::columns by describe.
    ExpectedColumn expected;
};

// Splits the Column list into the column descriptions and a parallel list of member pointers,
// keeping the order of the arguments. It then fills in the factories and the member-address
// function. Every T must have a `T(tqorm::tqDatabase*)` constructor, or this template fails to
// compile.
template <class T>
ExpectedClass describe(const char* table, std::vector<Column<T>> columns) {
    // The result starts with empty factories; only the branches below fill them.
    ExpectedClass c;
    c.table = table;
    // Copied into the members lambda below, so the lambda keeps its own list after `columns` is
    // gone.
    std::vector<tqorm::tqField T::*> members;
    // The element at position k of both vectors comes from the k-th COL, so index k means the same
    // column in `columns` and in the addresses members() returns.
    for (const Column<T>& column : columns) {
        c.columns.push_back(column.expected);
        members.push_back(column.member);
    }
    // `if constexpr` keeps `new T()` out of the code for a class without a default constructor,
    // where it would not compile. For such a class makeDefault stays an empty std::function, and
    // calling it would throw std::bad_function_call, so callers must test it first.
    if constexpr (std::is_default_constructible_v<T>) {
        c.makeDefault = [] { return std::unique_ptr<tqorm::tqTable>(new T()); };
    }
    // Each call makes a new object bound to `db`. The unique_ptr owns it and deletes it through
    // tqTable.
    c.makeDb = [](tqorm::tqDatabase* db) { return std::unique_ptr<tqorm::tqTable>(new T(db)); };
    // Captures the member pointers by value, so the returned function stays valid for the life of
    // the static catalogue.
    c.members = [members](const tqorm::tqTable& table) {
        // A reference dynamic_cast throws std::bad_cast when `table` is not a T, so passing an
        // object of another class fails loudly instead of reading the wrong layout.
        const T& object = dynamic_cast<const T&>(table);
        std::vector<const tqorm::tqField*> addresses;
        // `object.*member` names that member inside this object. Taking its address gives a
        // pointer into `table` itself, valid only while `table` lives.
        for (tqorm::tqField T::*member : members) addresses.push_back(&(object.*member));
        return addresses;
    };
    return c;
}

// CLASS describes a class with both constructor forms, DB_ONLY_CLASS one with
// the database form only; COL is one column: member, length, default text,
// type code.
#define CLASS(Class, table, ...)                                                \
    [] {                                                                        \
        using Table = Class;                                                    \
        static_assert(std::is_default_constructible_v<Table>);                  \
        return describe<Table>(table, {__VA_ARGS__});                           \
    }()
// The same as CLASS except for the static_assert. Choosing the wrong macro for a class stops the
// build, so whether makeDefault is filled always matches the class. Inside the lambda `Table` is
// the alias COL relies on, and the braces turn the COL list into the std::vector<Column<Table>>
// that describe takes.
#define DB_ONLY_CLASS(Class, table, ...)                                        \
    [] {                                                                        \
        using Table = Class;                                                    \
        static_assert(!std::is_default_constructible_v<Table>);                 \
        return describe<Table>(table, {__VA_ARGS__});                           \
    }()
// The member name is used twice: as `&Table::name` for the pointer and, stringized, as the column
// name. So the expected column name is always the member's identifier. For example,
// COL(f_job_cdp_id, 20, "", 0xA2) becomes {&Table::f_job_cdp_id, {"f_job_cdp_id", 20, "", 0xA2}}.
#define COL(name, length, defaultText, code) {&Table::name, {#name, length, defaultText, code}}

}  // namespace

// The entries appear in the order written below. Lookups by name take the first match, so a table
// written twice would only ever be found as its first entry.
const std::vector<ExpectedClass>& expectedClasses() {
    // A function-local static is built on the first call, once even under concurrent first calls.
    // The reference returned stays valid until the program ends. Every describe call, and with it
    // every static_assert, is checked at compile time, whatever the call order.
    static const std::vector<ExpectedClass> classes{
        CLASS(tqorm::tqTJob, "t_job",
              COL(f_job_id, 20, "", 0xA2),
              COL(f_job_group_id, 20, "", 0x02),
              COL(f_strategy_id, 20, "", 0x02),
              COL(f_job_name, 100, "", 0x03),
              COL(f_job_type, 100, "", 0x03),
              COL(f_plan_type, 4, "0", 0x11),
              COL(f_compress, 4, "0", 0x11),
              COL(f_encrypt, 4, "0", 0x11),
              COL(f_cluster, 4, "0", 0x11),
              COL(f_max_connect, 11, "4", 0x11),
              COL(f_create_time, 20, "0", 0x12),
              COL(f_last_bak_time, 20, "0", 0x12),
              COL(f_next_bak_time, 20, "0", 0x12),
              COL(f_ent_duplicates, 10, "0", 0x11),
              COL(f_media_svr_id, 20, "-1", 0x12),
              COL(f_plan_status, 4, "0", 0x11),
              COL(f_cluster_bind_id, 20, "0", 0x12),
              COL(f_rt_job_id, 20, "0", 0x12),
              COL(f_deleted, 4, "0", 0x11),
              COL(f_shell, 4, "0", 0x11),
              COL(f_bak_dest, 11, "-1", 0x11),
              COL(f_remote_sync, 4, "0", 0x11),
              COL(f_reserved, 10, "0", 0x11)),
        CLASS(tqorm::tqTJobGroup, "t_job_group",
              COL(f_job_group_id, 20, "", 0xA2),
              COL(f_account_id, 20, "", 0x02),
              COL(f_user_id, 20, "", 0x02),
              COL(f_job_group, 50, "", 0x03),
              COL(f_default, 4, "0", 0x11),
              COL(f_description, 0, "", 0x43),
              COL(f_type, 4, "0", 0x11),
              COL(f_reserved, 10, "0", 0x51)),
        CLASS(tqorm::tqTJobClients, "t_job_clients",
              COL(f_job_clients_id, 20, "", 0xA2),
              COL(f_job_id, 20, "", 0x02),
              COL(f_client_mac, 50, "", 0x03),
              COL(f_client_name, 50, "", 0x03)),
        CLASS(tqorm::tqTJobCdp, "t_job_cdp",
              COL(f_job_cdp_id, 20, "", 0xA2),
              COL(f_job_id, 20, "0", 0x12),
              COL(f_tp_interval_hour, 11, "1", 0x11),
              COL(f_tp_interval_minute, 11, "0", 0x11),
              COL(f_file_dup_num, 11, "30", 0x11)),
        CLASS(tqorm::tqTJobOracle, "t_job_oracle",
              COL(f_job_oracle_id, 20, "", 0xA2),
              COL(f_job_id, 20, "", 0x02),
              COL(f_reserve_days, 10, "0", 0x11),
              COL(f_reserve_times, 10, "0", 0x11)),
        CLASS(tqorm::tqTDataSource, "t_data_source",
              COL(f_source_id, 20, "", 0xA2),
              COL(f_job_id, 20, "", 0x02),
              COL(f_client_id, 20, "", 0x02),
              COL(f_source, 0, "", 0x03),
              COL(f_plugin_cid, 0, "", 0x03),
              COL(f_full_path, 0, "", 0x03)),
        CLASS(tqorm::tqTEventPlan, "t_event_plan",
              COL(f_event_plan_id, 20, "", 0xA2),
              COL(f_job_id, 20, "", 0x02),
              COL(f_event_type, 4, "0", 0x11),
              COL(f_total_num, 11, "1", 0x11),
              COL(f_exec_num, 11, "0", 0x11),
              COL(f_backup_type, 4, "0", 0x11)),
        CLASS(tqorm::tqTDirFilter, "t_dir_filter",
              COL(f_dir_filter_id, 20, "", 0xA2),
              COL(f_job_id, 20, "", 0x02),
              COL(f_include, 4, "1", 0x11),
              COL(f_dir_name, 0, "", 0x03)),
        CLASS(tqorm::tqTFileFilter, "t_file_filter",
              COL(f_file_filter_id, 20, "", 0xA2),
              COL(f_job_id, 20, "", 0x02),
              COL(f_include, 4, "1", 0x11),
              COL(f_file_name, 0, "", 0x03)),
        CLASS(tqorm::tqTFileTypeFilter, "t_file_type_filter",
              COL(f_type_filter_id, 20, "", 0xA2),
              COL(f_job_id, 20, "", 0x02),
              COL(f_include, 4, "1", 0x11),
              COL(f_file_type, 20, "", 0x03)),
        CLASS(tqorm::tqTTimeFilter, "t_time_filter",
              COL(f_time_filter_id, 20, "", 0xA2),
              COL(f_job_id, 20, "", 0x02),
              COL(f_include, 4, "1", 0x11),
              COL(f_opt_type, 4, "0", 0x11),
              COL(f_time_unit, 4, "0", 0x11),
              COL(f_time_scope, 11, "1", 0x11),
              COL(f_time_begin, 20, "0", 0x12),
              COL(f_time_end, 20, "0", 0x12)),
        CLASS(tqorm::tqTExecute, "t_execute",
              COL(f_execute_id, 20, "", 0xA2),
              COL(f_account_id, 20, "", 0x02),
              COL(f_user_id, 20, "", 0x02),
              COL(f_type, 20, "", 0x03),
              COL(f_result, 1, "", 0x01),
              COL(f_name, 100, "", 0x03),
              COL(f_begin_time, 20, "", 0x02),
              COL(f_end_time, 20, "", 0x02)),
        CLASS(tqorm::tqTExecuteExport, "t_execute_export",
              COL(f_execute_export_id, 20, "", 0xA2),
              COL(f_execute_id, 20, "", 0x02),
              COL(f_type, 1, "0", 0x11),
              COL(f_exec_body, 50, "", 0x03),
              COL(f_text, 0, "", 0x03),
              COL(f_error_msg, 0, "", 0x03),
              COL(f_error_provider, 50, "", 0x03),
              COL(f_error_id, 4, "0", 0x11),
              COL(f_additional, 0, "", 0x03),
              COL(f_time, 20, "0", 0x12)),
        CLASS(tqorm::tqTExecReport, "t_exec_report",
              COL(f_exec_report_id, 20, "", 0xA2),
              COL(f_execute_id, 20, "", 0x02),
              COL(f_exec_body_name, 50, "", 0x03),
              COL(f_result, 4, "0", 0x11),
              COL(f_type, 50, "", 0x03),
              COL(f_begin_time, 20, "0", 0x12),
              COL(f_end_time, 20, "0", 0x12),
              COL(f_original_size, 20, "0", 0x12),
              COL(f_original_file_num, 20, "0", 0x12),
              COL(f_original_dir_num, 20, "0", 0x12),
              COL(f_finish_size, 20, "0", 0x12),
              COL(f_finish_file_num, 20, "", 0x02),
              COL(f_finish_dir_num, 20, "0", 0x12)),
        CLASS(tqorm::tqTDownloadRecord, "t_download_record",
              COL(f_download_record_id, 20, "", 0xA2),
              COL(f_account_id, 20, "", 0x02),
              COL(f_user_id, 20, "", 0x02),
              COL(f_name, 50, "", 0x03),
              COL(f_file_length, 20, "", 0x02),
              COL(f_download_time, 20, "", 0x02),
              COL(f_url, 100, "", 0x03)),
        CLASS(tqorm::tqTStrategy, "t_strategy",
              COL(f_strategy_id, 20, "", 0xA2),
              COL(f_strategy_group_id, 20, "", 0x02),
              COL(f_media_svr_id, 20, "", 0x02),
              COL(f_strategy_name, 100, "", 0x03),
              COL(f_strategy_type, 100, "", 0x03),
              COL(f_compress, 4, "0", 0x11),
              COL(f_max_connect, 10, "1", 0x11),
              COL(f_inc_duplicates, 10, "0", 0x11),
              COL(f_ent_duplicates, 10, "0", 0x11),
              COL(f_description, 200, "", 0x43),
              COL(f_reserved, 10, "0", 0x11)),
        CLASS(tqorm::tqTStrategyGroup, "t_strategy_group",
              COL(f_strategy_group_id, 20, "", 0xA2),
              COL(f_account_id, 20, "", 0x02),
              COL(f_strategy_group, 100, "", 0x03),
              COL(f_default, 4, "0", 0x11),
              COL(f_description, 200, "", 0x43)),
        CLASS(tqorm::tqTStrategyPlan, "t_strategy_plan",
              COL(f_plan_id, 20, "", 0xA2),
              COL(f_strategy_id, 20, "0", 0x12),
              COL(f_plan_type, 4, "", 0x01),
              COL(f_run_type, 4, "0", 0x11),
              COL(f_repeat_time, 11, "0", 0x11),
              COL(f_repeat_type, 11, "0", 0x11),
              COL(f_duration_time, 11, "0", 0x11),
              COL(f_duration_type, 11, "0", 0x11),
              COL(f_repeat_day, 11, "0", 0x11),
              COL(f_repeat_week, 11, "0", 0x11),
              COL(f_days_of_week, 11, "0", 0x11),
              COL(f_run_months, 11, "0", 0x11),
              COL(f_days_of_month, 20, "0", 0x12),
              COL(f_event_type, 4, "0", 0x11),
              COL(f_total_num, 11, "0", 0x11),
              COL(f_begin_time, 20, "0", 0x12)),
        CLASS(tqorm::tqTUserStrategy, "t_user_strategy",
              COL(f_user_strategy_id, 20, "", 0xA2),
              COL(f_user_id, 20, "", 0x02),
              COL(f_strategy_id, 20, "", 0x02)),
        CLASS(tqorm::tqTStrategyDirFilter, "t_strategy_dir_filter",
              COL(f_dir_filter_id, 20, "", 0xA2),
              COL(f_strategy_id, 20, "", 0x02),
              COL(f_include, 4, "1", 0x11),
              COL(f_dir_name, 50, "", 0x03)),
        CLASS(tqorm::tqTStrategyFileFilter, "t_strategy_file_filter",
              COL(f_file_filter_id, 20, "", 0xA2),
              COL(f_strategy_id, 20, "", 0x02),
              COL(f_include, 4, "1", 0x11),
              COL(f_file_name, 50, "", 0x03)),
        CLASS(tqorm::tqTStrategyFileTypeFilter, "t_strategy_file_type_filter",
              COL(f_type_filter_id, 20, "", 0xA2),
              COL(f_strategy_id, 20, "", 0x02),
              COL(f_include, 4, "1", 0x11),
              COL(f_file_type, 50, "", 0x03)),
        CLASS(tqorm::tqTStrategyTimeFilter, "t_strategy_time_filter",
              COL(f_time_filter_id, 20, "", 0xA2),
              COL(f_strategy_id, 20, "", 0x02),
              COL(f_include, 4, "1", 0x11),
              COL(f_opt_type, 4, "0", 0x11),
              COL(f_time_unit, 4, "0", 0x11),
              COL(f_time_scope, 11, "1", 0x11),
              COL(f_time_begin, 20, "0", 0x12),
              COL(f_time_end, 20, "0", 0x12)),
        CLASS(tqorm::tqTRtJob, "t_rt_job",
              COL(f_rt_job_id, 20, "", 0xA2),
              COL(f_account_id, 20, "0", 0x12),
              COL(f_user_id, 20, "0", 0x12),
              COL(f_rt_job_name, 50, "", 0x03),
              COL(f_rt_job_type, 50, "", 0x03),
              COL(f_status, 4, "0", 0x11),
              COL(f_msgs_save_time, 20, "0", 0x12),
              COL(f_deleted, 4, "0", 0x11)),
        CLASS(tqorm::tqTRtBody, "t_rt_body",
              COL(f_rt_body_id, 20, "", 0xA2),
              COL(f_rt_job_id, 20, "0", 0x12),
              COL(f_status, 4, "0", 0x11),
              COL(f_status_desc, 50, "", 0x03),
              COL(f_execbody_mac, 50, "", 0x03),
              COL(f_deleted, 4, "0", 0x11)),
        CLASS(tqorm::tqTRtPausePeriod, "t_rt_pause_period",
              COL(f_rt_pause_period_id, 20, "", 0xA2),
              COL(f_rt_job_id, 20, "0", 0x12),
              COL(f_begin_time, 20, "0", 0x12),
              COL(f_end_time, 20, "0", 0x12),
              COL(f_type, 20, "0", 0x12),
              COL(f_week_days, 20, "0", 0x12),
              COL(f_month_days, 20, "0", 0x12)),
        CLASS(tqorm::tqTMediaSyncJob, "t_media_sync_job",
              COL(f_media_sync_job_id, 20, "", 0xA2),
              COL(f_rt_job_id, 20, "", 0x02),
              COL(f_source_media_svr_ids, 100, "", 0x03),
              COL(f_dest_media_svr_id, 20, "", 0x02),
              COL(f_retry_num, 20, "0", 0x12),
              COL(f_retry_interval, 20, "0", 0x12),
              COL(f_replace_rule, 4, "0", 0x11),
              COL(f_grayobj_keep_time, 20, "0", 0x12)),
        CLASS(tqorm::tqTMediaSvr, "t_media_svr",
              COL(f_media_svr_id, 20, "", 0xA2),
              COL(f_account_id, 20, "", 0x02),
              COL(f_host_name, 50, "", 0x03),
              COL(f_machine_code, 50, "", 0x03),
              COL(f_lan_ip, 15, "", 0x03),
              COL(f_wan_ip, 15, "", 0x03),
              COL(f_opt_port, 4, "0", 0x11),
              COL(f_svr_port, 4, "0", 0x11),
              COL(f_os_type, 4, "", 0x01),
              COL(f_status, 4, "0", 0x11),
              COL(f_version, 50, "", 0x03),
              COL(f_default, 4, "0", 0x11),
              COL(f_is_cache, 4, "0", 0x11),
              COL(f_type, 10, "0", 0x11)),
        CLASS(tqorm::tqTMedia, "t_media",
              COL(f_media_id, 20, "", 0xA2),
              COL(f_name, 50, "", 0x03),
              COL(f_storage_path, 255, "", 0x03),
              COL(f_option, 10, "0", 0x11),
              COL(f_media_svr_id, 20, "", 0x02),
              COL(f_disk_size, 20, "0", 0x12),
              COL(f_free_size, 20, "0", 0x12),
              COL(f_data_size, 20, "0", 0x12),
              COL(f_last_update_report, 20, "0", 0x12)),
        CLASS(tqorm::tqTBufferSvr, "t_buffer_svr",
              COL(f_buffer_svr_id, 20, "", 0xA2),
              COL(f_media_svr_id, 20, "", 0x02),
              COL(f_account_id, 20, "", 0x02)),
        CLASS(tqorm::tqTRestoreSvr, "t_restore_svr",
              COL(f_restore_svr_id, 20, "", 0xA2),
              COL(f_host_name, 100, "", 0x03),
              COL(f_machine_code, 100, "", 0x03),
              COL(f_lan_ip, 15, "", 0x03),
              COL(f_wan_ip, 15, "", 0x03),
              COL(f_port, 4, "", 0x01),
              COL(f_os_type, 4, "", 0x01),
              COL(f_status, 1, "", 0x01),
              COL(f_version, 100, "", 0x03),
              COL(f_default, 4, "0", 0x11),
              COL(f_reserved, 11, "0", 0x11)),
        CLASS(tqorm::tqTTapeLibraryInfo, "t_tape_library_info",
              COL(f_lib_id, 20, "", 0xA2),
              COL(f_lib_vtl, 4, "0", 0x11),
              COL(f_lib_dev_ip, 15, "", 0x03),
              COL(f_lib_chg_time, 20, "", 0x02),
              COL(f_lib_dev_name, 100, "", 0x03),
              COL(f_lib_changer, 100, "", 0x03),
              COL(f_lib_product_id, 100, "", 0x03),
              COL(f_lib_type, 10, "", 0x01),
              COL(f_lib_vendor, 100, "", 0x03),
              COL(f_lib_drive_no, 10, "", 0x01),
              COL(f_lib_slot_no, 10, "", 0x01),
              COL(f_lib_reserve, 10, "0", 0x51)),
        CLASS(tqorm::tqTTapeDrive, "t_tape_drive",
              COL(f_drive_id, 20, "", 0xA2),
              COL(f_lib_product_id, 100, "", 0x03),
              COL(f_drive_path, 100, "", 0x03),
              COL(f_drive_libid, 10, "", 0x41),
              COL(f_slot_libid, 10, "", 0x41),
              COL(f_drive_worm, 4, "1", 0x11),
              COL(f_drive_reserve, 10, "", 0x41)),
        CLASS(tqorm::tqTTapeSlot, "t_tape_slot",
              COL(f_slot_id, 20, "", 0xA2),
              COL(f_lib_product_id, 100, "", 0x03),
              COL(f_slot_libid, 10, "", 0x01),
              COL(f_set_name, 100, "", 0x43),
              COL(f_slot_has_tape, 4, "", 0x01),
              COL(f_slot_iodoor, 4, "", 0x01),
              COL(f_slot_barcode, 100, "", 0x43),
              COL(f_tape_guid, 100, "", 0x43),
              COL(f_slot_reserve, 10, "", 0x41)),
        CLASS(tqorm::tqTTapeSet, "t_tape_set",
              COL(f_set_id, 20, "", 0xA2),
              COL(f_set_name, 100, "", 0x03),
              COL(f_set_prefix, 50, "", 0x03),
              COL(f_client_ip, 15, "", 0x03),
              COL(f_lib_product_id, 100, "", 0x03),
              COL(f_set_create_time, 20, "", 0x02),
              COL(f_set_modify_time, 20, "", 0x02),
              COL(f_set_appe_limit, 20, "", 0x02),
              COL(f_set_ovwrite_limit, 20, "", 0x02),
              COL(f_set_block_size, 10, "", 0x01),
              COL(f_set_reserve, 10, "", 0x41)),
        DB_ONLY_CLASS(tqorm::tqTTapeInfo, "t_tape_info",
              COL(f_tape_id, 20, "", 0xA2),
              COL(f_tape_worm, 4, "0", 0x11),
              COL(f_tape_erased, 4, "", 0x01),
              COL(f_tape_dirty, 4, "", 0x01),
              COL(f_tape_first_write, 20, "", 0x02),
              COL(f_tape_last_write, 20, "", 0x02),
              COL(f_tape_capacity, 20, "", 0x42),
              COL(f_tape_used, 20, "", 0x42),
              COL(f_tape_blksize, 10, "", 0x41),
              COL(f_tape_guid, 100, "", 0x03),
              COL(f_tape_next_guid, 100, "", 0x43),
              COL(f_tape_prev_guid, 100, "", 0x43),
              COL(f_tape_reserve, 10, "", 0x41)),
        CLASS(tqorm::tqTTapeJob, "t_tape_job",
              COL(f_tape_job_id, 20, "", 0xA2),
              COL(f_job_id, 20, "", 0x02),
              COL(f_tape_set_id, 20, "", 0x02),
              COL(f_tape_job_name, 100, "", 0x03),
              COL(f_tape_job_baktype, 4, "0", 0x11),
              COL(f_tape_job_deleted, 4, "1", 0x11),
              COL(f_sources, 512, "", 0x43)),
    };
    // Callers keep references into this vector, so it must never be changed after it is built.
    return classes;
}

#undef COL
#undef DB_ONLY_CLASS
#undef CLASS

// Linear search comparing the std::string with each const char* name. For example, "t_jobs"
// matches nothing and throws with the message "no expected class for t_jobs".
const ExpectedClass& expectedClass(const std::string& table) {
    for (const ExpectedClass& c : expectedClasses()) {
        if (table == c.table) return c;
    }
    // Throwing instead of returning a sentinel means a misspelled table name in a test stops that
    // test at once.
    throw std::out_of_range("no expected class for " + table);
}

// Returns the position of the column in `columns`, which is also its position in what members()
// returns. For example, "f_file_dup_num" in t_job_cdp comes after f_job_cdp_id, f_job_id,
// f_tp_interval_hour and f_tp_interval_minute, so the result is 4.
std::size_t columnIndex(const ExpectedClass& tableClass, const std::string& column) {
    for (std::size_t k = 0; k < tableClass.columns.size(); ++k) {
        if (column == tableClass.columns[k].name) return k;
    }
    // The message names both the column and the table, so a typo in either one shows up in the
    // test output.
    throw std::out_of_range(std::string("no column ") + column + " in " + tableClass.table);
}

}  // namespace catalogue2
