/*
 * Turns execution records into display texts, XML elements and export text. The element writers
 * hand values to an XmlTextWriter, while the export writers build raw XML or one text line per
 * execution themselves and pass it to a StreamWriter's write. The time, count and duration helpers
 * make the display texts all of these use. An export document must be written as head, executions,
 * tail, either through tqExecHistoryForExport::serializeToXml or through those pieces called in
 * that order.
 */
#include "records/exec_records.h"

#include "core/library.h"
#include "corra/date.h"
#include "corra/io.h"
#include "corra/xml.h"
#include "hostrim/hostrim.h"

using cpp::lang::String;

namespace {

// The text for a value that is not available, shared by the count, time-of-day and time-taken
// helpers.
const char16_t* const kDashes = u"---";

// Writes text between two tags of the export document: & < > become entity
// references, everything else passes unchanged (a text without them is
// written as it is).
void writeCharacterData(cpp::io::StreamWriter* writer, const String& text) {
    // A first pass only checks for & < >, so a text that needs no escaping is written without
    // building a copy; quotes stay as they are, since this is element text and not an attribute.
    const std::u16string& in = text.str();
    bool plain = true;
    for (char16_t c : in) plain = plain && c != u'&' && c != u'<' && c != u'>';
    if (plain) {
        writer->write(text);
        return;
    }
    std::u16string out;
    // Eight spare units leave room for a couple of entity references; more are handled by the
    // string growing.
    out.reserve(in.size() + 8);
    for (char16_t c : in) {
        switch (c) {
            case u'&': out += u"&amp;"; break;
            case u'<': out += u"&lt;"; break;
            case u'>': out += u"&gt;"; break;
            default: out += c; break;
        }
    }
    writer->write(String(std::move(out)));
}

// The two tags of an element of the export document, written once: an
// export writes them for every execution.
struct Tags {
    // For u"id" this gives "<id>" and "</id>"; the name is used as it is, so it must be a valid
    // element name.
    explicit Tags(const char16_t* name)
        : open(String(u"<") + name + u">"), close(String(u"</") + name + u">") {}
    const String open;
    const String close;
};
const Tags kExecuteTags(u"execute"), kIdTags(u"id"), kTypeTags(u"type"), kNameTags(u"name"),
    kResultTags(u"result"), kStartTimeTags(u"startTime"), kEndTimeTags(u"endTime"), kTotalTags(u"total");

// <name>escaped value</name>, written piece by piece.
void writeRawElement(cpp::io::StreamWriter* writer, const Tags& tags, const String& value) {
    writer->write(tags.open);
    writeCharacterData(writer, value);
    writer->write(tags.close);
}

// The catalogue key of a result's text, or null for a result without one.
const char16_t* resultKey(int32_t result) {
    // TQ_EXEC_RESULT_ANY (0) and any value outside 1..4 have no text and give null.
    switch (result) {
        case TQ_EXEC_RESULT_SUCCESS: return u"IDS_EXEC_RESULT_SUCCESS";
        case TQ_EXEC_RESULT_FAILED: return u"IDS_EXEC_RESULT_FAILED";
        case TQ_EXEC_RESULT_UNDONE: return u"IDS_EXEC_RESULT_UNDONE";
        case TQ_EXEC_RESULT_STOPPED: return u"IDS_EXEC_RESULT_STOP";
        default: return nullptr;
    }
}

String noBeginTimeText() { return tqLoadString(String(u"IDS_NO_BEGIN_TIME")); }

// A text of one line of the text export: a carriage return or line feed in
// it would start a line of its own, so each becomes a blank.
String oneLine(const String& text) {
    // Characters are replaced in place, so the length stays the same: "a\r\nb" becomes "a  b".
    std::u16string out = text.str();
    for (char16_t& c : out) {
        if (c == u'\r' || c == u'\n') c = u' ';
    }
    return String(std::move(out));
}

// A value placed inside a quoted HTML attribute: & < > " ' become character
// references, so the value can neither end the attribute nor add markup.
String escapeAttributeValue(const String& text) {
    std::u16string out;
    // Reserves at least the input length, because escaping only ever lengthens the text.
    out.reserve(text.getLength());
    for (char16_t c : text.str()) {
        switch (c) {
            case u'&': out += u"&amp;"; break;
            case u'<': out += u"&lt;"; break;
            case u'>': out += u"&gt;"; break;
            case u'"': out += u"&quot;"; break;
            case u'\'': out += u"&#39;"; break;
            default: out += c; break;
        }
    }
    return String(std::move(out));
}

}  // namespace

