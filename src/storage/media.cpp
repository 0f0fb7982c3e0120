// The media of the media servers: storage locations with their sizes.
#include <vector>

#include "core/column_text.h"
#include "core/library.h"
#include "core/row_reads.h"
#include "relmap/relmap.h"
#include "schema/media_tables.h"
#include "storage/media_manager.h"

namespace {

using cpp::lang::String;

// The record of a loaded t_media row.
tqMediaInfo mediaRecord(const tqorm::tqTMedia& media) {
    tqMediaInfo info;
    info.id = media.f_media_id.getValue().int64Value;
    info.mediaSvrId = media.f_media_svr_id.getValue().int64Value;
    info.name = media.f_name.getValue().text;
    info.storagePath = media.f_storage_path.getValue().text;
    info.option = media.f_option.getValue().intValue;
    info.diskSize = media.f_disk_size.getValue().int64Value;
    info.freeSize = media.f_free_size.getValue().int64Value;
    info.dataSize = media.f_data_size.getValue().int64Value;
    return info;
}

// The join of a medium with its server, the server given by `serverTerm` (a
// condition over `server`) and the medium by `mediumTerm`: a medium is found
// only when its server is registered. Sources: t_media_svr, then t_media.
void onServer(tqorm::tqSelect& select, const tqorm::tqTMediaSvr& server, const tqorm::tqTMedia& media,
              const tqorm::tqExpr& serverTerm, const tqorm::tqExpr& mediumTerm) {
    select.addSource(server);
    select.addSource(media);
    select.condition = tqorm::tqRawExpr((media.f_media_svr_id == server.f_media_svr_id && serverTerm) && mediumTerm);
}

// Whether the registered server `mediaSvrId` has a medium whose `column` (a
// member of `media`) equals `value`. A failing select raises
// "IDS_ADD_MEDIAS_ERROR".
bool serverHasMedium(tqorm::tqDatabase* db, const tqorm::tqTMediaSvr& server, tqorm::tqTMedia& media,
                     int64_t mediaSvrId, const tqorm::tqField& column, const String& value) {
    tqorm::tqSelect select;
    onServer(select, server, media, server.f_media_svr_id == String::toString(mediaSvrId), column == value);
    select.fields.push_back(&media.f_media_id);
    select.limit = 1;
    std::vector<tqorm::tqRecord> rows;
    try {
        db->execute(select, &rows);
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(u"IDS_ADD_MEDIAS_ERROR");
    }
    return !rows.empty();
}

// The first medium (lowest id) at `path` on the registered server with
// `machineCode`, selected with the columns the caller pushed on `select`.
// None raises "IDS_MEDIA_NOT_EXISTS"; a failing select its tqORMException.
tqorm::tqRecord firstMediumAtPath(tqorm::tqDatabase* db, tqorm::tqSelect& select, const tqorm::tqTMediaSvr& server,
                                  tqorm::tqTMedia& media, const String& machineCode, const String& path) {
    onServer(select, server, media, server.f_machine_code == machineCode, media.f_storage_path == path);
    select.orderBy.emplace_back(true, &media.f_media_id);
    select.limit = 1;
    std::vector<tqorm::tqRecord> rows;
    db->execute(select, &rows);
    if (rows.empty()) throw tqCatalogueError(u"IDS_MEDIA_NOT_EXISTS");
    return rows.front();
}

}  // namespace

int64_t tqMediaDBManager::addMedia(int64_t mediaSvrId, const tqMediaInfo& info) {
    const tqorm::tqTMediaSvr server;
    tqorm::tqTMedia media(_database);
    if (serverHasMedium(_database, server, media, mediaSvrId, media.f_storage_path, info.storagePath)) {
        throw tqCatalogueError(u"IDS_MEDIA_EXISTS");
    }
    if (serverHasMedium(_database, server, media, mediaSvrId, media.f_name, info.name)) {
        throw tqCatalogueError(u"IDS_MEDIA_NAME_EXISTS");
    }
    if (info.freeSize < 1) throw tqCatalogueError(u"IDS_MEDIA_SAPCE_LACK");
    tqRequireFits(info.name, media.f_name, u"IDS_ADD_MEDIAS_ERROR");
    tqRequireFits(info.storagePath, media.f_storage_path, u"IDS_ADD_MEDIAS_ERROR");

    media.f_name.setValue(info.name);
    media.f_storage_path.setValue(info.storagePath);
    media.f_option.setValue(info.option);
    media.f_media_svr_id.setValue(mediaSvrId);
    media.f_disk_size.setValue(info.diskSize);
    media.f_free_size.setValue(info.freeSize);
    media.insert();
    return media.f_media_id.getValue().int64Value;
}

