// The media of the media servers: storage locations with their sizes.
#include <vector>

#include "core/column_text.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/row_reads.h"
#include "core/transaction.h"
#include "relmap/relmap.h"
#include "schema/media_tables.h"
#include "schema/schema_generator.h"
#include "storage/media_manager.h"
#include "storage/media_rows.h"

namespace {

using cpp::lang::String;

// The join of a medium with its server, the server given by `serverTerm` (a
// condition over `server`) and the medium by `mediumTerm`: a medium is found
// only when its server is registered. Sources: t_media_svr, then t_media.
tqorm::tqSelect onServer(const tqorm::tqTMediaSvr& server, const tqorm::tqTMedia& media,
                         std::vector<tqorm::tqField*> columns, const tqorm::tqExpr& serverTerm,
                         const tqorm::tqExpr& mediumTerm, std::vector<tqSortKey> order = {}) {
    return tqSelectOf({&server, &media}, std::move(columns),
                      (media.f_media_svr_id == server.f_media_svr_id && serverTerm) && mediumTerm, std::move(order));
}

// The check that no medium of the server `mediaSvrId` but the one written
// has `value` in `column` (a member of `other`), through the server's
// index: the caller locks the server's row first. Taken raises
// `takenKey`; a failing look "IDS_ADD_MEDIAS_ERROR".
tqNameCheck serverMediumFree(const tqorm::tqTMedia& other, int64_t mediaSvrId, const tqorm::tqField& column,
                             const String& value, const String& takenKey) {
    return tqOwnedNameCount(other, tqEquals(other.f_media_svr_id, mediaSvrId) && column == value, other.f_media_id,
                            kelvo::schema::referenceIndex(other.f_media_svr_id))
        .refusing(takenKey)
        .failingAs(u"IDS_ADD_MEDIAS_ERROR", tqCause::dropped);
}

// Loads into `columns` (members of `media`) the first medium (lowest id) at
// `path` on the registered server with `machineCode`. None raises
// "IDS_MEDIA_NOT_EXISTS"; a failing select its tqORMException.
void firstMediumAtPath(tqorm::tqDatabase* db, std::vector<tqorm::tqField*> columns, tqorm::tqTMedia& media,
                       const String& machineCode, const String& path) {
    const tqorm::tqTMediaSvr server;
    tqorm::tqSelect select = onServer(server, media, std::move(columns), server.f_machine_code == machineCode,
                                      media.f_storage_path == path, {tqAscending(media.f_media_id)});
    select.limit = 1;
    if (!tqTryReadRow(db, select)) throw tqCatalogueError(u"IDS_MEDIA_NOT_EXISTS");
}

}  // namespace

int64_t tqMediaDBManager::addMedia(int64_t mediaSvrId, const tqMediaInfo& info) {
    return tqRunTransaction(_database, [&] {
        // A medium of an id that no server has would become a medium of the
        // server that takes the id next, whichever account's it is. The
        // server's row stays locked until the insert commits: a deletion of
        // the server waits for it (and removes the medium with the server),
        // and so does a second request for the same medium.
        tqorm::tqTMediaSvr registered;
        if (!tqStep(u"IDS_ADD_MEDIAS_ERROR", tqCause::dropped,
                    [&] { return tqLockRow(_database, registered, registered.f_media_svr_id, mediaSvrId); })) {
            throw tqCatalogueError(u"IDS_MEDIASVR_NOT_EXISTS");
        }
        // The path, then the name, each checked around the insert.
        const tqorm::tqTMedia other;
        return tqInsertUniqueName(
            _database,
            {serverMediumFree(other, mediaSvrId, other.f_storage_path, info.storagePath, u"IDS_MEDIA_EXISTS"),
             serverMediumFree(other, mediaSvrId, other.f_name, info.name, u"IDS_MEDIA_NAME_EXISTS")},
            [&] {
                if (info.freeSize < 1) throw tqCatalogueError(u"IDS_MEDIA_SAPCE_LACK");
                tqorm::tqTMedia media(_database);
                tqRequireFits(info.name, media.f_name, u"IDS_ADD_MEDIAS_ERROR");
                tqRequireFits(info.storagePath, media.f_storage_path, u"IDS_ADD_MEDIAS_ERROR");
                tqFillRow(media, info);
                media.f_media_svr_id.setValue(mediaSvrId);
                media.insert();
                return media.f_media_id.getValue().int64Value;
            });
    });
}

