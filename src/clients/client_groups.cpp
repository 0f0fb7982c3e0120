// Client groups: each account's groups of clients, its default group, and
// the moves of clients between groups.
#include <utility>
#include <vector>

#include "clients/client_manager.h"
#include "clients/client_rows.h"
#include "clients/client_steps.h"
#include "core/account_lookups.h"
#include "core/column_text.h"
#include "core/id_list.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/row_reads.h"
#include "core/transaction.h"
#include "corra/number.h"
#include "records/client_records.h"
#include "relmap/relmap.h"
#include "schema/client_tables.h"

using cpp::lang::String;

namespace {

const char16_t* const kMoveKey = u"IDS_UPDATE_CLIENT_GROUP_ERROR";
const char16_t* const kGroupNotFoundKey = u"IDS_ACCOUNT_CLIENT_GROUP_NOT_EXITS";

// The lists of an assignment, parsed before anything is written: each list
// in the canonical form for tqIn (empty: no client).
struct Assignment {
    String clientIds;
    std::vector<std::pair<int64_t, String>> moves;
};

Assignment parseAssignment(const String& clientIdList, const tqClientGroupMoves& moves) {
    Assignment parsed;
    parsed.clientIds = tqIdListText(clientIdList, kMoveKey);
    for (const auto& move : moves) {
        const int64_t groupId = cpp::lang::Int64::getValue(move.first);
        parsed.moves.emplace_back(groupId, tqIdListText(move.second, kMoveKey));
    }
    return parsed;
}

// Raises kGroupNotFoundKey unless `groupId` names a group of the account:
// another account's group and an id that names no group are refused alike,
// since the next group some account creates takes an unused id. A failing
// read raises kMoveKey.
void requireAccountGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t groupId) {
    tqorm::tqTClientGroup group;
    const bool ours = tqStep(kMoveKey, tqCause::dropped, [&] {
        return tqIsAccountRow(db, group, group.f_client_group_id, group.f_account_id, groupId, accountId);
    });
    if (!ours) throw tqCatalogueError(kGroupNotFoundKey);
}

// The targets of the moves that move a client (an empty list stores no
// group id), each checked by requireAccountGroup before the first write.
void requireMoveTargets(tqorm::tqDatabase* db, int64_t accountId, const Assignment& assignment) {
    for (const auto& move : assignment.moves) {
        if (!move.second.isEmpty()) requireAccountGroup(db, accountId, move.first);
    }
}

// Moves the account's clients of the parsed list into the group, which the
// caller has checked for the account's.
void moveClients(tqorm::tqDatabase* db, int64_t accountId, int64_t groupId, const String& clientIds) {
    if (clientIds.isEmpty()) return;
    tqStep(kMoveKey, tqCause::dropped, [&] {
        tqorm::tqTClient client;
        client.f_client_group_id.setValue(groupId);
        tqUpdateByKey(db, tqUpdateOf(client, {&client.f_client_group_id},
                                     tqEquals(client.f_account_id, accountId) &&
                                         tqorm::tqIn(client.f_client_id, clientIds)));
    });
}

// The main list into `groupId`, then each move in order; the caller has
// checked every target. Runs inside the caller's transaction.
void applyAssignment(tqorm::tqDatabase* db, int64_t accountId, int64_t groupId, const Assignment& assignment) {
    moveClients(db, accountId, groupId, assignment.clientIds);
    for (const auto& move : assignment.moves) moveClients(db, accountId, move.first, move.second);
}

// Loads the account's group `groupId`; a group of another account counts as
// absent. Any failure raises the error for `key`.
void readGroup(tqorm::tqTClientGroup& group, int64_t accountId, int64_t groupId, const String& key) {
    group.f_account_id.setValue(accountId);
    group.f_client_group_id.setValue(groupId);
    tqGetRow(group, key, tqCause::dropped);
}

// readGroup with the group's row locked until the transaction ends (only
// that row: it is named by key), for a write that keeps the group or
// deletes it: a delete of the group and a write that moves clients into it
// (which locks it as the target) then run one after the other, so that no
// client is left in a group deleted meanwhile.
void lockGroup(tqorm::tqTClientGroup& group, int64_t accountId, int64_t groupId, const String& key) {
    tqReadAccountRowLocked(group, group.f_client_group_id, group.f_account_id, groupId, accountId, key);
}

