// User groups: every user belongs to one group of its account.
#include <vector>

#include "accounts/user_manager.h"
#include "accounts/user_steps.h"
#include "core/account_lookups.h"
#include "core/column_text.h"
#include "core/id_list.h"
#include "core/library.h"
#include "core/queries.h"
#include "core/row_locks.h"
#include "core/row_reads.h"
#include "core/transaction.h"
#include "corra/number.h"
#include "relmap/relmap.h"
#include "schema/schema_generator.h"
#include "schema/user_admin_tables.h"
#include "schema/user_tables.h"

using cpp::lang::String;

namespace {

using Moves = std::vector<std::pair<String, String>>;

// The group of the account, loaded into `group` (made with the database)
// and locked until the caller's transaction ends, so that the group is
// still there, of the account, when what the read decides is written: a
// deletion of the group waits for it, or it for the deletion. None (or a
// failing read) raises "IDS_ACCOUNT_USER_GROUP_NOT_EXITS".
void readGroup(tqorm::tqTUserGroup& group, int64_t accountId, int64_t groupId) {
    tqReadAccountRowLocked(group, group.f_user_group_id, group.f_account_id, groupId, accountId,
                           u"IDS_ACCOUNT_USER_GROUP_NOT_EXITS");
}

// Inserts an ordinary group of the account named by the host: a name or
// description longer than its column, or a failing insert, raises
// "IDS_ADD_USER_GROUP_ERROR". Its id.
int64_t insertGroup(tqorm::tqDatabase* db, int64_t accountId, const String& name, const String& description) {
    tqorm::tqTUserGroup group(db);
    tqRequireFits(name, group.f_group, u"IDS_ADD_USER_GROUP_ERROR");
    group.f_account_id.setValue(accountId);
    group.f_group.setValue(name);
    group.f_description.setValue(description);
    tqStep(u"IDS_ADD_USER_GROUP_ERROR", tqCause::dropped, [&] { group.insert(); });
    return group.f_user_group_id.getValue().int64Value;
}

// The default group of the account, looked for first when `checked` (a new
// account, inserted by the caller's transaction, has none to find).
int64_t createDefaultGroup(tqorm::tqDatabase* db, int64_t accountId, const String& name, const String& description,
                           bool checked = true) {
    const auto insert = [&] {
        tqorm::tqTUserGroup created(db);
        created.f_account_id.setValue(accountId);
        created.f_group.setValue(tqFitColumn(name, created.f_group));
        created.f_description.setValue(tqFitColumn(description, created.f_description));
        created.f_default.setValue(1);
        created.insert();
        return created.f_user_group_id.getValue().int64Value;
    };
    // The account's row first: a second request waits here until this one
    // commits, then finds the default group. Only "no row" lets a second
    // default group in.
    const tqorm::tqTUserGroup other;
    const tqNameCheck noDefault =
        tqOwnedNameCount(other, tqEquals(other.f_account_id, accountId) && tqEquals(other.f_default, 1),
                         other.f_user_group_id, kelvo::schema::referenceIndex(other.f_account_id))
            .refusing(u"IDS_DEFAULT_USER_GROUP_EXISTS");
    return tqStep(u"IDS_CREATE_DEFAULT_USER_GROUP_ERROR", tqCause::dropped, [&] {
        return tqRunTransaction(db, [&] {
            if (!checked) return insert();
            tqLockAccountRow(db, accountId);
            return tqInsertUniqueName(db, {noDefault}, insert);
        });
    });
}

}  // namespace

int64_t tqCreateDefaultUserGroup(tqorm::tqDatabase* db, int64_t accountId) {
    const String text = tqLoadString(u"IDS_DEFAULT_USER_GROUP");
    return createDefaultGroup(db, accountId, text, text);
}

int64_t tqCreateNewAccountUserGroup(tqorm::tqDatabase* db, int64_t accountId) {
    const String text = tqLoadString(u"IDS_DEFAULT_USER_GROUP");
    return createDefaultGroup(db, accountId, text, text, false);
}

int64_t tqCreateDefaultUserGroupForNas(tqorm::tqDatabase* db, int64_t accountId) {
    return createDefaultGroup(db, accountId, u"DefaultGroup", u"Default user group set in advance");
}

