// Media servers as the host's screens list them: pick lists, trees with
// their media, and the server-and-media pick tree.
#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include "core/library.h"
#include "core/queries.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"
#include "schema/media_tables.h"
#include "schema/schema_generator.h"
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
    const tqorm::tqSelect select =
        tqSelectOf({&media, &server}, {&media.f_media_id},
                   media.f_media_svr_id == server.f_media_svr_id && server.f_is_cache == String(cache ? u"1" : u"0"));
    return tqStep(u"IDS_GET_MEDIA_COUNT_ERROR", tqCause::dropped, [&] { return tqCount(db, select); });
}

// The rows of `columns` of the ordinary (non-cache) servers, in id order.
tqRows ordinaryServers(tqorm::tqDatabase* db, tqorm::tqTMediaSvr& server, std::vector<tqorm::tqField*> columns) {
    return tqSelectRows(db, tqSelectOf(server, std::move(columns), tqEquals(server.f_is_cache, 0),
                                       {tqAscending(server.f_media_svr_id)}));
}

// The rows of `columns` of the media on the servers `serverIds`, in one
// select: server by server in id order, each server's media in id order
// (the order of the server index, so the server sorts nothing). No server:
// no statement and no row. A failing select passes on.
tqRows mediaOfServers(tqorm::tqDatabase* db, tqorm::tqTMedia& media, const std::vector<int64_t>& serverIds,
                      std::vector<tqorm::tqField*> columns) {
    if (serverIds.empty()) return tqRows();
    tqorm::tqSelect select =
        tqSelectOf(media, std::move(columns), tqorm::tqIn(media.f_media_svr_id, tqorm::tqFormatIdList(serverIds)),
                   {tqAscending(media.f_media_svr_id), tqAscending(media.f_media_id)});
    // Named, as the server would not: when the servers hold most media it
    // reads the whole table and sorts it instead.
    select.forceIndex = kelvo::schema::referenceIndex(media.f_media_svr_id);
    return tqSelectRows(db, select);
}

// Fills the media of the trees of a server map (`Tree` is tqMediaTree or
// tqCacheTree; `serverOf` gives a tree's server id) as getMedias reads them,
// all in one select. A failure raises "IDS_GET_MEDIAS_ERROR" as getMedias
// does.
template <typename Tree, typename ServerOf>
void readTreeMedia(tqorm::tqDatabase* db, std::map<String, Tree>& trees, ServerOf serverOf) {
    std::map<int64_t, Tree*> byServer;
    std::vector<int64_t> serverIds;
    for (auto& entry : trees) {
        byServer[serverOf(entry.second)] = &entry.second;
        serverIds.push_back(serverOf(entry.second));
    }
    tqorm::tqTMedia media;
    tqStep(u"IDS_GET_MEDIAS_ERROR", tqCause::dropped, [&] {
        mediaOfServers(db, media, serverIds, tqMediaColumns(media)).forEach([&] {
            byServer.at(media.f_media_svr_id.getValue().int64Value)->medias.push_back(tqInfoOf<tqMediaInfo>(media));
        });
    });
}

