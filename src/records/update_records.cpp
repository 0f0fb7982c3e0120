/*
 * Gives the two update records their out-of-line value operations and writes each record as one
 * XML element with one child per value in a fixed order. tqUpdateLog adds one text from its caller
 * as its last child.
 */
#include "records/update_records.h"

// Defined out of line so that they are functions of the library the host
// links against; member-wise copying is what both records need.
#define UPDATE_RECORD_VALUE_OPERATIONS(Record)          \
    Record::Record() = default;                         \
    Record::Record(const Record&) = default;            \
    Record& Record::operator=(const Record&) = default; \
    Record::~Record() = default;

// Each expansion defines, all defaulted, the constructor, copy constructor, copy assignment and
// destructor that the header declares, so both records copy member by member.
UPDATE_RECORD_VALUE_OPERATIONS(tqPackageProperty)
UPDATE_RECORD_VALUE_OPERATIONS(tqUpdateLog)

#undef UPDATE_RECORD_VALUE_OPERATIONS

void tqPackageProperty::serialize(cpp::xml::XmlTextWriter* writer) {
    writer->writeStartElement(u"package");
    writer->writeElementString(u"id", id);
    writer->writeElementString(u"name", name);
    writer->writeElementString(u"type", type);
    writer->writeElementString(u"date", date);
    writer->writeElementString(u"version", version);
    writer->writeElementString(u"basever", basever);
    writer->writeElementString(u"remark", remark);
    writer->writeElementString(u"size", size);
    writer->writeElementString(u"description", description);
    writer->writeElementString(u"contractId", contractId);
    writer->writeEndElement();
}

// The advanced text is not kept in the record, so each call may pass a different one for the same
// log entry; it is written even when empty.
void tqUpdateLog::serialize(cpp::xml::XmlTextWriter* writer, const cpp::lang::String& advanced) {
    writer->writeStartElement(u"logItem");
    writer->writeElementString(u"id", id);
    writer->writeElementString(u"type", type);
    writer->writeElementString(u"event", event);
    writer->writeElementString(u"time", time);
    writer->writeElementString(u"description", description);
    writer->writeElementString(u"advanced", advanced);
    writer->writeEndElement();
}