String tqDurationToString(int64_t beginTime, int64_t endTime) {
    // Each time is cut to whole seconds before the subtraction, so a begin at 1.9 s and an end at
    // 3.1 s give 2 s. For 3725 s this gives hours 1, minutes 62 % 60 = 2 and rest 5, so "1h, 2m,
    // 5s"; for 60 s it gives "1m, 0s". An end before the begin gives a negative seconds piece,
    // such as "-5s", with no hours or minutes piece.
    const int64_t seconds =
        endTime / cpp::global::Date::ticksPerSecond - beginTime / cpp::global::Date::ticksPerSecond;
    const long long hours = seconds / 3600;
    const long long minutes = (seconds / 60) % 60;
    const long long rest = seconds % 60;
    String text;
    if (hours > 0) text += String::format(String(u"%dh, "), hours);
    if (minutes > 0) text += String::format(String(u"%dm, "), minutes);
    text += String::format(String(u"%ds"), rest);
    return text;
}

String tqCountToString(int64_t count) {
    // Only negatives are dashed; 0 gives "0".
    return count < 0 ? String(kDashes) : String::toString(count);
}

String tqTimeToStringOrDashes(int64_t time) {
    if (time <= 0) return String(kDashes);
    return cpp::global::Date(time).toTimeString(cpp::global::TIME_LONG);
}

String tqBeginTimeToString(int64_t time) {
    if (time <= 0) return noBeginTimeText();
    return cpp::global::Date(time).toTimeString(cpp::global::TIME_LONG);
}

String tqBeginDateToString(int64_t time) {
    if (time <= 0) return noBeginTimeText();
    return dateToString(time);
}

String tqExpendTimeToString(int64_t beginTime, int64_t endTime) {
    // Both times must be positive; a begin of 0 alone is enough to give "---".
    if (beginTime < 1 || endTime < 1) return String(kDashes);
    return tqDurationToString(beginTime, endTime);
}

void tqExecHistoryInfo::serialize(cpp::xml::XmlTextWriter* writer) const {
    writer->writeStartElement(u"execute");
    writer->writeElementString(u"id", id);
    writer->writeElementString(u"type", type);
    writer->writeElementString(u"name", name);
    writer->writeElementString(u"result", result);
    // The start time goes through the begin-date helper, which handles 0 or less, while the end
    // time goes straight to dateToString, 0 included.
    writer->writeElementString(u"startTime", tqBeginDateToString(beginTime));
    writer->writeElementString(u"endTime", dateToString(endTime));
    writer->writeEndElement();
}

void tqExecHistoryInfo::serializeToXml(cpp::io::StreamWriter* writer) const {
    writer->write(kExecuteTags.open);
    // The element names are the same as in serialize, but the numbers are turned into decimal text
    // here and every value is escaped by writeCharacterData.
    writeRawElement(writer, kIdTags, String::toString(id));
    writeRawElement(writer, kTypeTags, type);
    writeRawElement(writer, kNameTags, name);
    writeRawElement(writer, kResultTags, String::toString(result));
    writeRawElement(writer, kStartTimeTags, tqBeginDateToString(beginTime));
    writeRawElement(writer, kEndTimeTags, dateToString(endTime));
    writer->write(kExecuteTags.close);
}

void tqExecHistoryInfo::serializeToFile(cpp::io::StreamWriter* writer) const {
    const char16_t* key = resultKey(result);
    // An unknown result gives the empty text, so the line then holds two spaces next to each
    // other, as in "name type  begin end".
    const String resultText = key != nullptr ? tqLoadString(String(key)) : String();
    const String space(u" ");
    // Begin and end are formatted as full dates even when they are 0; only the name and type are
    // flattened, and the result text comes from the catalogue as it is.
    const String line = oneLine(name) + space + oneLine(type) + space + resultText + space +
                        cpp::global::Date(beginTime).toString(cpp::global::FULL_DATE_LONG) + space +
                        cpp::global::Date(endTime).toString(cpp::global::FULL_DATE_LONG) + u"\n";
    writer->write(line);
}

