/*
 * Copies a download record to and from its table row, and names the columns a read loads.
 */
#include "history/download_rows.h"

void tqFillRow(tqorm::tqTDownloadRecord& row, const tqDownloadRecordInfo& info) {
    row.f_name.setValue(info.name);
    row.f_file_length.setValue(info.fileLength);
    row.f_download_time.setValue(info.downloadTime);
    row.f_url.setValue(info.url);
}

void tqFillInfo(tqDownloadRecordInfo& info, const tqorm::tqTDownloadRecord& row) {
    info.fileLength = row.f_file_length.getValue().int64Value;
    info.downloadTime = row.f_download_time.getValue().int64Value;
    info.name = row.f_name.getValue().text;
    info.url = row.f_url.getValue().text;
}

// The four members tqFillInfo reads, so a select over this list loads all it needs.
std::vector<tqorm::tqField*> tqDownloadRecordColumns(tqorm::tqTDownloadRecord& row) {
    return {&row.f_file_length, &row.f_download_time, &row.f_name, &row.f_url};
}
