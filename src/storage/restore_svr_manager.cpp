// Restore servers: registration, status, reads and the choice of one.
#include "storage/restore_svr_manager.h"

#include <vector>

#include "core/column_text.h"
#include "core/library.h"
#include "corra/diagnostics.h"
#include "relmap/relmap.h"
#include "schema/restore_svr_tables.h"
#include "storage/media_manager.h"

TQ_MANAGER_FRAME_DEFINE(tqRestoreSvrDBManager)

namespace {

using cpp::lang::String;

// Rows with this id belong to no machine the console lists.
const int64_t kUnlistedRestoreSvrId = -100000000;

// The columns a whole record is read from, in the order recordOf reads them.
void addRecordColumns(tqorm::tqSelect& select, tqorm::tqTRestoreSvr& svr) {
    for (tqorm::tqField* column : {&svr.f_restore_svr_id, &svr.f_host_name, &svr.f_machine_code, &svr.f_lan_ip,
                                   &svr.f_wan_ip, &svr.f_port, &svr.f_os_type, &svr.f_status, &svr.f_version,
                                   &svr.f_default}) {
        select.fields.push_back(column);
    }
}

tqRestoreSvrInfo recordOf(const tqorm::tqRecord& row) {
    tqRestoreSvrInfo info;
    info.id = row.toInt64(0);
    info.hostName = row.toString(1);
    info.machineCode = row.toString(2);
    info.lanIp = row.toString(3);
    info.wanIp = row.toString(4);
    info.port = row.toInt(5);
    info.osType = row.toInt(6);
    info.status = row.toInt(7);
    info.version = row.toString(8);
    info.isDefault = row.toBool(9);
    return info;
}

// The first restore server (lowest id) that `condition` holds for, into
// `info`; false, and `info` unchanged, when there is none. A failing select
// raises its tqORMException.
bool firstServer(tqorm::tqDatabase* db, tqorm::tqTRestoreSvr& svr, const tqorm::tqRawExpr& condition,
                 tqRestoreSvrInfo& info) {
    tqorm::tqSelect select;
    select.addSource(svr);
    addRecordColumns(select, svr);
    select.condition = condition;
    select.orderBy.emplace_back(true, &svr.f_restore_svr_id);
    select.limit = 1;
    std::vector<tqorm::tqRecord> rows;
    db->execute(select, &rows);
    if (rows.empty()) return false;
    info = recordOf(rows.front());
    return true;
}

bool firstWithMachineCode(tqorm::tqDatabase* db, const String& machineCode, tqRestoreSvrInfo& info) {
    tqorm::tqTRestoreSvr svr;
    return firstServer(db, svr, tqorm::tqRawExpr(svr.f_machine_code == machineCode), info);
}

bool firstOnline(tqorm::tqDatabase* db, tqRestoreSvrInfo& info) {
    tqorm::tqTRestoreSvr svr;
    return firstServer(db, svr, tqorm::tqRawExpr(svr.f_status == String::toString(SVR_STATUS_ONLINE)), info);
}

bool firstDefault(tqorm::tqDatabase* db, tqRestoreSvrInfo& info) {
    tqorm::tqTRestoreSvr svr;
    return firstServer(db, svr, tqorm::tqRawExpr(svr.f_default == u"1"), info);
}

// One update of t_restore_svr writing `column` on the rows `condition` holds
// for; a failing update raises the error for `key`.
void writeColumn(tqorm::tqDatabase* db, tqorm::tqTRestoreSvr& svr, tqorm::tqField& column, int32_t value,
                 const tqorm::tqRawExpr& condition, const char16_t* key) {
    tqorm::tqUpdate update;
    update.addSource(svr);
    column.setValue(value);
    update.fields.push_back(&column);
    update.condition = condition;
    try {
        db->execute(update);
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(key);
    }
}

// The choice of a restore server goes on after a failed step; the failure
// stays visible in the system log.
void logSkippedChoice(const char16_t* step, const cpp::lang::Exception& e) {
    cpp::diagnostics::SystemLog::getInstance()->log(
        cpp::diagnostics::SystemLog::LOG_WARNING,
        u"Choosing a restore server: %s failed; trying the next choice. [Error: %s]", step, e.toString());
}

}  // namespace