int64_t tqUserDBManager::getDefGroupId(int64_t accountId) { return tqGetDefGroupId(_database, accountId); }

int64_t tqUserDBManager::createDefGroup(int64_t accountId) { return tqCreateDefaultUserGroup(_database, accountId); }

int64_t tqAddUserGroup(tqorm::tqDatabase* db, int64_t accountId, const String& name, const String& description) {
    const tqorm::tqTUserGroup other;
    const tqNameCheck nameFree =
        tqAccountName(other, other.f_account_id, other.f_group, other.f_user_group_id, accountId, name)
            .refusing(u"IDS_GROUP_NAME_EXISTS");
    return tqRunTransaction(db, [&] {
        // The account's row before the name is checked: a second request
        // for the name waits here until this one commits, then finds it.
        tqLockAccountRow(db, accountId);
        return tqInsertUniqueName(db, {nameFree}, [&] { return insertGroup(db, accountId, name, description); });
    });
}

void tqRequireAccountGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t groupId) {
    tqorm::tqTUserGroup group;
    tqRequireAccountRow(db, group, group.f_user_group_id, group.f_account_id, groupId, accountId,
                        u"IDS_ACCOUNT_USER_GROUP_NOT_EXITS");
}

void tqMoveUsersToGroup(tqorm::tqDatabase* db, int64_t accountId, int64_t groupId, const String& userIdList) {
    const String ids = tqIdListText(userIdList, u"IDS_UPDATE_USER_GROUP_ERROR");
    if (ids.isEmpty()) return;
    tqorm::tqTUser user;
    user.f_user_group_id.setValue(groupId);
    // Only the account's own users move.
    tqStep(u"IDS_UPDATE_USER_GROUP_ERROR", tqCause::dropped, [&] {
        tqUpdateByKey(db, tqUpdateOf(user, {&user.f_user_group_id},
                                     tqEquals(user.f_account_id, accountId) && tqorm::tqIn(user.f_user_id, ids)));
    });
}

void tqRegroupUsers(tqorm::tqDatabase* db, int64_t accountId, int64_t groupId, const String& userIdList,
                    const Moves& moves) {
    // Everything the host sent is read before the first user moves.
    std::vector<int64_t> targets;
    tqParseIdList(userIdList, u"IDS_UPDATE_USER_GROUP_ERROR");
    for (const auto& move : moves) {
        targets.push_back(cpp::lang::Int64::getValue(move.first));
        tqParseIdList(move.second, u"IDS_UPDATE_USER_GROUP_ERROR");
    }
    tqRunTransaction(db, [&] {
        // Only a group of the account takes its users: another account's
        // group would reach them with its switch and its deletion, and an id
        // that no group has yet would with the next group some account adds.
        for (std::size_t i = 0; i < moves.size(); ++i) {
            if (!moves[i].second.isEmpty()) tqRequireAccountGroup(db, accountId, targets[i]);
        }
        tqMoveUsersToGroup(db, accountId, groupId, userIdList);
        for (std::size_t i = 0; i < moves.size(); ++i) tqMoveUsersToGroup(db, accountId, targets[i], moves[i].second);
    });
}

int64_t tqUserDBManager::addGroup(int64_t accountId, const String& name, const String& description,
                                  const String& userIds, const Moves& moves) {
    return tqRunTransaction(_database, [&] {
        const int64_t id = tqAddUserGroup(_database, accountId, name, description);
        tqRegroupUsers(_database, accountId, id, userIds, moves);
        return id;
    });
}

String tqUserDBManager::editGroup(int64_t accountId, int64_t groupId, const String& name, const String& description,
                                  const String& userIds, const Moves& moves) {
    // The group is read, and locked, in the transaction that moves users
    // into it: a deletion of the group at the same moment waits, or wins
    // and leaves it absent here. The account's row first, as the other
    // writes that lock several of its groups take it: they queue instead of
    // each holding a group the other wants.
    return tqRunTransaction(_database, [&] {
        tqLockAccountRow(_database, accountId);
        tqorm::tqTUserGroup group(_database);
        readGroup(group, accountId, groupId);
        const String oldName = group.f_group.getValue().text;
        tqRequireFits(name, group.f_group, u"IDS_ADD_USER_GROUP_ERROR");
        group.f_group.setValue(name);
        group.f_description.setValue(description);
        tqStep(u"IDS_ADD_USER_GROUP_ERROR", tqCause::dropped, [&] { group.update(); });
        tqRegroupUsers(_database, accountId, groupId, userIds, moves);
        return oldName;
    });
}

