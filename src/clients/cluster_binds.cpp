// Cluster bindings one at a time: the name test, creating, editing and
// deleting a binding with its members, and reading one binding or client.
#include "clients/client_bind_manager.h"
#include "clients/client_rows.h"
#include "core/column_text.h"
#include "core/id_list.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/row_reads.h"
#include "core/transaction.h"
#include "jobs/cluster_jobs.h"
#include "records/client_records.h"
#include "relmap/relmap.h"
#include "schema/client_tables.h"

using cpp::lang::String;

namespace {

const char16_t* const kMemberKey = u"IDS_UPDATE_CLIENT_BIND_ERROR";

// Loads the account's binding `bindId`; a binding of another account counts
// as absent. Any failure raises the error for `key`.
void readBind(tqorm::tqTClientClusterBind& bind, int64_t accountId, int64_t bindId, const String& key) {
    bind.f_account_id.setValue(accountId);
    bind.f_cluster_bind_id.setValue(bindId);
    tqGetRow(bind, key, tqCause::dropped);
}

// readBind with the binding's row locked until the transaction ends, as the
// first statement of the transaction: edits of one binding then run one
// after the other, each reading the members the one before left. Only that
// row is locked (it is named by key).
void lockBind(tqorm::tqTClientClusterBind& bind, int64_t accountId, int64_t bindId, const String& key) {
    tqReadAccountRowLocked(bind, bind.f_cluster_bind_id, bind.f_account_id, bindId, accountId, key);
}

// Sets the members of the account's binding back to no binding, but for the
// clients of `keep` (a canonical id list; none when empty). The members are
// read first and changed by key, so only their rows are locked: a change
// over the binding's range would lock the index gaps beside it too, where
// the edits of other bindings write. Still a member is checked again in the
// change. A failing statement passes its tqorm::tqORMException on.
void releaseMembers(tqorm::tqDatabase* db, int64_t accountId, int64_t bindId, const String& keep = String()) {
    tqorm::tqTClient client;
    const tqorm::tqRawExpr members(tqEquals(client.f_account_id, accountId) &&
                                   tqEquals(client.f_cluster_bind_id, bindId));
    const tqorm::tqRawExpr released =
        keep.isEmpty() ? members
                       : tqorm::tqRawExpr(members && !tqorm::tqRawExpr(tqorm::tqIn(client.f_client_id, keep)));
    const String leaving = tqorm::tqFormatIdList(tqSelectIds(db, tqSelectOf(client, {&client.f_client_id}, released)));
    if (leaving.isEmpty()) return;

    client.f_cluster_bind_id.setValue(int64_t{0});
    tqUpdateByKey(db, tqUpdateOf(client, {&client.f_cluster_bind_id},
                                 tqorm::tqIn(client.f_client_id, leaving) && members));
}

}  // namespace

int64_t tqInsertBind(tqorm::tqDatabase* db, int64_t accountId, int32_t bindType, const String& name,
                     const String& description) {
    const String key = u"IDS_ADD_CLIENT_BIND_ERROR";
    tqorm::tqTClientClusterBind bind(db);
    tqRequireFits(name, bind.f_bind_name, key);
    tqRequireFits(description, bind.f_description, key);
    const auto insert = [&] {
        bind.f_account_id.setValue(accountId);
        bind.f_bind_type.setValue(bindType);
        bind.f_bind_name.setValue(name);
        bind.f_description.setValue(description);
        tqStep(key, tqCause::dropped, [&] { bind.insert(); });
        return bind.f_cluster_bind_id.getValue().int64Value;
    };
    return tqRunTransaction(db, [&] {
        // The account's row before the name is checked: a second request for
        // the name waits until this one commits, then finds it taken.
        tqStep(key, tqCause::dropped, [&] { tqLockAccountRow(db, accountId); });
        const tqorm::tqTClientClusterBind other;
        return tqInsertUniqueName(
            db,
            {tqAccountName(other, other.f_account_id, other.f_bind_name, other.f_cluster_bind_id, accountId, name)
                 .refusing(u"IDS_BIND_EXIST")
                 .failingAs(key, tqCause::dropped)},
            insert);
    });
}