// The condition that a client is in the account's group, deleted or not.
tqorm::tqRawExpr groupMembers(const tqorm::tqTClient& client, int64_t accountId, int64_t groupId) {
    return tqorm::tqRawExpr(tqEquals(client.f_account_id, accountId) && tqEquals(client.f_client_group_id, groupId));
}

}  // namespace

namespace {

// tqInsertClientGroup, the name checked when `checked` (a new account,
// inserted by the caller's transaction, has no group to find).
int64_t insertGroup(tqorm::tqDatabase* db, int64_t accountId, const String& name, const String& description,
                    bool checked) {
    const String key = u"IDS_ADD_CLIENT_GROUP_ERROR";
    tqorm::tqTClientGroup group(db);
    tqRequireFits(name, group.f_group, key);
    tqRequireFits(description, group.f_description, key);
    const auto insert = [&] {
        group.f_account_id.setValue(accountId);
        group.f_group.setValue(name);
        group.f_description.setValue(description);
        group.f_default.setValue(0);
        tqStep(key, tqCause::dropped, [&] { group.insert(); });
        return group.f_client_group_id.getValue().int64Value;
    };
    // The account's row before the name is checked: a second request for
    // the name waits there until this one commits, then finds it taken.
    const tqorm::tqTClientGroup other;
    const tqNameCheck nameFree =
        tqAccountName(other, other.f_account_id, other.f_group, other.f_client_group_id, accountId, name)
            .refusing(u"IDS_GROUP_EXIST")
            .failingAs(key, tqCause::dropped);
    return tqRunTransaction(db, [&] {
        if (!checked) return insert();
        tqStep(key, tqCause::dropped, [&] { tqLockAccountRow(db, accountId); });
        return tqInsertUniqueName(db, {nameFree}, insert);
    });
}

// tqCreateDefaultClientGroup, the name checked when `checked`.
int64_t createDefaultGroup(tqorm::tqDatabase* db, int64_t accountId, bool checked) {
    const String text = tqLoadString(u"IDS_DEFAULT_CLIENT_GROUP");
    tqorm::tqTClientGroup group(db);
    // Inserted, then marked: one transaction, so the account is never left
    // with an unmarked group and no default to register clients into.
    return tqRunTransaction(db, [&] {
        const int64_t id = insertGroup(db, accountId, tqFitColumn(text, group.f_group),
                                       tqFitColumn(text, group.f_description), checked);
        group.f_client_group_id.setValue(id);
        tqGetRow(group, u"IDS_GET_CLIENT_GROUP_ERROR", tqCause::dropped);
        group.f_default.setValue(1);
        tqStep(u"IDS_CREATE_DEFAULT_CLIENT_GROUP_ERROR", tqCause::dropped, [&] { group.update(); });
        return id;
    });
}

}  // namespace

int64_t tqInsertClientGroup(tqorm::tqDatabase* db, int64_t accountId, const String& name,
                            const String& description) {
    return insertGroup(db, accountId, name, description, true);
}

void tqMoveClientsToGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t groupId, const String& clientIdList) {
    const String ids = tqIdListText(clientIdList, kMoveKey);
    if (ids.isEmpty()) return;
    // The group is read in the transaction of the move.
    tqStep(kMoveKey, tqCause::dropped, [&] {
        tqRunTransaction(db, [&] {
            requireAccountGroup(db, accountId, groupId);
            moveClients(db, accountId, groupId, ids);
        });
    });
}

void tqAssignClientGroups(tqorm::tqDatabase* db, int64_t accountId, int64_t groupId, const String& clientIdList,
                          const tqClientGroupMoves& moves) {
    const Assignment assignment = parseAssignment(clientIdList, moves);
    tqRunTransaction(db, [&] {
        if (!assignment.clientIds.isEmpty()) requireAccountGroup(db, accountId, groupId);
        requireMoveTargets(db, accountId, assignment);
        applyAssignment(db, accountId, groupId, assignment);
    });
}

int64_t tqCreateDefaultClientGroup(tqorm::tqDatabase* db, int64_t accountId) {
    return createDefaultGroup(db, accountId, true);
}

