// The read of cache-server bindings with their servers and accounts, shared
// by the cache-server lookups and lists of the media-server manager.
// Internal to the library.
#pragma once

#include <cstdint>
#include <vector>

#include "core/rows.h"
#include "records/media_records.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"
#include "schema/media_tables.h"

// Sources t_media_svr, t_buffer_svr, t_account; one row per binding whose
// server and account both have rows, in binding-id order. Columns: the
// binding's f_buffer_svr_id and f_account_id, the account's f_account, then
// the server's list columns (tqMediaSvrListColumns). The rows are read into
// the members below.
class tqCacheSvrQuery {
public:
    tqCacheSvrQuery();
    tqCacheSvrQuery(const tqCacheSvrQuery&) = delete;
    tqCacheSvrQuery& operator=(const tqCacheSvrQuery&) = delete;

    // Keeps only the bindings of the account `accountId`.
    void onlyAccount(int64_t accountId);

    // Runs the select; a failure raises its tqorm::tqORMException.
    tqRows run(tqorm::tqDatabase* db);

    // The record of the loaded row: the binding (bufferSvrId, the trailing
    // accountId, accountName) and the server's columns; the server part's
    // accountId, version, osName and type stay 0 or empty.
    tqCacheSvrInfo record() const;

    tqorm::tqTMediaSvr server;
    tqorm::tqTBufferSvr binding;
    tqorm::tqTAccount account;
    tqorm::tqSelect select;
};
