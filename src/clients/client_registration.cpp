// Client registration and state: agents coming on line and dropping off,
// the last backup, the console's settings of a client, deletion.
#include <utility>
#include <vector>

#include "clients/client_manager.h"
#include "core/account_lookups.h"
#include "core/column_text.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/transaction.h"
#include "records/client_records.h"
#include "records/log_records.h"
#include "relmap/relmap.h"
#include "schema/client_tables.h"
#include "schema/job_source_tables.h"
#include "schema/user_tables.h"

using cpp::lang::String;

namespace {

// Sets the binding flag of every user row of the client.
void setUserRowsBound(tqorm::tqDatabase* db, int64_t clientId, int32_t bind) {
    tqorm::tqTUserClient link;
    link.f_bind.setValue(bind);
    tqUpdateWhere(db, link, {&link.f_bind}, tqEquals(link.f_client_id, clientId));
}

// Marks every client row the condition matches, and that is on line, off
// line: the rows found plainly, then written by key in key order, a slice
// at a time, so that the write, which spans accounts, never locks clients
// that it does not change, nor all of them at once, and meets a grant
// (which share-locks its clients in key order too) or a registration (one
// client) only by waiting.
void setOffline(tqorm::tqDatabase* db, const tqorm::tqExpr& condition) {
    tqorm::tqTClient client;
    client.f_status.setValue(0);
    tqUpdateFound(db, client, {&client.f_status}, client.f_client_id,
                      condition && tqNotEquals(client.f_status, 0));
}

// The select of the account's clients with machine code `machineCode` but
// `exceptId`, oldest first, into the key of `client`: the registration's
// look for its machine (tqRegisterRow). Rows are never removed and keep
// their account and machine code, so a known machine's row found plainly
// is the one, read again under its lock for what a delete or another
// registration changed meanwhile. A new machine's look goes through the
// (account, machine code) index, which leads with the machine, and the
// account's row is not locked: a lock on it would do as well, but would
// insert an account's new machines one at a time.
tqorm::tqSelect machineRows(tqorm::tqTClient& client, int64_t accountId, const String& machineCode,
                            int64_t exceptId) {
    return tqSelectOf(client, {&client.f_client_id},
                      (tqEquals(client.f_account_id, accountId) && client.f_machine_code == machineCode) &&
                          tqNotEquals(client.f_client_id, exceptId),
                      {tqAscending(client.f_client_id)});
}

}  // namespace

void tqClientDBManager::setClientOnline(int32_t type, int32_t osType, const String& accountName,
                                        const String& machineCode, const String& hostName, const String& ip,
                                        const String& version, bool& isNew) {
    const int64_t accountId = tqGetAccountId(_database, accountName);
    // Before the client is looked for: without a default group the account
    // registers nothing, known client or new.
    const int64_t defaultGroup = getDefaultGroup(accountId);

    {
        // The host name is the display name of a new or revived client too
        // (the same length).
        tqorm::tqTClient client;
        tqRequireFits({{machineCode, client.f_machine_code},
                       {hostName, client.f_host_name},
                       {hostName, client.f_client_name},
                       {ip, client.f_client_ip},
                       {version, client.f_ver}},
                      u"IDS_CLIENT_TEXT_TOO_LONG");
    }
    // A client registered anew, or come back after its deletion.
    const bool registered = tqRunTransaction(_database, [&] {
        tqorm::tqTClient client(_database);
        // What a registration reports, on a new row or a found one.
        const auto setReported = [&](tqorm::tqTClient& row) {
            row.f_status.setValue(1);
            row.f_deleted.setValue(0);
            row.f_type.setValue(type);
            row.f_os_type.setValue(osType);
            row.f_machine_code.setValue(machineCode);
            row.f_host_name.setValue(hostName);
            row.f_client_ip.setValue(ip);
            row.f_ver.setValue(version);
        };
        tqorm::tqTClient found;
        const int64_t created = tqRegisterRow(
            _database, client, client.f_client_id,
            [&](int64_t exceptId) { return machineRows(found, accountId, machineCode, exceptId); },
            tqorm::kIxClientByMachine.name(), [&] {
                tqorm::tqTClient row(_database);
                row.f_account_id.setValue(accountId);
                row.f_client_group_id.setValue(defaultGroup);
                setReported(row);
                row.f_client_name.setValue(hostName);
                row.f_priority.setValue(0);
                row.insert();
                return row.f_client_id.getValue().int64Value;
            });
        if (created != 0) return true;
        const int32_t oldType = client.f_type.getValue().intValue;
        const bool wasDeleted = client.f_deleted.getValue().intValue != 0;
        setReported(client);
        // A live client keeps the name the console gave it.
        if (wasDeleted) client.f_client_name.setValue(hostName);
        client.update();

        const bool nowBound = type == CLIENT_TYPE_BOUND;
        if (nowBound != (oldType == CLIENT_TYPE_BOUND)) {
            const int64_t clientId = client.f_client_id.getValue().int64Value;
            tqorm::tqTUserClient link(_database);
            link.f_client_id.setValue(clientId);
            if (link.tryFind()) setUserRowsBound(_database, clientId, nowBound ? 0 : 1);
        }
        return wasDeleted;
    });
    if (registered) isNew = true;
}