int64_t tqCreateNewAccountClientGroup(tqorm::tqDatabase* db, int64_t accountId) {
    return createDefaultGroup(db, accountId, false);
}

int64_t tqClientDBManager::addGroup(int64_t accountId, const String& name, const String& description,
                                    const String& clientIdList, const tqClientGroupMoves& moves) {
    const Assignment assignment = parseAssignment(clientIdList, moves);
    return tqRunTransaction(_database, [&] {
        // The account's row, the owner of the name, before the groups.
        tqLockAccountRow(_database, accountId);
        requireMoveTargets(_database, accountId, assignment);
        const int64_t groupId = tqInsertClientGroup(_database, accountId, name, description);
        applyAssignment(_database, accountId, groupId, assignment);
        return groupId;
    });
}

void tqClientDBManager::editGroup(int64_t accountId, int64_t groupId, const String& name, const String& description,
                                  const String& clientIdList, const tqClientGroupMoves& moves) {
    const String nameKey = u"IDS_GROUP_NAME_WRONG";
    tqorm::tqTClientGroup group(_database);
    tqRequireFits(name, group.f_group, nameKey);
    tqRequireFits(description, group.f_description, nameKey);
    const Assignment assignment = parseAssignment(clientIdList, moves);

    tqRunTransaction(_database, [&] {
        lockGroup(group, accountId, groupId, kGroupNotFoundKey);
        requireMoveTargets(_database, accountId, assignment);
        group.f_group.setValue(name);
        group.f_description.setValue(description);
        tqStep(nameKey, tqCause::dropped, [&] { group.update(); });
        applyAssignment(_database, accountId, groupId, assignment);
    });
}

int64_t tqClientDBManager::delGroup(int64_t accountId, int64_t groupId) {
    const int64_t defaultGroup = getDefaultGroup(accountId);
    if (groupId == defaultGroup) throw tqCatalogueError(u"IDS_DEF_CLIENT_GROUP_DEL_ERROR");

    tqRunTransaction(_database, [&] {
        // The group's row first, before its members move.
        tqorm::tqTClientGroup group(_database);
        lockGroup(group, accountId, groupId, kGroupNotFoundKey);
        tqStep(u"IDS_MOVE_CLIENT_TO_GROUP_ERROR", tqCause::dropped, [&] {
            tqorm::tqTClient client;
            client.f_client_group_id.setValue(defaultGroup);
            tqUpdateWhere(_database, client, {&client.f_client_group_id}, groupMembers(client, accountId, groupId));
        });
        tqStep(u"IDS_DEL_CLIENT_GROUP_ERROR", tqCause::dropped, [&] { group.del(); });
    });
    return defaultGroup;
}

bool tqClientDBManager::isGroupExist(int64_t accountId, const String& name) {
    tqorm::tqTClientGroup group(_database);
    group.f_account_id.setValue(accountId);
    group.f_group.setValue(name);
    // A name that cannot be looked up is reported as free.
    return tqIgnoringFailure<tqorm::tqORMException>(false, [&] { return group.tryFind(); });
}

void tqClientDBManager::getGroupInfo(int64_t accountId, int64_t groupId, tqClientGroupInfo& info) {
    tqorm::tqTClientGroup group(_database);
    readGroup(group, accountId, groupId, u"IDS_GET_GROUP_INFO_ERROR");
    tqFillInfo(info, group);
}

void tqClientDBManager::manageGroup(int64_t accountId, int64_t groupId, int32_t priority, int32_t agentKinds) {
    // The group is read in the transaction of the change, its row locked:
    // a delete of the group, which moves its members out, runs wholly
    // before (this one then refused) or after.
    tqRunTransaction(_database, [&] {
        tqorm::tqTClientGroup group(_database);
        lockGroup(group, accountId, groupId, kGroupNotFoundKey);
        tqStep(u"IDS_MANAGE_CLIENT_GROUP_ERROR", tqCause::dropped, [&] {
            tqorm::tqTClient client;
            client.f_priority.setValue(priority);
            client.f_agent_kinds.setValue(agentKinds);
            tqUpdateWhere(_database, client, {&client.f_priority, &client.f_agent_kinds},
                          groupMembers(client, accountId, groupId));
        });
    });
}
