// The report manager's iSCSI records: the sample history of the targets
// (t_iscsi) and their current figures (t_iscsi_info).
#include <vector>

#include "core/column_text.h"
#include "core/queries.h"
#include "corra/date.h"
#include "corra/number.h"
#include "history/report_manager.h"
#include "relmap/relmap.h"
#include "schema/report_tables.h"

namespace {

using cpp::lang::String;

// Raised by every failure of the five upkeep operations below, whether a statement fails or a new
// name is too long for its column.
const char16_t kUpkeepError[] = u"IDS_GET_MEDIA_INC_SPACE_REPORT_ERROR";
// Raised by the two add operations for a text longer than its column, checked before any member is
// set.
const char16_t kTextTooLong[] = u"IDS_ISCSI_TEXT_TOO_LONG";

}  // namespace

void tqReportDBManager::addISCSISpaceReport(cpp::lang::String& name, int64_t total, int64_t used, int64_t free,
                                            const cpp::lang::String& serverIp,
                                            const cpp::lang::String& serverPort,
                                            const cpp::lang::String& targetName) {
    // Parsed before the lengths are checked, so a port that is not a decimal int32 stops the call
    // first.
    const int32_t port = cpp::lang::Int::getValue(serverPort);
    tqorm::tqTIscsi sample(_database);
    // All three texts are checked in one call; the port is stored as a number and needs no length
    // check.
    tqRequireFits({{name, sample.f_iscsi_name},
                   {serverIp, sample.f_iscsi_serverip},
                   {targetName, sample.f_iscsi_targetname}},
                  kTextTooLong);
    sample.f_iscsi_name.setValue(name);
    sample.f_iscsi_totalspace.setValue(total);
    sample.f_iscsi_usedspace.setValue(used);
    sample.f_iscsi_freespace.setValue(free);
    sample.f_time.setValue(cpp::global::Date::getCurrentTime());
    sample.f_iscsi_serverip.setValue(serverIp);
    sample.f_iscsi_serverport.setValue(port);
    sample.f_iscsi_targetname.setValue(targetName);
    // Not wrapped in tqStep, so a failing insert reaches the caller as the mapping layer's
    // exception.
    sample.insert();
}

void tqReportDBManager::addISCSISpaceInfo(int64_t total, int64_t used, int64_t free,
                                          const cpp::lang::String& targetName) {
    tqorm::tqTIscsiInfo info(_database);
    // The target name is this table's only text, so it is the only length checked.
    tqRequireFits(targetName, info.f_iscsi_targetname, kTextTooLong);
    info.f_iscsi_targetname.setValue(targetName);
    info.f_iscsi_totalspace.setValue(total);
    info.f_iscsi_usedspace.setValue(used);
    info.f_iscsi_freespace.setValue(free);
    info.f_time.setValue(cpp::global::Date::getCurrentTime());
    info.insert();
}

void tqReportDBManager::updateISCSIInfo(const cpp::lang::String& oldTargetName,
                                        const cpp::lang::String& newTargetName) {
    // An unbound row that only carries the new name and names the columns; tqUpdateWhere runs the
    // statement on _database.
    tqorm::tqTIscsiInfo info;
    // Checked outside tqStep, so a name that is too long raises kUpkeepError with no statement
    // sent.
    tqRequireFits(newTargetName, info.f_iscsi_targetname, kUpkeepError);
    info.f_iscsi_targetname.setValue(newTargetName);
    tqStep(kUpkeepError, tqCause::dropped, [&] {
        // Only the listed column is written, in every row with the old name; no matching row is no
        // error.
        tqUpdateWhere(_database, info, {&info.f_iscsi_targetname}, info.f_iscsi_targetname == oldTargetName);
    });
}

void tqReportDBManager::updateISCSIInfo(int64_t total, int64_t used, int64_t free,
                                        const cpp::lang::String& targetName) {
    // The target name is only compared, so it gets no length check; f_time is left out of the
    // written columns and keeps its value.
    tqorm::tqTIscsiInfo info;
    info.f_iscsi_totalspace.setValue(total);
    info.f_iscsi_usedspace.setValue(used);
    info.f_iscsi_freespace.setValue(free);
    tqStep(kUpkeepError, tqCause::dropped, [&] {
        tqUpdateWhere(_database, info, {&info.f_iscsi_totalspace, &info.f_iscsi_usedspace, &info.f_iscsi_freespace},
                      info.f_iscsi_targetname == targetName);
    });
}

void tqReportDBManager::removeISCSIInfo(const cpp::lang::String& targetName) {
    const tqorm::tqTIscsiInfo info;
    tqStep(kUpkeepError, tqCause::dropped,
           [&] { tqDeleteWhere(_database, info, info.f_iscsi_targetname == targetName); });
}

void tqReportDBManager::updateISCSISpaceInfo(const cpp::lang::String& oldTargetName,
                                             const cpp::lang::String& newTargetName) {
    tqorm::tqTIscsi sample;
    tqRequireFits(newTargetName, sample.f_iscsi_targetname, kUpkeepError);
    sample.f_iscsi_targetname.setValue(newTargetName);
    tqStep(kUpkeepError, tqCause::dropped, [&] {
        // One statement renames every sample at once, so no sample is left under the old name.
        tqUpdateWhere(_database, sample, {&sample.f_iscsi_targetname}, sample.f_iscsi_targetname == oldTargetName);
    });
}

void tqReportDBManager::removeISCSISpaceInfo(const cpp::lang::String& targetName) {
    const tqorm::tqTIscsi sample;
    tqStep(kUpkeepError, tqCause::dropped,
           [&] { tqDeleteWhere(_database, sample, sample.f_iscsi_targetname == targetName); });
}
