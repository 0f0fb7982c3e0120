// The media-server registry: servers register, report and are looked up.
#include <vector>

#include "core/column_text.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/row_reads.h"
#include "core/transaction.h"
#include "corra/system.h"
#include "hostrim/hostrim.h"
#include "nodebook/nodebook.h"
#include "relmap/relmap.h"
#include "schema/media_tables.h"
#include "storage/media_manager.h"
#include "storage/media_rows.h"

namespace {

using cpp::lang::String;

tqorm::tqTMediaSvr& findServer(tqorm::tqTMediaSvr& server, int64_t mediaSvrId) {
    server.f_media_svr_id.setValue(mediaSvrId);
    tqFindRow(server, u"IDS_FIND_MEDIA_ERROR", tqCause::dropped);
    return server;
}

// The select of the whole row with the lowest `key` among those `condition`
// holds for.
tqorm::tqSelect firstWholeRow(tqorm::tqTable& row, tqorm::tqField& key, const tqorm::tqExpr& condition) {
    tqorm::tqSelect select = tqSelectOf(row, row.fields, condition, {tqAscending(key)});
    select.limit = 1;
    return select;
}

// The first server (lowest id) with `machineCode`, loaded into `server`;
// false, and `server` unchanged, when there is none. A failing select
// raises its tqORMException.
bool firstWithMachineCode(tqorm::tqDatabase* db, tqorm::tqTMediaSvr& server, const String& machineCode) {
    return tqTryReadRow(db, firstWholeRow(server, server.f_media_svr_id, server.f_machine_code == machineCode));
}

// `column` of the first row (lowest server id) `condition` holds for; the
// empty text when no row matches. A failing select raises its
// tqORMException.
String firstServerText(tqorm::tqDatabase* db, tqorm::tqTMediaSvr& server, tqorm::tqField& column,
                       const tqorm::tqExpr& condition) {
    tqorm::tqSelect select = tqSelectOf(server, {&column}, condition, {tqAscending(server.f_media_svr_id)});
    select.limit = 1;
    return tqTryReadRow(db, select) ? column.getValue().text : String();
}

// Whether `machineCode` is the code of the machine that runs the library:
// that server is a default server.
bool isLocalMachine(const String& machineCode) { return tqGetMachineCode() == machineCode; }

// The record of a loaded t_media_svr row, as the lookups by id and by machine
// code give it: isDefault only for f_default exactly 1; isCache not read.
tqMediaSvrInfo serverRecord(const tqorm::tqTMediaSvr& server) {
    tqMediaSvrInfo info = tqInfoOf<tqMediaSvrInfo>(server);
    info.isDefault = server.f_default.getValue().intValue == 1;
    info.isCache = false;
    info.osName = cpp::system::Environment::getOSVerName(info.osType);
    return info;
}

// Assigns the member only when the value differs from the loaded one, so that
// the row update writes only what the report changes.
void assignIfDifferent(tqorm::tqField& column, const String& value) {
    if (!(column.getValue().text == value)) column.setValue(value);
}
void assignIfDifferent(tqorm::tqField& column, int64_t value) {
    if (column.getValue().int64Value != value) column.setValue(value);
}

// The report's texts against their columns: one that does not fit raises
// the error for `key` before anything is written.
void requireReportFits(const tqMediaSvrInfo& info, const char16_t* key) {
    const tqorm::tqTMediaSvr server;
    tqRequireFits({{info.hostName, server.f_host_name},
                   {info.machineCode, server.f_machine_code},
                   {info.lanIp, server.f_lan_ip},
                   {info.wanIp, server.f_wan_ip},
                   {info.version, server.f_version}},
                  key);
}

// The insertion of a new server (addMediaSvr); with `storeCacheFlag`,
// f_is_cache takes the record's isCache, as a first registration needs.
// The record's texts must fit (requireReportFits).
int64_t insertServer(tqorm::tqDatabase* db, const tqMediaSvrInfo& info, bool storeCacheFlag) {
    tqorm::tqTMediaSvr server(db);
    tqFillRow(server, info);
    if (storeCacheFlag) server.f_is_cache.setValue(info.isCache ? 1 : 0);
    // A deployment with a default-server account keeps backups on its media
    // servers; one without uses them to synchronise media.
    server.f_type.setValue(tqGetDefSvrInfo().accountName.isEmpty() ? MEDIA_SVR_TYPE_SYNC : MEDIA_SVR_TYPE_BACKUP);

    return tqRunTransaction(db, [&] {
        server.insert();
        const int64_t id = server.f_media_svr_id.getValue().int64Value;
        if (!info.isDefault && (id == 1 || isLocalMachine(info.machineCode))) {
            server.f_default.setValue(1);
            server.update();
        }
        return id;
    });
}

}  // namespace

// --- Free lookups ---

cpp::lang::String tqGetMediaSvrName(tqorm::tqDatabase* db, int64_t mediaSvrId) {
    tqorm::tqTMediaSvr server(db);
    return findServer(server, mediaSvrId).f_host_name.getValue().text;
}

