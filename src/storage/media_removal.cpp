// Removal of a media server: the checks that keep a server in use, the
// release of the jobs and strategies placed on it, and the deletion itself.
#include <string>
#include <vector>

#include "core/library.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/row_reads.h"
#include "core/transaction.h"
#include "relmap/relmap.h"
#include "schema/job_tables.h"
#include "schema/media_tables.h"
#include "schema/rt_job_tables.h"
#include "schema/strategy_tables.h"
#include "storage/media_manager.h"

namespace {

using cpp::lang::String;

// Whether one element of a stored source list ("7,9", blanks allowed around
// an element) is the decimal number `id`. An element that is not a decimal
// number names no server.
bool elementIs(const String& element, int64_t id) {
    const std::string text = element.trim().toUtf8();
    // 19 digits always fit an unsigned 64-bit number.
    if (id < 0 || text.empty() || text.size() > 19) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value == static_cast<uint64_t>(id);
}

bool sourceListNames(const String& list, int64_t id) {
    for (const String& element : list.split(u",")) {
        if (elementIs(element, id)) return true;
    }
    return false;
}

// Sets f_media_svr_id back to UNASSIGNED_MEDIA_SVR_ID on every row of the
// table of `column` that names the server `id`, in one statement; a failure
// raises the error for `key`.
void releaseServer(tqorm::tqDatabase* db, const tqorm::tqTable& table, tqorm::tqField& column, int64_t id,
                   const char16_t* key) {
    column.setValue(UNASSIGNED_MEDIA_SVR_ID);
    tqStep(key, tqCause::dropped, [&] { tqUpdateWhere(db, table, {&column}, tqEquals(column, id)); });
}

}  // namespace

bool tqMediaDBManager::checkSyncMediaSvr(int64_t id, cpp::lang::String& jobName) {
    const String idText = String::toString(id);
    tqorm::tqTMediaSyncJob sync;
    // The pattern only narrows the rows; whether the list names the server
    // is decided element by element below ("17" contains "7" too).
    const tqRows rows = tqStep(u"IDS_GET_SYNC_MEDIA_SVR_INFO_BY_ID_ERROR", tqCause::dropped, [&] {
        return tqSelectRows(
            _database,
            tqSelectOf(sync, {&sync.f_rt_job_id, &sync.f_source_media_svr_ids, &sync.f_dest_media_svr_id},
                       tqEquals(sync.f_dest_media_svr_id, id) ||
                           tqorm::tqLike(sync.f_source_media_svr_ids,
                                         String(u"%") + tqorm::tqEscapeLike(idText) + String(u"%")),
                       {tqAscending(sync.f_media_sync_job_id)}));
    });
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows.load(i);
        if (sync.f_dest_media_svr_id.getValue().int64Value == id ||
            sourceListNames(sync.f_source_media_svr_ids.getValue().text, id)) {
            jobName = getRtJobNameById(sync.f_rt_job_id.getValue().int64Value);
            return true;
        }
    }
    jobName = u"Null";
    return false;
}

cpp::lang::String tqMediaDBManager::getRtJobNameById(int64_t rtJobId) {
    tqorm::tqTRtJob job(_database);
    job.f_rt_job_id.setValue(rtJobId);
    job.get();
    return job.f_rt_job_name.getValue().text;
}

void tqMediaDBManager::editMediaSvrIdForJob(int64_t id) {
    tqorm::tqTJob job;
    releaseServer(_database, job, job.f_media_svr_id, id, u"IDS_GET_JOB_ID_BY_MEDIASVR_ID_ERROR");
}

void tqMediaDBManager::editMediaSvrIdForStrategy(int64_t id) {
    tqorm::tqTStrategy strategy;
    releaseServer(_database, strategy, strategy.f_media_svr_id, id, u"IDS_GET_STRATEGY_ID_BY_MEDIASVR_ID_ERROR");
}

void tqMediaDBManager::deleteMediaSvr(int64_t id) {
    // The checks run inside the transaction too, so that what they saw is
    // what the removal changes.
    bool checking = false;
    try {
        tqRunTransaction(_database, [&] {
            // The server's row first, before anything is checked or moved:
            // a write that names the server (a medium added to it, a job or a
            // synchronisation job placed on it) locks that row too, so it
            // either commits before this goes on, or waits and then finds
            // the server gone. The reads below are the transaction's first
            // plain reads: their snapshot is taken after the lock was
            // granted, so they see every such write. An unregistered id
            // finds no row here and is refused below as before.
            tqorm::tqTMediaSvr locked;
            tqLockRow(_database, locked, locked.f_media_svr_id, id);
            String jobName;
            checking = true;
            const bool syncDestination = checkSyncMediaSvr(id, jobName);
            checking = false;
            if (syncDestination) throw tqCatalogueError(u"IDS_MEDIA_SVR_IS_SYNC_DEST", jobName);

            tqWithPlainErrors([&] {
                std::vector<tqMediaInfo> medias;
                getMedias(id, medias);
                const tqMediaSvrInfo server = getMediaSvrInfoById(id);
                if (server.status == SVR_STATUS_OFFLINE) {
                    for (const tqMediaInfo& media : medias) delMedia(media.id);
                } else if (!medias.empty()) {
                    throw tqCatalogueError(u"IDS_MEDIA_NOT_DELETE");
                }

                editMediaSvrIdForJob(id);
                editMediaSvrIdForStrategy(id);

                tqorm::tqTMediaSvr row(_database);
                row.f_media_svr_id.setValue(id);
                tqGetRow(row, u"IDS_MEDIASVR_NOT_EXISTS", tqCause::dropped);
                tqStep(u"IDS_DEL_MEDIASVR_ERROR", tqCause::dropped, [&] { row.del(); });
            });
        });
    } catch (const tqorm::tqORMException& e) {
        // The check's own errors as it raises them; the transaction's (its
        // start, its commit) plain.
        if (checking) throw;
        throw tqPlainError(e);
    }
}
