// The read of cache-server bindings with their servers and accounts, shared
// by the cache-server lookups and lists of the media-server manager.
// Internal to the library.
#pragma once

#include <cstdint>
#include <vector>

#include "records/media_records.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"
#include "schema/media_tables.h"

// Sources t_media_svr, t_buffer_svr, t_account; one row per binding whose
// server and account both have rows, in binding-id order. Columns 0 to 13:
// the binding's f_buffer_svr_id and f_account_id, the account's f_account,
// then the server's f_media_svr_id, f_host_name, f_machine_code, f_lan_ip,
// f_wan_ip, f_opt_port, f_svr_port, f_os_type, f_status, f_default,
// f_is_cache.
class tqCacheSvrQuery {
public:
    tqCacheSvrQuery();
    tqCacheSvrQuery(const tqCacheSvrQuery&) = delete;
    tqCacheSvrQuery& operator=(const tqCacheSvrQuery&) = delete;

    // Keeps only the bindings of the account `accountId`.
    void onlyAccount(int64_t accountId);

    // Runs the select; a failure raises its tqorm::tqORMException.
    std::vector<tqorm::tqRecord> run(tqorm::tqDatabase* db);

    // The record of one row: the binding (bufferSvrId, the trailing
    // accountId, accountName) and the server's columns; the server part's
    // accountId, version, osName and type stay 0 or empty.
    static tqCacheSvrInfo record(const tqorm::tqRecord& row);

    tqorm::tqTMediaSvr server;
    tqorm::tqTBufferSvr binding;
    tqorm::tqTAccount account;
    tqorm::tqSelect select;
};
