/*
 * Copies columns of a loaded t_account row into the account and member records. The member form
 * reads only the id and the name, the two columns tqAccountMemberColumns lists, so rows selected
 * with that list fill it.
 */
#include "accounts/account_rows.h"

using cpp::lang::String;

void tqFillInfo(tqAccountInfo& info, const tqorm::tqTAccount& row) {
    info.accountId = row.f_account_id.getValue().int64Value;
    info.name = row.f_account.getValue().text;
    info.consoleId = row.f_console_svr_id.getValue().int64Value;
    info.createTime = row.f_create_time.getValue().int64Value;
    info.space = row.f_space.getValue().int64Value;
    info.useSpace = row.f_use_space.getValue().int64Value;
    info.endTime = row.f_svc_end_time.getValue().int64Value;
}

void tqFillInfo(tqMemberInfo& member, const tqorm::tqTAccount& row) {
    member.id = String::toString(row.f_account_id.getValue().int64Value);
    member.name = row.f_account.getValue().text;
}

std::vector<tqorm::tqField*> tqAccountMemberColumns(tqorm::tqTAccount& row) {
    return {&row.f_account_id, &row.f_account};
}
