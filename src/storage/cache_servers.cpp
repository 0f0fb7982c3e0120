// Cache servers: media servers that an account uses as its cache, bound to
// the account by a row of t_buffer_svr.
#include <vector>

#include "core/library.h"
#include "core/transaction.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"
#include "schema/media_tables.h"
#include "storage/cache_svr_query.h"
#include "storage/media_manager.h"

namespace {

using cpp::lang::String;

}  // namespace

// --- The cache-server query ---

tqCacheSvrQuery::tqCacheSvrQuery() {
    select.addSource(server);
    select.addSource(binding);
    select.addSource(account);
    for (tqorm::tqField* column :
         {&binding.f_buffer_svr_id, &binding.f_account_id, &account.f_account, &server.f_media_svr_id,
          &server.f_host_name, &server.f_machine_code, &server.f_lan_ip, &server.f_wan_ip, &server.f_opt_port,
          &server.f_svr_port, &server.f_os_type, &server.f_status, &server.f_default, &server.f_is_cache}) {
        select.fields.push_back(column);
    }
    select.condition = tqorm::tqRawExpr(binding.f_account_id == account.f_account_id &&
                                        binding.f_media_svr_id == server.f_media_svr_id);
    select.orderBy.emplace_back(true, &binding.f_buffer_svr_id);
}

void tqCacheSvrQuery::onlyAccount(int64_t accountId) {
    select.condition = tqorm::tqRawExpr(select.condition && account.f_account_id == String::toString(accountId));
}

std::vector<tqorm::tqRecord> tqCacheSvrQuery::run(tqorm::tqDatabase* db) {
    std::vector<tqorm::tqRecord> rows;
    db->execute(select, &rows);
    return rows;
}

tqCacheSvrInfo tqCacheSvrQuery::record(const tqorm::tqRecord& row) {
    tqCacheSvrInfo info;
    info.bufferSvrId = row.toInt64(0);
    info.accountId = row.toInt64(1);
    info.accountName = row.toString(2);
    info.id = row.toInt64(3);
    info.hostName = row.toString(4);
    info.machineCode = row.toString(5);
    info.lanIp = row.toString(6);
    info.wanIp = row.toString(7);
    info.optPort = row.toInt(8);
    info.svrPort = row.toInt(9);
    info.osType = row.toInt(10);
    info.status = row.toInt(11);
    info.isDefault = row.toBool(12);
    info.isCache = row.toBool(13);
    return info;
}

// --- Operations ---

void tqMediaDBManager::updateCacheSvr(const tqCacheSvrInfo& info, int64_t& bufferSvrId, int64_t& mediaSvrId) {
    const char16_t* const kError = u"IDS_UPDATE_CACHE_SVR_INFO_ERROR";
    try {
        int64_t serverId = 0;
        int64_t bindingId = 0;
        tqRunTransaction(_database, [&] {
            serverId = updateMediaSvr(info);

            tqorm::tqTBufferSvr binding(_database);
            binding.f_media_svr_id.setValue(serverId);
            const bool bound = binding.tryFind();
            // The binding moves to the account and keeps its id.
            binding.f_account_id.setValue(info.tqCacheSvrInfo::accountId);
            if (bound) {
                binding.update();
            } else {
                binding.insert();
            }
            bindingId = binding.f_buffer_svr_id.getValue().int64Value;
        });
        bufferSvrId = bindingId;
        mediaSvrId = serverId;
    } catch (const tqorm::tqORMException& e) {
        throw tqCatalogueErrorKeepingConflict(kError, e);
    }
}

tqCacheSvrInfo tqGetCacheSvrByAccount(tqorm::tqDatabase* db, int64_t accountId) {
    tqCacheSvrQuery query;
    query.onlyAccount(accountId);
    query.select.limit = 1;
    const std::vector<tqorm::tqRecord> rows = query.run(db);
    return rows.empty() ? tqCacheSvrInfo() : tqCacheSvrQuery::record(rows.front());
}

tqCacheSvrInfo tqMediaDBManager::getCacheSvrByAccount(int64_t accountId) {
    return tqGetCacheSvrByAccount(_database, accountId);
}