tqMediaInfo tqMediaDBManager::getMediaInfoById(int64_t id) {
    tqorm::tqTMedia media(_database);
    media.f_media_id.setValue(id);
    tqGetRow(media, u"IDS_MEDIA_NOT_EXISTS");
    return mediaRecord(media);
}

void tqMediaDBManager::updateMediaInfo(const tqMediaInfo& info, int64_t reportTime) {
    tqorm::tqTMedia media(_database);
    media.f_media_id.setValue(info.id);
    tqGetRow(media, u"IDS_MEDIA_NOT_EXISTS");
    media.f_disk_size.setValue(info.diskSize);
    media.f_free_size.setValue(info.freeSize);
    media.f_data_size.setValue(info.dataSize);
    media.f_last_update_report.setValue(reportTime);
    try {
        media.update();
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(u"IDS_UPDATE_MEDIA_INFO_ERROR");
    }
}

void tqMediaDBManager::delMedia(int64_t id) {
    tqorm::tqTMedia media(_database);
    media.f_media_id.setValue(id);
    tqGetRow(media, u"IDS_MEDIA_NOT_EXISTS");
    try {
        media.del();
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(u"IDS_DEL_MEDIA_ERROR");
    }
}

void tqMediaDBManager::getMedias(int64_t mediaSvrId, std::vector<tqMediaInfo>& medias) {
    medias.clear();
    tqorm::tqTMedia media;
    tqorm::tqSelect select;
    select.addSource(media);
    for (tqorm::tqField* column : {&media.f_media_svr_id, &media.f_media_id, &media.f_name, &media.f_storage_path,
                                   &media.f_option, &media.f_disk_size, &media.f_free_size, &media.f_data_size}) {
        select.fields.push_back(column);
    }
    select.condition = tqorm::tqRawExpr(media.f_media_svr_id == String::toString(mediaSvrId));
    select.orderBy.emplace_back(true, &media.f_media_id);
    std::vector<tqMediaInfo> found;
    try {
        std::vector<tqorm::tqRecord> rows;
        _database->execute(select, &rows);
        found.reserve(rows.size());
        for (const tqorm::tqRecord& row : rows) {
            tqMediaInfo info;
            info.mediaSvrId = row.toInt64(0);
            info.id = row.toInt64(1);
            info.name = row.toString(2);
            info.storagePath = row.toString(3);
            info.option = row.toInt(4);
            info.diskSize = row.toInt64(5);
            info.freeSize = row.toInt64(6);
            info.dataSize = row.toInt64(7);
            found.push_back(info);
        }
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(u"IDS_GET_MEDIAS_ERROR");
    }
    medias.swap(found);
}

tqMediaInfo tqMediaDBManager::getMediaInfoByMacAndPath(const cpp::lang::String& machineCode,
                                                       const cpp::lang::String& path) {
    const tqorm::tqTMediaSvr server;
    tqorm::tqTMedia media;
    tqorm::tqSelect select;
    select.addFields(&media.fields);
    media.loadRecord(firstMediumAtPath(_database, select, server, media, machineCode, path));
    return mediaRecord(media);
}

int64_t tqMediaDBManager::getMediaIDByPath(const cpp::lang::String& path, const cpp::lang::String& machineCode) {
    const tqorm::tqTMediaSvr server;
    tqorm::tqTMedia media;
    tqorm::tqSelect select;
    select.fields.push_back(&media.f_media_id);
    return firstMediumAtPath(_database, select, server, media, machineCode, path).toInt64(0);
}

void tqMediaDBManager::getMediaPath(int64_t mediaSvrId, std::vector<cpp::lang::String>& paths) {
    tqorm::tqTMedia media;
    tqorm::tqSelect select;
    select.addSource(media);
    select.fields.push_back(&media.f_storage_path);
    select.condition = tqorm::tqRawExpr(media.f_media_svr_id == String::toString(mediaSvrId));
    select.orderBy.emplace_back(true, &media.f_media_id);
    std::vector<tqorm::tqRecord> rows;
    _database->execute(select, &rows);
    paths.reserve(paths.size() + rows.size());
    for (const tqorm::tqRecord& row : rows) paths.push_back(row.toString(0));
}

int64_t tqMediaDBManager::getMediaCount(int64_t mediaSvrId) {
    tqorm::tqTMedia media;
    tqorm::tqSelect select;
    select.addSource(media);
    select.fields.push_back(&media.f_media_id);
    select.condition = tqorm::tqRawExpr(media.f_media_svr_id == String::toString(mediaSvrId));
    return tqCountRows(_database, select, u"IDS_GET_MEDIA_COUNT_ERROR");
}
