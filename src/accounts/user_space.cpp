// User space: the quota that applies to a user and the space it has used.
#include "accounts/user_manager.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/transaction.h"
#include "core/row_reads.h"
#include "corra/number.h"
#include "relmap/relmap.h"
#include "schema/account_tables.h"
#include "schema/client_tables.h"
#include "schema/user_tables.h"

using cpp::lang::String;

void tqUserDBManager::getUserSpace(int64_t accountId, int64_t userId, int64_t& useSpace, int64_t& space) {
    tqorm::tqTUser user;
    tqorm::tqTAccount account;
    const tqorm::tqSelect select = tqSelectOf({&user, &account}, {&user.f_space, &user.f_use_space, &account.f_space},
                                              tqEquals(account.f_account_id, accountId) &&
                                                  user.f_account_id == account.f_account_id &&
                                                  tqEquals(user.f_user_id, userId));
    tqReadRow(_database, select, u"IDS_ACCOUNT_USER_NOT_EXITS", tqCause::dropped);
    useSpace = user.f_use_space.getValue().int64Value;
    space = user.f_space.getValue().int64Value;
    if (space == 0) space = account.f_space.getValue().int64Value;
    if (space == 0) space = cpp::lang::Int64::MAX_VALUE;
}

namespace {

// `column` = `column` + delta on the row of `keyColumn` = key, in one
// statement; a failure raises the error for `key`.
void addToColumn(tqorm::tqDatabase* db, const tqorm::tqField& column, const tqorm::tqField& keyColumn,
                 int64_t keyValue, int64_t delta, const char16_t* failureKey) {
    tqorm::tqUpdate update;
    update.sources.push_back(column.type->getTableName());
    update.addIncrement(column, delta);
    update.condition = tqEquals(keyColumn, keyValue);
    tqStep(failureKey, tqCause::dropped, [&] { db->execute(update); });
}

}  // namespace

void tqUserDBManager::updateUserSpace(int64_t accountId, int64_t userId, const String& machineCode, int64_t delta) {
    // The user's and the client's change stand or fall together: a host that
    // retries a failed report never counts it twice.
    tqRunTransaction(_database, [&] {
        tqorm::tqTUser user(_database);
        user.f_account_id.setValue(accountId);
        user.f_user_id.setValue(userId);
        tqGetRow(user, u"IDS_ACCOUNT_USER_NOT_EXITS", tqCause::dropped);
        // The client is looked for before anything is written.
        const bool forClient = !machineCode.isEmpty();
        tqorm::tqTClient client(_database);
        if (forClient) {
            client.f_machine_code.setValue(machineCode);
            client.f_account_id.setValue(accountId);
            tqFindRow(client, u"IDS_FIND_CLIENT_ERROR", tqCause::dropped);
        }
        // Added by the server: concurrent reports of one user add up.
        addToColumn(_database, user.f_use_space, user.f_user_id, userId, delta, u"IDS_UPDATE_USER_SPACE_ERROR");
        if (forClient) {
            addToColumn(_database, client.f_used_space, client.f_client_id,
                        client.f_client_id.getValue().int64Value, delta, u"IDS_UPDATE_CLIENT_SPACE_ERROR");
        }
    });
}

void tqUserDBManager::getUserInfo(int64_t accountId, int64_t userId, tqUserInfo& info) {
    tqorm::tqTUser user(_database);
    user.f_account_id.setValue(accountId);
    user.f_user_id.setValue(userId);
    user.get();
    info.name = user.f_user.getValue().text;
    info.space = user.f_space.getValue().int64Value;
    info.useSpace = user.f_use_space.getValue().int64Value;
    info.id = userId;
    info.accountId = accountId;
}
