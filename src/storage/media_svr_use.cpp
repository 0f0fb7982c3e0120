#include "storage/media_svr_use.h"

#include <vector>

#include "core/library.h"
#include "core/queries.h"
#include "relmap/relmap.h"

tqorm::tqRawExpr tqMediaSvrUsableBy(const tqorm::tqTMediaSvr& server, int64_t accountId) {
    return tqEquals(server.f_account_id, accountId);
}

void tqRequireUsableMediaSvrs(tqorm::tqDatabase* db, int64_t accountId, const std::set<int64_t>& mediaSvrIds,
                              const cpp::lang::String& key) {
    if (mediaSvrIds.empty()) return;
    const tqorm::tqTMediaSvr server;
    // The servers' rows are share-locked, by key, until the write commits: a
    // removal of one of them (which locks its row for writing first) either
    // ran before, and the server counts as absent, or waits and then
    // releases what the write placed on it; writes that name one server (the
    // jobs of an account's users) go on side by side.
    tqorm::tqSelect usable = tqSelectOf(
        server, {},
        tqorm::tqIn(server.f_media_svr_id,
                    tqorm::tqFormatIdList(std::vector<int64_t>(mediaSvrIds.begin(), mediaSvrIds.end()))) &&
            tqMediaSvrUsableBy(server, accountId));
    usable.forShare = true;
    usable.byKey = true;
    if (tqCount(db, usable) != static_cast<int64_t>(mediaSvrIds.size())) throw tqCatalogueError(key);
}