cpp::lang::String tqGetMediaSvrMachineCode(tqorm::tqDatabase* db, int64_t mediaSvrId) {
    tqorm::tqTMediaSvr server(db);
    return findServer(server, mediaSvrId).f_machine_code.getValue().text;
}

cpp::lang::String tqGetMediaSvrNameByMac(tqorm::tqDatabase* db, cpp::lang::String machineCode) {
    tqorm::tqTMediaSvr server;
    // An unregistered machine has no name; its callers show an empty one.
    return firstServerText(db, server, server.f_host_name, server.f_machine_code == machineCode);
}

cpp::lang::String tqGetMediaName(tqorm::tqDatabase* db, int64_t mediaId) {
    tqorm::tqTMedia media(db);
    media.f_media_id.setValue(mediaId);
    tqFindRow(media, u"IDS_FIND_MEDIA_ERROR", tqCause::dropped);
    return media.f_name.getValue().text;
}

int64_t tqGetMediaId(tqorm::tqDatabase* db, const cpp::lang::String& name) {
    tqorm::tqTMedia media;
    tqReadRow(db, firstWholeRow(media, media.f_media_id, media.f_name == name), u"IDS_FIND_MEDIA_ERROR",
              tqCause::dropped);
    return media.f_media_id.getValue().int64Value;
}

// --- Registration ---

int64_t tqMediaDBManager::addMediaSvr(const tqMediaSvrInfo& info) {
    requireReportFits(info, u"IDS_MEDIA_SVR_TEXT_TOO_LONG");
    return insertServer(_database, info, false);
}

int64_t tqMediaDBManager::updateMediaSvr(const tqMediaSvrInfo& info) {
    const char16_t* const kUpdateError = u"IDS_UPDATE_MEDIA_SVR_INFO_ERROR";
    // Before the lookup: a machine code too long for its column matches no
    // row and would otherwise reach the insertion.
    requireReportFits(info, kUpdateError);
    // The lookup and the write in one transaction. No row owns a machine
    // code (a server is found by it in any account): a registration
    // (tqRegisterRow) through the code's own index. Of two reports of one new
    // machine at once, the later drops its own row and updates the other's,
    // as if it had come second.
    return tqRunTransaction(_database, [&] {
        tqorm::tqTMediaSvr found;
        const auto ofMachine = [&](int64_t exceptId) {
            return tqSelectOf(found, {&found.f_media_svr_id},
                              found.f_machine_code == info.machineCode && tqNotEquals(found.f_media_svr_id, exceptId),
                              {tqAscending(found.f_media_svr_id)});
        };
        tqorm::tqTMediaSvr server(_database);
        // A cache server registers through here: its first row says so.
        const int64_t created = tqRegisterRow(_database, server, server.f_media_svr_id, ofMachine,
                                              tqorm::kIxMediaSvrByMachine.name(),
                                              [&] { return insertServer(_database, info, true); });
        if (created != 0) return created;
        const int64_t id = server.f_media_svr_id.getValue().int64Value;
        const String storedName = server.f_host_name.getValue().text;

        // A report that changes none of these leaves the row alone; the kind
        // and the default flag are not the server's to report.
        const bool unchanged = storedName == info.hostName && server.f_lan_ip.getValue().text == info.lanIp &&
                               server.f_wan_ip.getValue().text == info.wanIp &&
                               server.f_opt_port.getValue().intValue == info.optPort &&
                               server.f_svr_port.getValue().intValue == info.svrPort &&
                               server.f_os_type.getValue().intValue == info.osType &&
                               server.f_status.getValue().intValue == info.status &&
                               server.f_version.getValue().text == info.version &&
                               (server.f_is_cache.getValue().intValue != 0) == info.isCache &&
                               server.f_account_id.getValue().int64Value == info.accountId;
        if (unchanged) return id;

        // Names compare as the server compares them (without letter case), so
        // the server's own row is left out: a change of case is a rename of
        // its own, not a clash. No row owns a host name: checked through its
        // own index around the rename.
        const auto write = [&] {
            assignIfDifferent(server.f_host_name, info.hostName);
            assignIfDifferent(server.f_machine_code, info.machineCode);
            assignIfDifferent(server.f_lan_ip, info.lanIp);
            assignIfDifferent(server.f_wan_ip, info.wanIp);
            assignIfDifferent(server.f_opt_port, info.optPort);
            assignIfDifferent(server.f_svr_port, info.svrPort);
            assignIfDifferent(server.f_os_type, info.osType);
            assignIfDifferent(server.f_status, info.status);
            assignIfDifferent(server.f_version, info.version);
            assignIfDifferent(server.f_is_cache, info.isCache ? 1 : 0);
            assignIfDifferent(server.f_account_id, info.accountId);
            if (isLocalMachine(info.machineCode)) assignIfDifferent(server.f_default, 1);
            tqStep(kUpdateError, tqCause::dropped, [&] { server.update(); });
        };
        if (storedName == info.hostName) {
            write();
        } else {
            const tqorm::tqTMediaSvr other;
            const tqNameCheck nameFree = tqNameCount(other, other.f_host_name == info.hostName, other.f_media_svr_id,
                                                     tqorm::kIxMediaSvrByHostName.name())
                                             .refusing(u"IDS_UPDATE_MEDIA_SVR_NAME_EXIST");
            tqRenameUniqueName(_database, {nameFree}, id, write);
        }
        return id;
    });
}

