/*
 * Defines the client records' copy operations and their XML writers. Each writer opens one
 * element, writes the record's values as child elements in a fixed order and, for the tree
 * records, nests each member's own element before closing. The free serialize wraps a page of
 * groups with its two indexes. Dates and sizes go out as display texts and the OS type as the
 * platform's version name.
 */
#include "records/client_records.h"

#include "corra/system.h"
#include "hostrim/hostrim.h"

using cpp::lang::String;
using cpp::xml::XmlTextWriter;

// The copy operations are defined here, out of line, so that they are
// functions of the library the host links against; member-wise copying is
// exactly what every record needs.
#define CLIENT_RECORD_VALUE_OPERATIONS(Record)            \
    Record::Record() = default;                           \
    Record::Record(const Record&) = default;              \
    Record& Record::operator=(const Record&) = default;   \
    Record::~Record() = default;

// Each line gives one record its default constructor, copy constructor, copy assignment and
// destructor; these out-of-line defaults compile only because the header declares them without
// defining them, and with a copy constructor declared the record gets no implicit move, so a move
// copies.
CLIENT_RECORD_VALUE_OPERATIONS(tqMemberInfo)
CLIENT_RECORD_VALUE_OPERATIONS(tqInstalledClient)
CLIENT_RECORD_VALUE_OPERATIONS(tqClientInfoForDB)
CLIENT_RECORD_VALUE_OPERATIONS(tqClientInfoForBind)
CLIENT_RECORD_VALUE_OPERATIONS(tqClientGroupInfo)
CLIENT_RECORD_VALUE_OPERATIONS(tqClientInTree)
CLIENT_RECORD_VALUE_OPERATIONS(tqClientGroupInTree)
CLIENT_RECORD_VALUE_OPERATIONS(tqClientInTreeForBind)
CLIENT_RECORD_VALUE_OPERATIONS(tqClientBindInfo)
CLIENT_RECORD_VALUE_OPERATIONS(tqClientBindInTree)
CLIENT_RECORD_VALUE_OPERATIONS(tqClientInfoForAudit)
CLIENT_RECORD_VALUE_OPERATIONS(tqGroupInfo)

#undef CLIENT_RECORD_VALUE_OPERATIONS

void tqMemberInfo::serialize(XmlTextWriter* writer) const {
    // A member of a group page: id and name only.
    writer->writeStartElement(u"member");
    writer->writeElementString(u"id", id);
    writer->writeElementString(u"name", name);
    writer->writeEndElement();
}

// Thirteen values for the database client list; lastBak is converted even when it is 0.
void tqClientInfoForDB::serialize(XmlTextWriter* writer) {
    writer->writeStartElement(u"client");
    writer->writeElementString(u"id", id);
    writer->writeElementString(u"name", name);
    writer->writeElementString(u"status", status);
    writer->writeElementString(u"type", type);
    writer->writeElementString(u"priority", priority);
    writer->writeElementString(u"lastBak", dateToString(lastBak));
    writer->writeElementString(u"usedSpace", bytesToString(usedSpace));
    writer->writeElementString(u"version", version);
    writer->writeElementString(u"hostName", hostName);
    // The stored osType is not written; getOSVerName turns it into the name that is.
    writer->writeElementString(u"osType", cpp::system::Environment::getOSVerName(osType));
    writer->writeElementString(u"mac", mac);
    writer->writeElementString(u"ip", ip);
    writer->writeElementString(u"agentKinds", agentKinds);
    writer->writeEndElement();
}

// The same values as tqClientInfoForDB in the same order, without lastBak and usedSpace.
void tqClientInfoForBind::serialize(XmlTextWriter* writer) {
    writer->writeStartElement(u"client");
    writer->writeElementString(u"id", id);
    writer->writeElementString(u"name", name);
    writer->writeElementString(u"status", status);
    writer->writeElementString(u"type", type);
    writer->writeElementString(u"priority", priority);
    writer->writeElementString(u"version", version);
    writer->writeElementString(u"hostName", hostName);
    writer->writeElementString(u"osType", cpp::system::Environment::getOSVerName(osType));
    writer->writeElementString(u"mac", mac);
    writer->writeElementString(u"ip", ip);
    writer->writeElementString(u"agentKinds", agentKinds);
    writer->writeEndElement();
}

