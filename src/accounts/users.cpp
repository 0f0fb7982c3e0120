// Users: creating, editing, deleting and reading them.
#include "accounts/user_manager.h"
#include "core/row_reads.h"
#include "schema/user_tables.h"

int64_t tqGetUserId(tqorm::tqDatabase* db, int64_t accountId, const cpp::lang::String& name) {
    tqorm::tqTUser user(db);
    user.f_account_id.setValue(accountId);
    user.f_user.setValue(name);
    tqFindRow(user, u"IDS_GET_USER_ID_ERROR");
    return user.f_user_id.getValue().int64Value;
}