// --- Reads ---

tqMediaSvrInfo tqGetMediaSvrInfoById(tqorm::tqDatabase* db, int64_t id) {
    tqorm::tqTMediaSvr server(db);
    server.f_media_svr_id.setValue(id);
    tqGetRow(server, u"IDS_GET_MEDIA_SVR_INFO_BY_ID_ERROR", tqCause::dropped);
    return serverRecord(server);
}

tqMediaSvrInfo tqMediaDBManager::getMediaSvrInfoById(int64_t id) { return tqGetMediaSvrInfoById(_database, id); }

tqMediaSvrInfo tqMediaDBManager::getMediaSvrInfoByMachineCode(const cpp::lang::String& machineCode) {
    tqorm::tqTMediaSvr server;
    tqReadRow(_database, firstWholeRow(server, server.f_media_svr_id, server.f_machine_code == machineCode),
              u"IDS_GET_MEDIA_SVR_INFO_BY_ID_ERROR", tqCause::dropped);
    return serverRecord(server);
}

tqMediaSvrInfo tqMediaDBManager::findFirstOnlineSvr() {
    tqorm::tqTMediaSvr server;
    tqorm::tqSelect select = tqSelectOf(server, tqMediaSvrOnlineColumns(server),
                                        tqEquals(server.f_status, SVR_STATUS_ONLINE),
                                        {tqAscending(server.f_media_svr_id)});
    select.limit = 1;
    if (!tqTryReadRow(_database, select)) throw tqCatalogueError(u"IDS_NO_MEDIA_ONLINE");
    // Not selected: the account and the cache flag read as unset.
    return tqInfoOf<tqMediaSvrInfo>(server);
}

cpp::lang::String tqMediaDBManager::getMediaSvrName(int64_t id) { return tqGetMediaSvrName(_database, id); }

int64_t tqMediaDBManager::getMediaSvrId(cpp::lang::String machineCode) {
    tqorm::tqTMediaSvr server;
    if (!firstWithMachineCode(_database, server, machineCode)) {
        throw tqorm::tqORMException(String(u"no media server has the machine code"), tqorm::TQ_ERR_NO_ROW);
    }
    return server.f_media_svr_id.getValue().int64Value;
}

cpp::lang::String tqMediaDBManager::getMachineCode(int64_t id) {
    tqorm::tqTMediaSvr server;
    return firstServerText(_database, server, server.f_machine_code, tqEquals(server.f_media_svr_id, id));
}

cpp::lang::String tqMediaDBManager::getMediaName(cpp::lang::String machineCode) {
    return tqGetMediaSvrNameByMac(_database, machineCode);
}

// --- Kind and status ---

int64_t tqMediaDBManager::setMediaSvrType(int64_t id, int32_t type) {
    tqorm::tqTMediaSvr server(_database);
    server.f_media_svr_id.setValue(id);
    tqGetRow(server, u"IDS_GET_MEDIA_SVR_INFO_BY_ID_ERROR", tqCause::dropped);
    server.f_type.setValue(type);
    tqStep(u"IDS_SET_MEDIA_SVR_TYPE_ERROR", tqCause::dropped, [&] { server.update(); });
    return id;
}

namespace {

// Sets f_status to off line on the rows `condition` holds for that are not:
// found plainly and written by key in key order (tqUpdateFound), so that
// the servers of every account, written as the console starts, are never
// locked all at once while a crowd of other writes names some of them.
void setOffLine(tqorm::tqDatabase* db, tqorm::tqTMediaSvr& server, const tqorm::tqRawExpr& condition) {
    server.f_status.setValue(SVR_STATUS_OFFLINE);
    tqStep(u"IDS_REFRESH_SVR_STATUS_ERROR", tqCause::dropped, [&] {
        tqUpdateFound(db, server, {&server.f_status}, server.f_media_svr_id,
                          condition && tqNotEquals(server.f_status, SVR_STATUS_OFFLINE));
    });
}

}  // namespace

void tqMediaDBManager::setAllSvrsOffLine() {
    tqorm::tqTMediaSvr server;
    setOffLine(_database, server, tqorm::tqRawExpr());
}

void tqMediaDBManager::setSpecifiedSvrOffLine(const cpp::lang::String& machineCode) {
    tqorm::tqTMediaSvr server;
    setOffLine(_database, server, tqorm::tqRawExpr(server.f_machine_code == machineCode));
}