void tqAssignClientsToBind(tqorm::tqDatabase* db, int64_t accountId, int64_t bindId, const String& clientIdList) {
    const String ids = tqIdListText(clientIdList, kMemberKey);
    if (ids.isEmpty()) return;
    tqStep(kMemberKey, tqCause::dropped, [&] {
        tqorm::tqTClient client;
        tqorm::tqTClientClusterBind bind;
        client.f_cluster_bind_id.setValue(bindId);
        // The binding's account is part of the write: a binding of another
        // account receives none of this account's clients.
        tqUpdateByKey(db, tqUpdateOf({&client, &bind}, {&client.f_cluster_bind_id},
                                     (tqEquals(client.f_account_id, accountId) &&
                                      tqorm::tqIn(client.f_client_id, ids)) &&
                                         (tqEquals(bind.f_cluster_bind_id, bindId) &&
                                          tqEquals(bind.f_account_id, accountId))));
    });
}

bool tqClientBindDBManager::isBindExist(int64_t accountId, const String& name) {
    tqorm::tqTClientClusterBind bind(_database);
    bind.f_account_id.setValue(accountId);
    bind.f_bind_name.setValue(name);
    // A name that cannot be looked up is reported as free.
    return tqIgnoringFailure<tqorm::tqORMException>(false, [&] { return bind.tryFind(); });
}

int64_t tqClientBindDBManager::addBind(int64_t accountId, int32_t bindType, const String& name,
                                       const String& description, const String& clientIdList) {
    tqIdListText(clientIdList, kMemberKey);  // a bad list is refused before anything is written
    return tqRunTransaction(_database, [&] {
        const int64_t bindId = tqInsertBind(_database, accountId, bindType, name, description);
        tqAssignClientsToBind(_database, accountId, bindId, clientIdList);
        return bindId;
    });
}

void tqClientBindDBManager::editBind(int64_t accountId, int64_t bindId, const String& name,
                                     const String& description, const String& clientIdList) {
    const String editKey = u"IDS_EDIT_CLIENT_BIND_ERROR";
    tqRunTransaction(_database, [&] {
        tqorm::tqTClientClusterBind bind(_database);
        lockBind(bind, accountId, bindId, u"IDS_ACCOUNT_CLIENT_BIND_NOT_EXITS");
        tqRequireFits(name, bind.f_bind_name, editKey);
        tqRequireFits(description, bind.f_description, editKey);
        const String members = tqIdListText(clientIdList, kMemberKey);

        bind.f_bind_name.setValue(name);
        bind.f_description.setValue(description);
        tqStep(editKey, tqCause::dropped, [&] { bind.update(); });
        // The listed clients stay members (or become members) below.
        releaseMembers(_database, accountId, bindId, members);
        tqAssignClientsToBind(_database, accountId, bindId, clientIdList);
    });
}

String tqClientBindDBManager::delBind(int64_t accountId, int64_t bindId) {
    return tqRunTransaction(_database, [&] {
        tqorm::tqTClientClusterBind bind(_database);
        lockBind(bind, accountId, bindId, u"IDS_ACCOUNT_CLIENT_BIND_NOT_EXITS");
        const String name = bind.f_bind_name.getValue().text;

        tqDelClusterJobs(_database, bindId);
        tqStep(u"IDS_MOVE_CLIENT_TO_GROUP_ERROR", tqCause::dropped,
               [&] { releaseMembers(_database, accountId, bindId); });
        tqStep(u"IDS_DEL_CLIENT_BIND_ERROR", tqCause::dropped, [&] { bind.del(); });
        return name;
    });
}

void tqClientBindDBManager::getBindInfo(int64_t accountId, int64_t bindId, tqClientBindInfo& info) {
    tqorm::tqTClientClusterBind bind(_database);
    readBind(bind, accountId, bindId, u"IDS_GET_BIND_INFO_ERROR");
    tqFillInfo(info, bind);
}

void tqClientBindDBManager::getBindClientInfo(int64_t accountId, int64_t clientId, tqClientInfoForBind& info) {
    tqorm::tqTClient client(_database);
    client.f_account_id.setValue(accountId);
    client.f_client_id.setValue(clientId);
    tqGetRow(client, u"IDS_GET_CLIENT_INFO_ERROR", tqCause::dropped);
    tqFillInfo(info, client);
}

int32_t tqClientBindDBManager::getBindType(int64_t accountId, int64_t bindId) {
    tqorm::tqTClientClusterBind bind(_database);
    readBind(bind, accountId, bindId, u"IDS_GET_CLIENT_INFO_ERROR");
    return bind.f_bind_type.getValue().intValue;
}

String tqClientBindDBManager::getBindName(int64_t accountId, int64_t bindId) {
    tqorm::tqTClientClusterBind bind(_database);
    readBind(bind, accountId, bindId, u"IDS_GET_CLIENT_INFO_ERROR");
    return bind.f_bind_name.getValue().text;
}
