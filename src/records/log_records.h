// Plain value records of the console log and of the reports: one log entry,
// one page of log entries, and the chart series a report query appends.
//
// Every record is a value: copying copies every member (texts and lists
// deeply), so no member is shared between copies.
//
// The writers append to a writer the caller owns and must not be null; they
// catch nothing. An exception raised by the writer, the catalogue or a date
// conversion reaches the caller unchanged, and what was written stays
// written (elements opened so far are left open). Catalogue texts come from
// the library's open catalogue; while it is closed each key stands for its
// own text.
#pragma once

#include <cstdint>
#include <vector>

#include "corra/io.h"
#include "corra/string.h"
#include "corra/xml.h"

// The log an entry belongs to: the value of t_log.f_log_type.
enum tqLogsType : int32_t {
    LOGS_TYPE_USER = 0,    // owner: the user
    LOGS_TYPE_CLIENT = 1,  // owner: the client
    LOGS_TYPE_SYSTEM = 2,  // no owner (0)
    LOGS_TYPE_ACCESS = 3,  // no owner (0)
    LOGS_TYPE_RAID = 4,    // no owner (0)
    LOGS_TYPE_AUDIT = 5    // owner: the user
};

// One entry of the console log.
struct tqConsoleLogItem {
    int32_t logType = 1;     // 1 information, 2 warning, 3 error
    int32_t eventType = 1;   // 1 backup, 2 restore, 3 log-in, 4 installation, 5 management
    int32_t logSource = 1;
    int64_t logId = 0;
    int64_t loggedTime = 0;  // date ticks
    int64_t errId = 0;       // error id of the reported error
    cpp::lang::String logDesc;
    cpp::lang::String logAdd;  // additional text of the reported error
    bool hasExpt = false;    // the entry reports an error: errId and logAdd hold it

    tqConsoleLogItem();
    tqConsoleLogItem(const tqConsoleLogItem& other);
    tqConsoleLogItem& operator=(const tqConsoleLogItem& other);
    ~tqConsoleLogItem();

    // <logItem> with logId, logType, eventType, logSource, loggedTime
    // (display date), logDesc, hasExpt ("true"/"false"), errId and logAdd.
    // Every value is written; without an error, logAdd holds the catalogue
    // text saying there is none instead of the member.
    void serialize(cpp::xml::XmlTextWriter* writer);

    // One text line, unescaped: the level's text, a space, the category's
    // text, a space, the local time as "YYYY-MM-DD HH:MM:SS", a space and
    // logDesc, then the line end. A level or category without a text
    // contributes nothing but keeps its space. The error members, logId and
    // logSource are not part of the line.
    void writeToFile(cpp::io::StreamWriter* writer);
};

// One page of log entries.
struct tqLogsInfo {
    int64_t logNum = 0;  // entries matching the query, on every page together
    int32_t start = 0;   // index of the page's first entry within the result
    std::vector<tqConsoleLogItem> items;

    tqLogsInfo();
    tqLogsInfo(const tqLogsInfo& other);
    tqLogsInfo& operator=(const tqLogsInfo& other);
    ~tqLogsInfo();

    // <logs> with logNum, start, then each item's <logItem> in list order.
    void serialize(cpp::xml::XmlTextWriter* writer);
    // Each item's line in list order; nothing else (an empty page writes
    // nothing).
    void writeToFile(cpp::io::StreamWriter* writer);
};

// One point of a chart series.
struct tqReportValue {
    cpp::lang::String label;  // e.g. a day of the month or an account name; may be empty
    cpp::lang::String key;    // the quantity's name, e.g. "usedSpace" or "freeSpace"
    int64_t value = 0;
};

// One chart series: its points in the order appended.
struct tqReportSeries {
    cpp::lang::String name;
    std::vector<tqReportValue> values;
};

// The result of a report query, owned by the host. Queries append their
// series to the back and never remove any.
struct tqReportinfo {
    std::vector<tqReportSeries> series;
};
