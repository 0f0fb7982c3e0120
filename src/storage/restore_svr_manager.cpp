// Restore servers: registration, status, reads and the choice of one.
#include "storage/restore_svr_manager.h"

#include <utility>
#include <vector>

#include "core/column_text.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/transaction.h"
#include "corra/diagnostics.h"
#include "relmap/relmap.h"
#include "schema/restore_svr_tables.h"
#include "storage/media_manager.h"
#include "storage/restore_svr_rows.h"

TQ_MANAGER_FRAME_DEFINE(tqRestoreSvrDBManager)

namespace {

using cpp::lang::String;

// Rows with this id belong to no machine the console lists.
const int64_t kUnlistedRestoreSvrId = -100000000;

// The first restore server (lowest id) that `condition` holds for, into
// `info`; false, and `info` unchanged, when there is none. A failing select
// raises its tqORMException.
bool firstServer(tqorm::tqDatabase* db, tqorm::tqTRestoreSvr& svr, const tqorm::tqRawExpr& condition,
                 tqRestoreSvrInfo& info) {
    tqorm::tqSelect select =
        tqSelectOf(svr, tqRestoreSvrColumns(svr), condition, {tqAscending(svr.f_restore_svr_id)});
    select.limit = 1;
    if (!tqTryReadRow(db, select)) return false;
    info = tqInfoOf<tqRestoreSvrInfo>(svr);
    return true;
}

bool firstWithMachineCode(tqorm::tqDatabase* db, const String& machineCode, tqRestoreSvrInfo& info) {
    tqorm::tqTRestoreSvr svr;
    return firstServer(db, svr, tqorm::tqRawExpr(svr.f_machine_code == machineCode), info);
}

bool firstOnline(tqorm::tqDatabase* db, tqRestoreSvrInfo& info) {
    tqorm::tqTRestoreSvr svr;
    return firstServer(db, svr, tqEquals(svr.f_status, SVR_STATUS_ONLINE), info);
}

bool firstDefault(tqorm::tqDatabase* db, tqRestoreSvrInfo& info) {
    tqorm::tqTRestoreSvr svr;
    return firstServer(db, svr, tqEquals(svr.f_default, 1), info);
}

// One update of t_restore_svr writing `column` on the rows `condition` holds
// for; a failing update raises the error for `key`.
void writeColumn(tqorm::tqDatabase* db, tqorm::tqTRestoreSvr& svr, tqorm::tqField& column, int32_t value,
                 const tqorm::tqRawExpr& condition, const char16_t* key) {
    column.setValue(value);
    tqStep(key, tqCause::dropped, [&] { tqUpdateWhere(db, svr, {&column}, condition); });
}

// Runs a step of the choice of a restore server, which goes on after any
// failure of the step but a lost lock conflict; the failure stays visible in
// the system log.
template <typename Body>
void skippingFailedChoice(const char16_t* step, Body&& body) {
    tqIgnoringFailure<cpp::lang::Exception>(std::forward<Body>(body), [&](const cpp::lang::Exception& e) {
        cpp::diagnostics::SystemLog::getInstance()->log(
            cpp::diagnostics::SystemLog::LOG_WARNING,
            u"Choosing a restore server: %s failed; trying the next choice. [Error: %s]", step, e.toString());
    });
}

}  // namespace

// --- Status and default marking ---

