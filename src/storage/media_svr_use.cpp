#include "storage/media_svr_use.h"

#include <vector>

#include "core/library.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "relmap/relmap.h"

tqorm::tqRawExpr tqMediaSvrUsableBy(const tqorm::tqTMediaSvr& server, int64_t accountId) {
    return tqEquals(server.f_account_id, accountId);
}

void tqRequireUsableMediaSvrs(tqorm::tqDatabase* db, int64_t accountId, const std::set<int64_t>& mediaSvrIds,
                              const cpp::lang::String& key) {
    if (mediaSvrIds.empty()) return;
    tqorm::tqTMediaSvr server;
    // The servers' rows are share-locked until the write commits: a removal
    // of one of them (which locks its row for writing first) either ran
    // before, and the server counts as absent, or waits and then releases
    // what the write placed on it; writes that name one server (the jobs of
    // an account's users) go on side by side.
    const tqRows usable = tqLockRowsByKey(
        db,
        tqSelectOf(server, {&server.f_media_svr_id},
                   tqorm::tqIn(server.f_media_svr_id,
                               tqorm::tqFormatIdList(std::vector<int64_t>(mediaSvrIds.begin(), mediaSvrIds.end()))) &&
                       tqMediaSvrUsableBy(server, accountId)),
        true);
    if (usable.size() != mediaSvrIds.size()) throw tqCatalogueError(key);
}