int64_t tqUserDBManager::createGroup(int64_t accountId, const String& name, const String& description) {
    return tqRunTransaction(_database, [&] {
        // The account's row first: two requests for one name at once give
        // the one group they insert. The group is found as a registration
        // is (tqRegisterRow): the plain look may read a snapshot older than
        // the lock, so a new group's name is looked for again beside it, and
        // another group of the name committed since is kept instead.
        tqLockAccountRow(_database, accountId);
        tqorm::tqTUserGroup group(_database), found;
        const auto named = [&](int64_t exceptId) {
            return tqSelectOf(found, {&found.f_user_group_id},
                              (tqEquals(found.f_account_id, accountId) && found.f_group == name) &&
                                  tqNotEquals(found.f_user_group_id, exceptId),
                              {tqAscending(found.f_user_group_id)});
        };
        const int64_t created =
            tqRegisterRow(_database, group, group.f_user_group_id, named,
                          kelvo::schema::referenceIndex(found.f_account_id),
                          [&] { return insertGroup(_database, accountId, name, description); });
        return created != 0 ? created : group.f_user_group_id.getValue().int64Value;
    });
}

void tqUserDBManager::changeUserGroup(int64_t accountId, int64_t groupId, bool enable) {
    // The group stays locked until its users are changed: a deletion of the
    // group at the same moment (which moves them out) runs before or after.
    tqRunTransaction(_database, [&] {
        tqorm::tqTUserGroup group(_database);
        readGroup(group, accountId, groupId);
        tqorm::tqTUser user;
        user.f_enable.setValue(enable ? 1 : 0);
        const tqorm::tqRawExpr kept(tqorm::tqIn(user.f_user, tqorm::tqQuoteTextList({u"system", u"admin"})));
        // Only the account's own users: a user of another account may still
        // carry the group's id (put there before moves into other accounts'
        // groups were refused).
        tqStep(u"IDS_CHANGE_USER_GROUP_ERROR", tqCause::dropped, [&] {
            // Found plainly, written by key: the built-in users of the group
            // stay unlocked.
            tqUpdateFound(_database, user, {&user.f_enable}, user.f_user_id,
                          tqEquals(user.f_account_id, accountId) && tqEquals(user.f_user_group_id, groupId) && !kept);
        });
    });
}

int64_t tqUserDBManager::delGroup(int64_t accountId, int64_t groupId, bool deleteUsers, String& name) {
    return tqRunTransaction(_database, [&] {
        // The account's row, then the group's, before its users are moved
        // or deleted: an edit that puts a user into the group (which locks
        // the account's row, or the group's) runs before, and its user goes
        // with the others, or after, and finds no group.
        tqLockAccountRow(_database, accountId);
        const int64_t defId = tqGetDefGroupId(_database, accountId);
        if (groupId == defId) throw tqCatalogueError(u"IDS_DEF_GROUP_DEL_ERROR");
        tqorm::tqTUserGroup group(_database);
        readGroup(group, accountId, groupId);
        name = group.f_group.getValue().text;

        if (deleteUsers) {
            for (const int64_t userId : tqLockGroupUserIds(_database, accountId, groupId)) delUser(accountId, userId);
        } else {
            tqorm::tqTUser user;
            user.f_user_group_id.setValue(defId);
            tqStep(u"IDS_MOVE_USER_TO_GROUP_ERROR", tqCause::dropped, [&] {
                tqUpdateWhere(_database, user, {&user.f_user_group_id},
                              tqEquals(user.f_account_id, accountId) && tqEquals(user.f_user_group_id, groupId));
            });
        }
        tqStep(u"IDS_DEL_USER_GROUP_ERROR", tqCause::dropped, [&] { group.del(); });
        return defId;
    });
}

String tqUserDBManager::getGroupById(int64_t accountId, int64_t groupId) {
    tqorm::tqTUserGroup group(_database);
    group.f_account_id.setValue(accountId);
    group.f_user_group_id.setValue(groupId);
    group.get();
    return group.f_group.getValue().text;
}
