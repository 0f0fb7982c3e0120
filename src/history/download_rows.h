// Download records as rows (core/rows.h): t_download_record <->
// tqDownloadRecordInfo. The account and the user of a row are the caller's.
#pragma once

#include <vector>

#include "records/exec_records.h"
#include "relmap/field.h"
#include "schema/execution_tables.h"

// Name, file length, download time and URL.
void tqFillRow(tqorm::tqTDownloadRecord& row, const tqDownloadRecordInfo& info);
void tqFillInfo(tqDownloadRecordInfo& info, const tqorm::tqTDownloadRecord& row);
// The reads of a user's records: file length, download time, name, URL.
std::vector<tqorm::tqField*> tqDownloadRecordColumns(tqorm::tqTDownloadRecord& row);
