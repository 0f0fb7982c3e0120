// Media servers as the host's screens list them: pick lists, trees with
// their media, and the server-and-media pick tree.
#include <map>
#include <utility>
#include <vector>

#include "core/library.h"
#include "core/queries.h"
#include "core/row_reads.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"
#include "schema/media_tables.h"
#include "storage/cache_svr_query.h"
#include "storage/media_manager.h"
#include "storage/media_rows.h"

namespace {

using cpp::lang::String;

// The number of media on cache servers (`cache`) or on ordinary servers, of
// every account. A failing count raises "IDS_GET_MEDIA_COUNT_ERROR".
int64_t tqGetMediaCountByCache(tqorm::tqDatabase* db, bool cache) {
    tqorm::tqTMedia media;
    tqorm::tqTMediaSvr server;
    tqorm::tqSelect select =
        tqSelectOf(media, {&media.f_media_id},
                   media.f_media_svr_id == server.f_media_svr_id && server.f_is_cache == String(cache ? u"1" : u"0"));
    select.addSource(server);
    return tqCountRows(db, select, u"IDS_GET_MEDIA_COUNT_ERROR");
}

// Appends the media of the server `mediaSvrId` (id, server id, name), in id
// order, to `medias` and adds their number to `count`. A failing select
// passes on.
void tqGetSimpleMedias(tqorm::tqDatabase* db, int64_t mediaSvrId, std::vector<tqSimpleMedia>& medias,
                       int64_t& count) {
    tqorm::tqTMedia media;
    const tqRows rows = tqSelectRows(
        db, tqSelectOf(media, {&media.f_media_id, &media.f_media_svr_id, &media.f_name},
                       tqEquals(media.f_media_svr_id, mediaSvrId), {tqAscending(media.f_media_id)}));
    rows.forEach([&] {
        medias.emplace_back(media.f_media_id.getValue().int64Value, media.f_media_svr_id.getValue().int64Value,
                            media.f_name.getValue().text);
        ++count;
    });
}

// The rows of `columns` of the ordinary (non-cache) servers, in id order.
tqRows ordinaryServers(tqorm::tqDatabase* db, tqorm::tqTMediaSvr& server, std::vector<tqorm::tqField*> columns) {
    return tqSelectRows(db, tqSelectOf(server, std::move(columns), server.f_is_cache == String(u"0"),
                                       {tqAscending(server.f_media_svr_id)}));
}

}  // namespace

int64_t tqMediaDBManager::getMediaSvrs(int64_t accountId, int64_t& count, int32_t type,
                                       std::vector<tqMemberInfo>& servers) {
    tqorm::tqTMediaSvr server;
    tqorm::tqSelect select =
        tqSelectOf(server, {&server.f_media_svr_id, &server.f_host_name}, tqorm::tqRawExpr(),
                   {tqAscending(server.f_media_svr_id)});
    if (type == MEDIA_SVR_TYPE_SYNC) {
        select.condition = tqEquals(server.f_type, MEDIA_SVR_TYPE_SYNC);
    } else if (type == MEDIA_SVR_TYPE_BACKUP) {
        select.condition = tqorm::tqRawExpr(tqEquals(server.f_account_id, accountId) &&
                                            tqEquals(server.f_type, MEDIA_SVR_TYPE_BACKUP));
    }
    // Any other kind: every server of every account (administrator views).
    const tqRows rows =
        tqStep(u"IDS_GET_ALL_CLIENTS_FOR_USER", tqCause::dropped, [&] { return tqSelectRows(_database, select); });
    servers.reserve(servers.size() + rows.size());
    rows.forEach([&] {
        tqMemberInfo member;
        member.id = server.f_media_svr_id.getValue().text;
        member.name = server.f_host_name.getValue().text;
        servers.push_back(member);
    });
    const int64_t read = static_cast<int64_t>(rows.size());
    count += read;
    return read;
}

void tqMediaDBManager::getMediaSvrList(std::map<cpp::lang::String, tqMediaTree>& servers) {
    servers.clear();
    tqorm::tqTMediaSvr server;
    const tqRows rows = ordinaryServers(_database, server, tqMediaSvrListColumns(server));
    rows.forEach([&] {
        // Not selected: the account, version and kind read as unset.
        const tqMediaSvrInfo info = tqInfoOf<tqMediaSvrInfo>(server);
        // A second server with the same machine code is dropped before its
        // media are read.
        if (servers.count(info.machineCode) != 0) return;
        tqMediaTree tree(info);
        getMedias(info.id, tree.medias);
        servers.insert(std::make_pair(info.machineCode, tree));
    });
}

void tqMediaDBManager::getCacheSvrList(std::map<cpp::lang::String, tqCacheTree>& servers) {
    servers.clear();
    tqCacheSvrQuery query;
    query.run(_database).forEach([&] {
        const tqCacheSvrInfo info = query.record();
        if (servers.count(info.machineCode) != 0) return;
        tqCacheTree tree(info);
        getMedias(info.id, tree.medias);
        servers.insert(std::make_pair(info.machineCode, tree));
    });
}

int64_t tqMediaDBManager::getSimpleMediaList(int64_t& count, std::vector<tqSimpleSvrInfo>& servers) {
    servers.clear();
    const int64_t mediaCount = tqGetMediaCountByCache(_database, false);
    tqorm::tqTMediaSvr server;
    const tqRows rows = ordinaryServers(
        _database, server, {&server.f_media_svr_id, &server.f_host_name, &server.f_status, &server.f_type});
    rows.forEach([&] {
        tqSimpleSvrInfo info;
        info.id = server.f_media_svr_id.getValue().int64Value;
        info.name = server.f_host_name.getValue().text;
        info.online = server.f_status.getValue().intValue;
        info.type = server.f_type.getValue().intValue;
        tqGetSimpleMedias(_database, info.id, info.medias, count);
        servers.push_back(info);
    });
    return mediaCount;
}

int64_t tqMediaDBManager::getSimpleCacheInfo(int64_t accountId, int64_t& count,
                                             std::vector<tqSimpleSvrInfo>& servers) {
    servers.clear();
    tqorm::tqTAccount account;
    tqorm::tqTBufferSvr binding;
    tqorm::tqTMediaSvr server;
    tqorm::tqSelect select = tqSelectOf(
        account, {&server.f_is_cache, &binding.f_media_svr_id, &server.f_host_name, &server.f_status},
        (tqEquals(account.f_account_id, accountId) && binding.f_account_id == account.f_account_id) &&
            binding.f_media_svr_id == server.f_media_svr_id,
        {tqAscending(binding.f_buffer_svr_id)});
    select.addSource(binding);
    select.addSource(server);
    const tqRows rows = tqSelectRows(_database, select);

    // The result counts the media listed here: those of this account's cache
    // servers, not of every account's.
    int64_t listed = 0;
    rows.forEach([&] {
        if (server.f_is_cache.getValue().intValue == 0) return;  // no longer a cache server
        tqSimpleSvrInfo info;
        info.id = binding.f_media_svr_id.getValue().int64Value;
        info.name = server.f_host_name.getValue().text;
        info.online = server.f_status.getValue().intValue;
        int64_t media = 0;
        tqGetSimpleMedias(_database, info.id, info.medias, media);
        listed += media;
        count += media;
        servers.push_back(info);
    });
    return listed;
}
