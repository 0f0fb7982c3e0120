// Table classes of the administration data around the console users: the
// domains of an account, the function codes (rights) of a user, the user
// groups of an account and the mail-notification switches of a user.
//
// Every class has both forms of constructor (schema/table_frame.h gives what
// they do and raise). Member k is column k of the list below and entry k of
// `fields`. f_account_id refers to t_account, f_user_id to t_user.
#pragma once

#include "schema/table_frame.h"

namespace tqorm {

// t_domain: the domains of an account. The key is f_domain_id, the second
// column, generated; after insert that member holds the new identifier.
#define TQ_DOMAIN_COLUMNS(COLUMN)                 \
    COLUMN(f_account_id, "", 20, 0x02)            \
    COLUMN(f_domain_id, "", 20, 0xA2)             \
    COLUMN(f_domain, "", 250, 0x03)
TQ_DECLARE_TABLE(tqTDomain, TQ_DOMAIN_COLUMNS)

// t_func_code: one row per function code granted to a user. Key
// f_func_code_id, generated.
#define TQ_FUNC_CODE_COLUMNS(COLUMN)              \
    COLUMN(f_func_code_id, "", 20, 0xA2)          \
    COLUMN(f_user_id, "", 20, 0x02)               \
    COLUMN(f_func_code, "", 50, 0x03)
TQ_DECLARE_TABLE(tqTFuncCode, TQ_FUNC_CODE_COLUMNS)

// t_user_group: the user groups of an account. Key f_user_group_id,
// generated; f_user_group_id of t_user refers to it. f_default 1 marks the
// account's default group.
#define TQ_USER_GROUP_COLUMNS(COLUMN)             \
    COLUMN(f_user_group_id, "", 20, 0xA2)         \
    COLUMN(f_account_id, "", 20, 0x02)            \
    COLUMN(f_group, "", 50, 0x03)                 \
    COLUMN(f_default, "0", 4, 0x11)               \
    COLUMN(f_reserved, "0", 11, 0x11)             \
    COLUMN(f_description, "", 0, 0x43)
TQ_DECLARE_TABLE(tqTUserGroup, TQ_USER_GROUP_COLUMNS)

// t_mail_notify: the mail-notification switches of a user, one row per
// user. Key f_notify_id, generated. Non-zero switches notify.
#define TQ_MAIL_NOTIFY_COLUMNS(COLUMN)            \
    COLUMN(f_notify_id, "", 20, 0xA2)             \
    COLUMN(f_user_id, "", 20, 0x02)               \
    COLUMN(f_bak_success, "1", 4, 0x11)           \
    COLUMN(f_bak_error, "1", 4, 0x11)
TQ_DECLARE_TABLE(tqTMailNotify, TQ_MAIL_NOTIFY_COLUMNS)

}  // namespace tqorm