void tqClientDBManager::setClientOffline(const String& machineCode) {
    tqorm::tqTClient client;
    setOffline(_database, client.f_machine_code == machineCode);
}

void tqClientDBManager::setAllOffline() {
    // The default condition: every row.
    setOffline(_database, tqorm::tqRawExpr());
}

void tqClientDBManager::updateLastBakTime(int64_t accountId, const String& machineCode, int64_t time) {
    tqorm::tqTClient client(_database);
    client.f_machine_code.setValue(machineCode);
    client.f_account_id.setValue(accountId);
    // The account's client is looked for in the transaction of its update.
    tqRunTransaction(_database, [&] {
        // An unknown client is no error; a failing read is.
        if (!client.tryFind()) return;
        client.f_last_bak.setValue(time);
        client.update();
    });
}

void tqClientDBManager::manageClient(int64_t accountId, int64_t clientId, int32_t priority, int32_t agentKinds,
                                     const String& name) {
    const String key = u"IDS_MANAGE_CLIENT_FAILED";
    tqorm::tqTClient client(_database);
    tqRequireFits(name, client.f_client_name, key);
    client.f_account_id.setValue(accountId);
    client.f_client_id.setValue(clientId);
    tqStep(key, tqCause::dropped, [&] {
        // Only a client of the account is written: it is read in the
        // transaction of its update.
        tqRunTransaction(_database, [&] {
            client.get();
            client.f_priority.setValue(priority);
            client.f_agent_kinds.setValue(agentKinds);
            client.f_client_name.setValue(name);
            client.update();
        });
    });
}

bool tqClientDBManager::isClientExist(int64_t accountId, const String& name) {
    tqorm::tqTClient client(_database);
    client.f_account_id.setValue(accountId);
    client.f_client_name.setValue(name);
    // A name that cannot be looked up is reported as free.
    return tqIgnoringFailure<tqorm::tqORMException>(false, [&] { return client.tryFind(); });
}

void tqClientDBManager::delClient(int64_t accountId, int64_t clientId) {
    const String key = u"IDS_DEL_CLIENT_ERROR";
    // The read, the soft delete and the commit keep what failed as the
    // cause; the three deletions drop it.
    tqStep(key, tqCause::kept, [&] {
        tqRunTransaction(_database, [&] {
            // Read first: only a client of this account is deleted, and an id
            // that names none changes nothing. Its row stays locked until the
            // delete commits, before what names it is cleared: a registration
            // or a binding of the client runs wholly before or after, and the
            // deleted name is made from the name as it is then.
            tqorm::tqTClient client(_database);
            const bool found = tqStep(key, tqCause::kept, [&] {
                return tqTryLockWholeRow(
                    _database, client, tqEquals(client.f_client_id, clientId) && tqEquals(client.f_account_id, accountId));
            });
            if (!found) return;
            tqStep(key, tqCause::dropped, [&] {
                const tqorm::tqTDataSource source;
                tqDeleteWhere(_database, source, tqEquals(source.f_client_id, clientId));
                const tqorm::tqTUserClient link;
                tqDeleteWhere(_database, link, tqEquals(link.f_client_id, clientId));
                tqorm::tqTLog log;
                tqDeleteFound(_database, log, log.f_log_id,
                              tqEquals(log.f_belong_id, clientId) && tqEquals(log.f_account_id, accountId) &&
                                  tqEquals(log.f_log_type, LOGS_TYPE_CLIENT));
            });
            tqStep(key, tqCause::kept, [&] {
                const String deletedName =
                    String::format(tqLoadString(u"IDS_CLIENT_NAME_DELETED"), client.f_client_name.getValue().text);
                client.f_deleted.setValue(1);
                client.f_client_name.setValue(tqFitColumn(deletedName, client.f_client_name));
                client.update();
            });
        });
    });
}

int64_t tqClientDBManager::getDefaultGroup(int64_t accountId) {
    tqorm::tqTClientGroup group;
    // One default group per account; should there be more, the oldest wins.
    tqorm::tqSelect select =
        tqSelectOf(group, {&group.f_client_group_id},
                   tqEquals(group.f_account_id, accountId) && tqEquals(group.f_default, 1),
                   {tqAscending(group.f_client_group_id)});
    select.limit = 1;
    tqReadRow(_database, select, u"IDS_GET_DEFAULT_CLIENT_GROUP_ERROR", tqCause::dropped);
    return group.f_client_group_id.getValue().int64Value;
}
