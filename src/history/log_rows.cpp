/*
 * Maps a console log entry to and from t_log columns: tqFillRow sets the content columns before an
 * insert, and tqFillInfo reads every column back, including the generated f_log_id.
 */
#include "history/log_rows.h"

void tqFillRow(tqorm::tqTLog& row, const tqConsoleLogItem& item) {
    row.f_info_type.setValue(item.logType);
    row.f_log_category.setValue(item.eventType);
    row.f_log_source.setValue(item.logSource);
    row.f_log_time.setValue(item.loggedTime);
    row.f_log_desc.setValue(item.logDesc);
    if (item.hasExpt) {
        row.f_has_expt.setValue(1);
        row.f_error_id.setValue(item.errId);
        row.f_error_add.setValue(item.logAdd);
    } else {
        // The error columns stay NULL: an entry without an error has none.
        row.f_has_expt.setValue(0);
    }
}

void tqFillInfo(tqConsoleLogItem& item, const tqorm::tqTLog& row) {
    // logId comes only from the row, because tqFillRow never writes f_log_id.
    item.logId = row.f_log_id.getValue().int64Value;
    item.logType = row.f_info_type.getValue().intValue;
    item.eventType = row.f_log_category.getValue().intValue;
    item.logSource = row.f_log_source.getValue().intValue;
    item.loggedTime = row.f_log_time.getValue().int64Value;
    item.logDesc = row.f_log_desc.getValue().text;
    // Any stored value other than 1, such as 0, reads as false.
    item.hasExpt = row.f_has_expt.getValue().intValue == 1;
    item.errId = row.f_error_id.getValue().int64Value;
    item.logAdd = row.f_error_add.getValue().text;
}