tqMediaInfo tqMediaDBManager::getMediaInfoById(int64_t id) {
    tqorm::tqTMedia media(_database);
    media.f_media_id.setValue(id);
    tqGetRow(media, u"IDS_MEDIA_NOT_EXISTS", tqCause::dropped);
    return tqInfoOf<tqMediaInfo>(media);
}

void tqMediaDBManager::updateMediaInfo(const tqMediaInfo& info, int64_t reportTime) {
    tqorm::tqTMedia media(_database);
    media.f_media_id.setValue(info.id);
    tqGetRow(media, u"IDS_MEDIA_NOT_EXISTS", tqCause::dropped);
    media.f_disk_size.setValue(info.diskSize);
    media.f_free_size.setValue(info.freeSize);
    media.f_data_size.setValue(info.dataSize);
    media.f_last_update_report.setValue(reportTime);
    tqStep(u"IDS_UPDATE_MEDIA_INFO_ERROR", tqCause::dropped, [&] { media.update(); });
}

void tqMediaDBManager::delMedia(int64_t id) {
    tqorm::tqTMedia media(_database);
    media.f_media_id.setValue(id);
    tqGetRow(media, u"IDS_MEDIA_NOT_EXISTS", tqCause::dropped);
    tqStep(u"IDS_DEL_MEDIA_ERROR", tqCause::dropped, [&] { media.del(); });
}

void tqMediaDBManager::getMedias(int64_t mediaSvrId, std::vector<tqMediaInfo>& medias) {
    medias.clear();
    tqorm::tqTMedia media;
    std::vector<tqMediaInfo> found = tqStep(u"IDS_GET_MEDIAS_ERROR", tqCause::dropped, [&] {
        return tqSelectRows(_database, tqSelectOf(media, tqMediaColumns(media), tqEquals(media.f_media_svr_id, mediaSvrId),
                                                  {tqAscending(media.f_media_id)}))
            .map([&] { return tqInfoOf<tqMediaInfo>(media); });
    });
    medias.swap(found);
}

tqMediaInfo tqMediaDBManager::getMediaInfoByMacAndPath(const cpp::lang::String& machineCode,
                                                       const cpp::lang::String& path) {
    tqorm::tqTMedia media;
    firstMediumAtPath(_database, media.fields, media, machineCode, path);
    return tqInfoOf<tqMediaInfo>(media);
}

int64_t tqMediaDBManager::getMediaIDByPath(const cpp::lang::String& path, const cpp::lang::String& machineCode) {
    tqorm::tqTMedia media;
    firstMediumAtPath(_database, {&media.f_media_id}, media, machineCode, path);
    return media.f_media_id.getValue().int64Value;
}

void tqMediaDBManager::getMediaPath(int64_t mediaSvrId, std::vector<cpp::lang::String>& paths) {
    tqorm::tqTMedia media;
    const tqRows rows = tqSelectRows(_database, tqSelectOf(media, {&media.f_storage_path},
                                                           tqEquals(media.f_media_svr_id, mediaSvrId),
                                                           {tqAscending(media.f_media_id)}));
    std::vector<cpp::lang::String> read = rows.map([&] { return media.f_storage_path.getValue().text; });
    paths.insert(paths.end(), read.begin(), read.end());
}

int64_t tqMediaDBManager::getMediaCount(int64_t mediaSvrId) {
    const tqorm::tqTMedia media;
    return tqStep(u"IDS_GET_MEDIA_COUNT_ERROR", tqCause::dropped,
                  [&] { return tqCount(_database, media, tqEquals(media.f_media_svr_id, mediaSvrId)); });
}
