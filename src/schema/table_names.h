// The names of the management database's tables.
//
// Each name is written once, in KELVO_TABLE_NAMES; from that one list come
// the text constants the table classes and managers use (kTAccount for
// "t_account", kTClientClusterBind for "t_client_cluster_bind": kT plus the
// name after "t_" in CamelCase) and the plain array kTableNames.
//
// The constants have internal linkage on purpose: every unit that includes
// this header builds its own copies, in list order, while its other static
// objects are initialised, so a unit never reads a constant of another unit
// that may not be built yet.
#pragma once

#include <cstddef>

#include "corra/string.h"

// NAME(identifier, table name), in the order of the table list.
#define KELVO_TABLE_NAMES(NAME)                                  \
    NAME(kTAccount, t_account)                                   \
    NAME(kTBufferSvr, t_buffer_svr)                              \
    NAME(kTCleanSetting, t_clean_setting)                        \
    NAME(kTClient, t_client)                                     \
    NAME(kTClientGroup, t_client_group)                          \
    NAME(kTClientClusterBind, t_client_cluster_bind)             \
    NAME(kTConsoleSvr, t_console_svr)                            \
    NAME(kTDataSource, t_data_source)                            \
    NAME(kTDirFilter, t_dir_filter)                              \
    NAME(kTDomain, t_domain)                                     \
    NAME(kTDownloadRecord, t_download_record)                    \
    NAME(kTEventPlan, t_event_plan)                              \
    NAME(kTExecReport, t_exec_report)                            \
    NAME(kTExecute, t_execute)                                   \
    NAME(kTExecuteExport, t_execute_export)                      \
    NAME(kTFileFilter, t_file_filter)                            \
    NAME(kTFileTypeFilter, t_file_type_filter)                   \
    NAME(kTFuncCode, t_func_code)                                \
    NAME(kTIscsi, t_iscsi)                                       \
    NAME(kTIscsiInfo, t_iscsi_info)                              \
    NAME(kTJob, t_job)                                           \
    NAME(kTJobCdp, t_job_cdp)                                    \
    NAME(kTJobGroup, t_job_group)                                \
    NAME(kTJobClients, t_job_clients)                            \
    NAME(kTJobOracle, t_job_oracle)                              \
    NAME(kTLog, t_log)                                           \
    NAME(kTMedia, t_media)                                       \
    NAME(kTMediaSvr, t_media_svr)                                \
    NAME(kTMediaSyncJob, t_media_sync_job)                       \
    NAME(kTNasDevice, t_nas_device)                              \
    NAME(kTReportData, t_report_data)                            \
    NAME(kTRestoreSvr, t_restore_svr)                            \
    NAME(kTRtBody, t_rt_body)                                    \
    NAME(kTRtJob, t_rt_job)                                      \
    NAME(kTRtPausePeriod, t_rt_pause_period)                     \
    NAME(kTSpeed, t_speed)                                       \
    NAME(kTTimeFilter, t_time_filter)                            \
    NAME(kTUser, t_user)                                         \
    NAME(kTUserClient, t_user_client)                            \
    NAME(kTUserGroup, t_user_group)                              \
    NAME(kTStrategy, t_strategy)                                 \
    NAME(kTStrategyDirFilter, t_strategy_dir_filter)             \
    NAME(kTStrategyFileFilter, t_strategy_file_filter)           \
    NAME(kTStrategyFileTypeFilter, t_strategy_file_type_filter)  \
    NAME(kTStrategyTimeFilter, t_strategy_time_filter)           \
    NAME(kTStrategyGroup, t_strategy_group)                      \
    NAME(kTStrategyPlan, t_strategy_plan)                        \
    NAME(kTTapeDrive, t_tape_drive)                              \
    NAME(kTTapeInfo, t_tape_info)                                \
    NAME(kTTapeJob, t_tape_job)                                  \
    NAME(kTTapeLibraryInfo, t_tape_library_info)                 \
    NAME(kTTapeSet, t_tape_set)                                  \
    NAME(kTTapeSlot, t_tape_slot)                                \
    NAME(kTUsbKey, t_usb_key)                                    \
    NAME(kTUserStrategy, t_user_strategy)                        \
    NAME(kTMailNotify, t_mail_notify)                            \
    NAME(kTEnergyReport, t_energy_report)                        \
    NAME(kTPackage, t_package)                                   \
    NAME(kTUpdateConfigure, t_update_configure)                  \
    NAME(kTUpdateLog, t_update_log)                              \
    NAME(kTForbidExecPeriod, t_forbid_exec_period)               \
    NAME(kTUserShareList, t_user_share_list)                     \
    NAME(kTGroupShareList, t_group_share_list)

#define KELVO_TABLE_NAME_CONSTANT(identifier, name) \
    static const cpp::lang::String identifier(u"" #name);
KELVO_TABLE_NAMES(KELVO_TABLE_NAME_CONSTANT)
#undef KELVO_TABLE_NAME_CONSTANT

// The same names as plain texts, in the same order.
#define KELVO_TABLE_NAME_TEXT(identifier, name) u"" #name,
static constexpr const char16_t* kTableNames[] = {KELVO_TABLE_NAMES(KELVO_TABLE_NAME_TEXT)};
#undef KELVO_TABLE_NAME_TEXT

static constexpr std::size_t kTableCount = sizeof(kTableNames) / sizeof(kTableNames[0]);
