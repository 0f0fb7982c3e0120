// The report manager's iSCSI records: the sample history of the targets
// (t_iscsi) and their current figures (t_iscsi_info).
#include <vector>

#include "core/column_text.h"
#include "core/library.h"
#include "corra/date.h"
#include "corra/number.h"
#include "history/report_manager.h"
#include "relmap/relmap.h"
#include "schema/report_tables.h"

namespace {

using cpp::lang::String;

const char16_t kUpkeepError[] = u"IDS_GET_MEDIA_INC_SPACE_REPORT_ERROR";
const char16_t kTextTooLong[] = u"IDS_ISCSI_TEXT_TOO_LONG";

// Runs one update or delete over the rows of `target` whose target name
// column `targetColumn` equals `targetName`; a failure raises the upkeep
// error.
void runForTarget(tqorm::tqDatabase* db, tqorm::tqSQL& statement, const tqorm::tqTable& target,
                  const tqorm::tqField& targetColumn, const String& targetName) {
    try {
        statement.addSource(target);
        statement.condition = tqorm::tqRawExpr(targetColumn == targetName);
        db->execute(statement);
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(kUpkeepError);
    }
}

}  // namespace

void tqReportDBManager::addISCSISpaceReport(cpp::lang::String& name, int64_t total, int64_t used, int64_t free,
                                            const cpp::lang::String& serverIp,
                                            const cpp::lang::String& serverPort,
                                            const cpp::lang::String& targetName) {
    const int32_t port = cpp::lang::Int::getValue(serverPort);
    tqorm::tqTIscsi sample(_database);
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
    sample.insert();
}

void tqReportDBManager::addISCSISpaceInfo(int64_t total, int64_t used, int64_t free,
                                          const cpp::lang::String& targetName) {
    tqorm::tqTIscsiInfo info(_database);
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
    tqorm::tqTIscsiInfo info;
    tqRequireFits(newTargetName, info.f_iscsi_targetname, kUpkeepError);
    tqorm::tqUpdate update;
    info.f_iscsi_targetname.setValue(newTargetName);
    update.fields.push_back(&info.f_iscsi_targetname);
    runForTarget(_database, update, info, info.f_iscsi_targetname, oldTargetName);
}

void tqReportDBManager::updateISCSIInfo(int64_t total, int64_t used, int64_t free,
                                        const cpp::lang::String& targetName) {
    tqorm::tqTIscsiInfo info;
    tqorm::tqUpdate update;
    info.f_iscsi_totalspace.setValue(total);
    info.f_iscsi_usedspace.setValue(used);
    info.f_iscsi_freespace.setValue(free);
    update.fields.push_back(&info.f_iscsi_totalspace);
    update.fields.push_back(&info.f_iscsi_usedspace);
    update.fields.push_back(&info.f_iscsi_freespace);
    runForTarget(_database, update, info, info.f_iscsi_targetname, targetName);
}

void tqReportDBManager::removeISCSIInfo(const cpp::lang::String& targetName) {
    tqorm::tqTIscsiInfo info;
    tqorm::tqDelete remove;
    runForTarget(_database, remove, info, info.f_iscsi_targetname, targetName);
}

void tqReportDBManager::updateISCSISpaceInfo(const cpp::lang::String& oldTargetName,
                                             const cpp::lang::String& newTargetName) {
    tqorm::tqTIscsi sample;
    tqRequireFits(newTargetName, sample.f_iscsi_targetname, kUpkeepError);
    tqorm::tqUpdate update;
    sample.f_iscsi_targetname.setValue(newTargetName);
    update.fields.push_back(&sample.f_iscsi_targetname);
    runForTarget(_database, update, sample, sample.f_iscsi_targetname, oldTargetName);
}

void tqReportDBManager::removeISCSISpaceInfo(const cpp::lang::String& targetName) {
    tqorm::tqTIscsi sample;
    tqorm::tqDelete remove;
    runForTarget(_database, remove, sample, sample.f_iscsi_targetname, targetName);
}
