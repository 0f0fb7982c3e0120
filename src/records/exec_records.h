// Records of backup and restore runs (executions): the history entry of an
// execution, the figures of its execution bodies, its messages, the files
// offered for download, and the execution-history export.
//
// Records are plain values: copying copies every member (lists element by
// element), so a copy never shares anything with its source.
//
// Writers: the caller provides the writer and keeps ownership of it; a
// writer only appends. No writer raises an error of its own: whatever the
// writer object, the message catalogue or the foundation library raises
// passes through unchanged, and what was written before stays written.
// Catalogue texts come from the library's catalogue (tqLoadString): while it
// is closed the message key itself is written in their place.
#pragma once

#include <cstdint>
#include <vector>

#include "corra/exception.h"
#include "corra/string.h"

namespace cpp {
namespace io {
class StreamWriter;
}
namespace xml {
class XmlTextWriter;
}
}  // namespace cpp

// The result of an execution.
enum tqExecResultType : int32_t {
    // Matches every result; used only as a filter value when listing.
    TQ_EXEC_RESULT_ANY = 0,
    TQ_EXEC_RESULT_SUCCESS = 1,
    TQ_EXEC_RESULT_FAILED = 2,
    TQ_EXEC_RESULT_UNDONE = 3,
    TQ_EXEC_RESULT_STOPPED = 4
};

// One execution.
struct tqExecHistoryInfo {
    int32_t result = TQ_EXEC_RESULT_ANY;  // a tqExecResultType
    int64_t id = 0;
    int64_t accountId = 0;
    int64_t userId = 0;
    int64_t beginTime = 0;  // ticks; 0 or less: the execution never began
    int64_t endTime = 0;    // ticks
    cpp::lang::String name;
    cpp::lang::String type;  // the execution's kind

    // <execute> with id, type, name, result, startTime (the begin date, or
    // the catalogue text "IDS_NO_BEGIN_TIME" for a begin time of 0 or less)
    // and endTime (the date text; empty for 0).
    void serialize(cpp::xml::XmlTextWriter* writer) const;
    // The same element as raw XML text, written piece by piece with the
    // writer's write (no line break): the form the history export uses.
    void serializeToXml(cpp::io::StreamWriter* writer) const;
    // One line: name, type, result text, begin and end time (full dates,
    // 0 included), separated by single spaces and ended by "\n". The result
    // text is the catalogue text of the result; an unknown result writes
    // nothing in its place. A carriage return or line feed in the name or
    // the type is written as a blank, so each execution stays on one line;
    // nothing else is escaped.
    void serializeToFile(cpp::io::StreamWriter* writer) const;
};

// The execution-history export.
struct tqExecHistoryForExport {
    // The number of executions the export covers, as the caller counts them;
    // written unchanged, whatever the length of `executes`.
    int64_t total = 0;
    std::vector<tqExecHistoryInfo> executes;

    // The export document: an XML declaration, the stylesheet instruction
    // naming "exports\history.xsl", then <executes> with <total> and each
    // execution's serializeToXml in list order. One line, no line break.
    // Written execution by execution as it goes, never built whole first.
    void serializeToXml(cpp::io::StreamWriter* writer) const;
    // Each execution's serializeToFile in list order; nothing for an empty
    // list (the total is not written).
    void serializeToFile(cpp::io::StreamWriter* writer) const;

    // The document of serializeToXml in pieces, for a writer of executions
    // read one page after another: the head (the declaration, the
    // stylesheet instruction, <executes> and <total> with `total`), then
    // each execution's serializeToXml, then the tail (</executes>).
    static void serializeXmlHead(cpp::io::StreamWriter* writer, int64_t total);
    static void serializeXmlTail(cpp::io::StreamWriter* writer);
};

// The figures of one execution body, as the host saves them. A figure of -1
// is not available.
struct tqExecBodyReport {
    int64_t beginTime = -1;
    int64_t endTime = -1;
    int64_t originalSize = -1;  // bytes
    int64_t originalFileNum = -1;
    int64_t originalDirNum = -1;
    int64_t finishSize = -1;  // bytes
    int64_t finishFileNum = -1;
    int64_t finishDirNum = -1;
    int32_t result = 0;
    cpp::lang::String type;
};

// One execution body as read back: the client it ran on and its figures.
struct tqExecBodyReportForDB {
    cpp::lang::String clientName;
    int64_t beginTime = -1;
    int64_t endTime = -1;
    int64_t originalSize = -1;  // bytes
    int64_t originalFileNum = -1;
    int64_t originalDirNum = -1;
    int64_t finishSize = -1;  // bytes
    int64_t finishFileNum = -1;
    int64_t finishDirNum = -1;
    int32_t result = 0;
    cpp::lang::String type;

    // <result> with clientName, clientResult, the begin time of day (the
    // catalogue text "IDS_NO_BEGIN_TIME" when not after 0), the end time of
    // day and the time taken ("---" when not available), then the six
    // figures as decimal counts ("---" for a negative one; sizes in bytes).
    void serialize(cpp::xml::XmlTextWriter* writer) const;
};

// The report of one execution with one entry per execution body.
struct tqExecReportForDB {
    int64_t executeId = 0;
    int64_t beginTime = 0;
    int64_t endTime = 0;
    cpp::lang::String execType;
    std::vector<tqExecBodyReportForDB> results;

    // <report> with execType, beginTime, endTime, expendTime, then
    // <results> holding each body's element in list order.
    void serialize(cpp::xml::XmlTextWriter* writer) const;
};

// A file offered for download.
struct tqDownloadRecordInfo {
    int64_t fileLength = 0;  // bytes
    int64_t downloadTime = 0;
    cpp::lang::String name;
    cpp::lang::String url;

    // <record> with name, downloadUrl (a link to `url` labelled with the
    // catalogue text "IDS_DOWNLOAD", as text: "<a href='URL'>label</a>",
    // where & < > " ' of the URL are written as character references so it
    // stays inside the attribute), downloadTime and briefDesc (the file's
    // size for display).
    void serialize(cpp::xml::XmlTextWriter* writer) const;
};

// One message an execution produced. The host builds the messages; the
// execution manager stores and reads them back.
struct tqExecMessage {
    int32_t type = 0;
    // The execution body the message is about.
    cpp::lang::String execBody;
    cpp::lang::String text;
    // The error of the message, if any.
    cpp::lang::ExceptionContent content;
    int64_t time = 0;
};

// Display texts shared by the writers above; internal to the library.

// The time between two tick values as "1h, 2m, 5s": whole seconds of each
// (truncated) are subtracted; the hours piece appears only when above 0, the
// minutes piece likewise, the seconds piece always ("0s" for no time).
cpp::lang::String tqDurationToString(int64_t beginTime, int64_t endTime);
// "---" for a negative count (not available), otherwise its decimal text.
cpp::lang::String tqCountToString(int64_t count);
// The local time of day (HH:MM:SS) of a time above 0; "---" otherwise.
cpp::lang::String tqTimeToStringOrDashes(int64_t time);
// As tqTimeToStringOrDashes, with the catalogue text "IDS_NO_BEGIN_TIME"
// for a time of 0 or less.
cpp::lang::String tqBeginTimeToString(int64_t time);
// The local date and time (hostrim's dateToString) of a time above 0; the
// catalogue text "IDS_NO_BEGIN_TIME" otherwise.
cpp::lang::String tqBeginDateToString(int64_t time);
// tqDurationToString of the two times; "---" when either is below 1.
cpp::lang::String tqExpendTimeToString(int64_t beginTime, int64_t endTime);
