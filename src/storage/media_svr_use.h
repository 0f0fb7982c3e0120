// Which media servers an account may use: the one rule by which a job is
// placed on a media server and by which a job or a media synchronisation
// job names one. Internal to the library; the jobs area includes it.
#pragma once

#include <cstdint>
#include <set>

#include "corra/string.h"
#include "relmap/expr.h"
#include "schema/media_tables.h"

namespace tqorm {
class tqDatabase;
}

// The condition that the t_media_svr row of `server` (a source of the
// statement the condition goes into) is a media server account `accountId`
// may use: one of the account's own servers (its f_account_id is the
// account). No server is shared between accounts. Rendered now, so it can
// be joined with && into a select's or an update's condition.
tqorm::tqRawExpr tqMediaSvrUsableBy(const tqorm::tqTMediaSvr& server, int64_t accountId);

// Raises the catalogue error of `key` (tqCatalogueError, no cause) unless
// every id of `mediaSvrIds` names a media server the account may use
// (tqMediaSvrUsableBy): an id without a media server counts like one of
// another account. An empty set passes without a statement. One select,
// which share-locks the rows of the servers it finds (LOCK IN SHARE MODE,
// through the key: core/row_locks.h) until the caller's transaction ends, so
// that they stay there, usable, until the write commits, while other writes
// naming them run beside it; run it in the transaction of the write it
// guards, before the write. A failing select raises its
// tqorm::tqORMException.
void tqRequireUsableMediaSvrs(tqorm::tqDatabase* db, int64_t accountId, const std::set<int64_t>& mediaSvrIds,
                              const cpp::lang::String& key);
