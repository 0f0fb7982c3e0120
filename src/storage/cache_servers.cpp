// Cache servers: media servers that an account uses as its cache, bound to
// the account by a row of t_buffer_svr.
#include <vector>

#include "core/library.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/transaction.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"
#include "schema/media_tables.h"
#include "schema/schema_generator.h"
#include "storage/cache_svr_query.h"
#include "storage/media_manager.h"
#include "storage/media_rows.h"

// --- The cache-server query ---

tqCacheSvrQuery::tqCacheSvrQuery() {
    std::vector<tqorm::tqField*> columns = {&binding.f_buffer_svr_id, &binding.f_account_id, &account.f_account};
    for (tqorm::tqField* column : tqMediaSvrListColumns(server)) columns.push_back(column);
    select = tqSelectOf({&server, &binding, &account}, std::move(columns),
                        binding.f_account_id == account.f_account_id && binding.f_media_svr_id == server.f_media_svr_id,
                        {tqAscending(binding.f_buffer_svr_id)});
}

void tqCacheSvrQuery::onlyAccount(int64_t accountId) {
    select.condition = tqorm::tqRawExpr(select.condition && tqEquals(account.f_account_id, accountId));
}

tqRows tqCacheSvrQuery::run(tqorm::tqDatabase* db) { return tqSelectRows(db, select); }

tqCacheSvrInfo tqCacheSvrQuery::record() const {
    tqCacheSvrInfo info;
    // The server part; its account, version and kind are not selected.
    tqFillInfo(info, server);
    info.bufferSvrId = binding.f_buffer_svr_id.getValue().int64Value;
    info.tqCacheSvrInfo::accountId = binding.f_account_id.getValue().int64Value;
    info.accountName = account.f_account.getValue().text;
    return info;
}

// --- Operations ---

void tqMediaDBManager::updateCacheSvr(const tqCacheSvrInfo& info, int64_t& bufferSvrId, int64_t& mediaSvrId) {
    tqStep(u"IDS_UPDATE_CACHE_SVR_INFO_ERROR", tqCause::dropped, [&] {
        int64_t serverId = 0;
        int64_t bindingId = 0;
        tqRunTransaction(_database, [&] {
            serverId = updateMediaSvr(info);

            // The server's row is locked now (found, or inserted above), so
            // registrations of the same server come here one after the other.
            // No row owns a server's binding: it is found plainly and then
            // locked by its key, or inserted and then looked for again with a
            // lock through the server's index, beside the new row (the plain
            // look reads this transaction's snapshot, which may be older than
            // the server's lock): a binding another registration of the
            // server committed meanwhile is then the one, and this one's goes.
            // A locking look before the insert would lock a gap of that index
            // that the bindings of other servers, registered at the same
            // moment, share.
            const int64_t accountId = info.tqCacheSvrInfo::accountId;
            tqorm::tqTBufferSvr found;
            const auto ofServer = [&](int64_t exceptId) {
                return tqSelectOf(
                    found, {&found.f_buffer_svr_id},
                    tqEquals(found.f_media_svr_id, serverId) && tqNotEquals(found.f_buffer_svr_id, exceptId),
                    {tqAscending(found.f_buffer_svr_id)});
            };
            tqorm::tqTBufferSvr binding(_database);
            const int64_t created = tqRegisterRow(_database, binding, binding.f_buffer_svr_id, ofServer,
                                                  kelvo::schema::referenceIndex(binding.f_media_svr_id), [&] {
                                                      tqorm::tqTBufferSvr row(_database);
                                                      row.f_media_svr_id.setValue(serverId);
                                                      row.f_account_id.setValue(accountId);
                                                      row.insert();
                                                      return row.f_buffer_svr_id.getValue().int64Value;
                                                  });
            if (created != 0) {
                bindingId = created;
                return;
            }
            // The binding moves to the account and keeps its id.
            binding.f_account_id.setValue(accountId);
            binding.update();
            bindingId = binding.f_buffer_svr_id.getValue().int64Value;
        });
        bufferSvrId = bindingId;
        mediaSvrId = serverId;
    });
}

tqCacheSvrInfo tqGetCacheSvrByAccount(tqorm::tqDatabase* db, int64_t accountId) {
    tqCacheSvrQuery query;
    query.onlyAccount(accountId);
    query.select.limit = 1;
    return query.run(db).loadFirst() ? query.record() : tqCacheSvrInfo();
}

tqCacheSvrInfo tqMediaDBManager::getCacheSvrByAccount(int64_t accountId) {
    return tqGetCacheSvrByAccount(_database, accountId);
}
