// Media servers as the host's screens list them: pick lists, trees with
// their media, and the server-and-media pick tree.
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

#include "core/library.h"
#include "core/row_reads.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"
#include "schema/media_tables.h"
#include "storage/cache_svr_query.h"
#include "storage/media_manager.h"

namespace {

using cpp::lang::String;

// The number of media on cache servers (`cache`) or on ordinary servers, of
// every account. A failing count raises "IDS_GET_MEDIA_COUNT_ERROR".
int64_t tqGetMediaCountByCache(tqorm::tqDatabase* db, bool cache) {
    tqorm::tqTMedia media;
    tqorm::tqTMediaSvr server;
    tqorm::tqSelect select;
    select.addSource(media);
    select.addSource(server);
    select.fields.push_back(&media.f_media_id);
    select.condition = tqorm::tqRawExpr(media.f_media_svr_id == server.f_media_svr_id &&
                                        server.f_is_cache == String(cache ? u"1" : u"0"));
    return tqCountRows(db, select, u"IDS_GET_MEDIA_COUNT_ERROR");
}

// Appends the media of the server `mediaSvrId` (id, server id, name), in id
// order, to `medias` and adds their number to `count`. A failing select
// passes on.
void tqGetSimpleMedias(tqorm::tqDatabase* db, int64_t mediaSvrId, std::vector<tqSimpleMedia>& medias,
                       int64_t& count) {
    tqorm::tqTMedia media;
    tqorm::tqSelect select;
    select.addSource(media);
    for (tqorm::tqField* column : {&media.f_media_id, &media.f_media_svr_id, &media.f_name}) {
        select.fields.push_back(column);
    }
    select.condition = tqorm::tqRawExpr(media.f_media_svr_id == String::toString(mediaSvrId));
    select.orderBy.emplace_back(true, &media.f_media_id);
    std::vector<tqorm::tqRecord> rows;
    db->execute(select, &rows);
    for (const tqorm::tqRecord& row : rows) {
        medias.emplace_back(row.toInt64(0), row.toInt64(1), row.toString(2));
        ++count;
    }
}

// A select of `columns` of the ordinary (non-cache) servers, in id order.
std::vector<tqorm::tqRecord> ordinaryServers(tqorm::tqDatabase* db, tqorm::tqTMediaSvr& server,
                                             std::initializer_list<tqorm::tqField*> columns) {
    tqorm::tqSelect select;
    select.addSource(server);
    for (tqorm::tqField* column : columns) select.fields.push_back(column);
    select.condition = tqorm::tqRawExpr(server.f_is_cache == String(u"0"));
    select.orderBy.emplace_back(true, &server.f_media_svr_id);
    std::vector<tqorm::tqRecord> rows;
    db->execute(select, &rows);
    return rows;
}

}  // namespace

int64_t tqMediaDBManager::getMediaSvrs(int64_t accountId, int64_t& count, int32_t type,
                                       std::vector<tqMemberInfo>& servers) {
    tqorm::tqTMediaSvr server;
    tqorm::tqSelect select;
    select.addSource(server);
    select.fields.push_back(&server.f_media_svr_id);
    select.fields.push_back(&server.f_host_name);
    if (type == MEDIA_SVR_TYPE_SYNC) {
        select.condition = tqorm::tqRawExpr(server.f_type == String::toString(MEDIA_SVR_TYPE_SYNC));
    } else if (type == MEDIA_SVR_TYPE_BACKUP) {
        select.condition = tqorm::tqRawExpr(server.f_account_id == String::toString(accountId) &&
                                            server.f_type == String::toString(MEDIA_SVR_TYPE_BACKUP));
    }
    // Any other kind: every server of every account (administrator views).
    select.orderBy.emplace_back(true, &server.f_media_svr_id);
    std::vector<tqorm::tqRecord> rows;
    try {
        _database->execute(select, &rows);
    } catch (const tqorm::tqORMException&) {
        throw tqCatalogueError(u"IDS_GET_ALL_CLIENTS_FOR_USER");
    }
    servers.reserve(servers.size() + rows.size());
    for (const tqorm::tqRecord& row : rows) {
        tqMemberInfo member;
        member.id = row.toString(0);
        member.name = row.toString(1);
        servers.push_back(member);
    }
    const int64_t read = static_cast<int64_t>(rows.size());
    count += read;
    return read;
}