// Fills the media (id, server, name) of the simple server records `servers`
// from one select and adds the number filled in to `count`: a server listed
// twice gets its media twice. A failing select passes on, the records and
// `count` as they were.
void readSimpleMedia(tqorm::tqDatabase* db, std::vector<tqSimpleSvrInfo>& servers, int64_t& count) {
    std::multimap<int64_t, std::size_t> recordsOf;
    std::vector<int64_t> serverIds;
    for (std::size_t i = 0; i < servers.size(); ++i) {
        if (recordsOf.count(servers[i].id) == 0) serverIds.push_back(servers[i].id);
        recordsOf.emplace(servers[i].id, i);
    }
    tqorm::tqTMedia media;
    const tqRows rows =
        mediaOfServers(db, media, serverIds, {&media.f_media_id, &media.f_media_svr_id, &media.f_name});
    int64_t filled = 0;
    rows.forEach([&] {
        const int64_t server = media.f_media_svr_id.getValue().int64Value;
        const auto records = recordsOf.equal_range(server);
        for (auto record = records.first; record != records.second; ++record) {
            servers[record->second].medias.emplace_back(media.f_media_id.getValue().int64Value, server,
                                                        media.f_name.getValue().text);
            ++filled;
        }
    });
    count += filled;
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
    std::map<String, tqMediaTree> trees;
    rows.forEach([&] {
        // Not selected: the account, version and kind read as unset.
        const tqMediaSvrInfo info = tqInfoOf<tqMediaSvrInfo>(server);
        // A second server with the same machine code is dropped, its media
        // not read.
        trees.insert(std::make_pair(info.machineCode, tqMediaTree(info)));
    });
    readTreeMedia(_database, trees, [](const tqMediaTree& tree) { return tree.svrInfo.id; });
    servers.swap(trees);
}

void tqMediaDBManager::getCacheSvrList(std::map<cpp::lang::String, tqCacheTree>& servers) {
    servers.clear();
    tqCacheSvrQuery query;
    std::map<String, tqCacheTree> trees;
    query.run(_database).forEach([&] {
        const tqCacheSvrInfo info = query.record();
        trees.insert(std::make_pair(info.machineCode, tqCacheTree(info)));
    });
    readTreeMedia(_database, trees, [](const tqCacheTree& tree) { return tree.cacheSvrInfo.id; });
    servers.swap(trees);
}

int64_t tqMediaDBManager::getSimpleMediaList(int64_t& count, std::vector<tqSimpleSvrInfo>& servers) {
    servers.clear();
    const int64_t mediaCount = tqGetMediaCountByCache(_database, false);
    tqorm::tqTMediaSvr server;
    const tqRows rows = ordinaryServers(
        _database, server, {&server.f_media_svr_id, &server.f_host_name, &server.f_status, &server.f_type});
    std::vector<tqSimpleSvrInfo> listed = rows.map([&] {
        tqSimpleSvrInfo info;
        info.id = server.f_media_svr_id.getValue().int64Value;
        info.name = server.f_host_name.getValue().text;
        info.online = server.f_status.getValue().intValue;
        info.type = server.f_type.getValue().intValue;
        return info;
    });
    readSimpleMedia(_database, listed, count);
    servers.swap(listed);
    return mediaCount;
}

int64_t tqMediaDBManager::getSimpleCacheInfo(int64_t accountId, int64_t& count,
                                             std::vector<tqSimpleSvrInfo>& servers) {
    servers.clear();
    tqorm::tqTAccount account;
    tqorm::tqTBufferSvr binding;
    tqorm::tqTMediaSvr server;
    const tqRows rows = tqSelectRows(
        _database, tqSelectOf({&account, &binding, &server},
                              {&server.f_is_cache, &binding.f_media_svr_id, &server.f_host_name, &server.f_status},
                              (tqEquals(account.f_account_id, accountId) && binding.f_account_id == account.f_account_id) &&
                                  binding.f_media_svr_id == server.f_media_svr_id,
                              {tqAscending(binding.f_buffer_svr_id)}));

    std::vector<tqSimpleSvrInfo> listed;
    rows.forEach([&] {
        if (server.f_is_cache.getValue().intValue == 0) return;  // no longer a cache server
        tqSimpleSvrInfo info;
        info.id = binding.f_media_svr_id.getValue().int64Value;
        info.name = server.f_host_name.getValue().text;
        info.online = server.f_status.getValue().intValue;
        listed.push_back(info);
    });
    // The result counts the media listed here: those of this account's cache
    // servers, not of every account's.
    int64_t media = 0;
    readSimpleMedia(_database, listed, media);
    count += media;
    servers.swap(listed);
    return media;
}
