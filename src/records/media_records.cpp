/*
 * Implements the constructors and id setters of the media and cache trees, and the XML writers of
 * the server-and-media pick tree. A tqSimpleSvrInfo writes its <group> element and nests each
 * tqSimpleMedia's <member> inside it, so the order of the medias list is the order in the XML.
 */
#include "records/media_records.h"

#include "records/media_svr_type.h"

using cpp::lang::String;
using cpp::xml::XmlTextWriter;

tqMediaTree::tqMediaTree(const tqMediaSvrInfo& info) : svrInfo(info) {}

tqMediaTree::tqMediaTree(const tqMediaSvrInfo& info, const std::vector<tqMediaInfo>& mediaList)
    : svrInfo(info), medias(mediaList) {}

void tqMediaTree::setSvrId(int64_t mediaSvrId) { svrInfo.id = mediaSvrId; }

tqCacheTree::tqCacheTree(const tqCacheSvrInfo& info) : cacheSvrInfo(info) {}

tqCacheTree::tqCacheTree(const tqCacheSvrInfo& info, const std::vector<tqMediaInfo>& mediaList)
    : cacheSvrInfo(info), medias(mediaList) {}

// The cache's own accountId and the binding's other members stay untouched; only the binding row
// and the id of the media-server part change.
void tqCacheTree::setSvrId(int64_t bufferSvrId, int64_t mediaSvrId) {
    cacheSvrInfo.bufferSvrId = bufferSvrId;
    cacheSvrInfo.id = mediaSvrId;
}

tqSimpleMedia::tqSimpleMedia(int64_t mediaId, int64_t serverId, const String& mediaName)
    : id(mediaId), groupId(serverId), name(mediaName) {}

void tqSimpleMedia::serialize(XmlTextWriter* writer) const {
    writer->writeStartElement(u"member");
    writer->writeElementString(u"id", String::toString(id));
    writer->writeElementString(u"groupId", String::toString(groupId));
    writer->writeElementString(u"name", name);
    writer->writeEndElement();
}

void tqSimpleSvrInfo::serialize(XmlTextWriter* writer) const {
    writer->writeStartElement(u"group");
    writer->writeElementString(u"id", String::toString(id));
    writer->writeElementString(u"name", name);
    writer->writeElementString(u"online", String::toString(online));
    // The kind is written as its display text, so an unknown kind is written as an empty value.
    writer->writeElementString(u"type", tqGetMediaSvrTypeText(type));
    for (const tqSimpleMedia& media : medias) media.serialize(writer);
    writer->writeEndElement();
}
