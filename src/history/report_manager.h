// Space, iSCSI and energy statistics, and the report series built from them.
//
// Space samples live in t_report_data, one row per sample or per day, told
// apart by f_data_type (the REPORT_DATA_* kinds below) and named by
// f_data_name (a medium's or an account's name). iSCSI targets have a
// sample history (t_iscsi, found by target name) and their current figures
// (t_iscsi_info, one row per target); the two tables are independent.
// Sizes are stored as the caller gives them; times are date ticks.
//
// Calendar days are local days (cpp::global::Date's calendar fields).
//
// Unless an operation says otherwise, the errors it raises are the
// library's errors for a message key (tqCatalogueError: the catalogue text,
// NO_MAPPED_ERROR_ID, no cause but a lost lock conflict: core/step_errors.h,
// tqCause::dropped); "passed on" means the mapping layer's
// tqorm::tqORMException reaches the caller as raised.
#pragma once

#include <cstdint>

#include "core/manager_frame.h"
#include "corra/string.h"
#include "records/log_records.h"

// f_data_type of t_report_data.
constexpr int64_t REPORT_DATA_MEDIA_SPACE = 1;      // a medium's space, stamped now
constexpr int64_t REPORT_DATA_ENT_SPACE = 2;        // an account's used space, stamped now
constexpr int64_t REPORT_DATA_MEDIA_INC_SPACE = 3;  // a medium's space, one row per day
constexpr int64_t REPORT_DATA_ENT_INC_SPACE = 4;    // an account's used space at a given time

class tqReportDBManager {
    TQ_MANAGER_FRAME(tqReportDBManager);

    // ------------------------------------------------------ space samples

    // One row each, every call a new row. A failing insert, or a name
    // longer than its 50 characters (refused before the insert), raises the
    // key beside each; the energy sample's failure passes on.
    // REPORT_DATA_MEDIA_SPACE: used, capacity, now. "IDS_ADD_MEDIA_SPACE_REPORT_FAILED"
    void addMediaSpaceReport(const cpp::lang::String& name, int64_t used, int64_t capacity);
    // REPORT_DATA_ENT_SPACE: used, now. "IDS_ADD_ENT_SPACE_REPORT_FAILED"
    void addEnterpriseSpaceReport(const cpp::lang::String& name, int64_t used);
    // REPORT_DATA_ENT_INC_SPACE: used, `time`. "IDS_ADD_ENT_INC_SPACE_REPORT_FAILED"
    void addEnterpriseIncSpaceReport(const cpp::lang::String& name, int64_t used, int64_t time);
    // A t_energy_report row of device `deviceId`, stamped now.
    void addEnergyRecord(int64_t deviceId, int64_t currentEnergy, int64_t maximumEnergy);

    // Keeps the day series of the medium `mediaId` (REPORT_DATA_MEDIA_INC_SPACE
    // rows named after the medium), one row per local day, with a sample of
    // `used` and `capacity` taken at `time`. Where it stands is the medium's
    // f_last_update_report (L), which only tqMediaDBManager::updateMediaInfo
    // moves; this operation never writes t_media.
    //  - L is 0 (no report yet): a row with the sample.
    //  - The sample is on L's day: the row of that day takes the sample's
    //    values and time (the day's latest row when it has several); a day
    //    without a row gets one with the sample.
    //  - The sample is n >= 1 days after L's day (across a change of year
    //    too): the n - 1 days between get a row each with the medium's stored
    //    f_data_size and f_disk_size, at L's time of day; then the sample's
    //    own row. All or nothing.
    //  - The sample is on a day before L's: nothing is stored, nothing raised.
    // No such medium, or a failing read of it, raises "IDS_MEDIA_NOT_EXISTS";
    // a failing insert "IDS_ADD_MEDIA_INC_SPACE_REPORT_FAILED" and a failing
    // update of the day's row "IDS_UPDATE_MEDIA_INC_SPACE_DATA_FAILED", each
    // with nothing stored; a failing look-up of the day's row, or a failing
    // insert of a same-day row, passes on.
    void addMediaIncSpaceReport(int64_t mediaId, int64_t used, int64_t capacity, int64_t time);
    // The same for the medium named `mediaName` (tqGetMediaId: the lowest id
    // of that name); a name without a medium raises what tqGetMediaId raises
    // ("IDS_FIND_MEDIA_ERROR") and stores nothing.
    void addMediaIncSpaceReportForName(const cpp::lang::String& mediaName, int64_t used, int64_t capacity,
                                       int64_t time);

    // --------------------------------------------------- iSCSI space records

