// Value records of media servers, their media, cache servers and restore
// servers, as the media and restore-server managers hand them to the host,
// and the server-and-media pick tree the host receives as XML.
//
// The serializers write one element through the writer they are given and
// change nothing in the record. They catch nothing: an exception of the
// writer or of the catalogue lookup reaches the caller, and what was written
// before it stays written.
#pragma once

#include <cstdint>
#include <vector>

#include "corra/string.h"
#include "corra/xml.h"

// f_media_svr_id of a job or strategy that has no media server.
constexpr int64_t UNASSIGNED_MEDIA_SVR_ID = -1;

// Bytes in a GiB: space figures are bytes, and the reports and the choice
// of a job's media server count whole GiB (the bytes divided by this,
// truncated toward zero).
constexpr int64_t TQ_BYTES_PER_GIB = int64_t{1} << 30;

// One media server (a server that stores backup data).
struct tqMediaSvrInfo {
    int64_t id = 0;
    int64_t accountId = 0;       // the account that owns the server
    cpp::lang::String hostName;
    cpp::lang::String spareText; // kept and copied, never filled or read
    cpp::lang::String machineCode;
    cpp::lang::String lanIp;
    cpp::lang::String wanIp;
    cpp::lang::String version;
    cpp::lang::String osName;    // display name of osType
    int32_t optPort = 0;
    int32_t svrPort = 0;
    int32_t osType = 0;          // a cpp::system::OSVersion value
    int32_t status = 0;          // 1 online, 0 offline
    int32_t type = 0;            // a tqMediaSvrType
    bool isDefault = false;      // the default media server
    bool isCache = false;        // the server is a cache server
};

// A cache server: a media server that buffers the data of one account. Its
// media-server part comes first; `accountId` here is the account the cache
// serves, the part's own (tqMediaSvrInfo::accountId) the owning account.
struct tqCacheSvrInfo : tqMediaSvrInfo {
    tqCacheSvrInfo() { isCache = true; }

    int64_t bufferSvrId = 0;     // the binding row of t_buffer_svr
    int64_t accountId = 0;
    cpp::lang::String accountName;
};

// One medium (a storage place on a media server); sizes in bytes.
struct tqMediaInfo {
    int64_t id = 0;
    int64_t mediaSvrId = 0;      // the server holding the medium
    int64_t diskSize = 0;
    int64_t freeSize = 0;
    int64_t dataSize = 0;
    cpp::lang::String name;
    cpp::lang::String storagePath;
    int32_t option = 0;
    bool spareFlag = false;      // kept and copied, never set
};

// A media server with its media.
struct tqMediaTree {
    tqMediaTree() = default;
    explicit tqMediaTree(const tqMediaSvrInfo& svrInfo);
    tqMediaTree(const tqMediaSvrInfo& svrInfo, const std::vector<tqMediaInfo>& medias);

    // Sets the server's id; nothing else changes.
    void setSvrId(int64_t id);

    tqMediaSvrInfo svrInfo;
    std::vector<tqMediaInfo> medias;
};

// A cache server with its media. A default one has isCache true.
struct tqCacheTree {
    tqCacheTree() = default;
    explicit tqCacheTree(const tqCacheSvrInfo& cacheSvrInfo);
    tqCacheTree(const tqCacheSvrInfo& cacheSvrInfo, const std::vector<tqMediaInfo>& medias);

    // Sets the binding's id and the id of the media-server part; nothing
    // else changes.
    void setSvrId(int64_t bufferSvrId, int64_t mediaSvrId);

    tqCacheSvrInfo cacheSvrInfo;
    std::vector<tqMediaInfo> medias;
};

// A medium in the pick tree, hanging under the server node `groupId`.
struct tqSimpleMedia {
    tqSimpleMedia() = default;
    tqSimpleMedia(int64_t id, int64_t groupId, const cpp::lang::String& name);

    // <member> with id, groupId (decimal texts) and name.
    void serialize(cpp::xml::XmlTextWriter* writer) const;

    int64_t id = 0;
    int64_t groupId = 0;
    cpp::lang::String name;
};

// A server node of the pick tree.
struct tqSimpleSvrInfo {
    // <group> with id, name, online (decimal texts), type (the display text
    // of tqGetMediaSvrTypeText, so the catalogue should be open), then each
    // medium's <member> in list order.
    void serialize(cpp::xml::XmlTextWriter* writer) const;

    int64_t id = 0;
    cpp::lang::String name;
    int32_t online = 0;          // 1 online
    int32_t type = 0;            // a tqMediaSvrType
    std::vector<tqSimpleMedia> medias;
};

// One restore server.
struct tqRestoreSvrInfo {
    int32_t port = 9903;
    int32_t status = 0;          // 1 online, 0 offline
    int32_t osType = 0;          // a cpp::system::OSVersion value
    int64_t id = 0;
    cpp::lang::String hostName;
    cpp::lang::String machineCode;
    cpp::lang::String lanIp;
    cpp::lang::String wanIp;
    cpp::lang::String version;
    bool isDefault = true;       // the default restore server
};