void tqRestoreSvrDBManager::setAllSvrsOffLine() {
    // Found plainly and written by key, as the clients and media servers are.
    tqorm::tqTRestoreSvr svr;
    svr.f_status.setValue(SVR_STATUS_OFFLINE);
    tqStep(u"IDS_REFRESH_RESTORE_SVR_STATUS_ERROR", tqCause::dropped, [&] {
        tqUpdateFound(_database, svr, {&svr.f_status}, svr.f_restore_svr_id,
                          tqNotEquals(svr.f_status, SVR_STATUS_OFFLINE));
    });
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
    tqRestoreSvrInfo reported;
    reported.hostName = hostName;
    reported.machineCode = machineCode;
    reported.lanIp = lanIp;
    reported.wanIp = wanIp;
    reported.port = port;
    reported.osType = static_cast<int32_t>(osType);
    reported.status = SVR_STATUS_ONLINE;
    reported.version = version;
    // The lookup and the write in one transaction. No row owns a machine
    // code: a registration (tqRegisterRow) through the code's own index. Of
    // two reports of one new machine at once, the later drops its own row and
    // updates the other's.
    return tqRunTransaction(_database, [&] {
        const auto ofMachine = [&](int64_t exceptId) {
            return tqSelectOf(known, {&known.f_restore_svr_id},
                              known.f_machine_code == machineCode && tqNotEquals(known.f_restore_svr_id, exceptId),
                              {tqAscending(known.f_restore_svr_id)});
        };
        // The row is written by its key: only the reported columns change, so
        // the default mark (and whatever else another writer changed) stays.
        tqorm::tqTRestoreSvr svr(_database);
        const int64_t created = tqRegisterRow(_database, svr, svr.f_restore_svr_id, ofMachine,
                                              tqorm::kIxRestoreSvrByMachine.name(), [&] {
                                                  tqorm::tqTRestoreSvr row(_database);
                                                  tqFillRow(row, reported);
                                                  row.insert();
                                                  return row.f_restore_svr_id.getValue().int64Value;
                                              });
        if (created != 0) return true;
        tqFillRow(svr, reported);
        svr.update();
        return false;
    });
}

// --- Reads ---

void tqRestoreSvrDBManager::getRestoreSvrInfo(int64_t id, tqRestoreSvrInfo& info) {
    tqorm::tqTRestoreSvr svr;
    tqRestoreSvrInfo found;
    if (!firstServer(_database, svr, tqEquals(svr.f_restore_svr_id, id), found)) {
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
    const tqRows rows = tqSelectRows(
        _database, tqSelectOf(svr, {&svr.f_machine_code},
                              tqNotEquals(svr.f_restore_svr_id, kUnlistedRestoreSvrId),
                              {tqAscending(svr.f_restore_svr_id)}));
    rows.forEach([&] { machineCodes.push_back(svr.f_machine_code.getValue().text); });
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
    const tqRows rows = tqStep(u"IDS_GET_RESTORE_SVRS_ERROR", tqCause::dropped, [&] {
        return tqSelectRows(_database, tqSelectOf(svr, tqRestoreSvrListColumns(svr), tqorm::tqRawExpr(),
                                                  {tqAscending(svr.f_restore_svr_id)}));
    });
    svrs.reserve(rows.size());
    rows.forEach([&] { svrs.push_back(tqInfoOf<tqRestoreSvrInfo>(svr)); });
}

// --- Choice ---

tqRestoreSvrInfo tqRestoreSvrDBManager::findSuitableSvr(int64_t mediaSvrId) {
    tqRestoreSvrInfo found;
    bool chosen = false;
    if (mediaSvrId > 0) {
        String machineCode;
        bool haveMachine = false;
        skippingFailedChoice(u"reading the media server", [&] {
            machineCode = tqGetMediaSvrInfoById(_database, mediaSvrId).machineCode;
            haveMachine = true;
        });
        if (haveMachine) {
            skippingFailedChoice(u"finding the restore server on the media server's machine", [&] {
                chosen = firstWithMachineCode(_database, machineCode, found) && found.status == SVR_STATUS_ONLINE;
            });
            if (chosen) return found;
        }
    }
    skippingFailedChoice(u"finding a restore server on line", [&] { chosen = firstOnline(_database, found); });
    if (chosen) return found;
    skippingFailedChoice(u"finding a default restore server", [&] { chosen = firstDefault(_database, found); });
    if (chosen) return found;
    return getFirstRestoreSvr();
}
