/*
 * Implements the value operations and both output forms of the console log records: an XML element
 * for the console and one text line per entry for a log file. tqLogsInfo drives both forms by
 * passing each item, in list order, to that item's own writer, so an entry comes out the same
 * alone or inside a page. The level and category texts are looked up in the catalogue on every
 * call.
 */
#include "records/log_records.h"

#include "core/library.h"
#include "corra/date.h"
#include "hostrim/hostrim.h"

using cpp::lang::String;

// Defined out of line so that they are functions of the library the host
// links against; member-wise copying is what both records need.
#define LOG_RECORD_VALUE_OPERATIONS(Record)             \
    Record::Record() = default;                         \
    Record::Record(const Record&) = default;            \
    Record& Record::operator=(const Record&) = default; \
    Record::~Record() = default;

// Each record gets all four special members defaulted, so copies are member-wise and take their
// own texts and item list.
LOG_RECORD_VALUE_OPERATIONS(tqConsoleLogItem)
LOG_RECORD_VALUE_OPERATIONS(tqLogsInfo)

#undef LOG_RECORD_VALUE_OPERATIONS

namespace {

// The display text of a log level; empty for a value that has none.
String levelText(int32_t logType) {
    // Levels 1 to 3 have catalogue keys; for example logType 0 or 4 gives the empty text, so the
    // file line then starts with its bare space.
    switch (logType) {
    case 1: return tqLoadString(u"IDS_LOG_INFO_TYPE_INFO");
    case 2: return tqLoadString(u"IDS_LOG_INFO_TYPE_WARNING");
    case 3: return tqLoadString(u"IDS_LOG_INFO_TYPE_ERROR");
    default: return String::EMPTY;
    }
}

// The display text of a log category; empty for a value that has none.
String categoryText(int32_t eventType) {
    // Categories 1 to 5 have catalogue keys; any other value gives the empty text.
    switch (eventType) {
    case 1: return tqLoadString(u"IDS_LOG_CATEGORY_BACKUP");
    case 2: return tqLoadString(u"IDS_LOG_CATEGORY_RESTORE");
    case 3: return tqLoadString(u"IDS_LOG_CATEGORY_LOGIN");
    case 4: return tqLoadString(u"IDS_LOG_CATEGORY_INSTALL");
    case 5: return tqLoadString(u"IDS_LOG_CATEGORY_MANAGE");
    default: return String::EMPTY;
    }
}

}  // namespace

void tqConsoleLogItem::serialize(cpp::xml::XmlTextWriter* writer) {
    writer->writeStartElement(u"logItem");
    writer->writeElementString(u"logId", logId);
    writer->writeElementString(u"logType", logType);
    writer->writeElementString(u"eventType", eventType);
    writer->writeElementString(u"logSource", logSource);
    // The ticks go through dateToString here, while writeToFile formats them itself as a full date
    // with time.
    writer->writeElementString(u"loggedTime", dateToString(loggedTime));
    writer->writeElementString(u"logDesc", logDesc);
    // Written as the literal texts "true" or "false".
    writer->writeElementString(u"hasExpt", hasExpt ? u"true" : u"false");
    writer->writeElementString(u"errId", errId);
    // Without an error, the catalogue's no-error text replaces logAdd, so a leftover logAdd never
    // reaches the console; errId is written either way.
    writer->writeElementString(u"logAdd", hasExpt ? logAdd : tqLoadString(u"IDS_NO_EXPT_LOG"));
    writer->writeEndElement();
}

void tqConsoleLogItem::writeToFile(cpp::io::StreamWriter* writer) {
    const String space(u" ");
    writer->write(levelText(logType));
    writer->write(space);
    writer->write(categoryText(eventType));
    writer->write(space);
    // If the date conversion throws here, the level, the category and their spaces have already
    // been written.
    writer->write(cpp::global::Date(loggedTime).toString(cpp::global::FULL_DATE_LONG));
    writer->write(space);
    // writeLine ends the entry, so each item takes exactly one line unless logDesc itself holds
    // line breaks.
    writer->writeLine(logDesc);
}

void tqLogsInfo::serialize(cpp::xml::XmlTextWriter* writer) {
    writer->writeStartElement(u"logs");
    writer->writeElementString(u"logNum", logNum);
    writer->writeElementString(u"start", start);
    // An empty page still writes logNum and start inside <logs>.
    for (tqConsoleLogItem& item : items) item.serialize(writer);
    writer->writeEndElement();
}

void tqLogsInfo::writeToFile(cpp::io::StreamWriter* writer) {
    // Only the items' lines are written, with no count or heading.
    for (tqConsoleLogItem& item : items) item.writeToFile(writer);
}