// --- Status and default marking ---

void tqRestoreSvrDBManager::setAllSvrsOffLine() {
    tqorm::tqTRestoreSvr svr;
    writeColumn(_database, svr, svr.f_status, SVR_STATUS_OFFLINE, tqorm::tqRawExpr(),
                u"IDS_REFRESH_RESTORE_SVR_STATUS_ERROR");
}

void tqRestoreSvrDBManager::setSpecifiedSvrOffLine(const cpp::lang::String& machineCode) {
    tqorm::tqTRestoreSvr svr;
    writeColumn(_database, svr, svr.f_status, SVR_STATUS_OFFLINE, tqorm::tqRawExpr(svr.f_machine_code == machineCode),
                u"IDS_REFRESH_RESTORE_SVR_STATUS_ERROR");
}

void tqRestoreSvrDBManager::setDefaultRestoreSvr(const cpp::lang::String& machineCode) {
    tqorm::tqTRestoreSvr svr;
    writeColumn(_database, svr, svr.f_default, 1, tqorm::tqRawExpr(svr.f_machine_code == machineCode),
                u"IDS_SET_DEFAULT_RESTORE_SVR_STATUS_ERROR");
}

// --- Registration ---

bool tqRestoreSvrDBManager::addRestoreSvrInfo(const cpp::lang::String& machineCode, const cpp::lang::String& hostName,
                                              const cpp::lang::String& lanIp, const cpp::lang::String& wanIp,
                                              int32_t port, cpp::system::OSVersion osType,
                                              const cpp::lang::String& version) {
    tqorm::tqTRestoreSvr known;
    tqRequireFits({{machineCode, known.f_machine_code},
                   {hostName, known.f_host_name},
                   {lanIp, known.f_lan_ip},
                   {wanIp, known.f_wan_ip},
                   {version, known.f_version}},
                  u"IDS_RESTORE_SVR_TEXT_TOO_LONG");
    tqorm::tqSelect select;
    select.addSource(known);
    select.fields.push_back(&known.f_restore_svr_id);
    select.condition = tqorm::tqRawExpr(known.f_machine_code == machineCode);
    select.orderBy.emplace_back(true, &known.f_restore_svr_id);
    select.limit = 1;
    std::vector<tqorm::tqRecord> rows;
    _database->execute(select, &rows);

    // The row is written by its key: only the reported columns change, so
    // the default mark (and whatever else another writer changed) stays.
    tqorm::tqTRestoreSvr svr(_database);
    const bool isNew = rows.empty();
    if (!isNew) svr.f_restore_svr_id.setValue(rows.front().toInt64(0));
    svr.f_host_name.setValue(hostName);
    svr.f_machine_code.setValue(machineCode);
    svr.f_lan_ip.setValue(lanIp);
    svr.f_wan_ip.setValue(wanIp);
    svr.f_port.setValue(port);
    svr.f_os_type.setValue(static_cast<int32_t>(osType));
    svr.f_status.setValue(SVR_STATUS_ONLINE);
    svr.f_version.setValue(version);
    if (isNew) {
        svr.insert();
    } else {
        svr.update();
    }
    return isNew;
}

// --- Reads ---

void tqRestoreSvrDBManager::getRestoreSvrInfo(int64_t id, tqRestoreSvrInfo& info) {
    tqorm::tqTRestoreSvr svr;
    tqRestoreSvrInfo found;
    if (!firstServer(_database, svr, tqorm::tqRawExpr(svr.f_restore_svr_id == String::toString(id)), found)) {
        throw tqCatalogueError(u"IDS_SPECAIL_ID_RESTORE_SVR_NOT_EXIST");
    }
    info = found;
    info.id = id;
}

void tqRestoreSvrDBManager::getRestoreSvrInfo(const cpp::lang::String& machineCode, tqRestoreSvrInfo& info) {
    if (!firstWithMachineCode(_database, machineCode, info)) {
        throw tqCatalogueError(u"IDS_SPECAIL_MAC_RESTORE_SVR_NOT_EXIST");
    }
}