void tqMediaDBManager::getMediaSvrList(std::map<cpp::lang::String, tqMediaTree>& servers) {
    servers.clear();
    tqorm::tqTMediaSvr server;
    const std::vector<tqorm::tqRecord> rows =
        ordinaryServers(_database, server,
                        {&server.f_media_svr_id, &server.f_host_name, &server.f_machine_code, &server.f_lan_ip,
                         &server.f_wan_ip, &server.f_opt_port, &server.f_svr_port, &server.f_os_type,
                         &server.f_status, &server.f_default, &server.f_is_cache});
    for (const tqorm::tqRecord& row : rows) {
        tqMediaSvrInfo info;
        info.id = row.toInt64(0);
        info.hostName = row.toString(1);
        info.machineCode = row.toString(2);
        info.lanIp = row.toString(3);
        info.wanIp = row.toString(4);
        info.optPort = row.toInt(5);
        info.svrPort = row.toInt(6);
        info.osType = row.toInt(7);
        info.status = row.toInt(8);
        info.isDefault = row.toBool(9);
        info.isCache = row.toBool(10);
        // A second server with the same machine code is dropped before its
        // media are read.
        if (servers.count(info.machineCode) != 0) continue;
        tqMediaTree tree(info);
        getMedias(info.id, tree.medias);
        servers.insert(std::make_pair(info.machineCode, tree));
    }
}

void tqMediaDBManager::getCacheSvrList(std::map<cpp::lang::String, tqCacheTree>& servers) {
    servers.clear();
    tqCacheSvrQuery query;
    for (const tqorm::tqRecord& row : query.run(_database)) {
        const tqCacheSvrInfo info = tqCacheSvrQuery::record(row);
        if (servers.count(info.machineCode) != 0) continue;
        tqCacheTree tree(info);
        getMedias(info.id, tree.medias);
        servers.insert(std::make_pair(info.machineCode, tree));
    }
}

int64_t tqMediaDBManager::getSimpleMediaList(int64_t& count, std::vector<tqSimpleSvrInfo>& servers) {
    servers.clear();
    const int64_t mediaCount = tqGetMediaCountByCache(_database, false);
    tqorm::tqTMediaSvr server;
    const std::vector<tqorm::tqRecord> rows = ordinaryServers(
        _database, server, {&server.f_media_svr_id, &server.f_host_name, &server.f_status, &server.f_type});
    for (const tqorm::tqRecord& row : rows) {
        tqSimpleSvrInfo info;
        info.id = row.toInt64(0);
        info.name = row.toString(1);
        info.online = row.toInt(2);
        info.type = row.toInt(3);
        tqGetSimpleMedias(_database, info.id, info.medias, count);
        servers.push_back(info);
    }
    return mediaCount;
}

int64_t tqMediaDBManager::getSimpleCacheInfo(int64_t accountId, int64_t& count,
                                             std::vector<tqSimpleSvrInfo>& servers) {
    servers.clear();
    tqorm::tqTAccount account;
    tqorm::tqTBufferSvr binding;
    tqorm::tqTMediaSvr server;
    tqorm::tqSelect select;
    select.addSource(account);
    select.addSource(binding);
    select.addSource(server);
    for (tqorm::tqField* column :
         {&server.f_is_cache, &binding.f_media_svr_id, &server.f_host_name, &server.f_status}) {
        select.fields.push_back(column);
    }
    select.condition = tqorm::tqRawExpr((account.f_account_id == String::toString(accountId) &&
                                         binding.f_account_id == account.f_account_id) &&
                                        binding.f_media_svr_id == server.f_media_svr_id);
    select.orderBy.emplace_back(true, &binding.f_buffer_svr_id);
    std::vector<tqorm::tqRecord> rows;
    _database->execute(select, &rows);

    // The result counts the media listed here: those of this account's cache
    // servers, not of every account's.
    int64_t listed = 0;
    for (const tqorm::tqRecord& row : rows) {
        if (row.toInt(0) == 0) continue;  // no longer a cache server
        tqSimpleSvrInfo info;
        info.id = row.toInt64(1);
        info.name = row.toString(2);
        info.online = row.toInt(3);
        int64_t media = 0;
        tqGetSimpleMedias(_database, info.id, info.medias, media);
        listed += media;
        count += media;
        servers.push_back(info);
    }
    return listed;
}