    // A t_iscsi sample: name, total, used, free, now, server address, port
    // (`serverPort` as a decimal int32; anything else raises
    // cpp::lang::FormatException before anything is written) and target
    // name. `name` is not changed. A text longer than its column raises
    // "IDS_ISCSI_TEXT_TOO_LONG" before anything is written; a failing insert
    // passes on.
    void addISCSISpaceReport(cpp::lang::String& name, int64_t total, int64_t used, int64_t free,
                             const cpp::lang::String& serverIp, const cpp::lang::String& serverPort,
                             const cpp::lang::String& targetName);
    // The t_iscsi_info row of a new target: its figures, stamped now. A
    // target that has a row already breaks the key; a target name longer
    // than its column raises "IDS_ISCSI_TEXT_TOO_LONG", writing nothing; a
    // failing insert passes on.
    void addISCSISpaceInfo(int64_t total, int64_t used, int64_t free, const cpp::lang::String& targetName);

    // The upkeep of one target by name, one statement each; a name without
    // rows touches nothing and raises nothing. A failing statement raises
    // "IDS_GET_MEDIA_INC_SPACE_REPORT_ERROR" (every one of them), as does a
    // new name longer than its column, before the statement.
    // t_iscsi_info: renames the target.
    void updateISCSIInfo(const cpp::lang::String& oldTargetName, const cpp::lang::String& newTargetName);
    // t_iscsi_info: stores the target's figures; its f_time stays.
    void updateISCSIInfo(int64_t total, int64_t used, int64_t free, const cpp::lang::String& targetName);
    // t_iscsi_info: deletes the target's row; its samples stay.
    void removeISCSIInfo(const cpp::lang::String& targetName);
    // t_iscsi: renames the target in every sample, so its history follows it.
    void updateISCSISpaceInfo(const cpp::lang::String& oldTargetName, const cpp::lang::String& newTargetName);
    // t_iscsi: deletes every sample of the target; its t_iscsi_info row stays.
    void removeISCSISpaceInfo(const cpp::lang::String& targetName);

    // -------------------------------------------------------- report queries
    //
    // Each query appends its series to report.series (never clears it) and
    // touches no other member of the report. Series over time are in time
    // order (rows of the same time in the order stored); the other lists in
    // key order. Day labels are the local day of the month ("1" to "31").
    // A failing select raises the key named beside each and appends
    // nothing.

    // One series named `mediaName`: per REPORT_DATA_MEDIA_INC_SPACE row of
    // the medium with from < time < to, (day, "usedSpace", used).
    // "IDS_GET_MEDIA_INC_SPACE_REPORT_ERROR"
    void getMediaIncSpaceReport(int64_t from, int64_t to, const cpp::lang::String& mediaName,
                                tqReportinfo& report);
    // The same over REPORT_DATA_ENT_INC_SPACE rows of the account.
    // "IDS_GET_ENT_INC_SPACE_REPORT_ERROR"
    void getEntIncSpaceReport(int64_t from, int64_t to, const cpp::lang::String& accountName,
                              tqReportinfo& report);
    // One series named with the text of "IDS_ENT_USED_SPACE_REPORT": per
    // account other than "enterprise" (every one, whichever account asks),
    // (account name, "usedSpace", f_use_space). The account `accountId` must
    // exist: otherwise tqGetAccountName's "IDS_FIND_ACCOUNT_ERROR" and
    // nothing appended. "IDS_GET_ENT_SPACE_REPORT_ERROR"
    void getEntSpaceReport(int64_t accountId, tqReportinfo& report);
    // One series per medium of every server, named after it: ("",
    // "usedspace", f_data_size), ("", "totalspace", f_disk_size).
    // "IDS_GET_MEDIA_SPACE_REPORT_ERROR"
    void getMediaSpaceReport(tqReportinfo& report);
    // One series per t_iscsi sample (so several of one name), named with
    // its f_iscsi_name: ("", "usedspace", used), ("", "totalspace", total),
    // both in whole GiB (1073741824 bytes, truncated toward zero).
    // "IDS_GET_MEDIA_SPACE_REPORT_ERROR"
    void getISCSISpaceReport(tqReportinfo& report);
    // One series named `targetName` over the target's samples with
    // from <= time < to: (day, "usedSpace", used) for the first sample and
    // for each sample whose used space differs from the one before it.
    // `unused1` and `unused2` are not read.
    // "IDS_GET_MEDIA_INC_SPACE_REPORT_ERROR"
    void getISCSIIncSpaceReport(int64_t from, int64_t to, const cpp::lang::String& targetName,
                                const cpp::lang::String& unused1, const cpp::lang::String& unused2,
                                tqReportinfo& report);
    // One series named `targetName`: per sample of the target, three values
    // labelled as their keys, "totalSpace", "usedSpace", "freeSpace".
    // "IDS_GET_MEDIA_INC_SPACE_REPORT_ERROR"
    void getISCSISpaceInfo(const cpp::lang::String& targetName, tqReportinfo& report);
    // One series per t_iscsi_info row, named after its target, with the
    // same three values. "IDS_GET_MEDIA_INC_SPACE_REPORT_ERROR"
    void getISCSISpaceAllInfo(tqReportinfo& report);
};