void tqExecHistoryForExport::serializeToXml(cpp::io::StreamWriter* writer) const {
    // The same head and tail that a paged export calls one by one, so both paths give the same
    // document.
    serializeXmlHead(writer, total);
    for (const tqExecHistoryInfo& execute : executes) execute.serializeToXml(writer);
    serializeXmlTail(writer);
}

void tqExecHistoryForExport::serializeXmlHead(cpp::io::StreamWriter* writer, int64_t total) {
    writer->write(u"<?xml version='1.0' encoding='UTF-8'?>");
    // The C++ escape writes a single backslash, so the instruction names exports\history.xsl.
    writer->write(u"<?xml-stylesheet type=\"text/xsl\" href=\"exports\\history.xsl\"?>");
    writer->write(u"<executes>");
    // The total is written as the caller gave it and is never compared with executes.size().
    writeRawElement(writer, kTotalTags, String::toString(total));
}

void tqExecHistoryForExport::serializeXmlTail(cpp::io::StreamWriter* writer) { writer->write(u"</executes>"); }

void tqExecHistoryForExport::serializeToFile(cpp::io::StreamWriter* writer) const {
    for (const tqExecHistoryInfo& execute : executes) execute.serializeToFile(writer);
}

void tqExecBodyReportForDB::serialize(cpp::xml::XmlTextWriter* writer) const {
    writer->writeStartElement(u"result");
    writer->writeElementString(u"clientName", clientName);
    writer->writeElementString(u"clientResult", result);
    // The begin time of day falls back to the catalogue text, the end time and the time taken fall
    // back to "---".
    writer->writeElementString(u"clientBeginTime", tqBeginTimeToString(beginTime));
    writer->writeElementString(u"clientEndTime", tqTimeToStringOrDashes(endTime));
    writer->writeElementString(u"clientExpendTime", tqExpendTimeToString(beginTime, endTime));
    // The six figures default to -1, so a body whose figures were never filled in shows "---" for
    // each.
    writer->writeElementString(u"originalSize", tqCountToString(originalSize));
    writer->writeElementString(u"originalFiles", tqCountToString(originalFileNum));
    writer->writeElementString(u"originalDirs", tqCountToString(originalDirNum));
    writer->writeElementString(u"totalSize", tqCountToString(finishSize));
    writer->writeElementString(u"totalFiles", tqCountToString(finishFileNum));
    writer->writeElementString(u"totalDirs", tqCountToString(finishDirNum));
    writer->writeEndElement();
}

void tqExecReportForDB::serialize(cpp::xml::XmlTextWriter* writer) const {
    writer->writeStartElement(u"report");
    writer->writeElementString(u"execType", execType);
    writer->writeElementString(u"beginTime", tqBeginDateToString(beginTime));
    writer->writeElementString(u"endTime", dateToString(endTime));
    writer->writeElementString(u"expendTime", tqExpendTimeToString(beginTime, endTime));
    // <results> is always written, and stays empty when the report has no bodies.
    writer->writeStartElement(u"results");
    for (const tqExecBodyReportForDB& body : results) body.serialize(writer);
    writer->writeEndElement();
    writer->writeEndElement();
}

void tqDownloadRecordInfo::serialize(cpp::xml::XmlTextWriter* writer) const {
    writer->writeStartElement(u"record");
    writer->writeElementString(u"name", name);
    writer->writeElementString(
        u"downloadUrl",
        String::format(String(u"<a href='%s'>%s</a>"), escapeAttributeValue(url),
                       tqLoadString(String(u"IDS_DOWNLOAD"))));
    writer->writeElementString(u"downloadTime", dateToString(downloadTime));
    // The file length in bytes is given to bytesToString for display.
    writer->writeElementString(u"briefDesc", bytesToString(fileLength));
    writer->writeEndElement();
}
