// The account manager's frame and the small routines the account manager's
// files share.
#include "accounts/account_manager.h"

#include "core/library.h"
#include "core/queries.h"
#include "core/row_reads.h"
#include "corra/date.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"

using cpp::lang::String;

TQ_MANAGER_FRAME_DEFINE(tqAccountMgrDBManager)


int64_t startOfDay(int64_t ticks) {
    const cpp::global::Date date(ticks);
    // Rebuilds the date from its year, month and day with every time field 0, so any two times in
    // one day give the same value, which the service-end comparisons rely on.
    return cpp::global::Date(date.fromEpoch(cpp::global::Date::FIELD_YEAR),
                             date.fromEpoch(cpp::global::Date::FIELD_MONTH),
                             date.fromEpoch(cpp::global::Date::FIELD_DAY), 0, 0, 0, 0)
        .getTicks();
}

String getConsoleSvrName(tqorm::tqDatabase* db, int64_t consoleSvrId) {
    tqorm::tqTConsoleSvr console(db);
    console.f_console_svr_id.setValue(consoleSvrId);
    // Only the key is set: tqFindRow loads the row by it and raises the key's error when none is
    // found.
    tqFindRow(console, u"IDS_GET_CONSOLE_NAME_ERROR", tqCause::dropped);
    return console.f_console_svr_name.getValue().text;
}