// A client group's own values with no members, unlike tqClientGroupInTree, which writes no
// description.
void tqClientGroupInfo::serialize(XmlTextWriter* writer) {
    writer->writeStartElement(u"group");
    writer->writeElementString(u"id", id);
    writer->writeElementString(u"name", name);
    writer->writeElementString(u"description", description);
    writer->writeEndElement();
}

// A tree member carries the last backup date and used space, which tqClientInTreeForBind leaves
// out.
void tqClientInTree::serialize(XmlTextWriter* writer) {
    writer->writeStartElement(u"member");
    writer->writeElementString(u"id", id);
    writer->writeElementString(u"type", type);
    writer->writeElementString(u"status", status);
    writer->writeElementString(u"name", name);
    writer->writeElementString(u"hostName", hostName);
    writer->writeElementString(u"lastBak", dateToString(lastBak));
    writer->writeElementString(u"usedSpace", bytesToString(usedSpace));
    writer->writeEndElement();
}

// Members are written after id and name in list order; an empty list gives a group with just those
// two values.
void tqClientGroupInTree::serialize(XmlTextWriter* writer) {
    writer->writeStartElement(u"group");
    writer->writeElementString(u"id", id);
    writer->writeElementString(u"name", name);
    for (tqClientInTree& member : members) member.serialize(writer);
    writer->writeEndElement();
}

// The bind-tree member: the first five values of tqClientInTree only.
void tqClientInTreeForBind::serialize(XmlTextWriter* writer) {
    writer->writeStartElement(u"member");
    writer->writeElementString(u"id", id);
    writer->writeElementString(u"type", type);
    writer->writeElementString(u"status", status);
    writer->writeElementString(u"name", name);
    writer->writeElementString(u"hostName", hostName);
    writer->writeEndElement();
}

// bindType comes between id and name here, while tqClientBindInTree writes it after name, so
// readers of the two must not assume one order.
void tqClientBindInfo::serialize(XmlTextWriter* writer) {
    writer->writeStartElement(u"group");
    writer->writeElementString(u"id", id);
    writer->writeElementString(u"bindType", bindType);
    writer->writeElementString(u"name", name);
    writer->writeElementString(u"description", description);
    writer->writeEndElement();
}

// Members follow bindType in list order; an empty list leaves id, name and bindType alone in the
// group.
void tqClientBindInTree::serialize(XmlTextWriter* writer) {
    writer->writeStartElement(u"group");
    writer->writeElementString(u"id", id);
    writer->writeElementString(u"name", name);
    writer->writeElementString(u"bindType", bindType);
    for (tqClientInTreeForBind& member : members) member.serialize(writer);
    writer->writeEndElement();
}

// Const, like tqMemberInfo::serialize, so it can be reached through the const vector in the page
// writer below.
void tqGroupInfo::serialize(XmlTextWriter* writer) const {
    writer->writeStartElement(u"group");
    writer->writeElementString(u"id", id);
    writer->writeElementString(u"name", name);
    for (const tqMemberInfo& member : members) member.serialize(writer);
    writer->writeEndElement();
}

// The indexes come first, then each group in vector order; an empty vector still writes a groups
// element with both indexes.
void serialize(XmlTextWriter* writer, int64_t maxIndex, int64_t curIndex,
               const std::vector<tqGroupInfo>& groups) {
    writer->writeStartElement(u"groups");
    writer->writeElementString(u"maxIndex", maxIndex);
    writer->writeElementString(u"curIndex", curIndex);
    for (const tqGroupInfo& group : groups) group.serialize(writer);
    writer->writeEndElement();
}