void tqRestoreSvrDBManager::getDefaultRestoreSvr(tqRestoreSvrInfo& info) {
    if (!firstDefault(_database, info)) throw tqCatalogueError(u"IDS_DEFAULT_RESTORE_SVR_NOT_EXIST");
}

void tqRestoreSvrDBManager::getMachineCode(std::vector<cpp::lang::String>& machineCodes) {
    tqorm::tqTRestoreSvr svr;
    tqorm::tqSelect select;
    select.addSource(svr);
    select.fields.push_back(&svr.f_machine_code);
    select.condition = tqorm::tqRawExpr(svr.f_restore_svr_id != String::toString(kUnlistedRestoreSvrId));
    select.orderBy.emplace_back(true, &svr.f_restore_svr_id);
    std::vector<tqorm::tqRecord> rows;
    _database->execute(select, &rows);
    for (const tqorm::tqRecord& row : rows) machineCodes.push_back(row.toString(0));
}

tqRestoreSvrInfo tqRestoreSvrDBManager::findFirstOnlineSvr() {
    tqRestoreSvrInfo info;
    if (!firstOnline(_database, info)) throw tqCatalogueError(u"IDS_NO_RESTORE_SVR_ONLINE");
    return info;
}

tqRestoreSvrInfo tqRestoreSvrDBManager::getFirstRestoreSvr() {
    tqorm::tqTRestoreSvr svr;
    tqRestoreSvrInfo info;
    if (!firstServer(_database, svr, tqorm::tqRawExpr(), info)) throw tqCatalogueError(u"IDS_NO_RESTORE_SVR");
    return info;
}

void tqRestoreSvrDBManager::getRestoreSvrs(std::vector<tqRestoreSvrInfo>& svrs) {
    svrs.clear();
    tqorm::tqTRestoreSvr svr;
    tqorm::tqSelect select;
    select.addSource(svr);
    for (tqorm::tqField* column : {&svr.f_restore_svr_id, &svr.f_host_name, &svr.f_machine_code, &svr.f_lan_ip,
                                   &svr.f_wan_ip, &svr.f_port, &svr.f_version, &svr.f_default, &svr.f_status,
                                   &svr.f_os_type}) {
        select.fields.push_back(column);
    }
    select.orderBy.emplace_back(true, &svr.f_restore_svr_id);
    std::vector<tqorm::tqRecord> rows;
    try {
        _database->execute(select, &rows);
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(u"IDS_GET_RESTORE_SVRS_ERROR");
    }
    svrs.reserve(rows.size());
    for (const tqorm::tqRecord& row : rows) {
        tqRestoreSvrInfo info;
        info.id = row.toInt64(0);
        info.hostName = row.toString(1);
        info.machineCode = row.toString(2);
        info.lanIp = row.toString(3);
        info.wanIp = row.toString(4);
        info.port = row.toInt(5);
        info.version = row.toString(6);
        info.isDefault = row.toBool(7);
        info.status = row.toInt(8);
        info.osType = row.toInt(9);
        svrs.push_back(info);
    }
}

// --- Choice ---

tqRestoreSvrInfo tqRestoreSvrDBManager::findSuitableSvr(int64_t mediaSvrId) {
    tqRestoreSvrInfo found;
    if (mediaSvrId > 0) {
        String machineCode;
        bool haveMachine = false;
        try {
            machineCode = tqGetMediaSvrInfoById(_database, mediaSvrId).machineCode;
            haveMachine = true;
        } catch (const cpp::lang::Exception& e) {
            logSkippedChoice(u"reading the media server", e);
        }
        if (haveMachine) {
            try {
                if (firstWithMachineCode(_database, machineCode, found) && found.status == SVR_STATUS_ONLINE) {
                    return found;
                }
            } catch (const cpp::lang::Exception& e) {
                logSkippedChoice(u"finding the restore server on the media server's machine", e);
            }
        }
    }
    try {
        if (firstOnline(_database, found)) return found;
    } catch (const cpp::lang::Exception& e) {
        logSkippedChoice(u"finding a restore server on line", e);
    }
    try {
        if (firstDefault(_database, found)) return found;
    } catch (const cpp::lang::Exception& e) {
        logSkippedChoice(u"finding a default restore server", e);
    }
    return getFirstRestoreSvr();
}
