// Table classes of the console users and the console log.
//
// Both classes have both forms of constructor (schema/table_frame.h gives
// what they do and raise). Member k is column k of the list below and entry
// k of `fields`.
#pragma once

#include "corra/string.h"
#include "schema/table_frame.h"

namespace kelvo {
namespace schema {

// The column default of t_user.f_password: the MD5 text of the deployment's
// initial password of new users. The schema reads no setting of its own:
// the library's settings give their function for it when the library is
// loaded (tqInitialPasswordHash, core/settings.h), and initialPasswordHash
// calls that function and raises what it raises. Before a function is
// given, it raises cpp::lang::Exception (NO_MAPPED_ERROR_ID). Only the DDL
// asks for the default: making, loading and writing t_user objects never
// does.
using InitialPasswordSource = cpp::lang::String (*)();
void setInitialPasswordSource(InitialPasswordSource source);
cpp::lang::String initialPasswordHash();

}  // namespace schema
}  // namespace kelvo

namespace tqorm {

// t_user: the console users of every account. Key f_user_id, generated.
// f_password holds MD5 text; its column default in the DDL is the MD5 text
// of the deployment's initial password (kelvo::schema::initialPasswordHash),
// so a row inserted without a password gets that. The setting is read only
// when the DDL is generated (which raises cpp::lang::Exception
// "IDS_SETTING_MISSING" without it), not when the definitions are built: a
// process without the setting reads and writes users all the same, and only
// creating one (which stores the hash itself) needs it.
// f_domain_id -1 marks a local user, otherwise it refers to t_domain;
// f_user_group_id refers to t_user_group. f_authen_type bits: 1 password,
// 2 USB key. f_enable 0 refuses log-in. f_code_kind tells what
// f_login_code holds (tqLoginCodeKind, accounts/user_steps.h): a log-in
// token, the one-time code a USB key presents, or a verify code; the code
// column holds the code alone.
#define TQ_USER_COLUMNS(COLUMN)                                          \
    COLUMN(f_user_id, "", 20, 0xA2)                                      \
    COLUMN(f_account_id, "", 20, 0x02)                                   \
    COLUMN(f_user, "", 50, 0x03)                                         \
    COLUMN(f_login_code, "", 50, 0x43)                                   \
    COLUMN(f_email, "", 250, 0x43)                                       \
    COLUMN(f_password, &::kelvo::schema::initialPasswordHash, 50, 0x13)  \
    COLUMN(f_user_group_id, "", 20, 0x02)                                \
    COLUMN(f_domain_id, "", 20, 0x42)                                    \
    COLUMN(f_backup_key, "", 50, 0x43)                                   \
    COLUMN(f_login_time, "0", 20, 0x52)                                  \
    COLUMN(f_authen_type, "1", 4, 0x11)                                  \
    COLUMN(f_reserved, "0", 10, 0x11)                                    \
    COLUMN(f_memo, "", 0, 0x43)                                          \
    COLUMN(f_enable, "1", 4, 0x11)                                       \
    COLUMN(f_create_time, "0", 20, 0x12)                                 \
    COLUMN(f_space, "0", 20, 0x12)                                       \
    COLUMN(f_use_space, "0", 20, 0x12)                                   \
    COLUMN(f_code_kind, "0", 4, 0x11)
TQ_DECLARE_TABLE(tqTUser, TQ_USER_COLUMNS)
// The indexes an account's users are counted (by account and name) and
// paged (by account, key and name) through.
TQ_DECLARE_INDEX(kIxUserByName)
TQ_DECLARE_INDEX(kIxUserPage)

// t_log: the console log of every account; rows are inserted and deleted,
// never updated. Key f_log_id, generated; lists are ordered by it.
// f_log_type is the log the entry is in (0 user, 1 client, 2 system,
// 3 access, 4 RAID, 5 audit) and f_belong_id its user or client, 0 for the
// other logs. f_error_id and f_error_add hold NULL unless f_has_expt is 1.
#define TQ_LOG_COLUMNS(COLUMN)                    \
    COLUMN(f_log_id, "", 20, 0xA2)                \
    COLUMN(f_account_id, "", 20, 0x02)            \
    COLUMN(f_log_type, "0", 4, 0x11)              \
    COLUMN(f_belong_id, "0", 20, 0x12)            \
    COLUMN(f_info_type, "0", 4, 0x11)             \
    COLUMN(f_log_category, "0", 4, 0x11)          \
    COLUMN(f_log_source, "0", 4, 0x11)            \
    COLUMN(f_log_time, "0", 20, 0x12)             \
    COLUMN(f_log_desc, "", 0, 0x03)               \
    COLUMN(f_has_expt, "0", 4, 0x11)              \
    COLUMN(f_error_id, "", 20, 0x42)              \
    COLUMN(f_error_add, "", 0, 0x43)
TQ_DECLARE_TABLE(tqTLog, TQ_LOG_COLUMNS)
// The indexes the log pages, counts and exports read: an owner's logs of a
// kind, those of one severity and those of one activity; an account's logs
// of a kind and those of one severity.
TQ_DECLARE_INDEX(kIxLogByOwner)
TQ_DECLARE_INDEX(kIxLogByOwnerSeverity)
TQ_DECLARE_INDEX(kIxLogByOwnerActivity)
TQ_DECLARE_INDEX(kIxLogByKind)
TQ_DECLARE_INDEX(kIxLogByKindSeverity)

}  // namespace tqorm
