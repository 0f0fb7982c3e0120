// The media-server registry: servers register, report and are looked up.
#include <vector>

#include "core/row_reads.h"
#include "relmap/relmap.h"
#include "schema/media_tables.h"
#include "storage/media_manager.h"

namespace {

tqorm::tqTMediaSvr& findServer(tqorm::tqTMediaSvr& server, int64_t mediaSvrId) {
    server.f_media_svr_id.setValue(mediaSvrId);
    tqFindRow(server, u"IDS_FIND_MEDIA_ERROR");
    return server;
}

}  // namespace

cpp::lang::String tqGetMediaSvrName(tqorm::tqDatabase* db, int64_t mediaSvrId) {
    tqorm::tqTMediaSvr server(db);
    return findServer(server, mediaSvrId).f_host_name.getValue().text;
}

cpp::lang::String tqGetMediaSvrMachineCode(tqorm::tqDatabase* db, int64_t mediaSvrId) {
    tqorm::tqTMediaSvr server(db);
    return findServer(server, mediaSvrId).f_machine_code.getValue().text;
}

cpp::lang::String tqGetMediaSvrNameByMac(tqorm::tqDatabase* db, cpp::lang::String machineCode) {
    tqorm::tqTMediaSvr server;
    tqorm::tqSelect select;
    select.addSource(server);
    select.fields.push_back(&server.f_host_name);
    select.condition = tqorm::tqRawExpr(server.f_machine_code == machineCode);
    std::vector<tqorm::tqRecord> rows;
    db->execute(select, &rows);
    // An unregistered machine has no name; its callers show an empty one.
    return rows.empty() ? cpp::lang::String() : rows.front().toString(0);
}

cpp::lang::String tqGetMediaName(tqorm::tqDatabase* db, int64_t mediaId) {
    tqorm::tqTMedia media(db);
    media.f_media_id.setValue(mediaId);
    tqFindRow(media, u"IDS_FIND_MEDIA_ERROR");
    return media.f_name.getValue().text;
}

int64_t tqGetMediaId(tqorm::tqDatabase* db, const cpp::lang::String& name) {
    tqorm::tqTMedia media(db);
    media.f_name.setValue(name);
    tqFindRow(media, u"IDS_FIND_MEDIA_ERROR");
    return media.f_media_id.getValue().int64Value;
}
