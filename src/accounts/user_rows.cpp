/*
 * Copies t_user and t_user_group column values into the matching info records, field by field.
 * There is no check or lookup: each value is taken as stored.
 */
#include "accounts/user_rows.h"

void tqFillInfo(tqUserInfo& info, const tqorm::tqTUser& row) {
    info.accountId = row.f_account_id.getValue().int64Value;
    info.id = row.f_user_id.getValue().int64Value;
    info.groupId = row.f_user_group_id.getValue().int64Value;
    info.domainId = row.f_domain_id.getValue().int64Value;
    info.loginTime = row.f_login_time.getValue().int64Value;
    info.authenType = row.f_authen_type.getValue().intValue;
    info.name = row.f_user.getValue().text;
    info.email = row.f_email.getValue().text;
    info.description = row.f_memo.getValue().text;
    // Only a stored 1 counts as enabled; 0 or any other value gives false.
    info.enable = row.f_enable.getValue().intValue == 1;
    info.space = row.f_space.getValue().int64Value;
    info.useSpace = row.f_use_space.getValue().int64Value;
}

void tqFillInfo(tqUserGroupInfo& info, const tqorm::tqTUserGroup& row) {
    info.accountId = row.f_account_id.getValue().int64Value;
    info.id = row.f_user_group_id.getValue().int64Value;
    info.name = row.f_group.getValue().text;
    info.description = row.f_description.getValue().text;
    // As with enabled, only a stored 1 marks the default group.
    info.isDefault = row.f_default.getValue().intValue == 1;
}
